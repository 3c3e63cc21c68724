# brennmoor_add_test(NAME SOURCES a.cpp ... LIBS x y [LABELS l] [ENV K=V ...] [DISPLAY] [TIMEOUT s])
# One GoogleTest executable per module, run by CTest as one test. Every test gets its own
# config folder and the environment the design asks for (two llvmpipe threads, silent audio,
# unattended message boxes). DISPLAY tests start their own Xvfb through tests/with_xvfb.
enable_testing()
if(CMAKE_CROSSCOMPILING)
  # No GoogleTest is packaged for the target: build Debian's sources with our compiler.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  # The tests run under Wine, in one session (X server, prefix, wineserver) for the whole run.
  set(BRENNMOOR_WINE_SESSION ${CMAKE_BINARY_DIR}/wine-session)
  add_test(NAME wine_session_start COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/wine_session start ${BRENNMOOR_WINE_SESSION})
  add_test(NAME wine_session_stop COMMAND ${CMAKE_SOURCE_DIR}/tests/windows/wine_session stop ${BRENNMOOR_WINE_SESSION})
  set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine)
else()
  find_package(GTest REQUIRED)
endif()
set(BRENNMOOR_TEST_OUTPUT ${CMAKE_BINARY_DIR}/tests)

function(brennmoor_add_test name)
  cmake_parse_arguments(T "DISPLAY" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${BRENNMOOR_TEST_OUTPUT})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main brennmoor_warnings)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})  # tests/support/
  target_compile_definitions(${name} PRIVATE
    BRENNMOOR_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BRENNMOOR_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(workdir ${CMAKE_BINARY_DIR}/testhome/${name})
  file(MAKE_DIRECTORY ${workdir})
  if(CMAKE_CROSSCOMPILING)
    # Run by the toolchain's emulator (tests/windows/with_wine), which has the session's display.
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${workdir})
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine)
    list(APPEND T_ENV BRENNMOOR_WINE_SESSION=${BRENNMOOR_WINE_SESSION})
  elseif(T_DISPLAY)
    add_test(NAME ${name} COMMAND ${CMAKE_SOURCE_DIR}/tests/with_xvfb $<TARGET_FILE:${name}>
             WORKING_DIRECTORY ${workdir})
  else()
    add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${workdir})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "LP_NUM_THREADS=2;ALSOFT_DRIVERS=null;BRENNMOOR_UNATTENDED=1;XDG_CONFIG_HOME=${workdir}/config;HOME=${workdir};BRENNMOOR_SHARED_DIR=${CMAKE_SOURCE_DIR}/../shared;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;ASAN_OPTIONS=detect_leaks=1:abort_on_error=0;UBSAN_OPTIONS=print_stacktrace=1;${T_ENV}")
endfunction()
