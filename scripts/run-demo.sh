#!/usr/bin/env bash
# Sets up and builds the release preset, then runs the engine demonstration: a test chart,
# distorted by a known lens and corrected back, written as PNG files into the folder given
# (default out/demo), with how straight its grid lines are in each picture.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh release
exec ./build/release/demo/maridex-demo "${1:-out/demo}"
