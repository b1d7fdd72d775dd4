# 32-bit (x86) Windows with mingw-w64 (the rest in MingwToolchain.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(_pv_host i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)
