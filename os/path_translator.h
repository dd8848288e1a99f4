// Engine paths may begin with prefixes ("res://", "tex://", ...) that the
// settings resolve. The file and directory drivers pass every path they take
// through translate_os_path; until the settings install their translator,
// paths are used unchanged.
#pragma once

#include "types/string/rstring.h"

typedef String (*PathTranslatorFunc)(const String &p_path);

// Null until the settings install theirs.
extern PathTranslatorFunc path_translator_func;

String translate_os_path(const String &p_path);
