# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build; any
# report aborts the process so that the test that caused it fails.
if(PVIMAGE_SANITIZE)
  set(_pv_sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_pv_sanitize})
  add_link_options(${_pv_sanitize})
endif()

# ThreadSanitizer for the whole build (it cannot be combined with the above).
if(PVIMAGE_SANITIZE_THREAD)
  if(PVIMAGE_SANITIZE OR PVIMAGE_LIBFUZZER)
    message(FATAL_ERROR "PVIMAGE_SANITIZE_THREAD cannot be combined with the other sanitizers")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Coverage instrumentation for libFuzzer (clang only), with AddressSanitizer and
# UndefinedBehaviorSanitizer; the fuzz targets link the fuzzer runtime themselves.
if(PVIMAGE_LIBFUZZER)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "PVIMAGE_LIBFUZZER needs clang")
  endif()
  set(_pv_fuzz -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_pv_fuzz})
  add_link_options(-fsanitize=address,undefined)
endif()
