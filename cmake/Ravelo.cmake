# Shared build rules. Every folder library globs its own sources, so adding a
# class never means touching another folder's build file.

set(RAVELO_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(RAVELO_WERROR)
  list(APPEND RAVELO_WARNINGS -Werror)
endif()

# ravelo_library(<target> [PUBLIC ...] [PRIVATE ...]) — a static library of the
# .cpp files of the current folder (not its subfolders). Public include root is
# src/ so that headers are included as "Platform/Bundle.h", "SDK/RiZevadoRED.h".
# PUBLIC lists what the folder's headers include, PRIVATE what only its sources
# include; scripts/check-layers holds both to scripts/layers.txt. LIBS is an old
# spelling of PUBLIC.
function(ravelo_library target)
  cmake_parse_arguments(ARG "" "" "LIBS;PUBLIC;PRIVATE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(sources)
    add_library(${target} STATIC ${sources} ${headers})
    target_compile_options(${target} PRIVATE ${RAVELO_WARNINGS})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_LIBS} ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_LIBS} ${ARG_PUBLIC})
  endif()
endfunction()

# The build tree keeps the shared modules beside the program, where the
# program looks for them after <exe>/../lib/ravelo (the installed place).
set(RAVELO_MODULE_BUILD_DIR ${PROJECT_BINARY_DIR}/src/App)

# ravelo_module(<name> [PUBLIC ...] [PRIVATE ...] [HOST ...]) — the shared module
# "<name>.so" of the current folder's sources, loaded by Platform/ModuleLoader
# on first use. It links its folder libraries in; what it shares with the
# program (the SDK, the centres, the settings) binds to the program's own
# copies, which the program exports. Built beside the program and installed
# into lib/ravelo; the program waits for it in the build. HOST names folder
# libraries whose headers the module uses but whose code it takes from the
# program loading it: linked in, their classes would exist twice.
function(ravelo_module target)
  cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;HOST" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} MODULE ${sources} ${headers})
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${RAVELO_MODULE_BUILD_DIR})
  target_compile_options(${target} PRIVATE ${RAVELO_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  foreach(host ${ARG_HOST})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${host},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${host},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  # Only the libraries its own code calls become its needs.
  target_link_options(${target} PRIVATE LINKER:--as-needed)
  install(TARGETS ${target} LIBRARY DESTINATION lib/ravelo)
  add_dependencies(ravelo ${target})
endfunction()

# ravelo_test(<name> SOURCES ... LIBS ... LABELS ... [ENV k=v ...] [TIMEOUT s])
# Labels choose the environment scripts/test provides:
#   unit     offscreen platform, no display
#   x11      a real X server (Xvfb) of its own in DISPLAY (scripts/with-display)
#   dbus     the private session bus of the test run
#   service  starts ravelo-service itself on a free loopback port
#   e2e      the application against the service
#   crash    a child crashes on purpose (left out of the sanitizer run)
#   long     minutes of a path that shorter cases run too (left out of the
#            sanitizer run: the sanitizers find nothing more in them)
function(ravelo_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${RAVELO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    RAVELO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    RAVELO_BINARY_DIR="${PROJECT_BINARY_DIR}"
    RAVELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # A test that drives the application in its own process loads the modules
  # from the build; they bind to the test's copies of what they share.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  add_dependencies(${name} ravelo-webclient ravelo-signin ravelo-movie ravelo-moviewriter ravelo-pdf ravelo-crypto ravelo-keychain ravelo-media)
  set(env "RAVELO_TESTING=1" "RAVELO_MODULE_PATH=${RAVELO_MODULE_BUILD_DIR}")
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  # Each test on X has a server of its own: no other test's windows take its
  # pointer, focus or screen, so none has to run alone.
  if("x11" IN_LIST ARG_LABELS)
    add_test(NAME ${name} COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-display $<TARGET_FILE:${name}>)
  else()
    add_test(NAME ${name} COMMAND ${name})
  endif()
  if("unit" IN_LIST ARG_LABELS)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  list(APPEND env ${ARG_ENV})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${env}" TIMEOUT ${ARG_TIMEOUT})
endfunction()

# ravelo_bench(<name> SOURCES ... LIBS ... [NEEDS display service sound]) — a
# benchmark, never run by ctest: scripts/bench builds and runs every one, as
# the test user under a private D-Bus session and home (scripts/with-test-env),
# and NEEDS records what else it runs in:
#   display  an X server of its own (scripts/with-display); without it the
#            offscreen platform (a bench with a private X server of its own
#            size starts that itself)
#   service  ravelo-service, which the bench starts itself: built with it
#   sound    the sound server the bench starts itself (pulseaudio installed)
# Every bench finds the build in RAVELO_BINARY_DIR and the shared modules in
# RAVELO_MODULE_BUILD_DIR.
function(ravelo_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;NEEDS" ${ARGN})
  foreach(need ${ARG_NEEDS})
    if(NOT need MATCHES "^(display|service|sound)$")
      message(FATAL_ERROR "ravelo_bench(${name}): unknown need ${need}")
    endif()
  endforeach()
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${RAVELO_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE
    RAVELO_BINARY_DIR="${PROJECT_BINARY_DIR}"
    RAVELO_MODULE_BUILD_DIR="${RAVELO_MODULE_BUILD_DIR}")
  if("service" IN_LIST ARG_NEEDS)
    add_dependencies(${name} ravelo-service)
  endif()
  if(ARG_NEEDS)
    list(JOIN ARG_NEEDS "," needs)
  else()
    set(needs "-")
  endif()
  set_property(GLOBAL APPEND PROPERTY RAVELO_BENCHES "${name}\t$<TARGET_FILE:${name}>\t${needs}")
endfunction()

# Writes the benches' list for scripts/bench: one line per bench, its name,
# executable and needs, tab-separated. Called once, after every bench.
function(ravelo_bench_list)
  get_property(benches GLOBAL PROPERTY RAVELO_BENCHES)
  list(JOIN benches "\n" lines)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/bench/benches.txt CONTENT "${lines}\n")
endfunction()
