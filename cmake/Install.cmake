# What `cmake --install` puts in the prefix: the header, the versioned shared
# library, the tool, a CMake package (find_package(pvimage) giving
# pvimage::pvimage, with a version file), pvimage.pc for pkg-config and the
# licence. Each file belongs to the component of the Debian package that
# carries it (cmake/Packaging.cmake): Runtime, Development or Tools.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(PVIMAGE_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/pvimage)
set(pvimage_installed pvimage)
if(PVIMAGE_INSTALL_STATIC)
  list(APPEND pvimage_installed pvimage_static)
endif()

foreach(target IN LISTS pvimage_installed)
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()

install(TARGETS ${pvimage_installed} EXPORT pvimageTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)
if(PVIMAGE_INSTALL_STATIC AND CMAKE_STRIP)
  # A stripped install (cmake --install --strip, and the packages) leaves the
  # static library's debugging sections out as well, keeping its symbols.
  install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" -S
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/$<TARGET_FILE_NAME:pvimage_static>\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()" COMPONENT Development)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/include/pvimage.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT Development)

if(TARGET pvimage_tool)
  # The installed tool finds the installed library next to it, wherever the
  # prefix lies; in a folder the dynamic linker searches anyway (a system
  # package's /usr/lib/<triplet>) it needs no search path of its own.
  set(pvimage_system_libdirs ${CMAKE_C_IMPLICIT_LINK_DIRECTORIES} ${CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES})
  if(NOT CMAKE_INSTALL_FULL_LIBDIR IN_LIST pvimage_system_libdirs)
    file(RELATIVE_PATH tool_to_lib ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
    set_target_properties(pvimage_tool PROPERTIES INSTALL_RPATH "$ORIGIN/${tool_to_lib}")
  endif()
  install(TARGETS pvimage_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Tools)
endif()

install(EXPORT pvimageTargets NAMESPACE pvimage:: DESTINATION ${PVIMAGE_CMAKE_DIR} COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pvimageConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pvimageConfig.cmake INSTALL_DESTINATION ${PVIMAGE_CMAKE_DIR})
# Before 1.0 every minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pvimageConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pvimageConfig.cmake ${PROJECT_BINARY_DIR}/pvimageConfigVersion.cmake
  DESTINATION ${PVIMAGE_CMAKE_DIR} COMPONENT Development)

# The .pc file finds its prefix from its own place (pkg-config's pcfiledir),
# so it stays right when the install prefix is chosen at install time. A
# system package names /usr itself: pkg-config leaves the system folders out
# of its output only when they are spelt as such.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(PC_PREFIX /usr)
else()
  file(RELATIVE_PATH pc_prefix_from_pcfile /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
  string(REGEX REPLACE "/$" "" pc_prefix_from_pcfile "${pc_prefix_from_pcfile}")
  set(PC_PREFIX "\${pcfiledir}/${pc_prefix_from_pcfile}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
# A static link with the C compiler needs the C++ runtime and giflib (which
# has no .pc file) named; libpng and libjpeg come through their own .pc files.
set(PC_LIBS_PRIVATE -lgif)
foreach(runtime_lib IN LISTS PVIMAGE_CXX_RUNTIME_LIBS)
  if(IS_ABSOLUTE "${runtime_lib}")
    string(APPEND PC_LIBS_PRIVATE " ${runtime_lib}")
  else()
    string(APPEND PC_LIBS_PRIVATE " -l${runtime_lib}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/pvimage.pc.in ${PROJECT_BINARY_DIR}/pvimage.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pvimage.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT Development)

# The licence for a plain install; the Debian packages carry it in their own
# copyright files instead (cmake/Packaging.cmake).
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT License)
