# Run by ctest: orvane-view walks the player to the sample level's door,
# once pressing Space there and once not. The door's script runs its
# "activated" and "arrived" handlers only in the first run: at least two
# more handlers started.
#   cmake -DVIEW=... -DDATA=... -DOUT=... -P viewDoor.cmake
function(runs press result)
  execute_process(COMMAND ${VIEW} -path ${DATA} -walk -press 0-200:Up ${press} -frames 400
                          -shot ${OUT} level1.vxl
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "cogs=([0-9]+) runs=([0-9]+)")
    message(FATAL_ERROR "orvane-view failed (${rc}): ${out}")
  endif()
  if(NOT CMAKE_MATCH_1 EQUAL 15)
    message(FATAL_ERROR "expected the level's 13 cogs, the medkits' class cog and the bolter's: ${out}")
  endif()
  set(${result} ${CMAKE_MATCH_2} PARENT_SCOPE)
endfunction()

runs("-press;210:Space" with)
runs("" without)
math(EXPR more "${with} - ${without}")
message(STATUS "runs with Space ${with}, without ${without}")
if(more LESS 2)
  message(FATAL_ERROR "Space at the door started ${more} more handlers, not 2")
endif()
