# Run by ctest: two orvane-guidrive processes play the sample arena over
# 127.0.0.1 on a free UDP port (FREEPORT prints one), each with its own user,
# settings and lock folders under OUT: one hosts (guidrive-host.txt), the
# other, started with it, lists the host's address until the game shows and
# joins it (guidrive-join.txt). Both must reach the level (mode 5), the
# joiner past its wait for the host; there they fight: the joiner hits the
# host, the host kills the joiner, both count the kill and the joiner
# respawns. The kill reaches the host's score limit of 1: the level ends on
# both, each shows the level's scores with the kill, alike, and goes back to
# the main menu. Each side's shots go to its OUT folder.
#   cmake -DDRIVE=... -DSCRIPTS=... -DDATA=... -DOUT=... -DFREEPORT=... -P guidriveNet.cmake
# The port: one the system finds free now.
execute_process(COMMAND "${FREEPORT}" OUTPUT_VARIABLE PORT RESULT_VARIABLE portRc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT portRc EQUAL 0 OR NOT PORT MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no free UDP port (${portRc}): ${PORT}")
endif()
foreach(side host join)
  file(REMOVE_RECURSE "${OUT}-${side}")
  file(MAKE_DIRECTORY "${OUT}-${side}")
  set(env "XDG_RUNTIME_DIR=\"${OUT}-${side}\" XDG_DATA_HOME=\"${OUT}-${side}\" XDG_CONFIG_HOME=\"${OUT}-${side}\"")
  set(${side} "${env} \"${DRIVE}\" -port ${PORT} -shots \"${OUT}-${side}\" \"${SCRIPTS}/guidrive-${side}.txt\" > \"${OUT}-${side}.txt\" 2>&1 < /dev/null")
endforeach()
execute_process(COMMAND sh -c "${host} & ${join}; j=$?; wait $!; h=$?; exit $((h * 16 + j))"
                WORKING_DIRECTORY "${DATA}" RESULT_VARIABLE rc)
file(READ "${OUT}-host.txt" hostOut)
file(READ "${OUT}-join.txt" joinOut)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the network game failed (${rc}):\nhost: ${hostOut}\njoiner: ${joinOut}")
endif()
if(NOT hostOut MATCHES "result 101\n.*mode 5\n")
  message(FATAL_ERROR "the host did not reach the level:\n${hostOut}")
endif()
if(NOT joinOut MATCHES "result 100\n.*mode 5\nmenu GUI_MULTIPLAYER\nresult 1\n")
  message(FATAL_ERROR "the joiner did not reach the level past its wait:\n${joinOut}")
endif()
# The fight: the joiner's bolts hit the host, the host kills the joiner,
# both count the one kill alike, and the joiner comes back whole.
set(scores "score Host [0-9]+ kills 1 killed 0\nscore Guest -?[0-9]+ kills 0 killed 1\n")
if(NOT hostOut MATCHES "mode 5\n(menu [^\n]*\nresult [^\n]*\n)*health [1-9][0-9]? at [^\n]*\n${scores}")
  message(FATAL_ERROR "the host was not hit, or did not count its kill:\n${hostOut}")
endif()
if(NOT joinOut MATCHES "mode 5\n(menu [^\n]*\nresult [^\n]*\n)*health 100 at [^\n]*\n${scores}respawned at [^\n]*\nhealth 100 at ")
  message(FATAL_ERROR "the joiner did not count its death or come back:\n${joinOut}")
endif()
# The level's end: after the fight each shows the scores, the same rows
# (the heading, the host's kill, the joiner's death) in the same order, and
# then the main menu.
set(tally "menu GUI_MULTIPLAYER_SCORE\nrow Name Score Kills Deaths Suicides\nrow Host 1 1 0 0\nrow Guest 0 0 1 0\nshot [a-z]+-scores [0-9a-f]+\nresult 1\nmode 3\nmenu GUI_SINGLEPLAYER\n")
foreach(side host join)
  if(NOT ${side}Out MATCHES "${scores}(respawned at [^\n]*\nhealth 100 at [^\n]*\n)?${tally}")
    message(FATAL_ERROR "the ${side} did not show the level's scores and go back to the menus:\n${${side}Out}")
  endif()
endforeach()
message(STATUS "host and joiner both reached the level, fought and saw its scores")
