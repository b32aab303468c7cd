#!/usr/bin/env python3
"""Moves, resizes and clicks a window on the current X display, for looking
at the real window under Xvfb (no window manager needed).

  x11_drive.py resize TITLE WIDTH HEIGHT   place the window at 0,0 with that inner size
  x11_drive.py click X Y                   left click at screen position X, Y
  x11_drive.py move X Y                    move the pointer to X, Y
  x11_drive.py scroll X Y STEPS            turn the wheel at X, Y (positive: down)
  x11_drive.py key NAME                    press and release a key (an X keysym name: F5)
"""
import ctypes
import ctypes.util
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
x11.XMoveResizeWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XFlush.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
x11.XStringToKeysym.restype = ctypes.c_ulong
x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
x11.XKeysymToKeycode.restype = ctypes.c_ubyte
x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]


def find_window(display, window, title):
    name = ctypes.c_char_p()
    if x11.XFetchName(display, window, ctypes.byref(name)) and name.value == title.encode():
        return window
    root, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children = ctypes.POINTER(ctypes.c_ulong)()
    count = ctypes.c_uint()
    if not x11.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return None
    for i in range(count.value):
        found = find_window(display, children[i], title)
        if found:
            return found
    return None


def main(argv):
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("x11_drive: no display")
    command = argv[1]
    if command == "resize":
        window = find_window(display, x11.XDefaultRootWindow(display), argv[2])
        if not window:
            sys.exit("x11_drive: no window titled " + argv[2])
        x11.XMoveResizeWindow(display, window, 0, 0, int(argv[3]), int(argv[4]))
    elif command in ("click", "move"):
        x, y = int(argv[2]), int(argv[3])
        xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
        x11.XFlush(display)
        if command == "click":
            time.sleep(0.2)
            xtst.XTestFakeButtonEvent(display, 1, True, 0)
            x11.XFlush(display)
            time.sleep(0.1)
            xtst.XTestFakeButtonEvent(display, 1, False, 0)
    elif command == "scroll":
        x, y, steps = int(argv[2]), int(argv[3]), int(argv[4])
        xtst.XTestFakeMotionEvent(display, -1, x, y, 0)
        button = 5 if steps > 0 else 4
        for _ in range(abs(steps)):
            time.sleep(0.05)
            xtst.XTestFakeButtonEvent(display, button, True, 0)
            xtst.XTestFakeButtonEvent(display, button, False, 0)
            x11.XFlush(display)
    elif command == "key":
        code = x11.XKeysymToKeycode(display, x11.XStringToKeysym(argv[2].encode()))
        xtst.XTestFakeKeyEvent(display, code, True, 0)
        x11.XFlush(display)
        time.sleep(0.1)
        xtst.XTestFakeKeyEvent(display, code, False, 0)
    else:
        sys.exit(__doc__)
    x11.XSync(display, False)


if __name__ == "__main__":
    main(sys.argv)
