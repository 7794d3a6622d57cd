# Runs one benchmark at its smallest size (ctest sets KOVA_BENCH_SMALLEST): it must complete and
# print what it measures. No time is checked: the figures of so small a run mean nothing.
execute_process(COMMAND ${BENCHMARK} ${ARGUMENTS} RESULT_VARIABLE result OUTPUT_VARIABLE output
                ERROR_VARIABLE errors)
message("${output}${errors}")
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${BENCHMARK} did not complete: ${result}")
endif()
if(NOT output MATCHES "${EXPECTED}")
  message(FATAL_ERROR "${BENCHMARK} printed no \"${EXPECTED}\"")
endif()
