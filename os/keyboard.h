// Engine key codes and their names. A key code names one key in its low 10
// bits (an index into the 233-entry key tables, 0 "Unknown" to 232 "Undo")
// and carries the modifiers held with it in the bits above. The platform's
// input translation produces these codes and the GUI shows them beside menu
// and button shortcuts; both name a code through Keyboard::get_code_name, so
// the two can never disagree.
#pragma once

#include "types/string/rstring.h"

enum KeyCodeBits {
	KEY_CODE_MASK = 1023, // the key's index
	KEY_MASK_SHIFT = 1024,
	KEY_MASK_ALT = 2048,
	KEY_MASK_META = 4096,
	KEY_MASK_CTRL = 8192,
};

enum {
	KEY_MAX = 233, // entries of every key table; indices from here on name no key
};

class Keyboard {
public:
	// The key's name with the held modifiers in front, read left to right as
	// "Alt + ", "Shift + ", "Ctrl + ", "Meta + ", then the name. An index
	// outside the table counts as 0, and index 0 is plain "Unknown" whatever
	// modifiers come with it.
	static String get_code_name(int p_code);
};
