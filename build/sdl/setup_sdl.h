// Start-up of the runtime program and its default report and print sinks.
//
// setup builds every platform service once, on the main thread, before any
// script runs, in this order: the memory pools (from the process heap, as no
// pool exists yet), the sinks, the image loaders, the creator hooks of the
// operating-system interfaces, the time, shell and host-name services, the
// resource directory (the game directory's, printed as "current dir is ..."),
// and the sound loaders. Nothing it builds is ever destroyed: the process end
// reclaims it all.
#pragma once

#include "types/string/rstring.h"

// p_argv[1], when there is one, is the game directory.
void setup(int p_argc, char **p_argv);

// The default error sink: "***ERROR*** file:line - text" on standard output.
void print_error(const char *p_file, int p_line, const char *p_text);
// The default print sink: the text as UTF-8 and a line end on standard output.
void print_line(String p_text);
