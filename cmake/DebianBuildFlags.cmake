# Debian's build flags for a build configured for the system prefix, which is
# how the Debian packages are built (cmake/Packaging.cmake): the compiler and
# linker flags of dpkg-buildflags with every hardening feature (bindnow and
# the fortified functions among them), as Debian's own packages have them.
# CMake reads no CPPFLAGS, so those join the compiler flags. They come before
# any flags of the caller's, and a build type left unset becomes None, since
# Debian's flags choose the optimisation and the debugging information.
# -DPVIMAGE_DEB_BUILD_FLAGS=OFF leaves them out.
find_program(PVIMAGE_DPKG_BUILDFLAGS dpkg-buildflags)
set(pvimage_deb_flags_default OFF)
if(PROJECT_IS_TOP_LEVEL AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT CMAKE_CROSSCOMPILING
   AND CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND PVIMAGE_DPKG_BUILDFLAGS)
  set(pvimage_deb_flags_default ON)
endif()
option(PVIMAGE_DEB_BUILD_FLAGS "Build with Debian's build flags (dpkg-buildflags)" ${pvimage_deb_flags_default})

if(PVIMAGE_DEB_BUILD_FLAGS)
  if(NOT PVIMAGE_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "PVIMAGE_DEB_BUILD_FLAGS needs dpkg-buildflags (the dpkg-dev package)")
  endif()
  # From the source tree, whose paths the flags then map to "." in the
  # debugging information.
  foreach(kind CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      ${PVIMAGE_DPKG_BUILDFLAGS} --get ${kind}
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE pvimage_deb_${kind}
      OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  endforeach()
  string(PREPEND CMAKE_C_FLAGS "${pvimage_deb_CFLAGS} ${pvimage_deb_CPPFLAGS} ")
  string(PREPEND CMAKE_CXX_FLAGS "${pvimage_deb_CXXFLAGS} ${pvimage_deb_CPPFLAGS} ")
  foreach(kind EXE SHARED MODULE)
    string(PREPEND CMAKE_${kind}_LINKER_FLAGS "${pvimage_deb_LDFLAGS} ")
  endforeach()
  if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
    set(CMAKE_BUILD_TYPE None CACHE STRING "Build type" FORCE)
  endif()
  message(STATUS "Debian build flags: ${pvimage_deb_CXXFLAGS} ${pvimage_deb_CPPFLAGS} ${pvimage_deb_LDFLAGS}")
endif()
