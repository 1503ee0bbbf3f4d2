# Runs one scenario twice and fails unless both runs pass and print
# byte-identical transcripts.
foreach(run 1 2)
  execute_process(COMMAND ${SIM} ${SCRIPT} RESULT_VARIABLE rc OUTPUT_VARIABLE out${run} ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "run ${run} failed (${rc}): ${err}")
  endif()
endforeach()
if(NOT out1 STREQUAL out2)
  message(FATAL_ERROR "the two runs printed different transcripts:\n--- first\n${out1}\n--- second\n${out2}")
endif()
