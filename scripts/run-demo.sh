#!/usr/bin/env bash
# Sets up and builds the release preset, then runs `maridex demo`: a test chart distorted by a
# known lens and corrected back through the filter plug-in inside the editor, written as PNG files
# into the folder given (default out/demo), with how straight its grid lines are in each picture.
# Further arguments go to `maridex demo` (--interp METHOD, --size WxH).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh release
exec ./build/release/bin/maridex demo "${1:-out/demo}" "${@:2}"
