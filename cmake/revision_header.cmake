# The revision `vantor --version` reports: refreshed at every build (a commit
# needs no new configure run) into generated/vantor_revision.h.
set(VANTOR_REVISION "" CACHE STRING
    "Revision vantor --version reports (empty: git describe of the checkout, else the release tarball's)")
add_custom_target(vantor_revision
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
          -DOUTPUT=${CMAKE_BINARY_DIR}/generated/vantor_revision.h -DREVISION=${VANTOR_REVISION}
          -P ${CMAKE_SOURCE_DIR}/cmake/revision.cmake
  BYPRODUCTS ${CMAKE_BINARY_DIR}/generated/vantor_revision.h
  COMMENT "Naming the source revision"
  VERBATIM)
add_dependencies(vantor vantor_revision)
target_include_directories(vantor PRIVATE ${CMAKE_BINARY_DIR}/generated)
