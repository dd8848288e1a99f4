/*
 * Pins down url_encode: letters and digits are escaped like any other character, in lowercase hex
 * without padding, and one code of 256 or more empties the result.
 */
#include <gtest/gtest.h>

#include "game/url_encode.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/test_text.h"

class UrlEncodeTest : public PoolTest {};

TEST_F(UrlEncodeTest, EncodesEveryCharacterByItsCode) {
	struct Case {
		std::vector<unsigned> text;
		const char *encoded;
	};
	const Case cases[] = {
		{ {}, "" },
		{ { 'a', 'b' }, "%61%62" },
		{ { 'A', ' ', 'b' }, "%41%20%62" },
		{ { 'z', '0', '9', '+', '%' }, "%7a%30%39%2b%25" },
		{ { 233 }, "%e9" }, // the code, not its UTF-8 bytes
		{ { 255, 128 }, "%ff%80" },
		// Below 16 the code has one digit; 0 has none.
		{ { '\t', '\n', 1, 15, 16 }, "%9%a%1%f%10" },
		{ { 0 }, "%" },
	};
	for (const Case &c : cases) {
		String text;
		// Appending code by code lets 0 and codes above 127 into the text without any decoding.
		for (unsigned unit : c.text)
			text += String::CharType(unit);
		SCOPED_TRACE(c.encoded);
		EXPECT_EQ(utf8_of(url_encode(text)), c.encoded);
	}
}

TEST_F(UrlEncodeTest, ACharacterOf256OrMoreEmptiesTheWholeResult) {
	// Cut to 8 bits, 0x141 would pass as 0x41, "%41".
	for (unsigned wide : { 256u, 0x141u, 0x20acu, 0xffffu }) {
		SCOPED_TRACE(wide);
		String text = "pass";
		text += String::CharType(wide);
		// Plain text on both sides shows that neither part survives.
		text += "word";
		EXPECT_EQ(url_encode(text), String());
		String alone;
		alone += String::CharType(wide);
		EXPECT_EQ(url_encode(alone), String());
	}
}
