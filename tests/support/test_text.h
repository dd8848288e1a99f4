// Test support: engine text and raw bytes in the forms gtest compares and
// prints. Header-only, so any test program that links the core can use it
// without adding a source file to its list.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "types/string/rstring.h"

// Engine text as UTF-8, for comparing and printing.
inline std::string utf8_of(const String &p_text) {
	return p_text.utf8().get_data();
}

// The units of p_text, for comparing text that is not valid UTF-8.
inline std::vector<unsigned> units_of(const String &p_text) {
	std::vector<unsigned> units;
	for (int i = 0; i < p_text.length(); i++)
		units.push_back(p_text[i]);
	return units;
}

// Bytes written as numbers, zeros and high bytes included: bytes({ 0x43, 0 }).
inline std::string bytes(std::initializer_list<int> p_bytes) {
	std::string text;
	for (int b : p_bytes)
		text += char(b);
	return text;
}
