# 32-bit Windows with the MinGW-w64 i686 cross compiler, the POSIX-threads variant so that the
# worker pool keeps its POSIX threads. The compiler's runtime is linked statically into every
# executable and DLL, so nothing but system DLLs and our own has to travel with them.
#
# Libraries are looked up in the compiler's own root and in the cache that
# scripts/build-windows-deps.sh fills (MARIDEX_WINDOWS_DEPS, by default build/windows-deps/install).
# Programs built here run under Wine through cmake/toolchains/wine-run.sh, with a prefix of their
# build folder's own.

set(CMAKE_SYSTEM_NAME Windows)
# i686 matches the processor test in CompilerOptions.cmake, which adds -msse2 -mfpmath=sse.
set(CMAKE_SYSTEM_PROCESSOR i686)

set(MARIDEX_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${MARIDEX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARIDEX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MARIDEX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MARIDEX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MARIDEX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT MARIDEX_WINDOWS_DEPS)
  if(DEFINED ENV{MARIDEX_WINDOWS_DEPS})
    set(MARIDEX_WINDOWS_DEPS $ENV{MARIDEX_WINDOWS_DEPS})
  else()
    get_filename_component(MARIDEX_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../../build/windows-deps/install" ABSOLUTE)
  endif()
endif()
# Try-compile projects get the same root.
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MARIDEX_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${MARIDEX_MINGW_TRIPLE} ${MARIDEX_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Static archives only: the cache holds no import libraries of ours to pick up by mistake.
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# pkg-config sees only the cache, never the build machine's own libraries.
set(ENV{PKG_CONFIG_LIBDIR} "${MARIDEX_WINDOWS_DEPS}/lib/pkgconfig:${MARIDEX_WINDOWS_DEPS}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(maridex_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${maridex_static_runtime}")
# A DLL exports its own symbols only, never those of the static runtime or libraries in it.
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${maridex_static_runtime} -Wl,--exclude-libs,ALL")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${maridex_static_runtime} -Wl,--exclude-libs,ALL")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh ${CMAKE_BINARY_DIR})
