# Warnings in every target of the project; errors when the project is built
# on its own (a host embedding it may use a compiler with other warnings).
if(MSVC)
  add_compile_options(/W4 $<$<BOOL:${PVIMAGE_WARNINGS_AS_ERRORS}>:/WX>)
else()
  add_compile_options(-Wall -Wextra -Wpedantic $<$<BOOL:${PVIMAGE_WARNINGS_AS_ERRORS}>:-Werror>)
endif()
