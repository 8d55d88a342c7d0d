#!/usr/bin/env bash
# Installs the Debian packages that the build needs (with sudo when not root), then configures
# and builds the CMake presets named on the command line (default: release).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev zlib1g-dev libjpeg-dev libtiff-dev liblcms2-dev
  clang libclang-rt-dev locales ccache
  libopencv-dev opencv-doc
  libexpat1-dev liblensfun-data-v1
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif command -v sudo >/dev/null; then
    sudo=(sudo)
  else
    echo "setup: installing packages needs root: run as root or install sudo" >&2
    exit 1
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

presets=("$@")
((${#presets[@]})) || presets=(release)
# MARIDEX_WERROR=ON in the environment (scripts/test.sh sets it) makes every warning an error.
for preset in "${presets[@]}"; do
  cmake --preset "$preset" -DMARIDEX_WERROR="${MARIDEX_WERROR:-OFF}" >/dev/null
  cmake --build --preset "$preset"
done
