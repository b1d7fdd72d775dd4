# Shared by the embedding hosts: once pvImage is part of the build, only its
# libraries may be there.
function(pvhost_check_embedded)
  foreach(target pvimage_tests pvtest_support pvimage_host pvimage_tool pvimage_sample gif_soak pvfuzz_seeds)
    if(TARGET ${target})
      message(FATAL_ERROR "an embedded pvImage builds ${target}")
    endif()
  endforeach()
endfunction()

function(pvhost_add_decoders source_dir)
  add_executable(decode_shared ${source_dir}/examples/decode_to_bmp.c)
  target_link_libraries(decode_shared PRIVATE pvimage::pvimage)
  add_executable(decode_static ${source_dir}/examples/decode_to_bmp.c)
  target_link_libraries(decode_static PRIVATE pvimage::pvimage_static)
endfunction()
