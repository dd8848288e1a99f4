#include <gtest/gtest.h>

#include "gui/base/keycode_translator.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/test_text.h"

using GUI::KeycodeTranslator;

class KeycodeTranslatorTest : public PoolTest {};

// The names themselves are the engine's (tests/os/test_keyboard.cpp); here,
// that the toolkit shows exactly those.
TEST_F(KeycodeTranslatorTest, ShowsTheEngineKeyNames) {
	for (int code : { 0, 7, 15, 46 | KEY_MASK_CTRL | KEY_MASK_SHIFT, 5 | KEY_MASK_META | KEY_MASK_ALT, 1000 | KEY_MASK_META })
		EXPECT_EQ(utf8_of(KeycodeTranslator::keycode_to_text(code)), utf8_of(Keyboard::get_code_name(code))) << code;
	EXPECT_EQ(utf8_of(KeycodeTranslator::keycode_to_text(8 | KEY_MASK_ALT)), "Alt + Space");
}

TEST_F(KeycodeTranslatorTest, KeepsOneCodePerKeyIndex) {
	KeycodeTranslator translator;
	EXPECT_EQ(translator.get_code(0), 0);
	EXPECT_EQ(translator.get_code(7), 0);

	translator.add_code(7, 195);
	translator.add_code(9, 200);
	translator.add_code(7, 210); // a later key with the same code: the first wins
	EXPECT_EQ(translator.get_code(7), 195);
	EXPECT_EQ(translator.get_code(9), 200);

	// Indices outside the table change nothing.
	for (int key : { int(KEY_MAX), -1, 5000 })
		translator.add_code(11, key);
	EXPECT_EQ(translator.get_code(11), 0);
}
