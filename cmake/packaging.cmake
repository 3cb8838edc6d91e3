# Installation layout and the Debian package (cpack -G DEB).
#
# Included at the end of the top-level CMakeLists.txt, after the targets are
# defined; every install rule is here. Installs:
#   bin/kestramo, bin/kestramo-view, bin/kestramo-history, bin/kestramo-door
#   share/man/man1/kestramo.1.gz, kestramo-view.1.gz, kestramo-history.1.gz,
#     kestramo-door.1.gz
#   share/doc/kestramo/KESTRAMO.DOC, README.md, HISTORY.md, LICENSE,
#     copyright, changelog.gz, kestramo-run.schema.json,
#     kestramo-run.example.json, kestramo-history.schema.json
#   share/doc/kestramo/examples/board/     the sample board
#   share/doc/kestramo/examples/kestramo.service, kestramo.timer,
#     kestramo.cron                        a nightly run

include(GNUInstallDirs)

set(KESTRAMO_DOC_DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kestramo)

install(TARGETS kestramo kestramo-view kestramo-history kestramo-door RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Manual pages and the changelog are installed compressed, as Debian's
# policy asks; -n keeps the name and time out, so the bytes do not depend on
# the build.
find_program(KESTRAMO_GZIP gzip REQUIRED)
set(KESTRAMO_COMPRESSED)
set(KESTRAMO_MANUAL_PAGES man/kestramo.1 man/kestramo-view.1 man/kestramo-history.1)
if(EXISTS ${PROJECT_SOURCE_DIR}/man/kestramo-door.1)
  list(APPEND KESTRAMO_MANUAL_PAGES man/kestramo-door.1)
endif()
foreach(source ${KESTRAMO_MANUAL_PAGES} packaging/changelog)
  get_filename_component(name ${source} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/compressed/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/compressed
    COMMAND ${KESTRAMO_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/${source} > ${compressed}
    DEPENDS ${PROJECT_SOURCE_DIR}/${source}
    VERBATIM)
  list(APPEND KESTRAMO_COMPRESSED ${compressed})
endforeach()
add_custom_target(kestramo_compressed_docs ALL DEPENDS ${KESTRAMO_COMPRESSED})
foreach(source ${KESTRAMO_MANUAL_PAGES})
  get_filename_component(name ${source} NAME)
  install(FILES ${PROJECT_BINARY_DIR}/compressed/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/KESTRAMO.DOC ${PROJECT_SOURCE_DIR}/README.md
              ${PROJECT_SOURCE_DIR}/docs/HISTORY.md ${PROJECT_SOURCE_DIR}/LICENSE
              ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_BINARY_DIR}/compressed/changelog.gz
              ${PROJECT_SOURCE_DIR}/docs/kestramo-run.schema.json
              ${PROJECT_SOURCE_DIR}/docs/kestramo-run.example.json
              ${PROJECT_SOURCE_DIR}/docs/kestramo-history.schema.json
        DESTINATION ${KESTRAMO_DOC_DESTINATION})
install(FILES ${PROJECT_SOURCE_DIR}/examples/nightly/kestramo.service
              ${PROJECT_SOURCE_DIR}/examples/nightly/kestramo.timer
              ${PROJECT_SOURCE_DIR}/examples/nightly/kestramo.cron
        DESTINATION ${KESTRAMO_DOC_DESTINATION}/examples)
# The board keeps its CR LF files byte for byte; BULLETIN/ comes with its
# README.TXT, so the directory exists in every copy.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/board
        DESTINATION ${KESTRAMO_DOC_DESTINATION}/examples)

# The Debian package.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestramo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KESTRAMO developers")
# No person answers for the package: the project's name and an address that
# can never be delivered to anyone.
set(CPACK_PACKAGE_CONTACT "KESTRAMO developers <maintainer@kestramo.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "door statistics and bulletins for a bulletin board system")
set(CPACK_PACKAGE_DESCRIPTION
    "KESTRAMO reads a bulletin board's daily sysop logs (SYSOP.LOG, SYSOP1.LOG, ...)\n\
counts the door (external program) launches per door and per hour of the day,\n\
and writes two code page 437 bulletins with pipe colour codes for the board's\n\
callers: a time usage bulletin and a door usage bulletin. Settings come from\n\
KESTRAMO.DAT in the current directory. Each night's counts can be kept in an\n\
SQLite history, from which kestramo-history writes the same bulletins over\n\
30 or 365 days, the days as CSV or JSON, and a statistics web page; with\n\
kestramo-door, a door of its own, the board's callers browse it themselves.\n\
A sample board and the sysop's manual KESTRAMO.DOC are included.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "KESTRAMO developers <maintainer@kestramo.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No homepage: the Homepage field is left out.
find_program(KESTRAMO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(KESTRAMO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # The import loads libarchive when it opens an archive, which the
  # linked libraries dpkg-shlibdeps reads cannot show.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13")
else()
  if(KESTRAMO_STATIC_RUNTIME)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libsqlite3-0, libarchive13")
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1, libsqlite3-0, libarchive13")
  endif()
endif()

include(CPack)
