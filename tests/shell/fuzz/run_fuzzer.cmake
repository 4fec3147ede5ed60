# Runs a fuzzer for a bounded time on a scratch copy of its seed corpus.
# -D FUZZER=<binary> -D SEEDS=<seed folder> -D WORK=<scratch folder> [-D NAME=<what it fuzzes>]
if(NOT DEFINED NAME)
  set(NAME "deep-link")
endif()
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(GLOB seeds ${SEEDS}/*)
file(COPY ${seeds} DESTINATION ${WORK})
execute_process(
  COMMAND ${FUZZER} -max_total_time=20 -runs=2000000 -max_len=4096 -timeout=5 -print_final_stats=1 ${WORK}
  WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the ${NAME} fuzzer found a failing input (status ${status}); see the crash file in ${WORK}")
endif()
