# Run by ctest: two orvane-guidrive processes play the sample arena over
# 127.0.0.1 on a free UDP port (FREEPORT prints one), each with its own user,
# settings and lock folders under OUT: one hosts (guidrive-host.txt), the
# other, started with it, lists the host's address until the game shows and
# joins it (guidrive-join.txt); the host leaves once the joiner has come and
# gone. Both must reach the level (mode 5), the joiner past its wait for the
# host.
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
  set(${side} "${env} \"${DRIVE}\" -port ${PORT} \"${SCRIPTS}/guidrive-${side}.txt\" > \"${OUT}-${side}.txt\" 2>&1 < /dev/null")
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
message(STATUS "host and joiner both reached the level")
