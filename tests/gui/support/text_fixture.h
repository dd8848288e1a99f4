// Test support for the text widgets: keystrokes as a user types them, and
// what a widget drew read back as text.
//
// TextWidgetTest is a WidgetTest whose font ascent is 13. type() and hit()
// send keystrokes through the root window's key (press, then release), so
// the focus and key_unhandled_signal take part; the spy writes the keys
// nobody used into `events` as "unhandled <code>", beside whatever the
// widget's own signals write there.
//
// Keystrokes carry the unicode a keyboard gives with them: 8 for
// Backspace, 13 for Enter, 127 for Delete, the control code for Ctrl and a
// letter, the character itself for a printable key.
#pragma once

#include <string>
#include <vector>

#include "os/keyboard.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

struct Keystroke {
	unsigned long unicode;
	unsigned long code;
	int mask;
};

// One keystroke of a key that is not a character.
inline Keystroke stroke(int p_code, int p_mask = 0) {
	unsigned long unicode = 0;
	if (p_code == KEY_BACKSPACE)
		unicode = 8;
	else if (p_code == KEY_RETURN)
		unicode = 13;
	else if (p_code == KEY_DELETE)
		unicode = 127;
	else if ((p_mask & KEY_MASK_CTRL) && p_code >= KEY_a && p_code <= KEY_z)
		unicode = p_code - KEY_a + 1;
	return Keystroke{ unicode, (unsigned long)p_code, p_mask };
}

inline Keystroke shifted(int p_code) {
	return stroke(p_code, KEY_MASK_SHIFT);
}

inline Keystroke ctrl(int p_code) {
	return stroke(p_code, KEY_MASK_CTRL);
}

// The keystrokes typing p_text; letters carry their key codes.
inline std::vector<Keystroke> typed(const char *p_text) {
	std::vector<Keystroke> keys;
	for (const char *c = p_text; *c; c++) {
		unsigned long code = *c >= 'a' && *c <= 'z' ? KEY_a + (*c - 'a') : 0;
		keys.push_back(Keystroke{ (unsigned long)(unsigned char)*c, code, 0 });
	}
	return keys;
}

// Hears the keys nobody used.
struct UnhandledKeySpy : public SignalTarget {
	Lines *log = nullptr;

	void unhandled(unsigned long p_unicode, unsigned long p_code, bool p_pressed, bool p_echo, int p_mask) {
		if (p_pressed)
			log->push_back("unhandled " + std::to_string(p_code));
	}
};

class TextWidgetTest : public WidgetTest {
protected:
	UnhandledKeySpy unhandled_spy;

	TextWidgetTest() { glyph_ascent = 13; }

	void SetUp() override {
		WidgetTest::SetUp();
		unhandled_spy.log = &events;
		root->key_unhandled_signal.connect(Method5<unsigned long, unsigned long, bool, bool, int>(&unhandled_spy, &UnhandledKeySpy::unhandled));
	}

	void hit(const Keystroke &p_key) {
		root->key(p_key.unicode, p_key.code, true, false, p_key.mask);
		root->key(p_key.unicode, p_key.code, false, false, p_key.mask);
	}
	void hit(const std::vector<Keystroke> &p_keys) {
		for (const Keystroke &key : p_keys)
			hit(key);
	}
	void type(const char *p_text) { hit(typed(p_text)); }

	// The glyphs among p_calls run together, each text of one call; only
	// those drawn in p_color when one is given.
	static std::string glyphs(const Lines &p_calls, const std::string &p_color = std::string()) {
		std::string text;
		for (const std::string &call : texts_of(p_calls)) {
			// "(x,y) text (r,g,b)"
			size_t from = call.find(' ') + 1;
			size_t to = call.rfind(' ');
			if (!p_color.empty() && call.compare(to + 1, std::string::npos, p_color) != 0)
				continue;
			text += call.substr(from, to - from);
		}
		return text;
	}
};
