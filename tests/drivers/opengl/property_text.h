// Test support for the resources' reflective interface: property lists and
// hints in forms a test compares and gtest prints. Header-only.
#pragma once

#include <string>
#include <vector>

#include "tests/support/test_text.h"
#include "types/iapi/iapi.h"

// "path type usage" of each listed property, in listing order.
inline std::vector<std::string> listed_properties(IAPI &p_object) {
	List<IAPI::PropertyInfo> list;
	p_object.get_property_list(&list);
	std::vector<std::string> result;
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next())
		result.push_back(utf8_of(I->get().path) + " " + std::to_string(int(I->get().type)) + " " + std::to_string(I->get().usage_flags));
	return result;
}

// "kind|text|default" of a hint; the default as its display text, or "nil".
inline std::string hint_text(const IAPI::PropertyHint &p_hint) {
	std::string value = p_hint.default_value.get_type() == Variant::NIL ? "nil" : utf8_of(p_hint.default_value.get_string());
	return std::to_string(p_hint.type) + "|" + utf8_of(p_hint.hint) + "|" + value;
}
