# A failed step ends orvane-guidrive with a non-zero status and the line's
# message, outside any menu and inside a menu's loop (the new player's name,
# which a user folder without players opens on the way to the main menu).
#   cmake -DDRIVE=orvane-guidrive -DDATA=sample -DOUT=folder -P guidriveFails.cmake
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(ENV{XDG_RUNTIME_DIR} ${OUT})
set(ENV{XDG_DATA_HOME} ${OUT}/home)
set(ENV{XDG_CONFIG_HOME} ${OUT}/home)
function(expect_failure name script message)
  file(WRITE ${OUT}/${name}.txt "${script}")
  execute_process(COMMAND ${DRIVE} -shots ${OUT} ${OUT}/${name}.txt
                  WORKING_DIRECTORY ${DATA} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 240)
  if(status EQUAL 0 OR NOT status MATCHES "^[0-9]+$")
    message(FATAL_ERROR "${name}: status ${status}\n${out}\n${err}")
  endif()
  if(NOT err MATCHES "${message}")
    message(FATAL_ERROR "${name}: no \"${message}\" in\n${err}")
  endif()
endfunction()
expect_failure(outside "wait-mode 1\nclick NOSUCHKEY\n" "line 2: no menu runs for click NOSUCHKEY")
expect_failure(inside "wait-mode 1\nkey Escape\nwait-menu GUI_NEWPLAYER\nclick NOSUCHKEY\n"
               "line 4: the menu has no element NOSUCHKEY to click")
