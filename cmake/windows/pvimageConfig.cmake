# The CMake package of the Windows zip: with the unpacked folder on
# CMAKE_PREFIX_PATH (or pvimage_DIR naming this folder), find_package(pvimage)
# gives pvimage::pvimage, the DLL with the import library the compiler takes:
# lib/pvimage.lib for Visual C++ (and clang-cl), lib/libpvimage.dll.a for
# MinGW. pvimageConfigVersion.cmake beside this refuses a project of the other
# pointer size: a 64-bit program cannot load a 32-bit DLL, nor the reverse.
get_filename_component(_pvimage_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
if(NOT TARGET pvimage::pvimage)
  add_library(pvimage::pvimage SHARED IMPORTED)
  if(MSVC)
    set(_pvimage_implib "${_pvimage_prefix}/lib/pvimage.lib")
  else()
    set(_pvimage_implib "${_pvimage_prefix}/lib/libpvimage.dll.a")
  endif()
  set_target_properties(pvimage::pvimage PROPERTIES
    IMPORTED_LOCATION "${_pvimage_prefix}/bin/pvimage.dll"
    IMPORTED_IMPLIB "${_pvimage_implib}"
    INTERFACE_INCLUDE_DIRECTORIES "${_pvimage_prefix}/include")
  unset(_pvimage_implib)
endif()
unset(_pvimage_prefix)
