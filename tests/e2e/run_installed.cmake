# Installs the build under a folder of its own and starts the installed game headless with no
# --resources: it must find the installed resources and reach the title. Called by ctest with
# -DBUILD -DWORK.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${WORK}/usr"
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${log}")
endif()
foreach(file games/tides-of-valor games/tov-sim bin/tov-relay share/tides-of-valor/howto/index.html
             share/icons/hicolor/256x256/apps/tides-of-valor.png share/man/man6/tides-of-valor.6.gz
             share/man/man8/tov-relay.8.gz lib/systemd/system/tov-relay@.service)
  if(NOT EXISTS "${WORK}/usr/${file}")
    message(FATAL_ERROR "the install has no ${file}")
  endif()
endforeach()
file(WRITE "${WORK}/title.tovscript" "wait-scene titlescreen 20000\nquit\n")
file(MAKE_DIRECTORY "${WORK}/data")
execute_process(
  COMMAND "${WORK}/usr/games/tides-of-valor" --headless --seed 1 --data-dir "${WORK}/data"
          --temp-dir "${WORK}/data" --script "${WORK}/title.tovscript"
  RESULT_VARIABLE status OUTPUT_VARIABLE answers ERROR_VARIABLE log)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the installed game failed (status ${status}): ${answers}\n${log}")
endif()
string(FIND "${log}" "resources from ${WORK}/usr/share/tides-of-valor" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the installed game did not use the installed resources:\n${log}")
endif()
file(REMOVE_RECURSE "${WORK}")
message(STATUS "the installed game reached the title")
