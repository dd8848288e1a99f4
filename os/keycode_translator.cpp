#include "os/keycode_translator.h"

#include "types/error_macros.h"

void KeycodeTranslator::add_code(int p_code, int p_key) {
	// Callers pass KEY_MAX as "no key": quietly nothing.
	if (p_key == KEY_MAX)
		return;
	FAIL_INDEX(p_key, KEY_MAX);
	codes[p_key] = p_code;
}

int KeycodeTranslator::get_code(int p_code) const {
	for (int key = 0; key < KEY_MAX; key++) {
		if (codes[key] == p_code)
			return key;
	}
	return 0;
}
