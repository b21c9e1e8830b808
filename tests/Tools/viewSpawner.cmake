# Run by ctest: orvane-view counts the lasting things of the sample level
# after 25 frames and after 400; the court's spawner drops its 3 crates in
# between (at 2, 4 and 6 seconds), and nothing else comes or goes.
#   cmake -DVIEW=... -DDATA=... -DOUT=... -P viewSpawner.cmake
function(lasting frames result)
  execute_process(COMMAND ${VIEW} -path ${DATA} -frames ${frames} -shot ${OUT} level1.vxl
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT out MATCHES
     "player=[-0-9.]+,[-0-9.]+,[-0-9.]+ sector=0 health=100.0 lasting=([0-9]+)")
    message(FATAL_ERROR "orvane-view failed (${rc}): ${out}")
  endif()
  set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

lasting(25 before)
lasting(400 after)
math(EXPR more "${after} - ${before}")
message(STATUS "lasting things after 25 frames ${before}, after 400 ${after}")
if(NOT more EQUAL 3)
  message(FATAL_ERROR "the spawner added ${more} lasting things, not 3")
endif()
