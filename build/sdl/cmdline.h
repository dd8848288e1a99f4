// What the program takes from its command line: the arguments themselves
// (from the file "cmdline" when none were given), the game directory and the
// main script.
#pragma once

#include <string>

#include "types/string/rstring.h"

// Replaces *r_argv and *r_argc with the program name followed by the lines
// of the file "cmdline" in the current directory, one whole line per
// argument (its LF, and a CR before it, cut). An empty line, or one that
// starts with a NUL, ends the list. Prints what it reads. Returns 1, leaving
// both as they were, when the file cannot be opened; else 0.
//
// It runs before any memory pool exists, so the new vector and its texts
// come from the process heap and stay for the whole run.
int read_cmdline_file(char ***r_argv, int *r_argc);

// An argument as text: its UTF-8, or byte by byte when it is not UTF-8.
String arg_text(const char *p_arg);

// The main script for a first argument (empty text when there is none): the
// argument itself when its first ".lua" ends it, else "res://main.lua".
String get_main_script(const String &p_first_arg);

// The first argument names the game folder (or, ending in ".lua", the main
// script). The refusal when it cannot be one, with its absolute path: "game
// folder <path> does not exist" when nothing is there, "game folder <path>
// is not a folder" for a file that is not a main script; else "". It runs
// before any memory pool exists, so it answers in the C++ library's string.
std::string get_game_folder_refusal(const char *p_first_arg);
