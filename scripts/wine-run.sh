#!/usr/bin/env bash
# Runs a Windows program under Wine in the project's own prefix. Creates the
# prefix on first use and keeps wine's background services detached from
# the caller's output, so that ctest does not wait on a pipe they inherited.
set -euo pipefail
export WINEPREFIX=${TIDEWELL_WINEPREFIX:-$HOME/.cache/tidewell-wine}
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

if [ ! -f "$WINEPREFIX/.tidewell-ready" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot --init </dev/null >/dev/null 2>&1
  # Without a window manager every window close would otherwise wait 2 s.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
  wineserver -w
  touch "$WINEPREFIX/.tidewell-ready"
fi
# Start the server and wine's services here, detached from the caller's
# output, and keep them for a minute between programs.
if ! grep -qsx 'wineserver64\|wineserver' /proc/[0-9]*/comm; then
  (wineserver -p60 </dev/null >/dev/null 2>&1 &)
  wineboot </dev/null >/dev/null 2>&1 || true
fi

exec wine "$@"
