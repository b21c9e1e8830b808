# Run by ctest after the two in-game runs: the profile keeps F (scan code
# 33) on Fire (function 10) and no longer on "Use power" (32), and the
# control set saved before the change is "Mine".
#   cmake -DHOME=... -P guidriveInGame.cmake
set(plr ${HOME}/orvane/player/Tester/Tester.plr)
set(set ${HOME}/orvane/controls/set0000.ctm)
if(NOT EXISTS ${plr} OR NOT EXISTS ${set})
  message(FATAL_ERROR "no profile or no control set under ${HOME}")
endif()
file(READ ${plr} profile)
if(NOT profile MATCHES "\nbind 10 33 ")
  message(FATAL_ERROR "F is not bound to Fire:\n${profile}")
endif()
if(profile MATCHES "\nbind 32 33 ")
  message(FATAL_ERROR "F is still bound to Use power:\n${profile}")
endif()
file(READ ${set} head LIMIT 14 HEX)
# Version 1, then "Mine" in UTF-16LE and its terminator.
if(NOT head STREQUAL "010000004d0069006e0065000000")
  message(FATAL_ERROR "the control set's head is ${head}")
endif()
