#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for a short time from a copy of its seed corpus and of its further seed folders that
# are present. Seconds per target: the target's own figure, else $1, default 20. Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"
default_seconds="${1:-20}"
./scripts/setup.sh fuzz

work="$root/build/fuzz/runs"
mkdir -p "$work"
while IFS='=' read -r target corpus seconds seeds; do
  [ -n "$target" ] || continue
  seconds="${seconds:-$default_seconds}"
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
done < build/fuzz/fuzz-targets.txt
