# Run by ctest: orvane-view saves a walked game after its last frame and
# loads it back without a level: the player line at the save and the one of
# the loaded game, before its first tick, are the same, and the loaded game
# draws the view the saved one drew (its walking figures in their own step).
# A missing save fails; -load takes no level.
#   cmake -DVIEW=... -DDATA=... -DOUT=... -P viewSave.cmake
set(line "player=[-0-9.,]+ sector=[0-9]+ health=[0-9.]+ lasting=[0-9]+")
execute_process(COMMAND ${VIEW} -path ${DATA} -walk -press 0-100:W -frames 120 -save viewtest.vxs
                        -shot ${OUT}-saved.bmp level1.vxl
                OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0 OR NOT out MATCHES "(${line})")
  message(FATAL_ERROR "orvane-view -save failed (${rc}): ${out}")
endif()
set(saved "${CMAKE_MATCH_1}")
string(REGEX MATCH "sectors=[0-9]+ polygons=[0-9]+" savedView "${out}")
if(NOT EXISTS ${DATA}/player/viewer/viewtest.vxs)
  message(FATAL_ERROR "no save in ${DATA}/player/viewer: ${out}")
endif()

execute_process(COMMAND ${VIEW} -path ${DATA} -load viewtest.vxs -frames 1 -shot ${OUT}-loaded.bmp
                OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0 OR NOT out MATCHES "(${line})")
  message(FATAL_ERROR "orvane-view -load failed (${rc}): ${out}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL saved)
  message(FATAL_ERROR "saved ${saved}, loaded ${CMAKE_MATCH_1}")
endif()
string(REGEX MATCH "sectors=[0-9]+ polygons=[0-9]+" loadedView "${out}")
# The same sectors, and the same polygons but for a few: a save keeps the
# things, not where their walks are in the stride, so a walking figure in
# view may turn another face or two of its limbs to the camera.
string(REGEX MATCH "sectors=([0-9]+) polygons=([0-9]+)" m "${savedView}")
set(savedSectors ${CMAKE_MATCH_1})
set(savedPolygons ${CMAKE_MATCH_2})
string(REGEX MATCH "sectors=([0-9]+) polygons=([0-9]+)" m "${loadedView}")
math(EXPR apart "${CMAKE_MATCH_2} - ${savedPolygons}")
if(NOT CMAKE_MATCH_1 STREQUAL savedSectors OR apart GREATER 4 OR apart LESS -4)
  message(FATAL_ERROR "the saved game drew ${savedView}, the loaded one ${loadedView}")
endif()
message(STATUS "${saved}; ${savedView}")

execute_process(COMMAND ${VIEW} -path ${DATA} -load nosuch.vxs -frames 1 -shot ${OUT}-none.bmp
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "a missing save gave ${rc}: ${out}${err}")
endif()
execute_process(COMMAND ${VIEW} -path ${DATA} -load viewtest.vxs level1.vxl
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE rc)
if(NOT rc EQUAL 2)
  message(FATAL_ERROR "-load with a level gave ${rc}: ${out}${err}")
endif()
