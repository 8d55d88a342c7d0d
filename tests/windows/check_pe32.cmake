# Both plug-ins must be 32-bit x86 DLLs and the editor a 32-bit x86 executable.
function(expect image pattern)
  execute_process(COMMAND ${FILE_COMMAND} -b ${image} OUTPUT_VARIABLE kind OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR NOT kind MATCHES "${pattern}")
    message(FATAL_ERROR "${image}: \"${kind}\" is not \"${pattern}\"")
  endif()
  message(STATUS "${image}: ${kind}")
endfunction()

expect(${FILTER} "^PE32 executable \\(DLL\\) .*Intel 80386")
expect(${AUTOMATION} "^PE32 executable \\(DLL\\) .*Intel 80386")
expect(${EDITOR} "^PE32 executable \\((console|GUI)\\) Intel 80386")
