# Runs one script test: the script is copied into a fresh folder (as main.cs
# unless a "// file: NAME" line names another file), crelix runs there with
# the arguments of its "// args: ..." line, and its standard output must equal
# <script>.out and its exit code the "// exit: N" line (default 0). A
# "// replay: ..." line runs it a second time in the same folder with those
# arguments; that run must print exactly what the first printed (a script
# with a replay line needs no .out file). A "// ulimit: ..." line runs crelix
# under those shell limits (such as "-f 128", in 512-byte blocks).
#
# Called as: cmake -DCRELIX=<exe> -DSCRIPT=<file.cs> -DWORK=<folder> -P runScriptTest.cmake
get_filename_component(base "${SCRIPT}" NAME_WE)
get_filename_component(dir "${SCRIPT}" DIRECTORY)
set(expectedFile "${dir}/${base}.out")

file(STRINGS "${SCRIPT}" fileLine REGEX "^// file: ")
file(STRINGS "${SCRIPT}" argsLine REGEX "^// args: ")
file(STRINGS "${SCRIPT}" exitLine REGEX "^// exit: ")
file(STRINGS "${SCRIPT}" replayLine REGEX "^// replay: ")
file(STRINGS "${SCRIPT}" ulimitLine REGEX "^// ulimit: ")
set(target "main.cs")
if(fileLine)
   string(REGEX REPLACE "^// file: " "" target "${fileLine}")
endif()
set(arguments "")
if(argsLine)
   string(REGEX REPLACE "^// args: " "" argsText "${argsLine}")
   separate_arguments(arguments UNIX_COMMAND "${argsText}")
endif()
set(expectedExit 0)
if(exitLine)
   string(REGEX REPLACE "^// exit: " "" expectedExit "${exitLine}")
endif()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
configure_file("${SCRIPT}" "${WORK}/${target}" COPYONLY)

set(launcher "")
if(ulimitLine)
   string(REGEX REPLACE "^// ulimit: " "" limits "${ulimitLine}")
   set(launcher sh -c "ulimit ${limits} && exec \"$0\" \"$@\"")
endif()
# No display: a message box would wait for someone to answer it.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY ${launcher} "${CRELIX}" ${arguments}
                WORKING_DIRECTORY "${WORK}"
                OUTPUT_VARIABLE output
                ERROR_VARIABLE errors
                RESULT_VARIABLE exitCode
                TIMEOUT 60)
if(NOT exitCode STREQUAL expectedExit)
   message(FATAL_ERROR "${base} ended with ${exitCode}, expected ${expectedExit}\n${output}\n${errors}")
endif()
if(EXISTS "${expectedFile}")
   file(READ "${expectedFile}" expected)
   if(NOT output STREQUAL expected)
      file(WRITE "${WORK}/actual.out" "${output}")
      message(FATAL_ERROR "output of ${base} differs from ${expectedFile}:\n--- got:\n${output}\n--- standard error:\n${errors}")
   endif()
elseif(NOT replayLine)
   message(FATAL_ERROR "${base} has neither ${expectedFile} nor a replay line")
endif()

if(replayLine)
   string(REGEX REPLACE "^// replay: " "" replayText "${replayLine}")
   separate_arguments(replayArguments UNIX_COMMAND "${replayText}")
   execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY "${CRELIX}" ${replayArguments}
                   WORKING_DIRECTORY "${WORK}"
                   OUTPUT_VARIABLE replayOutput
                   ERROR_VARIABLE replayErrors
                   RESULT_VARIABLE replayExit
                   TIMEOUT 60)
   if(output STREQUAL "" OR NOT replayOutput STREQUAL output OR NOT replayExit STREQUAL expectedExit)
      message(FATAL_ERROR "the replay of ${base} differs:\n--- first run:\n${output}\n--- replay (${replayExit}):\n${replayOutput}\n${replayErrors}")
   endif()
endif()
