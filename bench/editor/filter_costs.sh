#!/usr/bin/env bash
# What `maridex filter` costs on 24-megapixel (6000 x 4000) RGB files, k1 = -0.1, k2 = 0.01:
#
# - time: maridex-editor-bench's split of a JPEG-to-JPEG run into decode, encode, kernels and the
#   rest, and the rest's share of the whole, for bicubic and Lanczos 8x8 (medians of three
#   repetitions, as the parts are timed in runs of their own beside the whole);
# - memory: the peak resident size of the process (/usr/bin/time -v) on an 8-bit JPEG and a
#   16-bit TIFF, against the bytes of the source and result pixels (2 x 6000 x 4000 x 3 x bytes
#   per sample).
#
# Usage: bench/editor/filter_costs.sh [BUILD_DIR]   (default build/release, built beforehand)
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build/release}
maridex=$build/bin/maridex
make_image=$build/bench/editor/maridex-make-bench-image
editor_bench=$build/bench/editor/maridex-editor-bench
for tool in "$maridex" "$make_image" "$editor_bench" /usr/bin/time; do
  [ -x "$tool" ] || { echo "filter_costs: $tool is missing (build the release preset first)" >&2; exit 1; }
done

width=6000
height=4000
folder=$(mktemp -d "${TMPDIR:-/tmp}/maridex-filter-costs.XXXXXX")
trap 'rm -rf "$folder"' EXIT

echo "== time of maridex filter on a 24 MP JPEG (maridex-editor-bench)"
"$editor_bench" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
  --benchmark_out="$folder/editor.json" --benchmark_out_format=json >/dev/null 2>"$folder/editor.log" ||
  { cat "$folder/editor.log" >&2; exit 1; }
python3 - "$folder/editor.json" <<'EOF'
import json, sys
runs = [run for run in json.load(open(sys.argv[1]))["benchmarks"] if run.get("aggregate_name") == "median"]
print("medians of 3 repetitions")
print(f"{'kernel':10} {'whole s':>8} {'decode':>7} {'encode':>7} {'kernels':>8} {'other':>7} {'other share':>12}")
for run in runs:
    name = run["name"].split("/")[1]
    print(f"{name:10} {run['whole_s']:8.3f} {run['decode_s']:7.3f} {run['encode_s']:7.3f} "
          f"{run['kernels_s']:8.3f} {run['other_s']:7.3f} {100 * run['other_share']:11.1f}%")
EOF

echo
echo "== peak memory of maridex filter, bicubic"
printf '%-22s %12s %18s %7s %9s\n' "input" "peak MiB" "source+result MiB" "ratio" "wall"
for depth in 8 16; do
  if [ "$depth" = 8 ]; then extension=jpg; else extension=tif; fi
  input=$folder/input$depth.$extension
  "$make_image" "$input" "$width" "$height" "$depth"
  /usr/bin/time -v -o "$folder/time.txt" "$maridex" filter "$input" -o "$folder/output$depth.$extension" \
    --k1 -0.1 --k2 0.01 --interp bicubic --quiet
  peak_kib=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$folder/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$folder/time.txt")
  pixel_bytes=$((width * height * 3 * depth / 8 * 2))
  awk -v name="$depth-bit $extension" -v peak="$peak_kib" -v bytes="$pixel_bytes" -v wall="$wall" 'BEGIN {
    printf "%-22s %12.1f %18.1f %6.2fx %9s\n", name, peak / 1024, bytes / 1048576, peak * 1024 / bytes, wall }'
  rm -f "$input" "$folder/output$depth.$extension"
done
