# Run by ctest: two orvane-view processes play the sample arena, one hosting
# on a free UDP port (FREEPORT prints one) and one joining it, without naming a
# level, once the host has said that it is hosting; the host counts its
# frames from the joiner's arrival and stays until the joiner has left. Each
# walks, and each prints "players=2" and how far the other's thing moved from
# where it first appeared, which must be more than half a unit.
#   cmake -DVIEW=... -DDATA=... -DOUT=... -DFREEPORT=... -P viewNet.cmake
# The port: one the system finds free now.
execute_process(COMMAND "${FREEPORT}" OUTPUT_VARIABLE PORT RESULT_VARIABLE portRc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT portRc EQUAL 0 OR NOT PORT MATCHES "^[0-9]+$")
  message(FATAL_ERROR "no free UDP port (${portRc}): ${PORT}")
endif()
set(host "\"${VIEW}\" -path \"${DATA}\" -walk -frames 300 -shot \"${OUT}-host.bmp\" -port ${PORT} -host arena.vxl")
set(join "\"${VIEW}\" -path \"${DATA}\" -walk -frames 120 -shot \"${OUT}-join.bmp\" -join 127.0.0.1:${PORT}")
# The joiner starts once the host's line is there (or the host has ended);
# the bound of polls is only for a host that never says it.
file(REMOVE "${OUT}-host.txt")
set(waitHost "n=0; until grep -q '^hosting on port' \"${OUT}-host.txt\" 2>/dev/null; do kill -0 $h 2>/dev/null && [ $n -lt 3000 ] || break; n=$((n + 1)); sleep 0.1; done")
execute_process(COMMAND sh -c "${host} > \"${OUT}-host.txt\" 2>&1 < /dev/null & h=$!; ${waitHost}; ${join} > \"${OUT}-join.txt\" 2>&1 < /dev/null; j=$?; wait $h; hs=$?; exit $((hs * 16 + j))"
                RESULT_VARIABLE rc)
file(READ "${OUT}-host.txt" hostOut)
file(READ "${OUT}-join.txt" joinOut)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the network game failed (${rc}):\nhost: ${hostOut}\njoiner: ${joinOut}")
endif()
foreach(side host join)
  if(NOT "${${side}Out}" MATCHES "players=([0-9]+) remote_moved=([0-9.]+)")
    message(FATAL_ERROR "no players line from the ${side}: ${${side}Out}")
  endif()
  if(NOT CMAKE_MATCH_1 EQUAL 2 OR CMAKE_MATCH_2 LESS 0.5)
    message(FATAL_ERROR "the ${side} saw ${CMAKE_MATCH_0}")
  endif()
  message(STATUS "${side}: ${CMAKE_MATCH_0}")
endforeach()
