#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs each for a short time from a copy of its seed corpus. Seconds per target: $1, default 20.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-20}"
./scripts/setup.sh fuzz

work="build/fuzz/runs"
mkdir -p "$work"
while IFS='=' read -r target corpus; do
  [ -n "$target" ] || continue
  echo "== fuzz: $target for ${seconds}s"
  rm -rf "${work:?}/$target"
  mkdir -p "$work/$target/corpus"
  cp -r "$corpus"/. "$work/$target/corpus/" 2>/dev/null || true
  (cd "$work/$target" && "$OLDPWD/build/fuzz/fuzz/$target" -max_total_time="$seconds" -max_len=65536 \
      -rss_limit_mb=2048 -print_final_stats=0 corpus >log.txt 2>&1) || { tail -50 "$work/$target/log.txt"; exit 1; }
  tail -1 "$work/$target/log.txt"
done < build/fuzz/fuzz-targets.txt
