// Names of key codes as users see them beside menu and button shortcuts
// ("Ctrl + S"). The names and the modifier prefixes are the engine's own
// (Keyboard::get_code_name), so a shortcut reads the same everywhere.
//
// The translator also keeps one platform code per key index for whoever
// needs to map keys to codes of their own; the toolkit itself only names keys.
#pragma once

#include "os/keyboard.h"

namespace GUI {

class KeycodeTranslator {
	int codes[KEY_MAX] = {}; // by key index; 0 until set

public:
	// The key's name with the modifiers held, "Alt + Shift + Ctrl + Meta + "
	// as far as they are set; an index outside the table is "Unknown".
	static String keycode_to_text(int p_code);

	// Stores p_code for the key index p_key; an index outside the table
	// (233 included) is ignored.
	void add_code(int p_code, int p_key);
	// The first key index holding p_code, or 0 when none does.
	int get_code(int p_code) const;

	virtual ~KeycodeTranslator() {}
};

} // namespace GUI
