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

// The keys, in the order of the name table: KEY_x is the index of x's name.
enum KeyCode {
	// 0-7
	KEY_UNKNOWN = 0, KEY_FIRST, KEY_BACKSPACE, KEY_TAB, KEY_CLEAR, KEY_RETURN, KEY_PAUSE, KEY_ESCAPE,
	// 8-22
	KEY_SPACE = 8, KEY_EXCLAIM, KEY_QUOTEDBL, KEY_HASH, KEY_DOLLAR, KEY_AMPERSAND, KEY_QUOTE, KEY_LEFTPAREN,
	KEY_RIGHTPAREN, KEY_ASTERISK, KEY_PLUS, KEY_COMMA, KEY_MINUS, KEY_PERIOD, KEY_SLASH,
	// 23-32
	KEY_0 = 23, KEY_1, KEY_2, KEY_3, KEY_4, KEY_5, KEY_6, KEY_7, KEY_8, KEY_9,
	// 33-45
	KEY_COLON = 33, KEY_SEMICOLON, KEY_LESS, KEY_EQUALS, KEY_GREATER, KEY_QUESTION, KEY_AT, KEY_LEFTBRACKET,
	KEY_BACKSLASH, KEY_RIGHTBRACKET, KEY_CARET, KEY_UNDERSCORE, KEY_BACKQUOTE,
	// 46-71
	KEY_a = 46, KEY_b, KEY_c, KEY_d, KEY_e, KEY_f, KEY_g, KEY_h, KEY_i, KEY_j, KEY_k, KEY_l, KEY_m, KEY_n,
	KEY_o, KEY_p, KEY_q, KEY_r, KEY_s, KEY_t, KEY_u, KEY_v, KEY_w, KEY_x, KEY_y, KEY_z,
	// 72
	KEY_DELETE = 72,
	// 73-168
	KEY_WORLD_0 = 73, KEY_WORLD_1, KEY_WORLD_2, KEY_WORLD_3, KEY_WORLD_4, KEY_WORLD_5, KEY_WORLD_6, KEY_WORLD_7,
	KEY_WORLD_8, KEY_WORLD_9, KEY_WORLD_10, KEY_WORLD_11, KEY_WORLD_12, KEY_WORLD_13, KEY_WORLD_14,
	KEY_WORLD_15, KEY_WORLD_16, KEY_WORLD_17, KEY_WORLD_18, KEY_WORLD_19, KEY_WORLD_20, KEY_WORLD_21,
	KEY_WORLD_22, KEY_WORLD_23, KEY_WORLD_24, KEY_WORLD_25, KEY_WORLD_26, KEY_WORLD_27, KEY_WORLD_28,
	KEY_WORLD_29, KEY_WORLD_30, KEY_WORLD_31, KEY_WORLD_32, KEY_WORLD_33, KEY_WORLD_34, KEY_WORLD_35,
	KEY_WORLD_36, KEY_WORLD_37, KEY_WORLD_38, KEY_WORLD_39, KEY_WORLD_40, KEY_WORLD_41, KEY_WORLD_42,
	KEY_WORLD_43, KEY_WORLD_44, KEY_WORLD_45, KEY_WORLD_46, KEY_WORLD_47, KEY_WORLD_48, KEY_WORLD_49,
	KEY_WORLD_50, KEY_WORLD_51, KEY_WORLD_52, KEY_WORLD_53, KEY_WORLD_54, KEY_WORLD_55, KEY_WORLD_56,
	KEY_WORLD_57, KEY_WORLD_58, KEY_WORLD_59, KEY_WORLD_60, KEY_WORLD_61, KEY_WORLD_62, KEY_WORLD_63,
	KEY_WORLD_64, KEY_WORLD_65, KEY_WORLD_66, KEY_WORLD_67, KEY_WORLD_68, KEY_WORLD_69, KEY_WORLD_70,
	KEY_WORLD_71, KEY_WORLD_72, KEY_WORLD_73, KEY_WORLD_74, KEY_WORLD_75, KEY_WORLD_76, KEY_WORLD_77,
	KEY_WORLD_78, KEY_WORLD_79, KEY_WORLD_80, KEY_WORLD_81, KEY_WORLD_82, KEY_WORLD_83, KEY_WORLD_84,
	KEY_WORLD_85, KEY_WORLD_86, KEY_WORLD_87, KEY_WORLD_88, KEY_WORLD_89, KEY_WORLD_90, KEY_WORLD_91,
	KEY_WORLD_92, KEY_WORLD_93, KEY_WORLD_94, KEY_WORLD_95,
	// 169-185
	KEY_KP0 = 169, KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7, KEY_KP8, KEY_KP9,
	KEY_KP_PERIOD, KEY_KP_DIVIDE, KEY_KP_MULTIPLY, KEY_KP_MINUS, KEY_KP_PLUS, KEY_KP_ENTER, KEY_KP_EQUALS,
	// 186-194
	KEY_UP = 186, KEY_DOWN, KEY_RIGHT, KEY_LEFT, KEY_INSERT, KEY_HOME, KEY_END, KEY_PAGEUP, KEY_PAGEDOWN,
	// 195-209
	KEY_F1 = 195, KEY_F2, KEY_F3, KEY_F4, KEY_F5, KEY_F6, KEY_F7, KEY_F8, KEY_F9, KEY_F10, KEY_F11, KEY_F12,
	KEY_F13, KEY_F14, KEY_F15,
	// 210-232
	KEY_NUMLOCK = 210, KEY_CAPSLOCK, KEY_SCROLLOCK, KEY_RSHIFT, KEY_LSHIFT, KEY_RCTRL, KEY_LCTRL, KEY_RALT,
	KEY_LALT, KEY_RMETA, KEY_LMETA, KEY_LSUPER, KEY_RSUPER, KEY_MODE, KEY_COMPOSE, KEY_HELP, KEY_PRINT,
	KEY_SYSREQ, KEY_BREAK, KEY_MENU, KEY_POWER, KEY_EURO, KEY_UNDO,
	KEY_MAX // entries of every key table; indices from here on name no key
};
static_assert(KEY_ESCAPE == 7 && KEY_DELETE == 72 && KEY_KP0 == 169 && KEY_UP == 186 && KEY_F1 == 195 &&
				KEY_UNDO == 232 && KEY_MAX == 233,
		"the key codes number the name table");

// The key table of the window layer: each engine key stands for one keysym
// of SDL 1.2, the engine codes numbering SDL's keysyms in the order SDL
// declares them (KEY_a is SDLK_a, KEY_WORLD_0 SDLK_WORLD_0, KEY_KP_ENTER
// SDLK_KP_ENTER). Both KEY_UNKNOWN and KEY_FIRST stand for keysym 0. The
// numbers are SDL's, but no SDL header is needed to read them.
//
// The keysym KEY p_code stands for; -1 outside the table.
int sdl_keysym_of_key(int p_code);
// The engine key that stands for p_keysym, found by a scan of the whole table
// in which the last match wins (so keysym 0 gives KEY_FIRST, never
// KEY_UNKNOWN); -1 when no key does.
int key_of_sdl_keysym(int p_keysym);

class Keyboard {
public:
	// The key's name with the held modifiers in front, read left to right as
	// "Alt + ", "Shift + ", "Ctrl + ", "Meta + ", then the name. An index
	// outside the table counts as 0, and index 0 is plain "Unknown" whatever
	// modifiers come with it.
	static String get_code_name(int p_code);
};
