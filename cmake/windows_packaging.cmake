# The zip for Windows (cpack -G ZIP in the Windows build): both programs
# (and kestramo-history and kestramo-door, in a build with SQLite),
# KESTRAMO.DOC, the licence, nightly.cmd for the Task Scheduler and the
# sample board, unpacked as they are into one folder (C:\KESTRAMO).
install(TARGETS kestramo kestramo-view RUNTIME DESTINATION .)
if(TARGET kestramo-history)
  install(TARGETS kestramo-history RUNTIME DESTINATION .)
endif()
if(TARGET kestramo-door)
  install(TARGETS kestramo-door RUNTIME DESTINATION .)
endif()
install(FILES KESTRAMO.DOC LICENSE packaging/windows/nightly.cmd DESTINATION .)
install(DIRECTORY examples/board/ DESTINATION SAMPLE)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME kestramo)
set(CPACK_PACKAGE_FILE_NAME kestramo-${PROJECT_VERSION}-windows-x64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
