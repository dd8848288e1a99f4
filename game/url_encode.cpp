#include "game/url_encode.h"

String url_encode(const String &p_text) {
	static const char digits[] = "0123456789abcdef";
	String encoded;
	for (int i = 0; i < p_text.length(); i++) {
		unsigned code = p_text[i];
		if (code >= 256)
			return String();
		encoded += "%";
		// No leading zero: a code below 16 has one digit, and 0 none at all.
		if (code >= 16)
			encoded += String::CharType(digits[code >> 4]);
		if (code > 0)
			encoded += String::CharType(digits[code & 15]);
	}
	return encoded;
}
