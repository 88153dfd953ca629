# cmake -DNM=<nm> -DOUTPUT=<list> -DMODULES=<module;...> -P ModuleExports.cmake
#
# Writes the program's dynamic list: what its shared modules take from it.
# That is every symbol a module leaves undefined, and every vague-linkage
# symbol a module defines itself (an inline function's static, a template's
# static member, a typeinfo, a vtable), so that a module and the program share
# the program's one copy of each. Names the program does not define are left
# out by the linker. The list is rewritten only when it changes, so a module
# rebuilt with the same needs does not relink the program.
foreach(var NM OUTPUT MODULES)
  if(NOT ${var})
    message(FATAL_ERROR "ModuleExports.cmake: ${var} not set")
  endif()
endforeach()

set(names "")
foreach(module ${MODULES})
  execute_process(COMMAND ${NM} -D -P ${module} OUTPUT_VARIABLE out RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "ModuleExports.cmake: ${NM} could not read ${module}")
  endif()
  string(REGEX MATCHALL "[^\n]+" lines "${out}")
  foreach(line ${lines})
    # "<name> <type> [<value> <size>]"
    if(line MATCHES "^([^ @]+)(@[^ ]*)? ([UwvWVu])( |$)")
      list(APPEND names ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)

set(text "/* The program's symbols its shared modules bind to (cmake/ModuleExports.cmake). */\n{\n")
foreach(name ${names})
  string(APPEND text "  ${name};\n")
endforeach()
string(APPEND text "};\n")
file(WRITE ${OUTPUT}.new "${text}")
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.new)
