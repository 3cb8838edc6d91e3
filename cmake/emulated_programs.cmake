# The paths by which the tests start the programs. A cross-built program
# runs on the build machine only through the emulator, so there the tests
# start it through a launcher script that does that: from their own process,
# from a shell in a tmux pane, or from a test script alike.
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  set(KESTRAMO_EMULATED ON)
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " KESTRAMO_EMULATOR_COMMAND)
else()
  set(KESTRAMO_EMULATOR_COMMAND "")
endif()

# kestramo_tested_program(VARIABLE TARGET): sets VARIABLE to the path by
# which the tests start the program of TARGET.
function(kestramo_tested_program variable target)
  if(KESTRAMO_EMULATED)
    set(launcher ${PROJECT_BINARY_DIR}/emulated/${target})
    file(GENERATE OUTPUT ${launcher}
         CONTENT "#!/bin/sh\nexec ${KESTRAMO_EMULATOR_COMMAND} '$<TARGET_FILE:${target}>' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    set(${variable} ${launcher} PARENT_SCOPE)
  else()
    set(${variable} $<TARGET_FILE:${target}> PARENT_SCOPE)
  endif()
endfunction()

kestramo_tested_program(KESTRAMO_TESTED_BINARY kestramo)
kestramo_tested_program(KESTRAMO_TESTED_VIEW_BINARY kestramo-view)
kestramo_tested_program(KESTRAMO_TESTED_HISTORY_BINARY kestramo-history)
kestramo_tested_program(KESTRAMO_TESTED_DOOR_BINARY kestramo-door)
