# Replays a script through the real game from an empty documents folder and checks that every
# command succeeded (the script's own `expect` lines say what must hold). Called by ctest with
# -DGAME -DRESOURCES -DSEED -DCLOCK_START -DSCRIPT.
set(data "${CMAKE_CURRENT_BINARY_DIR}/script-data-${SEED}")
file(REMOVE_RECURSE "${data}")
file(MAKE_DIRECTORY "${data}")
execute_process(
  COMMAND "${GAME}" --headless --resources "${RESOURCES}" --seed "${SEED}"
          --clock-start "${CLOCK_START}" --data-dir "${data}" --temp-dir "${data}"
          --script "${SCRIPT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE answers ERROR_VARIABLE log)
file(REMOVE_RECURSE "${data}")
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]*\"error\"[^\n]*" errors "${answers}")
  message(FATAL_ERROR "the script failed (status ${status}): ${errors}\n${log}")
endif()
message(STATUS "script passed")
