# What the two mingw-w64 toolchain files share: toolchain-mingw-i686.cmake and
# toolchain-mingw-x86_64.cmake set CMAKE_SYSTEM_PROCESSOR and _pv_host (the
# MinGW triple) and include this. The compilers are the posix thread variant,
# which GoogleTest needs for std::mutex and friends. Everything links
# statically, so the DLL and the test programs depend on nothing beyond the
# system DLLs.
#
# PVIMAGE_WIN32_DEPS names the prefix that holds the static zlib, libpng,
# libjpeg-turbo, giflib, lcms2 and GoogleTest built for this target
# (scripts/windows-build.sh).
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${_pv_host}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_pv_host}-g++-posix)
set(CMAKE_RC_COMPILER ${_pv_host}-windres)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -static)

# Try-compiles re-read the toolchain file; hand them the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES PVIMAGE_WIN32_DEPS)
if(NOT PVIMAGE_WIN32_DEPS AND DEFINED ENV{PVIMAGE_WIN32_DEPS})
  set(PVIMAGE_WIN32_DEPS $ENV{PVIMAGE_WIN32_DEPS})
endif()
set(CMAKE_FIND_ROOT_PATH /usr/${_pv_host} ${PVIMAGE_WIN32_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under Wine, through a small wrapper (see there);
# gtest_discover_tests and add_test use this. Wine runs 64-bit programs in a
# 64-bit prefix (WINEARCH=win64), which the caller's WINEPREFIX names.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/windows/run_under_wine.sh)
