# Fails the build when a generated file differs from its committed copy.
#   cmake -DGENERATED=… -DCOMMITTED=… -DREFRESH="command" -P compare_generated.cmake
file(READ "${GENERATED}" generated)
if(EXISTS "${COMMITTED}")
  file(READ "${COMMITTED}" committed)
else()
  set(committed "")
endif()
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "${COMMITTED} does not match the command table any more.\n"
                      "Refresh it and commit the change: ${REFRESH}")
endif()
