// Test support for Variant: the fixture (pools, a slot owner, the block
// count check of IObjTest, allocation descriptions) and small readers that
// turn engine values into what gtest prints.
#pragma once

#include <string>

#include "tests/support/test_text.h"
#include "tests/types/iapi/iobj_test_support.h"
#include "types/variant.h"

inline std::string text_of(const String &p_text) {
	return utf8_of(p_text);
}

inline std::string text_of(const Variant &p_value) {
	return text_of(p_value.get_string());
}

class VariantTest : public IObjTest {};
