/*
 * Passes paths through the installed translator, or returns them unchanged without one.
 */
#include "os/path_translator.h"

PathTranslatorFunc path_translator_func = nullptr;

String translate_os_path(const String &p_path) {
	if (!path_translator_func)
		return p_path;
	return path_translator_func(p_path);
}
