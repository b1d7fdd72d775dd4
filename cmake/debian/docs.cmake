# The docs/ pages each Debian package carries in /usr/share/doc/PACKAGE/:
# the library's with the development files, the tool's with the tool, the
# Python module's and the cluster page with the Python package. A package
# with a list here gets its pages from pvimage_deb_install_docs, which
# cmake/Packaging.cmake calls for every package it builds.
set(pvimage_deb_docs_libpvimage-dev streams-and-records decoding encoding containers animation limits-and-failures)
set(pvimage_deb_docs_pvimage-tools tool)
set(pvimage_deb_docs_python3-pvimage python dask)

# pvimage_deb_install_docs(COMPONENT PACKAGE): installs PACKAGE's pages into
# its component; those over 4 kB gzip-compressed (-9n: no name or time stamp),
# as Debian keeps documentation.
function(pvimage_deb_install_docs component package)
  foreach(page IN LISTS pvimage_deb_docs_${package})
    set(source ${PROJECT_SOURCE_DIR}/docs/${page}.md)
    if(NOT EXISTS ${source})
      message(FATAL_ERROR "${package} ships docs/${page}.md, which is missing")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    file(SIZE ${source} size)
    set(installed ${source})
    if(size GREATER 4096)
      set(installed ${pvimage_deb_out}/docs/${package}/${page}.md.gz)
      file(MAKE_DIRECTORY ${pvimage_deb_out}/docs/${package})
      execute_process(COMMAND ${PVIMAGE_GZIP} -9nc ${source} OUTPUT_FILE ${installed} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    install(FILES ${installed} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${package}
      COMPONENT ${component} EXCLUDE_FROM_ALL)
  endforeach()
endfunction()
