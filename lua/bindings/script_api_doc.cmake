# Makes the script reference, docs/script-api.md, from the script interface's
# packages through the Markdown extension script_api_doc.lua: one tolua++ run
# per Part named by the master's `$ifile` lines (each writes what its Part
# registers), then one on the master (which writes the Markdown, with the
# globals that the bootstrap scripts of its `$lfile` lines describe).
#
#   cmake -DSOURCE_DIR=<source root> -DTOLUA=<tolua++5.1> -DWORK_DIR=<folder>
#         [-DMODE=generate|check|update] [-DBUILD_DIR=<build folder>]
#         [-DREQUIRE_DESCRIPTIONS=ON]
#         -P lua/bindings/script_api_doc.cmake
#
# generate (the default) leaves <folder>/script-api.md, and in
# <folder>/undescribed.txt the entries that have no description (marked
# "Not described." in the reference); check compares the reference with
# the committed docs/script-api.md and fails, saying how to regenerate, when
# they differ, and with REQUIRE_DESCRIPTIONS also while any entry lacks a
# description, naming the first ones; update copies it over the committed
# one.

foreach(variable SOURCE_DIR TOLUA WORK_DIR)
	if(NOT ${variable})
		message(FATAL_ERROR "script_api_doc.cmake needs -D${variable}=...")
	endif()
endforeach()
if(NOT MODE)
	set(MODE generate)
endif()

set(emitter ${SOURCE_DIR}/lua/bindings/script_api_doc.lua)
set(master lua/bindings/bindings_tolvane.pkg)
set(signal_adapters lua/bindings/lua_signal_handler_kestrin.cpp)
set(parts_dir ${WORK_DIR}/parts)
set(generated ${WORK_DIR}/script-api.md)
set(undescribed ${WORK_DIR}/undescribed.txt)
set(committed ${SOURCE_DIR}/docs/script-api.md)
file(MAKE_DIRECTORY ${parts_dir})

# tolua++ answers 0 even when the extension fails: a run counts only when it
# printed nothing and wrote its file. The package comes last.
function(run_tolua output)
	file(REMOVE ${output})
	execute_process(COMMAND ${TOLUA} -L ${emitter} -o ${output} ${ARGN}
		WORKING_DIRECTORY ${SOURCE_DIR}
		RESULT_VARIABLE status
		OUTPUT_VARIABLE out
		ERROR_VARIABLE err)
	if(NOT status EQUAL 0 OR NOT "${out}${err}" STREQUAL "" OR NOT EXISTS ${output})
		string(SUBSTRING "${out}${err}" 0 4000 said)
		message(FATAL_ERROR "tolua++ ${ARGN} failed (${status}):\n${said}")
	endif()
endfunction()

file(STRINGS ${SOURCE_DIR}/${master} parts REGEX "^[ \t]*\\$ifile[ \t]+\"")
foreach(line IN LISTS parts)
	string(REGEX REPLACE "^[ \t]*\\$ifile[ \t]+\"([^\"]+)\".*$" "\\1" package "${line}")
	get_filename_component(name ${package} NAME_WE)
	get_filename_component(folder ${package} DIRECTORY)
	set(options -n ${name})
	if(EXISTS ${SOURCE_DIR}/${folder}/${name}_subclasses.lua)
		list(APPEND options -E subclasses=${SOURCE_DIR}/${folder}/${name}_subclasses.lua)
	endif()
	run_tolua(${parts_dir}/${name}.lua ${options} ${package})
endforeach()
# The bootstrap scripts the master embeds (`$lfile`), whose `---` entries
# describe the globals they define.
file(STRINGS ${SOURCE_DIR}/${master} embedded REGEX "^[ \t]*\\$lfile[ \t]+\"")
set(bootstrap)
foreach(line IN LISTS embedded)
	string(REGEX REPLACE "^[ \t]*\\$lfile[ \t]+\"([^\"]+)\".*$" "\\1" script "${line}")
	list(APPEND bootstrap ${SOURCE_DIR}/${script})
endforeach()
list(JOIN bootstrap "," bootstrap)
run_tolua(${generated} -E master -E parts=${parts_dir} -E signals=${signal_adapters} -E missing=${undescribed}
	-E bootstrap=${bootstrap} -n bindings_tolvane ${master})

if(NOT BUILD_DIR)
	set(BUILD_DIR out)
endif()
if(MODE STREQUAL "check")
	file(READ ${generated} new_text)
	set(old_text "")
	if(EXISTS ${committed})
		file(READ ${committed} old_text)
	endif()
	if(NOT new_text STREQUAL old_text)
		# Said plainly (a fatal error's text is wrapped): what differs, then
		# how to make it again.
		find_program(DIFF diff)
		if(DIFF)
			execute_process(COMMAND ${DIFF} -u ${committed} ${generated} OUTPUT_VARIABLE difference)
			string(SUBSTRING "${difference}" 0 6000 difference)
			message(NOTICE "${difference}")
		endif()
		message(NOTICE "docs/script-api.md is not what the packages generate now. Regenerate it with\n"
			"  ninja -C ${BUILD_DIR} update_script_api_doc\n"
			"and commit it.")
		message(FATAL_ERROR "docs/script-api.md is out of date")
	endif()
	if(REQUIRE_DESCRIPTIONS)
		file(STRINGS ${undescribed} missing)
		list(LENGTH missing count)
		if(count GREATER 0)
			list(SUBLIST missing 0 8 first)
			list(JOIN first "\n  " first)
			message(NOTICE "${count} entries of the script reference have no description (a `///` comment above the\n"
				"declaration in its package, or `---` above an overridable method in its table of script subclasses).\n"
				"The first:\n  ${first}")
			message(FATAL_ERROR "docs/script-api.md has entries without a description")
		endif()
	endif()
elseif(MODE STREQUAL "update")
	file(COPY_FILE ${generated} ${committed} ONLY_IF_DIFFERENT)
elseif(NOT MODE STREQUAL "generate")
	message(FATAL_ERROR "script_api_doc.cmake: no mode ${MODE}")
endif()
