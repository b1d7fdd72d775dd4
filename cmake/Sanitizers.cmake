# AddressSanitizer and UndefinedBehaviorSanitizer for the whole build; any
# report aborts the process so that the test that caused it fails.
if(PVIMAGE_SANITIZE)
  set(_pv_sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_compile_options(${_pv_sanitize})
  add_link_options(${_pv_sanitize})
endif()
