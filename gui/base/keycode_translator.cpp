/*
 * Names keys through Keyboard, and keeps a table written by key index but searched by code.
 */
#include "gui/base/keycode_translator.h"

namespace GUI {

String KeycodeTranslator::keycode_to_text(int p_code) {
	return Keyboard::get_code_name(p_code);
}

void KeycodeTranslator::add_code(int p_code, int p_key) {
	if (p_key < 0 || p_key >= KEY_MAX)
		return;
	codes[p_key] = p_code;
}

int KeycodeTranslator::get_code(int p_code) const {
	for (int key = 0; key < KEY_MAX; key++) {
		if (codes[key] == p_code)
			return key;
	}
	// A match at key index 0 gives this same answer.
	return 0;
}

} // namespace GUI
