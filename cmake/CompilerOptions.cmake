# Warnings and floating-point rules shared by every target.
#
# The lens model must compute identically in both plug-ins and on every target, so no target
# contracts multiply-adds and none is built with fast-math. 32-bit x86 builds do their double
# arithmetic in SSE2 registers instead of the x87 stack for the same reason.

add_compile_options(
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
  -ffp-contract=off -fno-fast-math)

# The tree builds without a warning on GCC and clang; the test scripts keep it that way.
option(MARIDEX_WERROR "Treat compiler warnings as errors" OFF)
if(MARIDEX_WERROR)
  add_compile_options(-Werror)
endif()

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i[3-6]86|x86)$")
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(MARIDEX_SANITIZE)
  add_compile_options(-fsanitize=${MARIDEX_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${MARIDEX_SANITIZE})
endif()

# Fuzz builds instrument every library for coverage, so the fuzzer sees past its own file.
if(MARIDEX_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
