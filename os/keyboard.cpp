/*
 * Turns engine key codes into display text and maps them to and from SDL 1.2 keysyms. Both jobs
 * index a table by key code: the names are written out in full, while the keysyms are expanded at
 * compile time from a short list of runs. The two lookup functions read that one keysym table in
 * opposite directions, so they cannot drift apart. Nothing here changes at run time, so calls may
 * come in any order.
 */
#include "os/keyboard.h"

// The texts users see, spellings included.
static const char *const key_names[] = {
	// 0-7
	"Unknown", "First", "BackSpace", "Tab", "Clear", "Return", "Pause", "Escape",
	// 8-22
	"Space", "Exclaim", "DoubleQuote", "Hash", "Dollar", "Ampersand", "Quote", "Left Pharentesis",
	"Right Pharentesis", "Asterisk", "Plus", "Comma", "Minus", "Period", "Slash",
	// 23-32
	"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
	// 33-45
	"Colon", "Semicolon", "Less", "Equals", "Greater", "Question", "At", "Left Bracket", "BackSlash",
	"Right Bracket", "Caret", "Underscore", "Backquote",
	// 46-71
	"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T", "U",
	"V", "W", "X", "Y", "Z",
	// 72
	"Delete",
	// 73-168
	"Intl. 0", "Intl. 1", "Intl. 2", "Intl. 3", "Intl. 4", "Intl. 5", "Intl. 6", "Intl. 7", "Intl. 8",
	"Intl. 9", "Intl. 10", "Intl. 11", "Intl. 12", "Intl. 13", "Intl. 14", "Intl. 15", "Intl. 16", "Intl. 17",
	"Intl. 18", "Intl. 19", "Intl. 20", "Intl. 21", "Intl. 22", "Intl. 23", "Intl. 24", "Intl. 25", "Intl. 26",
	"Intl. 27", "Intl. 28", "Intl. 29", "Intl. 30", "Intl. 31", "Intl. 32", "Intl. 33", "Intl. 34", "Intl. 35",
	"Intl. 36", "Intl. 37", "Intl. 38", "Intl. 39", "Intl. 40", "Intl. 41", "Intl. 42", "Intl. 43", "Intl. 44",
	"Intl. 45", "Intl. 46", "Intl. 47", "Intl. 48", "Intl. 49", "Intl. 50", "Intl. 51", "Intl. 52", "Intl. 53",
	"Intl. 54", "Intl. 55", "Intl. 56", "Intl. 57", "Intl. 58", "Intl. 59", "Intl. 60", "Intl. 61", "Intl. 62",
	"Intl. 63", "Intl. 64", "Intl. 65", "Intl. 66", "Intl. 67", "Intl. 68", "Intl. 69", "Intl. 70", "Intl. 71",
	"Intl. 72", "Intl. 73", "Intl. 74", "Intl. 75", "Intl. 76", "Intl. 77", "Intl. 78", "Intl. 79", "Intl. 80",
	"Intl. 81", "Intl. 82", "Intl. 83", "Intl. 84", "Intl. 85", "Intl. 86", "Intl. 87", "Intl. 88", "Intl. 89",
	"Intl. 90", "Intl. 91", "Intl. 92", "Intl. 93", "Intl. 94", "Intl. 95",
	// 169-185
	"KeyPad 0", "KeyPad 1", "KeyPad 2", "KeyPad 3", "KeyPad 4", "KeyPad 5", "KeyPad 6", "KeyPad 7", "KeyPad 8",
	"KeyPad 9", "KeyPad Period", "KeyPad Divide", "KeyPad Multiply", "KeyPad Minus", "KeyPad Plus",
	"KeyPad Enter", "KeyPad Equals",
	// 186-194
	"Up", "Down", "Right", "Left", "Insert", "Home", "End", "Pageup", "Pagedown",
	// 195-209
	"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12", "F13", "F14", "F15",
	// 210-232
	"Num Lock", "Caps Lock", "Scrol Lock", "Right Shift", "Left Shift", "Right Control", "Left Control",
	"Right Alt", "Left Alt", "Right Meta", "Left Meta", "Left Super", "Right Super", "Mode", "Compose", "Help",
	"Print", "Sysreq", "Break", "Menu", "Power", "Euro", "Undo",
};
// The array takes its size from its initializers, so a missing or extra name stops the build. Two
// swapped names would still pass.
static_assert(sizeof(key_names) / sizeof(key_names[0]) == KEY_MAX, "one name per key index");

// Splits the code into index and modifier bits. For example 9262 is 8192 + 1024 + 46, which gives
// "A", then "Ctrl + A", then "Shift + Ctrl + A". A code of -1 masks to 1023, past the table, and
// so reads "Unknown".
String Keyboard::get_code_name(int p_code) {
	int index = p_code & KEY_CODE_MASK;
	if (index >= KEY_MAX)
		index = 0;
	String text = key_names[index];
	if (index == 0)
		return text;
	// Each prefix goes in front of what is built so far, so the last one
	// added reads first.
	if (p_code & KEY_MASK_META)
		text = "Meta + " + text;
	if (p_code & KEY_MASK_CTRL)
		text = "Ctrl + " + text;
	if (p_code & KEY_MASK_SHIFT)
		text = "Shift + " + text;
	if (p_code & KEY_MASK_ALT)
		text = "Alt + " + text;
	return text;
}

// The key table, written as runs of keys whose keysyms follow one another.
struct KeysymRun {
	// Both ends are inclusive, so a run of one key names it twice.
	int first_key;
	int last_key;
	int first_keysym;
};
// A new run starts wherever the keysyms skip: KEY_DOLLAR is 36 but KEY_AMPERSAND is 38, so 37
// belongs to no key.
static constexpr KeysymRun keysym_runs[] = {
	{ KEY_UNKNOWN, KEY_UNKNOWN, 0 },
	{ KEY_FIRST, KEY_FIRST, 0 },
	{ KEY_BACKSPACE, KEY_BACKSPACE, 8 },
	{ KEY_TAB, KEY_TAB, 9 },
	{ KEY_CLEAR, KEY_CLEAR, 12 },
	{ KEY_RETURN, KEY_RETURN, 13 },
	{ KEY_PAUSE, KEY_PAUSE, 19 },
	{ KEY_ESCAPE, KEY_ESCAPE, 27 },
	{ KEY_SPACE, KEY_DOLLAR, 32 },
	{ KEY_AMPERSAND, KEY_AT, 38 }, // punctuation, digits and more punctuation
	{ KEY_LEFTBRACKET, KEY_z, 91 }, // brackets, then the letters
	{ KEY_DELETE, KEY_DELETE, 127 },
	{ KEY_WORLD_0, KEY_F15, 160 }, // international keys, keypad, arrows and the function keys
	{ KEY_NUMLOCK, KEY_UNDO, 300 },
};

struct KeysymTable {
	// A key that no run covers would keep keysym 0 and, sitting above KEY_FIRST, would become the
	// answer for keysym 0 in the reverse lookup.
	int keysyms[KEY_MAX] = {};

	constexpr KeysymTable() {
		for (const KeysymRun &run : keysym_runs) {
			for (int key = run.first_key; key <= run.last_key; key++)
				keysyms[key] = run.first_keysym + (key - run.first_key);
		}
	}
};
static constexpr KeysymTable keysym_table;
// Samples keys deep inside or at the end of the long runs, where a slip in the numbering would
// show: KEY_a is six past KEY_LEFTBRACKET, so 91 + 6 = 97.
static_assert(keysym_table.keysyms[KEY_a] == 97 && keysym_table.keysyms[KEY_WORLD_95] == 255 &&
				keysym_table.keysyms[KEY_KP_EQUALS] == 272 && keysym_table.keysyms[KEY_UP] == 273 &&
				keysym_table.keysyms[KEY_F15] == 296 && keysym_table.keysyms[KEY_UNDO] == 322,
		"the runs cover every key in SDL's order");

// Modifier bits are not stripped here: KEY_a with KEY_MASK_SHIFT is 1070 and gives -1, so mask
// with KEY_CODE_MASK first.
int sdl_keysym_of_key(int p_code) {
	if (p_code < 0 || p_code >= KEY_MAX)
		return -1;
	return keysym_table.keysyms[p_code];
}

int key_of_sdl_keysym(int p_keysym) {
	// Scanning downward and stopping at the first hit is what makes the highest index win.
	for (int key = KEY_MAX - 1; key >= 0; key--) {
		if (keysym_table.keysyms[key] == p_keysym)
			return key;
	}
	return -1;
}
