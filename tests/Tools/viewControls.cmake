# Run by ctest: orvane-view drives the player through the control layer. W
# held walks it away from its start, Left held only turns it; Left Ctrl
# held fires the bolter through its bin's script while the AI goes on with
# the level's four enemies; a line on standard input runs as a console
# command whose output comes to standard output.
#   cmake -DVIEW=... -DDATA=... -DOUT=... -P viewControls.cmake
function(moved press result)
  execute_process(COMMAND ${VIEW} -path ${DATA} -walk -press ${press} -frames 160 -shot ${OUT}
                          level1.vxl
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "moved=([0-9.]+) inside=1")
    message(FATAL_ERROR "orvane-view failed (${rc}): ${out}")
  endif()
  set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

moved(0-150:W walked)
moved(0-150:Left turned)
message(STATUS "W moved ${walked}, Left ${turned}")
if(walked LESS_EQUAL 0.1)
  message(FATAL_ERROR "W moved the player ${walked}, not above 0.1")
endif()
if(turned GREATER 0.02)
  message(FATAL_ERROR "Left moved the player ${turned}")
endif()

# The handlers the scripts started, and the AI's list after the frames.
function(fired press runs)
  execute_process(COMMAND ${VIEW} -path ${DATA} -walk ${press} -ailist -frames 160 -shot ${OUT}
                          level1.vxl
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "runs=([0-9]+)")
    message(FATAL_ERROR "orvane-view failed (${rc}): ${out}")
  endif()
  set(${runs} ${CMAKE_MATCH_1} PARENT_SCOPE)
  foreach(block "0: Class 'gunner.ai', Owner 'walker1'" "1: Class 'gunner.ai', Owner 'gunner1'"
                "2: Class 'brawler.ai', Owner 'brawler1'" "3: Class 'brawler.ai', Owner 'brawler2'")
    string(FIND "${out}" "Block  ${block}" at)
    if(at LESS 0)
      message(FATAL_ERROR "the AI's list lacks block ${block}: ${out}")
    endif()
  endforeach()
endfunction()

# Two seconds held: the activation, a bolt at once and one every 0.4 s,
# and the deactivation.
fired("-press;0-100:Left Ctrl" firing)
fired("-press;0-100:Right" idle)
math(EXPR more "${firing} - ${idle}")
message(STATUS "handlers with Left Ctrl ${firing}, without ${idle}")
if(more LESS 7)
  message(FATAL_ERROR "Left Ctrl started ${more} more handlers, not 7")
endif()

file(WRITE ${OUT}.in "help\n")
execute_process(COMMAND ${VIEW} -path ${DATA} -frames 3 -shot ${OUT} level1.vxl
                INPUT_FILE ${OUT}.in OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET)
if(NOT rc EQUAL 0 OR NOT out MATCHES "The following commands are available:\nplayers +coords")
  message(FATAL_ERROR "help did not list the commands (${rc}): ${out}")
endif()
