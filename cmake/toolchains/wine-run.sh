#!/usr/bin/env bash
# wine-run.sh BUILD_DIR PROGRAM [ARGS...]
# Runs a Windows program of a build under 32-bit Wine: a private prefix in the build folder
# (BUILD_DIR/wineprefix unless MARIDEX_WINEPREFIX says otherwise), made once under a lock, no
# Wine debug output, and the build's bin/ folder on the DLL search path.
set -euo pipefail
build=$(cd "$1" && pwd)
shift
export WINEPREFIX=${MARIDEX_WINEPREFIX:-$build/wineprefix}
export WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No prompts to install Mono or Gecko.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
export WINEPATH="Z:${build//\//\\}\\bin${WINEPATH:+;$WINEPATH}"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  (
    flock 9
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      wineboot -i >/dev/null 2>&1
      wineserver -w
    fi
  ) 9>"$WINEPREFIX.lock"
fi
exec wine "$@"
