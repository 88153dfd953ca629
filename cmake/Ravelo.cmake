# Shared build rules. Every folder library globs its own sources, so adding a
# class never means touching another folder's build file.

set(RAVELO_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
if(RAVELO_WERROR)
  list(APPEND RAVELO_WARNINGS -Werror)
endif()
# Each function and object in a section of its own, so that the program's link
# (--gc-sections) leaves out what nothing it runs or exports reaches.
set(RAVELO_SECTIONS -ffunction-sections -fdata-sections)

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
    target_compile_options(${target} PRIVATE ${RAVELO_WARNINGS} ${RAVELO_SECTIONS})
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

# The outside libraries (Qt, pkg-config ones) the folder libraries `libs` and
# the folder libraries they link need, into `out`; the folder libraries
# themselves are left out.
function(ravelo_outside_libraries out)
  set(found)
  set(seen)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue lib)
    if(lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib MATCHES "^ravelo_")
      get_target_property(type ${lib} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
      else()
        get_target_property(links ${lib} LINK_LIBRARIES)
      endif()
      if(links)
        list(APPEND queue ${links})
      endif()
    elseif(TARGET ${lib})
      list(APPEND found ${lib})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# ravelo_module(<name> CONTRACT <header> [BODY <library>] [HOST ...] [PRIVATE ...])
# — the shared module "<name>.so" of the current folder's sources, loaded by
# Platform/ModuleLoader on first use. CONTRACT is its one header under
# src/ModuleEntries, which declares its entries and its name. One link rule:
# the module links only its own code, the folder's sources and BODY (a folder
# library no program holds, linked in without what it links), and the
# outside libraries PRIVATE names. Every other folder library it uses (those
# its files include, and those BODY links) is HOST: its headers only, its code taken from the program that loads the
# module, which exports it; a linked-in copy would give each class twice.
# Built beside the program and installed into lib/ravelo; the program waits for
# it in the build. Each module joins RAVELO_MODULES, the one list tests and
# scripts/check-install read (<build>/ravelo-modules.txt).
function(ravelo_module target)
  cmake_parse_arguments(ARG "" "CONTRACT;BODY" "HOST;PRIVATE" ${ARGN})
  if(NOT ARG_CONTRACT)
    message(FATAL_ERROR "ravelo_module(${target}): no CONTRACT header")
  endif()
  file(READ ${PROJECT_SOURCE_DIR}/src/${ARG_CONTRACT} contract)
  string(FIND "${contract}" "\"${target}\"" named)
  if(named EQUAL -1)
    message(FATAL_ERROR "ravelo_module(${target}): src/${ARG_CONTRACT} does not name the module \"${target}\"")
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${target} MODULE ${sources} ${headers} ${PROJECT_SOURCE_DIR}/src/${ARG_CONTRACT})
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${RAVELO_MODULE_BUILD_DIR})
  target_compile_options(${target} PRIVATE ${RAVELO_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set(host ${ARG_HOST})
  if(ARG_BODY)
    # The archive itself, not the target: the target would bring every
    # folder library it links along.
    add_dependencies(${target} ${ARG_BODY})
    target_link_libraries(${target} PRIVATE $<TARGET_FILE:${ARG_BODY}>)
    # What the body links among the folder libraries is the program's.
    list(APPEND host ${ARG_BODY})
    get_target_property(body_links ${ARG_BODY} LINK_LIBRARIES)
    foreach(lib ${body_links})
      if(lib MATCHES "^ravelo_")
        list(APPEND host ${lib})
      endif()
    endforeach()
  endif()
  foreach(lib ${host})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  ravelo_outside_libraries(outside ${host})
  target_link_libraries(${target} PRIVATE ${outside} ${ARG_PRIVATE})
  foreach(lib ${ARG_PRIVATE})
    if(lib MATCHES "^ravelo_")
      message(FATAL_ERROR "ravelo_module(${target}): links the folder library ${lib}; list it under HOST or as BODY")
    endif()
  endforeach()
  # Only the libraries its own code calls become its needs.
  target_link_options(${target} PRIVATE LINKER:--as-needed)
  install(TARGETS ${target} LIBRARY DESTINATION lib/ravelo)
  add_dependencies(ravelo ${target})
  set_property(GLOBAL APPEND PROPERTY RAVELO_MODULES ${target})
  get_filename_component(contract ${ARG_CONTRACT} NAME_WE)
  set_property(GLOBAL PROPERTY RAVELO_MODULE_OF_${contract} ${target})
endfunction()

# The shared modules that code in `files` can load, into `out`: a caller looks
# a module's entries up with its contract (ModuleEntries/<Name>Entries.h)
# included, either itself or through the module's interface in src/Modules.
function(ravelo_modules_reached out)
  set(found)
  foreach(file ${ARGN})
    if(NOT file MATCHES "\\.(h|cpp|c)$" OR NOT EXISTS ${file})
      continue()
    endif()
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"Module(Entries|s)/[A-Za-z]+\\.h\"")
    foreach(line ${lines})
      string(REGEX MATCH "\"Module(Entries|s)/([A-Za-z]+)\\.h\"" matched "${line}")
      set(header ${CMAKE_MATCH_2})
      if(CMAKE_MATCH_1 STREQUAL "Entries")
        get_property(module GLOBAL PROPERTY RAVELO_MODULE_OF_${header})
        list(APPEND found ${module})
      else()
        set(interface ${PROJECT_SOURCE_DIR}/src/Modules/${header})
        foreach(part ${interface}.h ${interface}.cpp)
          if(EXISTS ${part})
            file(STRINGS ${part} contracts REGEX "^[ \t]*#[ \t]*include[ \t]*\"ModuleEntries/")
            foreach(contract ${contracts})
              string(REGEX MATCH "ModuleEntries/([A-Za-z]+)\\.h" matched "${contract}")
              get_property(module GLOBAL PROPERTY RAVELO_MODULE_OF_${CMAKE_MATCH_1})
              list(APPEND found ${module})
            endforeach()
          endif()
        endforeach()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The shared modules a test can load, into `out`: those its own sources and
# the code of every folder library it links reach. Each library's are looked
# up once.
function(ravelo_test_modules out sources)
  set(found)
  ravelo_modules_reached(found ${sources})
  set(seen)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue lib)
    if(lib IN_LIST seen OR NOT lib MATCHES "^ravelo_" OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${lib} INTERFACE_LINK_LIBRARIES)
    else()
      get_target_property(links ${lib} LINK_LIBRARIES)
      get_property(known GLOBAL PROPERTY RAVELO_REACHES_${lib} SET)
      # The module interfaces load for their callers only: counted where
      # a caller includes one.
      if(lib STREQUAL "ravelo_modules")
        set_property(GLOBAL PROPERTY RAVELO_REACHES_${lib} "")
      elseif(NOT known)
        get_target_property(lib_sources ${lib} SOURCES)
        get_target_property(lib_dir ${lib} SOURCE_DIR)
        set(paths)
        foreach(source ${lib_sources})
          if(IS_ABSOLUTE ${source})
            list(APPEND paths ${source})
          else()
            list(APPEND paths ${lib_dir}/${source})
          endif()
        endforeach()
        ravelo_modules_reached(reached ${paths})
        set_property(GLOBAL PROPERTY RAVELO_REACHES_${lib} ${reached})
      endif()
      get_property(reached GLOBAL PROPERTY RAVELO_REACHES_${lib})
      list(APPEND found ${reached})
    endif()
    if(links)
      list(APPEND queue ${links})
    endif()
  endwhile()
  list(REMOVE_DUPLICATES found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# ravelo_export_to_modules(<program>) — after every ravelo_module(): the
# program exports only what its modules take from it (cmake/ModuleExports.cmake
# lists it from the built modules), not each of its thousands of symbols,
# whose tables the start would map and keep.
function(ravelo_export_to_modules program)
  get_property(modules GLOBAL PROPERTY RAVELO_MODULES)
  set(files "")
  foreach(module ${modules})
    list(APPEND files $<TARGET_FILE:${module}>)
  endforeach()
  set(list ${PROJECT_BINARY_DIR}/${program}-exports.list)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/${program}-exports.stamp
    BYPRODUCTS ${list}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DOUTPUT=${list} "-DMODULES=${files}"
      -P ${PROJECT_SOURCE_DIR}/cmake/ModuleExports.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${PROJECT_BINARY_DIR}/${program}-exports.stamp
    DEPENDS ${modules} ${PROJECT_SOURCE_DIR}/cmake/ModuleExports.cmake
    COMMENT "Listing what ${program} exports to its modules"
    VERBATIM)
  add_custom_target(${program}_exports DEPENDS ${PROJECT_BINARY_DIR}/${program}-exports.stamp)
  add_dependencies(${program} ${program}_exports)
  target_link_options(${program} PRIVATE "LINKER:--dynamic-list=${list}")
  set_property(TARGET ${program} APPEND PROPERTY LINK_DEPENDS ${list})
endfunction()

# ravelo_test(SOURCES tst_<Name>.cpp ... [VARIANT <Variant>] LIBS ... LABELS ...
#             [ENV k=v ...] [TIMEOUT s])
# The test (its target and ctest name) is named after its first source,
# tst_<Name>, or tst_<Name><Variant> for a second build of the same source;
# the QtTest class in it bears the same name.
# Labels choose the environment scripts/test provides:
#   unit     offscreen platform, no display
#   x11      a real X server (Xvfb) of its own in DISPLAY (scripts/with-display)
#   dbus     the private session bus of the test run
#   service  starts ravelo-service itself on a free loopback port
#   e2e      the application against the service
#   crash    a child crashes on purpose (left out of the sanitizer run)
#   long     minutes of a path that shorter cases run too (left out of the
#            sanitizer run: the sanitizers find nothing more in them)
#   unopened code the program builds but nothing it runs opens (the older
#            recorder, the self-upgrade); run with the rest
# Qt's test library without the folder names Qt6::Test defines for
# QFINDTESTDATA (no test uses it): with them every test would compile under
# definitions of its own, and none could share a precompiled header.
add_library(ravelo_qt_test INTERFACE)
target_include_directories(ravelo_qt_test SYSTEM INTERFACE
  $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_link_libraries(ravelo_qt_test INTERFACE $<TARGET_LINKER_FILE:Qt6::Test> Qt6::Core)
target_compile_definitions(ravelo_qt_test INTERFACE QT_TESTLIB_LIB)

function(ravelo_test)
  cmake_parse_arguments(ARG "" "TIMEOUT;VARIANT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "ravelo_test(${ARG_UNPARSED_ARGUMENTS}): a test is named after its first source, not given a name")
  endif()
  list(GET ARG_SOURCES 0 first)
  get_filename_component(name ${first} NAME_WE)
  if(NOT name MATCHES "^tst_[A-Z][A-Za-z0-9]*$" OR (ARG_VARIANT AND NOT ARG_VARIANT MATCHES "^[A-Z][A-Za-z0-9]*$"))
    message(FATAL_ERROR "ravelo_test(${first} ${ARG_VARIANT}): tests are tst_CamelCase")
  endif()
  string(APPEND name "${ARG_VARIANT}")
  add_executable(${name} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY RAVELO_TESTS ${name})
  target_compile_options(${name} PRIVATE ${RAVELO_WARNINGS})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ravelo_qt_test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    RAVELO_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data"
    RAVELO_BINARY_DIR="${PROJECT_BINARY_DIR}"
    RAVELO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  # A test that drives the application in its own process loads the modules
  # from the build; they bind to the test's copies of what they share. It
  # waits only for the modules its code can load, so that a unit test builds
  # without the web engine's.
  set_target_properties(${name} PROPERTIES ENABLE_EXPORTS ON)
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE source_paths)
  ravelo_test_modules(modules "${source_paths}" ${ARG_LIBS})
  if(modules)
    add_dependencies(${name} ${modules})
  endif()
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

# The Qt libraries whose usage requirements reach <target>'s compilation: its
# own links, then what each linked library passes on (not what it links only).
function(_ravelo_compiled_qt target out)
  get_target_property(todo ${target} LINK_LIBRARIES)
  set(seen "")
  set(qt "")
  while(todo)
    list(POP_FRONT todo lib)
    if(lib MATCHES "^\\$<" OR lib IN_LIST seen OR NOT TARGET ${lib})
      continue()
    endif()
    list(APPEND seen ${lib})
    if(lib MATCHES "^Qt6::")
      list(APPEND qt ${lib})
    endif()
    get_target_property(next ${lib} INTERFACE_LINK_LIBRARIES)
    if(next)
      list(APPEND todo ${next})
    endif()
  endwhile()
  list(SORT qt)
  set(${out} "${qt}" PARENT_SCOPE)
endfunction()

# RAVELO_TEST_PCH: tests that compile against the same Qt libraries share one
# precompiled <QtTest>, which most of them include and which is most of their
# parsing. It is for builds from nothing (CI): a compiler cache does not keep
# precompiled headers, so the everyday build leaves it off.
function(ravelo_share_test_headers)
  get_property(tests GLOBAL PROPERTY RAVELO_TESTS)
  set(keys "")
  foreach(test ${tests})
    _ravelo_compiled_qt(${test} qt)
    string(MD5 key "${qt}")
    string(SUBSTRING ${key} 0 8 key)
    list(APPEND keys ${key})
    set(qt_${key} "${qt}")
    list(APPEND tests_${key} ${test})
  endforeach()
  list(REMOVE_DUPLICATES keys)
  file(WRITE ${PROJECT_BINARY_DIR}/ravelo_test_headers.cpp "// The precompiled test headers' own unit.\n")
  foreach(key ${keys})
    list(LENGTH tests_${key} count)
    # Making the header costs about two tests' compilation.
    if(count LESS 3)
      continue()
    endif()
    set(donor ravelo_test_headers_${key})
    add_library(${donor} STATIC ${PROJECT_BINARY_DIR}/ravelo_test_headers.cpp)
    target_compile_options(${donor} PRIVATE ${RAVELO_WARNINGS})
    target_link_libraries(${donor} PRIVATE ${qt_${key}} ravelo_qt_test)
    set_target_properties(${donor} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_precompile_headers(${donor} PRIVATE <QtTest>)
    foreach(test ${tests_${key}})
      target_precompile_headers(${test} REUSE_FROM ${donor})
    endforeach()
  endforeach()
endfunction()
