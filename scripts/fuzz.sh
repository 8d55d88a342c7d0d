#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each from a copy of its seed corpus and of its further seed folders that are present.
#
#   ./scripts/fuzz.sh [--merge] [SECONDS]
#
# Seconds per target: the larger of SECONDS (default 20) and the target's own figure, so that a
# short run keeps each target's minimum and a long one (3600: an hour per target) applies to all.
# With --merge, the inputs that a run found and that add coverage are merged back into the seed
# corpus in the tree (fuzz/<layer>/corpus/<name>/), to be reviewed and committed. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
merge=0
if [ "${1:-}" = "--merge" ]; then
  merge=1
  shift
fi
default_seconds="${1:-20}"
./scripts/setup.sh fuzz

work="$root/build/fuzz/runs"
mkdir -p "$work"
while IFS='=' read -r target corpus seconds seeds; do
  [ -n "$target" ] || continue
  seconds="${seconds:-$default_seconds}"
  ((seconds >= default_seconds)) || seconds="$default_seconds"
  echo "== fuzz: $target for ${seconds}s"
  rm -rf "${work:?}/$target"
  mkdir -p "$work/$target/corpus"
  cp -r "$corpus"/. "$work/$target/corpus/"
  extra=()
  IFS=',' read -r -a seed_dirs <<< "$seeds"
  for dir in "${seed_dirs[@]}"; do
    [ -d "$dir" ] && extra+=("$dir")
  done
  if ! (cd "$work/$target" && "$root/build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=65536 \
      -rss_limit_mb=2048 -print_final_stats=0 corpus "${extra[@]}" >log.txt 2>&1); then
    tail -50 "$work/$target/log.txt"
    echo "fuzz: $target found a fault; the input is in $work/$target" >&2
    exit 1
  fi
  tail -1 "$work/$target/log.txt"
  if ((merge)); then
    before=$(find "$corpus" -type f | wc -l)
    (cd "$work/$target" && "$root/build/fuzz/fuzz/$target" -merge=1 -rss_limit_mb=2048 "$corpus" corpus \
      >merge.txt 2>&1) || { tail -20 "$work/$target/merge.txt"; exit 1; }
    echo "fuzz: $target: $(( $(find "$corpus" -type f | wc -l) - before )) inputs merged into $corpus"
  fi
done < build/fuzz/fuzz-targets.txt
