#!/usr/bin/env bash
# Builds the Windows x86 targets and runs the test suite under 32-bit Wine: installs what is
# missing, cross-builds the image libraries (cached outside the clone), configures and builds the
# `windows` preset, makes the private Wine prefix once, then runs ctest on a virtual X display.
# Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$root/build/windows
# The cross-built libraries live outside the clone, so that a fresh clone reuses them; they are
# rebuilt only when a version or the recipe changes.
export MARIDEX_WINDOWS_DEPS_DIR=${MARIDEX_WINDOWS_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/maridex/windows-deps}
export MARIDEX_WINDOWS_DEPS=${MARIDEX_WINDOWS_DEPS:-$MARIDEX_WINDOWS_DEPS_DIR/install}

# The Linux release build too: the native compiler builds the resource tool, and the Windows
# corrections are compared with that build's.
./scripts/setup.sh release
./scripts/setup-windows.sh
./scripts/build-windows-deps.sh
cmake --preset windows -DMARIDEX_WERROR="${MARIDEX_WERROR:-OFF}" >/dev/null
# Everything that builds is tested even when some target does not; the run fails either way.
build_status=0
cmake --build --preset windows -- -k 0 || build_status=$?

export WINEPREFIX=$build/wineprefix WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== wine prefix"
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# With no window manager on the virtual display, Wine's managed windows make every closing
# dialog wait about two seconds; unmanaged windows close at once.
if ! grep -A8 -F '[Software\\Wine\\X11 Driver]' "$WINEPREFIX/user.reg" | grep -qF '"Managed"="N"'; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1
  wineserver -w
fi

# Tests that look at the keyboard focus (only the foreground window has it, and with tests in
# parallel another test's window may be in front) and tests whose editor runs remember their
# profile in the current user's registry run after the others, one at a time.
serial_regex='^(DialogTest\.|FocalLengthDialogTest\.|DialogDriver\.|DialogCorrect\.)'

echo "== tests under Wine"
# One wineserver for the whole run, so that each test does not start its own.
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  wineserver -p
  # Wine starts its services with the first program and its desktop process with the first
  # window; start both here, away from the output that ctest waits on, or the test that started
  # them would never end.
  wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  wine explorer.exe /desktop </dev/null >/dev/null 2>&1 &
  sleep 2
  status=0
  ctest --preset windows -j "$(nproc)" -E "$1" || status=$?
  ctest --preset windows -j 1 -R "$1" || status=$?
  wineserver -k || true
  exit $status' _ "$serial_regex" || test_status=$?
if ((build_status)); then
  echo "test-windows: the Windows build failed" >&2
  exit "$build_status"
fi
exit "${test_status:-0}"
