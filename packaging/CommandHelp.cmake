# Writes the help2man include with a COMMANDS section: the --help text of every command that the
# program's own --help lists. Usage: cmake -DCLI=<program> -DINCLUDE=<output> -P CommandHelp.cmake
execute_process(COMMAND ${CLI} --help OUTPUT_VARIABLE program_help RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${CLI} --help failed: ${result}")
endif()
string(REGEX MATCH "Commands:\n(  [a-z]+[^\n]*\n)+" command_block "${program_help}")
string(REGEX MATCHALL "\n  [a-z]+" command_names "${command_block}")

set(section "[COMMANDS]\n")
foreach(name IN LISTS command_names)
  string(STRIP "${name}" command)
  execute_process(COMMAND ${CLI} ${command} --help OUTPUT_VARIABLE text RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CLI} ${command} --help failed: ${result}")
  endif()
  # The exit status is told once, by the program's own help.
  string(REGEX REPLACE "\nExit status:.*" "" text "${text}")
  string(REPLACE "\\" "\\e" text "${text}")
  string(REGEX REPLACE "\n\\." "\n\\\\&." text "${text}")
  string(STRIP "${text}" text)
  string(APPEND section ".TP\n.B ${command}\n.nf\n${text}\n.fi\n")
endforeach()
file(WRITE ${INCLUDE} "${section}")
