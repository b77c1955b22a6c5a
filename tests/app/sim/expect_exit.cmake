# Runs the runner on a timeline with a mistake: it must exit 2 and name the file and line.
execute_process(
  COMMAND ${SIM} --scene tests/app/sim/sim_scene.yaml --save ${DB}
          --timeline tests/app/sim/timelines/bad_action.yaml --until 1
  RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_VARIABLE out)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "expected exit 2, got ${status}: ${err}")
endif()
if(NOT err MATCHES "tests/app/sim/timelines/bad_action.yaml:3:9: unknown action 'jump'")
  message(FATAL_ERROR "the message does not name the place: ${err}")
endif()
