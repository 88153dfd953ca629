# Compiles SOURCE with CXX and FLAGS; with FAILS the compiler must refuse it
# for the contract's reason (a C function declared twice or a call that does
# not fit), not for any other error.
execute_process(COMMAND ${CXX} ${FLAGS} ${SOURCE} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(FAILS)
  if(result EQUAL 0)
    message(FATAL_ERROR "${SOURCE} compiled, but it breaks its module's contract")
  endif()
  if(NOT err MATCHES "conflicting declaration of C function|ambiguating new declaration|too few arguments|cannot convert|invalid conversion")
    message(FATAL_ERROR "${SOURCE} failed for another reason:\n${err}")
  endif()
  message(STATUS "refused as it should be:\n${err}")
elseif(NOT result EQUAL 0)
  message(FATAL_ERROR "${SOURCE} should compile:\n${err}")
endif()
