/*
 * Looks for the key and formats a report only when it is missing, cut to 159 characters.
 */
#include "drivers/opengl/creation_params.h"

#include <cstdio>

bool has_creation_param(const Table<String, Variant> &p_params, const char *p_key) {
	if (p_params.has(p_key))
		return true;
	char text[160];
	snprintf(text, sizeof(text), "Condition ' !p_params.has(\"%s\") ' failed.", p_key);
	REPORT(text);
	return false;
}
