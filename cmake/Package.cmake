# The release zip: `cmake --build build --target package` writes hollowkeep-<version>-win32.zip and
# its .sha256 beside it. It holds hollowkeep.exe and README.txt, nothing else, and is the same bytes
# for every build of one commit, whatever the folder, the clock or the time zone.

# A source tree without git history still packs reproducibly, with this date (2026-12-18 00:00 UTC).
set(HOLLOWKEEP_FALLBACK_SOURCE_DATE 1797552000)
find_package(Git QUIET)

# The Windows readme is kept with LF line ends in the tree; older Notepads need CRLF.
set(HOLLOWKEEP_WINDOWS_README ${CMAKE_BINARY_DIR}/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/docs/README-windows.txt ${HOLLOWKEEP_WINDOWS_README}
  @ONLY NEWLINE_STYLE CRLF)

# One component per file: CPack's ZIP adds components in the order of their names, but the files of
# one component in the order the staging folder lists them, which differs between file systems.
# The entries' modes are install()'s own (755 and 644), whatever the builder's umask; their owner
# is the builder's user and group id (0 for root, as on CI): CMake 3.25's CPack cannot set it.
install(TARGETS hollowkeep RUNTIME DESTINATION . COMPONENT program)
install(FILES ${HOLLOWKEEP_WINDOWS_README} DESTINATION . COMPONENT readme)

# CPack's archives take every entry's times from SOURCE_DATE_EPOCH when it is set, and write the
# zip's DOS times in local time: this runs inside cpack, before any archive is written, and fixes
# both. The date is read when the package is made, so that a new commit needs no new configure.
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/CPackSourceDate.cmake @ONLY CONTENT [[
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(date "")
  if(EXISTS "@GIT_EXECUTABLE@")
    execute_process(COMMAND "@GIT_EXECUTABLE@" -C "@PROJECT_SOURCE_DIR@" log -1 --format=%ct
      OUTPUT_VARIABLE date OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(NOT date MATCHES "^[0-9]+$")
    set(date @HOLLOWKEEP_FALLBACK_SOURCE_DATE@)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${date}")
endif()
set(ENV{TZ} UTC0)
]])

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME hollowkeep-${PROJECT_VERSION}-win32)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL program readme)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/CPackSourceDate.cmake)
include(CPack)
