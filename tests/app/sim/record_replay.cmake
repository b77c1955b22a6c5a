# The executable records the default level's first loop and plays it again: the same hash lines
# and dumps (its timeline dumps again; the rest comes from the recording); --save is refused with
# --replay.
file(REMOVE ${DIR}/prison.db ${DIR}/prison.rec)
execute_process(
  COMMAND ${SIM} --scene scenes/prison.yaml --save ${DIR}/prison.db --timeline scenes/prison-play.yaml
          --until 40 --record ${DIR}/prison.rec --hash-every 120
  RESULT_VARIABLE status OUTPUT_VARIABLE recorded ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT recorded MATCHES "\"hash\": \"[0-9a-f]+\"")
  message(FATAL_ERROR "recording: exit ${status}: ${err}")
endif()
execute_process(
  COMMAND ${SIM} --replay ${DIR}/prison.rec --timeline scenes/prison-play.yaml --hash-every 120
  RESULT_VARIABLE status OUTPUT_VARIABLE replayed ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT replayed STREQUAL recorded)
  message(FATAL_ERROR "replay: exit ${status}: ${err}\nrecorded:\n${recorded}\nreplayed:\n${replayed}")
endif()
execute_process(
  COMMAND ${SIM} --replay ${DIR}/prison.rec --save ${DIR}/other.db
  RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err MATCHES "scratch copy")
  message(FATAL_ERROR "--save with --replay: exit ${status}: ${err}")
endif()
