# BRENNMOOR_FUZZ=ON (preset `fuzz`, clang): everything is built with libFuzzer's coverage
# instrumentation, AddressSanitizer and UndefinedBehaviorSanitizer, and brennmoor_add_fuzzer
# adds libFuzzer targets (target `fuzzers` builds them all) with a short CTest run of each.
#
# brennmoor_add_fuzzer(NAME SOURCES a.cpp ... LIBS x ... SEEDS dir/pattern ... [SEED_DEPENDS t]
#                      [ARGS -max_len=N ...])
# SEEDS are globs (relative to the binary folder, or absolute) of the files that seed the
# target; they are gathered at build time, after SEED_DEPENDS, because most are generated
# media. The target's growing corpus lives in fuzz/corpus/NAME, its seeds in fuzz/seeds/NAME.
option(BRENNMOOR_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
set(BRENNMOOR_FUZZ_SECONDS 4 CACHE STRING "Seconds CTest runs each fuzz target")
add_custom_target(fuzzers)

if(BRENNMOOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "BRENNMOOR_FUZZ needs clang (libFuzzer); use the fuzz preset")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(brennmoor_add_fuzzer name)
  if(NOT BRENNMOOR_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;SEEDS;SEED_DEPENDS;ARGS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/bin)
  target_link_libraries(${name} PRIVATE ${F_LIBS} brennmoor_warnings)
  # A target sits in the fuzz/ folder of the library it tests and may use its internal headers.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/..)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_compile_definitions(${name} PRIVATE BRENNMOOR_BINARY_DIR="${CMAKE_BINARY_DIR}")

  set(seeds ${CMAKE_BINARY_DIR}/fuzz/seeds/${name})
  set(corpus ${CMAKE_BINARY_DIR}/fuzz/corpus/${name})
  file(MAKE_DIRECTORY ${corpus})
  string(REPLACE ";" "|" patterns "${F_SEEDS}")
  add_custom_target(${name}_seeds
    COMMAND ${CMAKE_COMMAND} -DOUT=${seeds} -DBASE=${CMAKE_BINARY_DIR} "-DPATTERNS=${patterns}"
            -P ${CMAKE_SOURCE_DIR}/cmake/fuzz_seeds.cmake
    COMMENT "Gathering the seeds of ${name}"
    VERBATIM)
  if(F_SEED_DEPENDS)
    add_dependencies(${name}_seeds ${F_SEED_DEPENDS})
  endif()
  add_dependencies(fuzzers ${name} ${name}_seeds)

  # scripts/fuzz runs the target with the same options.
  string(REPLACE ";" " " args "-timeout=10 -rss_limit_mb=2048;${F_ARGS}")
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/bin/${name}.args "${args}\n")
  add_test(NAME fuzz_${name}
    COMMAND ${name} -max_total_time=${BRENNMOOR_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048 ${F_ARGS}
            -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz/findings/${name}- ${corpus} ${seeds})
  set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 120 LABELS fuzz
    ENVIRONMENT "ALSOFT_DRIVERS=null;BRENNMOOR_UNATTENDED=1;UBSAN_OPTIONS=print_stacktrace=1")
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/findings)
endfunction()
