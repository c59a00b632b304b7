# Run by `cmake --install` (and so by cpack): the manual page and the README
# name the prefix they are installed under, whatever --prefix says then; under
# /usr, a system's own place, the page is compressed as Debian keeps pages.
# Set before this runs: TARVIK_SOURCE_DIR, TARVIK_STAGE_DIR, TARVIK_MANDIR,
# TARVIK_DATADIR, TARVIK_DOCDIR (the last three relative to the prefix).
set(prefix "${CMAKE_INSTALL_PREFIX}")
set(demo "${prefix}/${TARVIK_DATADIR}/tarvik")
file(MAKE_DIRECTORY "${TARVIK_STAGE_DIR}")

file(READ "${TARVIK_SOURCE_DIR}/docs/tarvik.1" page)
string(REPLACE "/usr/local/share/tarvik" "${demo}" page "${page}")
file(WRITE "${TARVIK_STAGE_DIR}/tarvik.1" "${page}")
if(prefix STREQUAL "/usr")
  file(REMOVE "${TARVIK_STAGE_DIR}/tarvik.1.gz")
  execute_process(COMMAND gzip -9n "${TARVIK_STAGE_DIR}/tarvik.1" RESULT_VARIABLE gzipped)
  if(NOT gzipped EQUAL 0)
    message(FATAL_ERROR "gzip of the manual page failed")
  endif()
  set(page_file "${TARVIK_STAGE_DIR}/tarvik.1.gz")
else()
  set(page_file "${TARVIK_STAGE_DIR}/tarvik.1")
endif()
file(INSTALL "${page_file}" DESTINATION "${prefix}/${TARVIK_MANDIR}/man1")

file(READ "${TARVIK_SOURCE_DIR}/README.md" readme)
string(REPLACE "/usr/local/share/tarvik" "${demo}" readme "${readme}")
file(WRITE "${TARVIK_STAGE_DIR}/README.md" "${readme}")
file(INSTALL "${TARVIK_STAGE_DIR}/README.md" DESTINATION "${prefix}/${TARVIK_DOCDIR}")
