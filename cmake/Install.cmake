# What `cmake --install` puts in the prefix: the header, the versioned shared
# library, the tool, a CMake package (find_package(pvimage) giving
# pvimage::pvimage, with a version file) and pvimage.pc for pkg-config.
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
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/pvimage.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

if(TARGET pvimage_tool)
  # The installed tool finds the installed library next to it, wherever the prefix lies.
  file(RELATIVE_PATH tool_to_lib ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(pvimage_tool PROPERTIES INSTALL_RPATH "$ORIGIN/${tool_to_lib}")
  install(TARGETS pvimage_tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT pvimageTargets NAMESPACE pvimage:: DESTINATION ${PVIMAGE_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/pvimageConfig.cmake.in
  ${PROJECT_BINARY_DIR}/pvimageConfig.cmake INSTALL_DESTINATION ${PVIMAGE_CMAKE_DIR})
# Before 1.0 every minor version may change the interface.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/pvimageConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/pvimageConfig.cmake ${PROJECT_BINARY_DIR}/pvimageConfigVersion.cmake
  DESTINATION ${PVIMAGE_CMAKE_DIR})

# The .pc file finds its prefix from its own place (pkg-config's pcfiledir),
# so it stays right when the install prefix is chosen at install time.
file(RELATIVE_PATH PC_PREFIX_FROM_PCFILE /root/${CMAKE_INSTALL_LIBDIR}/pkgconfig /root)
string(REGEX REPLACE "/$" "" PC_PREFIX_FROM_PCFILE "${PC_PREFIX_FROM_PCFILE}")
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
configure_file(${CMAKE_CURRENT_LIST_DIR}/pvimage.pc.in ${PROJECT_BINARY_DIR}/pvimage.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/pvimage.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
