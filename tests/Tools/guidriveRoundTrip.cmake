# Run by ctest: the whole program saves a game of level1, quits, and a new
# program loads it from the menus and saves it again at once. The two files
# agree but for the description in the header, the game clock and the four
# change flags of the palette effects (a load marks the effects to be made
# again); the view shot before the save is the view shot after the load;
# the bolter is in hand in both programs.
#   cmake -DDRIVE=... -DDATA=... -DHOME=... -DSHOTS=... -DSCRIPTS=... -P guidriveRoundTrip.cmake
file(REMOVE_RECURSE ${HOME})
set(ENV{XDG_DATA_HOME} ${HOME})
set(ENV{XDG_CONFIG_HOME} ${HOME})
set(folder ${HOME}/orvane/player/Tester)

function(drive script out)
  execute_process(COMMAND ${DRIVE} -shots ${SHOTS} ${SCRIPTS}/${script}
                  WORKING_DIRECTORY ${DATA} OUTPUT_VARIABLE o ERROR_VARIABLE e RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${script} failed (${rc}):\n${o}${e}")
  endif()
  set(${out} "${o}" PARENT_SCOPE)
endfunction()

# The saves the in-game menu wrote (the automatic one has a name of its own).
function(saves out)
  file(GLOB found ${folder}/msav*.vxs)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

drive(guidrive-roundtrip-save.txt first)
if(NOT first MATCHES "weapon 1\n(mode [0-9]+\n)*shot roundtrip-saved ([0-9a-f]+)\n.*menu GUI_SLENTERGAMENAME\nresult 1\n")
  message(FATAL_ERROR "the first program did not shoot and save with the bolter drawn:\n${first}")
endif()
set(savedShot ${CMAKE_MATCH_2})
saves(before)
list(LENGTH before n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "the first program left ${n} saves: ${before}")
endif()

drive(guidrive-roundtrip-load.txt second)
if(NOT second MATCHES "menu GUI_SLENTERGAMENAME\nresult 1\nmode 14\nmode 5\nshot roundtrip-loaded ([0-9a-f]+)\nweapon 1\n.*menu GUI_SLENTERGAMENAME\nresult 1\n")
  message(FATAL_ERROR "the second program did not load, shoot and save with the bolter drawn:\n${second}")
endif()
set(loadedShot ${CMAKE_MATCH_1})
saves(after)
list(REMOVE_ITEM after ${before})
list(LENGTH after n)
if(NOT n EQUAL 1)
  message(FATAL_ERROR "the second program left ${n} new saves: ${after}")
endif()

file(READ ${before} a HEX)
file(READ ${after} b HEX)
string(LENGTH "${a}" sizeA)
string(LENGTH "${b}" sizeB)
if(NOT sizeA EQUAL sizeB)
  message(FATAL_ERROR "the saves are ${sizeA} and ${sizeB} hex digits long: ${before} ${after}")
endif()

# Bytes [from, to) of both files, which must agree.
function(same from to what)
  math(EXPR at "${from} * 2")
  math(EXPR n "(${to} - ${from}) * 2")
  string(SUBSTRING "${a}" ${at} ${n} x)
  string(SUBSTRING "${b}" ${at} ${n} y)
  if(NOT x STREQUAL y)
    message(FATAL_ERROR "the saves differ in ${what}:\n${x}\n${y}")
  endif()
endfunction()

# The header: version, episode, level, health and bins, then the
# description (bytes 1068 to 1579, left out). The game's block (36 bytes)
# and the level name; the game clock at 1648; the engine state.
same(0 1068 "the header")
same(1580 1648 "the game's block or the level name")
same(1652 1676 "the engine state")

# The little-endian word of `digits` hex digits at hex position `at` of s.
function(word s at digits out)
  set(v "")
  math(EXPR last "${digits} - 2")
  foreach(i RANGE 0 ${last} 2)
    math(EXPR p "${at} + ${i}")
    string(SUBSTRING "${s}" ${p} 2 byte)
    set(v "${byte}${v}")
  endforeach()
  math(EXPR v "0x${v}")
  set(${out} ${v} PARENT_SCOPE)
endfunction()

# The records, one by one: tag, message id, sequence and length, then the
# data. In the palette effects' record (tag 0xFA0C0000) the four change
# flags after the count are left out.
set(pos 3352)
set(records 0)
while(pos LESS sizeA)
  string(SUBSTRING "${a}" ${pos} 24 headA)
  string(SUBSTRING "${b}" ${pos} 24 headB)
  word("${a}" ${pos} 8 tag)
  math(EXPR idAt "${pos} + 8")
  word("${a}" ${idAt} 4 id)
  math(EXPR lenAt "${pos} + 16")
  word("${a}" ${lenAt} 8 len)
  math(EXPR tagHex "${tag}" OUTPUT_FORMAT HEXADECIMAL)
  if(NOT headA STREQUAL headB)
    message(FATAL_ERROR "record ${tagHex} (message ${id}) differs in its head:\n${headA}\n${headB}")
  endif()
  math(EXPR data "${pos} + 24")
  math(EXPR digits "${len} * 2")
  string(SUBSTRING "${a}" ${data} ${digits} x)
  string(SUBSTRING "${b}" ${data} ${digits} y)
  if(tag EQUAL 0xFA0C0000 AND len GREATER_EQUAL 6)
    string(SUBSTRING "${x}" 0 4 countA)
    string(SUBSTRING "${x}" 12 -1 restA)
    string(SUBSTRING "${y}" 0 4 countB)
    string(SUBSTRING "${y}" 12 -1 restB)
    set(x "${countA}${restA}")
    set(y "${countB}${restB}")
  endif()
  if(NOT x STREQUAL y)
    message(FATAL_ERROR "record ${tagHex} (message ${id}, ${len} bytes) differs:\n${x}\n${y}")
  endif()
  math(EXPR pos "${data} + ${digits}")
  math(EXPR records "${records} + 1")
endwhile()

if(NOT savedShot STREQUAL loadedShot)
  message(FATAL_ERROR "the view before the save (${savedShot}) is not the view after the load "
                      "(${loadedShot}): ${SHOTS}/roundtrip-saved.png ${SHOTS}/roundtrip-loaded.png")
endif()
message(STATUS "${records} records alike, the view ${savedShot} alike, the bolter in hand")
