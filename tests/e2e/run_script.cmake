# Runs a recorded script through the real game and checks that every command succeeded and
# that the answers contain EXPECT. Called by ctest with -DGAME -DRESOURCES -DSCRIPT -DEXPECT.
set(data "${CMAKE_CURRENT_BINARY_DIR}/script-data-${SEED}")
file(REMOVE_RECURSE "${data}")
file(MAKE_DIRECTORY "${data}")
execute_process(
  COMMAND "${GAME}" --headless --resources "${RESOURCES}" --seed "${SEED}"
          --clock-start "2026-06-15 12:00" --data-dir "${data}" --temp-dir "${data}"
          --script "${SCRIPT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE answers ERROR_VARIABLE log)
file(REMOVE_RECURSE "${data}")
if(NOT status EQUAL 0)
  string(REGEX MATCHALL "[^\n]*\"error\"[^\n]*" errors "${answers}")
  message(FATAL_ERROR "the script failed (status ${status}): ${errors}\n${log}")
endif()
string(FIND "${answers}" "${EXPECT}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the answers never said ${EXPECT}")
endif()
message(STATUS "script passed")
