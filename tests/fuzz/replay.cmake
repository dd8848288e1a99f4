# cmake -DPROGRAM=<libFuzzer program> -DFOLDERS=<corpus>|<more folders> -P replay.cmake
#
# The replay of a fuzz target's saved inputs in a build whose targets are
# libFuzzer programs: the program runs each file once, as libFuzzer does with
# files named on its command line, and names each before it runs it. As with
# replay_main.cpp, the first folder must hold inputs (a replay of nothing
# proves nothing) and the folders after it may be missing.
string(REPLACE "|" ";" folders "${FOLDERS}")
set(inputs)
set(first TRUE)
foreach(folder IN LISTS folders)
	file(GLOB files LIST_DIRECTORIES false "${folder}/*")
	if(first AND NOT files)
		message(FATAL_ERROR "${PROGRAM}: no inputs in ${folder}")
	endif()
	set(first FALSE)
	list(SORT files)
	list(APPEND inputs ${files})
endforeach()
execute_process(COMMAND ${PROGRAM} ${inputs} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
	message(FATAL_ERROR "${PROGRAM}: an input failed (${result})")
endif()
list(LENGTH inputs count)
message("${PROGRAM}: ${count} inputs")
