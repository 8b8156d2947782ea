# Read by CTest (the directory's TEST_INCLUDE_FILES, across_midnight_tests.cmake
# setting the script, program, filter and the tests' properties): one test
# for each case across_midnight.sh lists, e2e_day_logs_across_midnight/CASE,
# which runs the script on that case alone.
# Where the program cannot list its cases (not built), the one test runs the
# whole filter and fails saying why.
execute_process(COMMAND bash "${across_midnight_script}" --list "${across_midnight_program}" "${across_midnight_filter}"
  OUTPUT_VARIABLE across_midnight_cases RESULT_VARIABLE across_midnight_status ERROR_QUIET)
if(across_midnight_status EQUAL 0)
  string(REGEX MATCHALL "[^\n]+" across_midnight_cases "${across_midnight_cases}")
else()
  set(across_midnight_cases "")
endif()
set(across_midnight_tests "")
foreach(across_midnight_case ${across_midnight_cases})
  set(across_midnight_test "e2e_day_logs_across_midnight/${across_midnight_case}")
  add_test("${across_midnight_test}" bash "${across_midnight_script}" "${across_midnight_program}" "${across_midnight_case}")
  list(APPEND across_midnight_tests "${across_midnight_test}")
endforeach()
if(NOT across_midnight_tests)
  add_test(e2e_day_logs_across_midnight bash "${across_midnight_script}" "${across_midnight_program}" "${across_midnight_filter}")
  set(across_midnight_tests e2e_day_logs_across_midnight)
endif()
foreach(across_midnight_test ${across_midnight_tests})
  set_tests_properties("${across_midnight_test}" PROPERTIES ${across_midnight_properties}
    ENVIRONMENT "${across_midnight_environment}")
endforeach()
