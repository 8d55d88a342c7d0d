#!/usr/bin/env bash
# Sets up, builds and runs every test: the release build, the AddressSanitizer and
# UndefinedBehaviorSanitizer build and the ThreadSanitizer build, the Windows x86 build under 32-bit
# Wine (scripts/test-windows.sh), then each fuzz target for a short time. Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."

presets=(release asan tsan)
./scripts/setup.sh "${presets[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/scripts/tsan-suppressions.txt"

for preset in "${presets[@]}"; do
  echo "== tests: $preset"
  ctest --preset "$preset" -j "$(nproc)"
done
# After the release build: the Windows run compares its corrections with that build's.
echo "== tests: windows"
./scripts/test-windows.sh
echo "== fuzz"
./scripts/fuzz.sh 15
echo "All tests passed."
