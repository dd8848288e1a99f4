# Reads the first include of small headers written into WORK_DIR: the header
# check drops the unit of every header another one begins with, so a first
# include read where there is none would leave a header compiled from
# nothing nowhere.
#
#   cmake -DWORK_DIR=<folder> -P test_first_include.cmake

include(${CMAKE_CURRENT_LIST_DIR}/first_include.cmake)

set(root ${WORK_DIR}/tree)
file(REMOVE_RECURSE ${root})
file(WRITE ${root}/base.h "#pragma once\n")
file(WRITE ${root}/twice.h "#pragma once\n")
file(WRITE ${root}/sub/twice.h "#pragma once\n")
file(WRITE ${root}/sub/near.h "#pragma once\n")

# name|content|the first include wanted, "" for none. In the contents, [
# and ] stand for themselves, <semicolon> for ;.
set(cases
	"pragma|// role\n//\n#pragma once\n\n#include \"base.h\"\n#include \"sub/near.h\"\n|base.h"
	"guard|#ifndef GUARD_H\n#define GUARD_H // the guard\n#include \"base.h\"\n|base.h"
	"block comment|/* role,\n * over // lines\n */ #pragma once\n/* a */ # include \"base.h\" /* b */\n|base.h"
	"beside|#pragma once\n#include \"near.h\"\n|sub/near.h"
	"up a folder|#pragma once\n#include \"../base.h\"\n|base.h"
	"carriage returns|// role\r\n#pragma once\r\n#include \"base.h\"\r\n|base.h"
	"semicolon in a comment|// a<semicolon> b\n#pragma once\n#include \"base.h\"\n|base.h"
	"bracket in a comment|// a[0..n)\n#ifdef FEATURE\n// ]\n#include \"base.h\"\n#endif\n|"
	"condition|#pragma once\n#ifdef FEATURE\n#include \"base.h\"\n#endif\n|"
	"guard of another name|#ifndef GUARD_H\n#define OTHER_H\n#include \"base.h\"\n|"
	"second condition|#ifndef GUARD_H\n#define GUARD_H\n#ifndef FEATURE\n#define FEATURE\n#include \"base.h\"\n|"
	"system header|#pragma once\n#include <vector>\n#include \"base.h\"\n|"
	"code|#pragma once\nstruct lua_State<semicolon>\n#include \"base.h\"\n|"
	"comment joined by a backslash|// role \\\n#include \"base.h\"\n#include \"base.h\"\n|"
	"unclosed comment|/* role\n#include \"base.h\"\n|"
	"two files of the name|#pragma once\n#include \"twice.h\"\n|"
	"no such file|#pragma once\n#include \"missing.h\"\n|"
	"a folder|#pragma once\n#include \"sub\"\n|"
	"no directive|// role only\n|"
)

set(failures "")
set(index 0)
foreach(entry IN LISTS cases)
	if(NOT entry MATCHES "^([^|]*)\\|(.*)\\|([^|]*)$")
		message(FATAL_ERROR "malformed case: ${entry}")
	endif()
	set(name "${CMAKE_MATCH_1}")
	string(REPLACE "<semicolon>" ";" content "${CMAKE_MATCH_2}")
	set(want "${CMAKE_MATCH_3}")
	if(NOT want STREQUAL "")
		set(want ${root}/${want})
	endif()
	math(EXPR index "${index} + 1")
	set(header ${root}/sub/case_${index}.h)
	file(WRITE ${header} "${content}")
	header_check_first_include(${header} ${root} got)
	if(NOT got STREQUAL want)
		string(APPEND failures "\n  ${name}: got \"${got}\", want \"${want}\"")
	endif()
endforeach()
if(failures)
	message(FATAL_ERROR "first include misread:${failures}")
endif()
