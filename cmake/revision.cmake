# Writes the header that names the revision a build comes from:
#
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<header> [-DREVISION=<text>] -P revision.cmake
#
# The revision is REVISION when given (a packager's own name for it); else
# `git describe --always --dirty` of a checkout; else what `git archive`
# wrote into archive-revision.txt of a release tarball; else none (the
# program then reports its version alone). The header is rewritten only when
# its content changes, so that an unchanged revision rebuilds nothing.
if(NOT SOURCE_DIR OR NOT OUTPUT)
  message(FATAL_ERROR "revision.cmake: SOURCE_DIR and OUTPUT must be given")
endif()

set(revision "${REVISION}")
if(revision STREQUAL "" AND EXISTS "${SOURCE_DIR}/.git")
  find_program(GIT_EXECUTABLE git)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND "${GIT_EXECUTABLE}" -C "${SOURCE_DIR}" describe --always --dirty
                    OUTPUT_VARIABLE revision ERROR_QUIET RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT status EQUAL 0)
      set(revision "")
    endif()
  endif()
endif()
if(revision STREQUAL "" AND EXISTS "${SOURCE_DIR}/cmake/archive-revision.txt")
  file(STRINGS "${SOURCE_DIR}/cmake/archive-revision.txt" archived LIMIT_COUNT 1)
  # Unexpanded in a checkout: the placeholder starts with a dollar sign.
  if(NOT archived MATCHES "^\\$" AND NOT archived STREQUAL "")
    set(revision "${archived}")
  endif()
endif()
# Only characters that are safe inside a C string literal.
string(REGEX REPLACE "[^A-Za-z0-9._+~-]" "" revision "${revision}")

set(text "// Written by cmake/revision.cmake at build time; not to be edited.\n#pragma once\n#define VANTOR_REVISION \"${revision}\"\n")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
else()
  set(old "")
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
