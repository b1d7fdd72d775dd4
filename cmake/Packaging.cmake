# Debian packages from the install components (`cpack -G DEB` in a build
# configured with -DCMAKE_INSTALL_PREFIX=/usr; scripts/test-packages.sh):
#   libpvimage0     Runtime      the shared library
#   libpvimage-dev  Development  header, .so link, static library (when
#                                installed), CMake package, pvimage.pc
#   pvimage-tools   Tools        the pvimage tool
#   python3-pvimage Python       the Python package (when the module is built)
# Each package carries its own copyright and changelog.Debian.gz in
# /usr/share/doc/<package>; those files belong to the component installs only,
# so a plain `cmake --install` does not scatter them over share/doc.
set(PVIMAGE_DEB_MAINTAINER "the pvImage developers <pvimage@example.org>" CACHE STRING
  "Maintainer field of the Debian packages")
set(pvimage_deb_dir ${CMAKE_CURRENT_LIST_DIR}/debian)
set(pvimage_deb_out ${PROJECT_BINARY_DIR}/debian)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${pvimage_deb_dir}/changelog ${pvimage_deb_dir}/copyright.in ${pvimage_deb_dir}/all.lintian-overrides
  ${pvimage_deb_dir}/cpack-checks.cmake.in
  ${PROJECT_SOURCE_DIR}/LICENSE)
# Which docs/ pages each package carries.
include(${pvimage_deb_dir}/docs.cmake)

# The version comes from the changelog's newest entry: the upstream part must
# be the project's, the Debian revision is the changelog's own.
file(STRINGS ${pvimage_deb_dir}/changelog pvimage_deb_top LIMIT_COUNT 1)
if(NOT pvimage_deb_top MATCHES "^pvimage \\(([^-)]+)-([^)]+)\\)")
  message(FATAL_ERROR "cmake/debian/changelog: the first line names no version: ${pvimage_deb_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(WARNING "cmake/debian/changelog: the newest entry is for ${CMAKE_MATCH_1}, the project is "
    "${PROJECT_VERSION}; add an entry before building packages")
endif()
set(pvimage_deb_release ${CMAKE_MATCH_2})

# The copyright file in Debian's machine-readable format, with the licence
# text taken from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE pvimage_license)
if(NOT pvimage_license MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE: no copyright line followed by the licence text")
endif()
set(PVIMAGE_COPYRIGHT_HOLDER ${CMAKE_MATCH_1})
string(STRIP "${CMAKE_MATCH_2}" PVIMAGE_LICENSE_TEXT)
string(REPLACE "\n\n" "\n.\n" PVIMAGE_LICENSE_TEXT "${PVIMAGE_LICENSE_TEXT}")
string(REPLACE "\n" "\n " PVIMAGE_LICENSE_TEXT " ${PVIMAGE_LICENSE_TEXT}")
configure_file(${pvimage_deb_dir}/copyright.in ${pvimage_deb_out}/copyright @ONLY)

# gzip -9n: the most compression, and no name or time stamp in the header, so
# that the same changelog always gives the same bytes.
find_program(PVIMAGE_GZIP gzip REQUIRED)
execute_process(COMMAND ${PVIMAGE_GZIP} -9nc ${pvimage_deb_dir}/changelog
  OUTPUT_FILE ${pvimage_deb_out}/changelog.Debian.gz COMMAND_ERROR_IS_FATAL ANY)

set(pvimage_deb_packages Runtime libpvimage0 Development libpvimage-dev)
if(TARGET pvimage_tool)
  list(APPEND pvimage_deb_packages Tools pvimage-tools)
endif()
if(TARGET pvimage_python)
  list(APPEND pvimage_deb_packages Python python3-pvimage)
endif()
set(CPACK_COMPONENTS_ALL "")
file(READ ${pvimage_deb_dir}/all.lintian-overrides pvimage_deb_all_overrides)
while(pvimage_deb_packages)
  list(POP_FRONT pvimage_deb_packages component package)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  string(TOUPPER ${component} upper)
  set(CPACK_DEBIAN_${upper}_PACKAGE_NAME ${package})
  install(FILES ${pvimage_deb_out}/copyright ${pvimage_deb_out}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package} COMPONENT ${component} EXCLUDE_FROM_ALL)
  pvimage_deb_install_docs(${component} ${package})
  # The lintian warnings accepted for every package, then those for this one;
  # each comes with its reason.
  set(overrides "${pvimage_deb_all_overrides}")
  if(EXISTS ${pvimage_deb_dir}/${package}.lintian-overrides)
    file(READ ${pvimage_deb_dir}/${package}.lintian-overrides package_overrides)
    string(APPEND overrides "${package_overrides}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${pvimage_deb_dir}/${package}.lintian-overrides)
  endif()
  file(WRITE ${pvimage_deb_out}/lintian/${package} "${overrides}")
  install(FILES ${pvimage_deb_out}/lintian/${package} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
    COMPONENT ${component} EXCLUDE_FROM_ALL)
endwhile()

configure_file(${pvimage_deb_dir}/cpack-checks.cmake.in ${pvimage_deb_out}/cpack-checks.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${pvimage_deb_out}/cpack-checks.cmake)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pvimage)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package has a synopsis of its own (the first line of its description)
# instead of one shared summary line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGE_CONTACT ${PVIMAGE_DEB_MAINTAINER})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE pvimage)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${pvimage_deb_release})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Dependencies on system libraries from dpkg-shlibdeps; the tool's on the
# library it was built with, which dpkg-shlibdeps finds in the build folder.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
get_target_property(pvimage_lib_dir pvimage LIBRARY_OUTPUT_DIRECTORY)
if(NOT pvimage_lib_dir)
  get_target_property(pvimage_lib_dir pvimage BINARY_DIR)
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${pvimage_lib_dir})
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)

# The library packages are Multi-Arch: same (the amd64 and i386 builds install
# side by side); cpack has no field for it, cmake/debian/multiarch.cmake adds it.
set(CPACK_PVIMAGE_DEB_MULTIARCH_SAME libpvimage0 libpvimage-dev)
set(CPACK_POST_BUILD_SCRIPTS ${pvimage_deb_dir}/multiarch.cmake)

set(pvimage_deb_about
  "pvImage recognises BMP, JPEG, PNG, GIF and its own QBX container from the
first bytes of a stream, decodes frames into 32-bit BGRA buffers, writes BGRA
buffers as JPEG, PNG or BMP, optionally inside a QBX container, and plays
animated GIFs. Every byte passes through the host's read, write, tell and seek
callbacks.")

# A shlibs file for each package with a shared library. Before 1.0 a minor
# version may change the interface under the same soname, so programs depend
# on the exact version they were built with (the shlibs file's default policy).
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

# ldconfig runs through dpkg's trigger. CPack also writes postinst and postrm
# scripts that call it for any library under /usr/lib, which lintian flags
# (libpvimage0.lintian-overrides).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${pvimage_deb_dir}/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "image codecs behind plain callbacks - shared library
${pvimage_deb_about}

This package holds the shared library.")

if(PVIMAGE_INSTALL_STATIC)
  set(pvimage_deb_static ", the static library")
endif()
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEVELOPMENT_DEPENDS Runtime)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libpng-dev, libjpeg62-turbo-dev | libjpeg-dev, libgif-dev")
# The tool's and the Python module's liblcms2-2 (--colour srgb) comes from shlibdeps.
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "image codecs behind plain callbacks - development files
${pvimage_deb_about}

This package holds the header${pvimage_deb_static}, the CMake package
(find_package(pvimage)) and the pkg-config file.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION graphics)
set(CPACK_COMPONENT_TOOLS_DEPENDS Runtime)
# The package installs a bash completion, which bash-completion loads.
set(CPACK_DEBIAN_TOOLS_PACKAGE_RECOMMENDS "bash-completion")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "command-line tool for BMP, JPEG, PNG, GIF and QBX images
${pvimage_deb_about}

This package holds the pvimage tool, built on the library's exported
functions: it shows what the library reports about images, converts them
(many at once in parallel), writes the frames of animations, lays them out
on one sheet, and puts images into QBX containers and takes them out.")

# The extension module is built for one Python version: the package depends
# on python3 in that range, as dh_python3 would write it.
if(TARGET pvimage_python)
  math(EXPR pvimage_python_next "${PVIMAGE_PYTHON_VERSION_MINOR} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
  set(CPACK_COMPONENT_PYTHON_DEPENDS Runtime)
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
    "python3 (>= ${PVIMAGE_PYTHON_VERSION}~), python3 (<< ${PVIMAGE_PYTHON_VERSION_MAJOR}.${pvimage_python_next}), python3-numpy")
  # python3-distributed for pvimage.dask, python3-pil for pvimage.pillow.
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-distributed, python3-pil")
  set(CPACK_DEBIAN_PYTHON_DESCRIPTION "Python module for BMP, JPEG, PNG, GIF and QBX images
${pvimage_deb_about}

This package holds the Python 3 module pvimage: images read into numpy
arrays and written from them, animations played by frame or by time, and
QBX containers, with the GIL released while the library works; a plugin
opens and saves QBX containers in Pillow.")
endif()

include(CPack)
