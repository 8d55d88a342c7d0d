#!/usr/bin/env bash
# Cross-builds the editor's image libraries (zlib, libpng, libjpeg-turbo, libtiff, lcms2) and
# GoogleTest for i686-w64-mingw32 as static libraries, from Debian's source packages and
# /usr/src/googletest, into build/windows-deps/install. A library is built again only when its
# source version or this script changed. Needs scripts/setup-windows.sh first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
deps=${MARIDEX_WINDOWS_DEPS_DIR:-$root/build/windows-deps}
prefix=$deps/install
toolchain=$root/cmake/toolchains/mingw-i686.cmake
host=i686-w64-mingw32
jobs=$(nproc)
mkdir -p "$deps/src" "$deps/build" "$deps/stamps" "$prefix"

recipe=$(sha256sum "$0" "$toolchain" | sha256sum | cut -c1-16)

# The version apt-get source would fetch, from its .dsc file name.
source_version() {
  apt-get source --print-uris "$1" 2>/dev/null | sed -n "s/^'[^']*' $1_\([^ ]*\)\.dsc .*/\1/p" | head -n1
}

# up_to_date NAME VERSION: true when NAME was built from VERSION by this recipe.
up_to_date() {
  [ "$(cat "$deps/stamps/$1" 2>/dev/null)" = "$2 $recipe" ]
}

# fetch PACKAGE VERSION: unpacks the source package into its own folder once, prints the folder.
fetch() {
  local dir=$deps/src/$1-$2
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir" && mkdir -p "$dir"
    (cd "$dir" && apt-get source -q "$1" >"$dir.log" 2>&1) || { cat "$dir.log" >&2; exit 1; }
    touch "$dir/.unpacked"
  fi
  find "$dir" -maxdepth 1 -mindepth 1 -type d | head -n1
}

cmake_build() {  # cmake_build NAME SOURCE [OPTIONS...]
  local name=$1 src=$2
  shift 2
  rm -rf "$deps/build/$name"
  cmake -S "$src" -B "$deps/build/$name" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DMARIDEX_WINDOWS_DEPS="$prefix" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@" >"$deps/build/$name.log" 2>&1 &&
    cmake --build "$deps/build/$name" -j "$jobs" >>"$deps/build/$name.log" 2>&1 &&
    cmake --install "$deps/build/$name" >>"$deps/build/$name.log" 2>&1 ||
    { tail -n 40 "$deps/build/$name.log" >&2; echo "build-windows-deps: $name failed" >&2; exit 1; }
}

# Debian's zlib source has no Windows makefile; the library is its C files in one archive.
build_zlib() {
  local src=$1 dir=$deps/build/zlib
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" &&
    for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
      inftrees trees uncompr zutil; do
      $host-gcc-posix -O2 -msse2 -mfpmath=sse -c "$src/$file.c" -o "$file.o" || exit 1
    done &&
    $host-ar rcs libz.a ./*.o) >"$dir.log" 2>&1 || { tail -n 40 "$dir.log" >&2; exit 1; }
  install -D -m 644 "$dir/libz.a" "$prefix/lib/libz.a"
  install -D -m 644 -t "$prefix/include" "$src/zlib.h" "$src/zconf.h"
}

build_libpng() {
  cmake_build libpng "$1" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_BUILD_ZLIB=OFF -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON
}

build_libjpeg() {
  cmake_build libjpeg-turbo "$1" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
    -DWITH_SIMD=ON -DREQUIRE_SIMD=ON
}

build_tiff() {
  cmake_build tiff "$1" -Dtiff-tools=OFF -Dtiff-tests=OFF -Dtiff-contrib=OFF -Dtiff-docs=OFF \
    -Dtiff-deprecated=OFF -Dzlib=ON -Djpeg=ON -Dold-jpeg=ON -Djpeg12=OFF -Djbig=OFF -Dlerc=OFF \
    -Dlzma=OFF -Dzstd=OFF -Dwebp=OFF -Dlibdeflate=OFF -Dpixarlog=ON -Dcxx=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_OpenGL=ON -DCMAKE_DISABLE_FIND_PACKAGE_GLUT=ON
}

build_lcms2() {
  local src=$1 dir=$deps/build/lcms2
  rm -rf "$dir" && mkdir -p "$dir"
  (cd "$dir" && "$src/configure" --host=$host --prefix="$prefix" --enable-static --disable-shared \
    --without-jpeg --without-tiff --without-zlib CC=$host-gcc-posix &&
    make -j "$jobs" -C src && make -C src install && make -C include install && make install-pkgconfigDATA) >"$dir.log" 2>&1 ||
    { tail -n 40 "$dir.log" >&2; echo "build-windows-deps: lcms2 failed" >&2; exit 1; }
}

build_googletest() {
  cmake_build googletest "$1" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON -Dgtest_disable_pthreads=OFF
}

# Source package, stamp name, build function, in dependency order.
libraries=(
  "zlib zlib build_zlib"
  "libpng1.6 libpng build_libpng"
  "libjpeg-turbo libjpeg-turbo build_libjpeg"
  "tiff tiff build_tiff"
  "lcms2 lcms2 build_lcms2"
)

for entry in "${libraries[@]}"; do
  read -r package name builder <<<"$entry"
  version=$(source_version "$package")
  [ -n "$version" ] || { echo "build-windows-deps: no source package $package (deb-src missing?)" >&2; exit 1; }
  if up_to_date "$name" "$version"; then
    echo "== $name $version: cached"
    continue
  fi
  echo "== $name $version"
  src=$(fetch "$package" "$version")
  "$builder" "$src"
  echo "$version $recipe" >"$deps/stamps/$name"
done

gtest_version=$(dpkg-query -W -f='${Version}' googletest)
if up_to_date googletest "$gtest_version"; then
  echo "== googletest $gtest_version: cached"
else
  echo "== googletest $gtest_version"
  build_googletest /usr/src/googletest
  echo "$gtest_version $recipe" >"$deps/stamps/googletest"
fi
