# The libraries the C++ compiler adds to a link that the C compiler does not
# (libstdc++ and libm with GCC): a host that links the static library with the
# C compiler needs them named. Sets PVIMAGE_CXX_RUNTIME_LIBS.
set(PVIMAGE_CXX_RUNTIME_LIBS ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
if(PVIMAGE_CXX_RUNTIME_LIBS AND CMAKE_C_IMPLICIT_LINK_LIBRARIES)
  list(REMOVE_ITEM PVIMAGE_CXX_RUNTIME_LIBS ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})
endif()
list(REMOVE_DUPLICATES PVIMAGE_CXX_RUNTIME_LIBS)
