// KeycodeTranslator: a table a script fills to map engine keys to codes of
// its own (a game's key bindings, say): one code per engine key, all 0 at
// first, and the reverse lookup from a code to the first key holding it.
#pragma once

#include "os/keyboard.h"

class KeycodeTranslator {
	int codes[KEY_MAX] = {}; // by engine key code

public:
	// Stores p_code for the engine key p_key. KEY_MAX is ignored; a key
	// below 0 or above KEY_MAX is reported, and nothing is written.
	void add_code(int p_code, int p_key);
	// The lowest engine key whose stored code is p_code, or 0 when none is.
	int get_code(int p_code) const;

	virtual ~KeycodeTranslator() {}
};
