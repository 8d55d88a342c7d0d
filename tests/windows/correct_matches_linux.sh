#!/usr/bin/env bash
# correct_matches_linux.sh LINUX_EDITOR WINE_RUN BUILD_DIR WINDOWS_EDITOR WORK_DIR
# maridex correct on a PNG with EXIF data (camera, focal length), once by the Linux build and once
# by the Windows build under Wine, with the same options: the pixels must be identical. Skipped
# (77) when the Linux build or python3 is absent.
set -uo pipefail
linux=$1 wine_run=$2 build=$3 windows=$4 work=$5
[ -x "$linux" ] || { echo "no Linux build at $linux"; exit 77; }
command -v python3 >/dev/null || { echo "no python3"; exit 77; }
rm -rf "$work" && mkdir -p "$work"
here=$(cd "$(dirname "$0")" && pwd)

python3 "$here/png_pixels.py" make "$work/input.png" || exit 1
options=(correct "$work/input.png" --k1 -0.08 --k2 0.02 --p1 0.001 --xc 0.01 --interp bicubic --expand outer -q)
"$linux" "${options[@]}" -o "$work/linux.png" || { echo "Linux run failed"; exit 1; }
"$wine_run" "$build" "$windows" "${options[@]}" -o "$work/windows.png" || { echo "Windows run failed"; exit 1; }
python3 "$here/png_pixels.py" compare "$work/linux.png" "$work/windows.png"
