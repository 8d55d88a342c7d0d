#!/usr/bin/env bash
# Installs what the Windows x86 build needs (with sudo when not root): the MinGW-w64 i686
# cross compiler, 32-bit Wine with a virtual X display for the tests, and the tools that the
# image library builds use. Adds a source entry for apt-get source when none exists. Installs only
# what is missing.
set -euo pipefail

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null; then
  sudo=(sudo)
else
  no_sudo() {
    echo "setup-windows: installing packages needs root: run as root or install sudo" >&2
    return 1
  }
  sudo=(no_sudo)
fi
apt_env=(env DEBIAN_FRONTEND=noninteractive)

packages=(
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386 xvfb xauth
  cmake ninja-build make autoconf automake libtool nasm pkg-config dpkg-dev file python3
  googletest
)

installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

updated=0
update() {
  if ((!updated)); then
    "${sudo[@]}" "${apt_env[@]}" apt-get update -q
    updated=1
  fi
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
  updated=0
  update
fi

# apt-get source needs a deb-src line for the release we run.
if ! grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  . /etc/os-release
  "${sudo[@]}" tee /etc/apt/sources.list.d/maridex-deb-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: ${VERSION_CODENAME} ${VERSION_CODENAME}-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  updated=0
  update
fi

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  update
  "${sudo[@]}" "${apt_env[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
