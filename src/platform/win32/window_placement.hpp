// Where the window opens and how small it may get: sizes given in points
// (1/96 inch) become pixels at the monitor's DPI, and the window never
// outgrows the monitor's work area (the screen without the taskbar), even
// when that is smaller than the window's minimum size.
#pragma once

#include <windows.h>

namespace tidewell::platform::win32 {

// The outer size of a window whose client area is `client_points` at `dpi`.
SIZE outer_size(SIZE client_points, UINT dpi);

// `wanted`, no larger than the work area in either direction.
SIZE fit_size(SIZE wanted, const RECT& work);

// The opening rectangle: the window for `client_points` at `dpi`, cut to the
// work area and centred in it.
RECT opening_rect(const RECT& work, SIZE client_points, UINT dpi);

// `rect` cut to the work area and moved into it, the least distance.
RECT rect_within(const RECT& rect, const RECT& work);

// The work area of a monitor. Tests put their own in its place, to open the
// window on screens of other sizes.
using WorkAreaSource = RECT (*)(HMONITOR monitor);

RECT work_area_of(HMONITOR monitor);

// Replaces the source; nullptr restores the monitor's own (GetMonitorInfoW).
void set_work_area_source(WorkAreaSource source);

}  // namespace tidewell::platform::win32
