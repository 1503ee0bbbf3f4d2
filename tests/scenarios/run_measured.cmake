# Runs one scenario as drawn on screen and measured only (as the headless
# Today host draws) and fails unless both runs pass and print byte-identical
# transcripts: every line the item printed, every expectation met alike.
foreach(run raster measured)
  set(flags "")
  if(run STREQUAL measured)
    set(flags --measure-only)
  endif()
  execute_process(COMMAND ${SIM} ${flags} ${SCRIPT} RESULT_VARIABLE rc OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 AND NOT rc EQUAL 77)
    message(FATAL_ERROR "the ${run} run failed (${rc}): ${err}")
  endif()
endforeach()
if(NOT out_raster STREQUAL out_measured)
  message(FATAL_ERROR "measured only, the item printed other lines:\n--- on screen\n${out_raster}\n--- measured only\n${out_measured}")
endif()
