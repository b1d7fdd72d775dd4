# Run by cpack once it has built the Debian packages (CPACK_POST_BUILD_SCRIPTS).
# CPack's DEB generator writes no Multi-Arch field, so it is added here, after
# the Architecture field, to each package named in
# CPACK_PVIMAGE_DEB_MULTIARCH_SAME: their files either live in the
# architecture's own folders or are the same on every architecture, so the
# amd64 and i386 packages can be installed together.
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(file ${deb} NAME)
  string(REGEX REPLACE "_.*" "" package "${file}")
  if(NOT package IN_LIST CPACK_PVIMAGE_DEB_MULTIARCH_SAME)
    continue()
  endif()
  set(tree ${deb}.tree)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${DPKG_DEB} --raw-extract ${deb} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(READ ${tree}/DEBIAN/control control)
  if(NOT control MATCHES "\nMulti-Arch:")
    string(REGEX REPLACE "(^|\n)(Architecture: [^\n]*)" "\\1\\2\nMulti-Arch: same" control "${control}")
    if(NOT control MATCHES "\nMulti-Arch: same")
      message(FATAL_ERROR "${file}: no Architecture field to put Multi-Arch after")
    endif()
    file(WRITE ${tree}/DEBIAN/control "${control}")
    execute_process(COMMAND ${DPKG_DEB} --root-owner-group -Zgzip --build ${tree} ${deb}
      OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
