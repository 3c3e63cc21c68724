# One interface target carries the warning flags; every target of ours links it.
add_library(brennmoor_warnings INTERFACE)
target_compile_options(brennmoor_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:C,CXX>:-Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wno-unused-parameter>
  $<$<BOOL:${BRENNMOOR_WERROR}>:-Werror>)
option(BRENNMOOR_WERROR "Treat warnings as errors" OFF)
