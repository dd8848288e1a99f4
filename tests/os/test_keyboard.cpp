#include <gtest/gtest.h>

#include "os/keyboard.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/test_text.h"

class KeyboardTest : public PoolTest {};

TEST_F(KeyboardTest, NamesKeysWithTheirModifiers) {
	struct Case {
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
		{ 232, "Undo" },
		{ 8 | KEY_MASK_ALT, "Alt + Space" },
		{ 5 | KEY_MASK_META | KEY_MASK_ALT, "Alt + Meta + Return" },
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
