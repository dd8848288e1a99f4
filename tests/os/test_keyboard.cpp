/*
 * Checks the tables that describe keyboard keys: the display name of a key code with modifiers,
 * the mapping between keys and SDL keysyms in both directions, and a translator that stores one
 * code per key and looks keys up by code. All of them are indexed by key, so the tests concentrate
 * on the ends of the range, on gaps, and on entries that are shared or out of order.
 */
#include <gtest/gtest.h>

#include "os/keyboard.h"
#include "os/keycode_translator.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

class KeyboardTest : public PoolTest {};

TEST_F(KeyboardTest, NamesKeysWithTheirModifiers) {
	struct Case {
		// The low ten bits are the key index and the modifier masks lie above them, so 5000 gives
		// 5000 - 4096 = 904. Modifiers are named in the fixed order Alt, Shift, Ctrl, Meta,
		// however they were combined.
		int code;
		const char *name;
	};
	const Case cases[] = {
		{ 7, "Escape" },
		{ 15, "Left Pharentesis" },
		{ 23, "0" },
		{ 46, "A" },
		{ 72, "Delete" },
		{ 73, "Intl. 0" },
		{ 168, "Intl. 95" },
		{ 169, "KeyPad 0" },
		{ 184, "KeyPad Enter" },
		{ 209, "F15" },
		{ 212, "Scrol Lock" },
		{ 213, "Right Shift" },
		{ 232, "Undo" },
		{ 8 | KEY_MASK_ALT, "Alt + Space" },
		{ 5 | KEY_MASK_META | KEY_MASK_ALT, "Alt + Meta + Return" },
		{ KEY_DELETE | KEY_MASK_META | KEY_MASK_ALT, "Alt + Meta + Delete" },
		{ 46 | KEY_MASK_CTRL | KEY_MASK_SHIFT, "Shift + Ctrl + A" },
		{ 195 | KEY_MASK_SHIFT | KEY_MASK_ALT | KEY_MASK_META | KEY_MASK_CTRL, "Alt + Shift + Ctrl + Meta + F1" },
		// Index 0 and indices past the table are "Unknown", modifiers dropped.
		{ 0, "Unknown" },
		{ KEY_MASK_SHIFT | KEY_MASK_ALT | KEY_MASK_META | KEY_MASK_CTRL, "Unknown" },
		{ 233, "Unknown" },
		{ 1000 | KEY_MASK_META, "Unknown" },
		{ 5000, "Unknown" }, // index 904
		{ -1, "Unknown" }, // every bit set: index 1023
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(utf8_of(Keyboard::get_code_name(c.code)), c.name);
	}
}

TEST_F(KeyboardTest, EveryKeyHasItsOwnName) {
	// A name left out or written twice would shift every name after it.
	for (int a = 1; a < KEY_MAX; a++) {
		String name = Keyboard::get_code_name(a);
		ASSERT_FALSE(name.empty()) << a;
		for (int b = a + 1; b < KEY_MAX; b++)
			ASSERT_TRUE(name != Keyboard::get_code_name(b)) << a << " " << b;
	}
}

TEST(KeyTable, KeysymsFindTheirKeys) {
	struct Case {
		int keysym;
		int key;
	};
	// The answer is -1 both for gaps between keys, such as 37 and 128, and for numbers beyond
	// either end, such as 323 and -1.
	const Case cases[] = {
		{ 0, KEY_FIRST }, // both first keys stand for 0: the later one wins
		{ 8, KEY_BACKSPACE },
		{ 27, KEY_ESCAPE },
		{ 97, KEY_a },
		{ 127, KEY_DELETE },
		{ 160, KEY_WORLD_0 },
		{ 255, KEY_WORLD_95 },
		{ 272, KEY_KP_EQUALS },
		{ 273, KEY_UP },
		{ 296, KEY_F15 },
		{ 300, KEY_NUMLOCK },
		{ 322, KEY_UNDO },
		// Keysyms no key stands for.
		{ 1, -1 },
		{ 37, -1 },
		{ 128, -1 },
		{ 298, -1 },
		{ 323, -1 },
		{ 0xFFFF, -1 },
		{ -1, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.keysym);
		EXPECT_EQ(key_of_sdl_keysym(c.keysym), c.key);
	}
}

TEST(KeyTable, EveryKeyButTheFirstComesBackFromItsKeysym) {
	// Keysyms rise with the keys, so no two keys share one but the first two.
	for (int key = KEY_FIRST; key < KEY_MAX; key++) {
		ASSERT_EQ(key_of_sdl_keysym(sdl_keysym_of_key(key)), key) << key;
		// The first key is left out, because it shares keysym 0 with KEY_UNKNOWN before it and the
		// rise would not be strict there.
		if (key > KEY_FIRST) {
			ASSERT_GT(sdl_keysym_of_key(key), sdl_keysym_of_key(key - 1)) << key;
		}
	}
	// This direction does not round-trip: KEY_UNKNOWN gives 0, but 0 leads back to KEY_FIRST.
	EXPECT_EQ(sdl_keysym_of_key(KEY_UNKNOWN), 0);
	EXPECT_EQ(sdl_keysym_of_key(-1), -1);
	EXPECT_EQ(sdl_keysym_of_key(KEY_MAX), -1);
}

TEST(KeycodeTranslatorTest, StoresCodesByKeyAndFindsTheLowestKey) {
	KeycodeTranslator translator;
	EXPECT_EQ(translator.get_code(0), 0);
	// A code that no key holds gives 0, the same answer as key 0 itself.
	EXPECT_EQ(translator.get_code(7), 0);

	translator.add_code(7, KEY_F1);
	EXPECT_EQ(translator.get_code(7), KEY_F1);

	translator.add_code(9, 5);
	translator.add_code(9, 3);
	// Keys 5 and 3 both hold code 9 now. The lower key wins, whichever was added first.
	EXPECT_EQ(translator.get_code(9), 3);
	translator.add_code(11, KEY_UNDO);
	EXPECT_EQ(translator.get_code(11), KEY_UNDO);
}

TEST(KeycodeTranslatorTest, KeysOutsideTheTableWriteNothing) {
	KeycodeTranslator translator;
	ReportRecorder recorder;
	translator.add_code(9, KEY_MAX); // "no key": quietly nothing
	EXPECT_TRUE(recorder.messages().empty());
	translator.add_code(9, -1);
	translator.add_code(9, 300);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Index p_key out of size (KEY_MAX).",
										   "Index p_key out of size (KEY_MAX)." }));
	// No key holds 9, and every key still holds 0.
	translator.add_code(0, 1);
	EXPECT_EQ(translator.get_code(9), 0);
	// Key 1 has just been given code 0, so if key 0 had been overwritten this lookup would answer
	// 1.
	EXPECT_EQ(translator.get_code(0), 0);
}
