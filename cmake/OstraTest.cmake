# ostra_test_environment(VAR): the environment every test runs in, the
# sanitizers' options included, for tests that run programs of ours too.
function(ostra_test_environment var)
  set(env "QT_QPA_PLATFORM=offscreen;OSTRA_SHARED_DIR=${CMAKE_SOURCE_DIR}/../shared")
  if(OSTRA_SANITIZE)
    list(APPEND env
      "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
      "ASAN_OPTIONS=detect_leaks=1")
  endif()
  if(OSTRA_TSAN)
    list(APPEND env
      "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/tsan.supp:halt_on_error=1:second_deadlock_stack=1")
  endif()
  set(${var} "${env}" PARENT_SCOPE)
endfunction()

# ostra_add_test(NAME SOURCES file... LIBS lib... [TIMEOUT seconds])
# Every test runs on the offscreen platform so that it needs no display.
function(ostra_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE Qt::Test ${T_LIBS})
  # The fixtures every test folder shares (TypeInto.h).
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  ostra_test_environment(env)
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "${env}")
endfunction()
