# ravelo_test_starts_program(<test> [NO_SERVICE]) — the test starts the built
# program as a user does: the program (RAVELO_APP_PATH), the test tracer it
# logs through (TRACER_PATH) and the service it signs in to are built before it.
function(ravelo_test_starts_program test)
  cmake_parse_arguments(ARG "NO_SERVICE" "" "" ${ARGN})
  add_dependencies(${test} ravelo plztracer_full)
  if(NOT ARG_NO_SERVICE)
    add_dependencies(${test} ravelo-service)
  endif()
  target_compile_definitions(${test} PRIVATE
    RAVELO_APP_PATH="$<TARGET_FILE:ravelo>"
    TRACER_PATH="$<TARGET_FILE:plztracer_full>")
endfunction()
