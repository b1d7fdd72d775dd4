# 64-bit (x86-64) Windows with mingw-w64 (the rest in MingwToolchain.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(_pv_host x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
