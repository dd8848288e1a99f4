#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "types/string/rstring.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

typedef String::CharType CharType;

std::u16string units(const String &p_string) {
	return std::u16string(p_string.c_str(), size_t(p_string.length()));
}

std::vector<int> bytes(const String::Shared &p_text) {
	std::vector<int> result;
	for (const char *c = p_text.get_data(); *c; c++)
		result.push_back(Uint8(*c));
	return result;
}

class StringTest : public FailingPoolTest {};

} // namespace

TEST_F(StringTest, EightBitTextIsWidenedAsSignedBytes) {
	String s("a\xE9");
	EXPECT_EQ(units(s), (std::u16string{ u'a', CharType(0xFFE9) }));
	EXPECT_TRUE(s == "a\xE9"); // a string equals the 8-bit text it was built from
	EXPECT_FALSE(s == "a\xE8");
	EXPECT_EQ(bytes(s.utf8()), (std::vector<int>{ 'a', 0xEF, 0xBF, 0xA9 }));
	EXPECT_STREQ(s.ascii().get_data(), "a?");
	EXPECT_STREQ(s.ascii(true).get_data(), "a?"); // 0xFFE9 is above 255 too

	String appended("x");
	appended += "\x80";
	EXPECT_EQ(units(appended), (std::u16string{ u'x', CharType(0xFF80) }));
}

TEST_F(StringTest, Construction) {
	EXPECT_TRUE(String().empty());
	EXPECT_EQ(String("").length(), 0);
	EXPECT_TRUE(String(CharType(0)).empty());
	EXPECT_EQ(units(String(CharType(0x20AC))), u"\u20AC");
	EXPECT_EQ(units(String(u"abcdef", 3)), u"abc");
	EXPECT_EQ(units(String(u"abc", 10)), u"abc");
	EXPECT_EQ(units(String(u"abc", -1)), u"abc");
	EXPECT_TRUE(String(u"abc", 0).empty());
	EXPECT_EQ(String().c_str()[0], 0);
	EXPECT_EQ(blocks(), 0); // every empty result above owns no block
}

TEST_F(StringTest, CopiesShareUntilOneWrites) {
	String a("hello");
	ASSERT_EQ(blocks(), 1);
	String b = a;
	EXPECT_EQ(a.c_str(), b.c_str());
	EXPECT_EQ(blocks(), 1);

	b[0] = 'j';
	EXPECT_EQ(blocks(), 2);
	EXPECT_EQ(units(a), u"hello");
	EXPECT_EQ(units(b), u"jello");

	// The writer detached alone: a third copy of a still shares a's block.
	String c = a;
	EXPECT_EQ(c.c_str(), a.c_str());
	c += "!";
	EXPECT_EQ(units(a), u"hello");
	EXPECT_EQ(units(c), u"hello!");

	a = String();
	b = String();
	c = String();
	EXPECT_EQ(blocks(), 0);
}

TEST_F(StringTest, BlockSizeIsThePowerOfTwoAbove2LenPlus12) {
	struct Case {
		const char *text;
		int bytes;
	};
	const Case cases[] = {
		{ "ab", 16 },
		{ "abcdefghij", 32 },
		{ "abcdefghijk", 64 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		pool->sizes.clear();
		pool->descriptions.clear();
		String s(c.text);
		ASSERT_EQ(pool->sizes.size(), 1u);
		EXPECT_EQ(pool->sizes[0], c.bytes);
		EXPECT_EQ(pool->descriptions[0], "String::resize_shared()");
	}
}

TEST_F(StringTest, BadIndexReportsAndTouchesNothing) {
	ReportRecorder recorder;
	const String s("abcde");
	EXPECT_EQ(s[5], 0);
	EXPECT_EQ(s[-1], 0);
	EXPECT_EQ(s[4], 'e');

	String w("abc");
	w[3] = 'x';
	w[-1] = 'y';
	EXPECT_EQ(units(w), u"abc");
	EXPECT_EQ(w[7], 0); // the scratch unit is cleared before each bad access

	String empty;
	EXPECT_EQ(static_cast<const String &>(empty)[0], 0);

	EXPECT_EQ(recorder.count(), 6u);
	for (const std::string &m : recorder.messages())
		EXPECT_EQ(m, "p_idx <0 || p_idx>=shared->len");
}

TEST_F(StringTest, Comparison) {
	struct Case {
		const char *a, *b;
		bool equal, less;
		int nocase;
	};
	const Case cases[] = {
		{ "", "", true, false, 0 },
		{ "", "a", false, true, -1 },
		{ "a", "", false, false, 1 },
		{ "abc", "abc", true, false, 0 },
		{ "ab", "abc", false, true, -1 }, // a proper prefix is smaller
		{ "abd", "abc", false, false, 1 },
		{ "ABC", "abc", false, true, 0 },
		{ "a[", "AZ", false, false, 1 }, // '[' (91) is above 'Z' once folded
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
		String a(c.a), b(c.b);
		EXPECT_EQ(a == b, c.equal);
		EXPECT_EQ(a != b, !c.equal);
		EXPECT_EQ(a == c.b, c.equal);
		EXPECT_EQ(a == b.c_str(), c.equal);
		EXPECT_EQ(a < b, c.less);
		EXPECT_EQ(a.compare_nocase(b), c.nocase);
	}
	// Units compare unsigned: 0xFFE9 sorts after 'z'.
	EXPECT_TRUE(String("z") < String("\xE9"));
}

TEST_F(StringTest, HashIsDjb2OverUnitsAndZeroWhenEmpty) {
	EXPECT_EQ(String().hash(), 0u);
	EXPECT_EQ(String("a").hash(), 5381u * 33u + 97u);
	Uint32 h = 5381;
	for (char c : std::string("hello world, hashed long enough to wrap"))
		h = h * 33 + Uint32(c);
	EXPECT_EQ(String("hello world, hashed long enough to wrap").hash(), h);
}

TEST_F(StringTest, Concatenation) {
	String s("ab");
	s += String("cd");
	s += "ef";
	s += u"gh";
	s += CharType('i');
	EXPECT_EQ(units(s), u"abcdefghi");
	EXPECT_EQ(units(String("x") + String("y")), u"xy");
	EXPECT_EQ(units(String("x") + CharType('y')), u"xy");
	EXPECT_EQ(units("x" + String("y")), u"xy");
	EXPECT_EQ(units(CharType('x') + String("y")), u"xy");

	// Appending to an empty string shares the other's block.
	String empty;
	empty += s;
	EXPECT_EQ(empty.c_str(), s.c_str());

	// A string appended to itself, through a shared copy and through its own units.
	String self("abc");
	self += self;
	EXPECT_EQ(units(self), u"abcabc");
	// Unit by unit across block sizes; a copy taken on the way keeps its text.
	String built;
	std::u16string want;
	String snapshot;
	for (int i = 0; i < 100; i++) {
		built += CharType('a' + i % 26);
		want += char16_t('a' + i % 26);
		if (i == 40)
			snapshot = built;
	}
	EXPECT_EQ(units(built), want);
	EXPECT_EQ(units(snapshot), want.substr(0, 41));

	String grow("0123456");
	grow += grow.c_str(); // the units move when the block grows
	EXPECT_EQ(units(grow), u"01234560123456");
}

TEST_F(StringTest, Editing) {
	struct InsertCase {
		const char *text;
		int pos;
		const char *what, *want;
	};
	const InsertCase inserts[] = {
		{ "abc", 1, "XY", "aXYbc" },
		{ "abc", 0, "X", "Xabc" },
		{ "abc", 9, "X", "abcX" }, // beyond the end appends
		{ "abc", -1, "X", "abc" },
		{ "", 0, "X", "X" },
	};
	for (const InsertCase &c : inserts) {
		SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.pos));
		String s(c.text);
		s.insert(c.pos, c.what);
		EXPECT_TRUE(s == c.want) << std::string(s.utf8().get_data());
	}
	String twice("ab");
	twice.insert(1, twice);
	EXPECT_TRUE(twice == "aabb");

	struct EraseCase {
		const char *text;
		int pos, count;
		const char *want;
	};
	const EraseCase erases[] = {
		{ "abcdef", 1, 2, "adef" },
		{ "abcdef", 0, 6, "" },
		{ "abcdef", 4, 10, "abcd" },
		{ "abcdef", 2, 0, "abcdef" },
	};
	for (const EraseCase &c : erases) {
		SCOPED_TRACE(std::string(c.text) + " erase " + std::to_string(c.pos));
		String s(c.text);
		s.erase(c.pos, c.count);
		EXPECT_TRUE(s == c.want) << std::string(s.utf8().get_data());
	}

	struct ReplaceCase {
		const char *text, *what, *with, *want;
	};
	const ReplaceCase replaces[] = {
		{ "a.b.c", ".", "::", "a::b::c" },
		{ "aaaa", "aa", "b", "bb" }, // non-overlapping, left to right
		{ "abc", "", "x", "abc" }, // an empty search text is never found
		{ "abc", "abc", "", "" },
		{ "abc", "z", "y", "abc" },
	};
	for (const ReplaceCase &c : replaces) {
		SCOPED_TRACE(std::string(c.text) + " " + c.what);
		String s(c.text);
		s.replace(c.what, c.with);
		EXPECT_TRUE(s == c.want) << std::string(s.utf8().get_data());
	}

	EXPECT_TRUE(String("Hello, wOrld 9").to_upper() == "HELLO, WORLD 9");
	EXPECT_EQ(units(String(u" a b \t").strip_edges()), u"a b");
	EXPECT_TRUE(String(" \t\n").strip_edges().empty());

	struct PathCase {
		const char *path, *want;
	};
	const PathCase paths[] = {
		{ " tex//a/ ", "/tex/a" },
		{ "a//b/", "/a/b" },
		{ "/", "" },
		{ "", "" },
		{ "a////b", "/a/b" },
	};
	for (const PathCase &c : paths) {
		SCOPED_TRACE(c.path);
		EXPECT_TRUE(String::fix_path(c.path) == c.want) << String::fix_path(c.path).utf8().get_data();
	}
}

TEST_F(StringTest, SearchingAndSlicing) {
	struct FindCase {
		const char *text, *what;
		int from, find, findn;
	};
	const FindCase finds[] = {
		{ "abcabc", "bc", 0, 1, 1 },
		{ "abcabc", "bc", 2, 4, 4 },
		{ "abcabc", "", 0, -1, -1 },
		{ "", "a", 0, -1, -1 },
		{ "abc", "a", -1, -1, -1 },
		{ "abc", "abcd", 0, -1, -1 },
		{ "abc", "c", 3, -1, -1 },
		{ "aBc", "bC", 0, -1, 1 },
	};
	for (const FindCase &c : finds) {
		SCOPED_TRACE(std::string(c.text) + " / " + c.what);
		EXPECT_EQ(String(c.text).find(c.what, c.from), c.find);
		EXPECT_EQ(String(c.text).findn(c.what, c.from), c.findn);
	}
	EXPECT_EQ(String("aaa").find_last("aa"), 1); // overlapping hits count
	EXPECT_EQ(String("abc").find_last("x"), -1);

	String s("abcdef");
	struct SliceCase {
		String got;
		const char *want;
	};
	const SliceCase slices[] = {
		{ s.substr(1, 3), "bcd" },
		{ s.substr(4, 10), "ef" },
		{ s.substr(6, 1), "" },
		{ s.substr(-1, 2), "" },
		{ s.substr(0, 0), "" },
		{ s.left(2), "ab" },
		{ s.left(-3), "" },
		{ s.left(6), "abcdef" },
		{ s.right(2), "def" },
		{ s.right(6), "abcdef" },
		{ s.right(-1), "" },
		{ String("a,b").get_slice(",", 1), "b" },
		{ String("a,,b").get_slice(",", 1), "" },
		{ String("a,,b").get_slice(",", 2), "b" },
		{ String("a,b").get_slice(",", 4), "" },
		{ String("ab").get_slice(",", 4), "ab" },
		{ String("a,b").get_slice(",", -1), "" },
		{ String("a,b").get_slice("", 0), "" },
	};
	for (size_t i = 0; i < sizeof(slices) / sizeof(slices[0]); i++) {
		SCOPED_TRACE(i);
		EXPECT_TRUE(slices[i].got == slices[i].want) << slices[i].got.utf8().get_data();
	}

	EXPECT_EQ(String("a,b").get_slice_count(","), 2);
	EXPECT_EQ(String("a::b::").get_slice_count("::"), 3);
	EXPECT_EQ(String("ab").get_slice_count(","), 1);
	EXPECT_EQ(String().get_slice_count(","), 0);
	EXPECT_EQ(String("ab").get_slice_count(""), 0);
}

TEST_F(StringTest, NumberFormatting) {
	struct Case {
		double value;
		int decimals;
		const char *want;
	};
	const Case cases[] = {
		{ 26, -1, "26" },
		{ 2.5, -1, "2.5" },
		{ 3, 2, "3.00" },
		{ -0.5, -1, "-0.5" },
		{ 0.25, -1, "0.25" },
		{ -3, -1, "-3" },
		{ 2.7, 0, "2" }, // truncated, not rounded
		{ 1.5, 0, "1" },
		{ 0.125, 2, "0.12" }, // a following 5 rounds down
		{ 0.996, 2, "1.00" }, // all nines carry into the integer part
		{ 0.196, 2, "0.20" }, // the carry runs through the digits
		{ 1.0 / 3.0, -1, "0.333333" },
		{ 1.25, 9, "1.250000" }, // decimals above 6 count as 6
		{ 85, -1, "85" },
		{ 5e9, -1, "5000000000" }, // beyond 32 bits
		{ -5e9, 1, "-5000000000.0" },
		{ 1e20, -1, "100000000000000000000" },
		{ NAN, -1, "nan" },
		{ INFINITY, 2, "inf" },
		{ -INFINITY, -1, "-inf" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.want);
		String got = String::num(c.value, c.decimals);
		EXPECT_TRUE(got == c.want) << got.utf8().get_data();
	}

	struct HexCase {
		int value;
		const char *want;
	};
	const HexCase hexes[] = {
		{ 255, "ff" },
		{ 0, "" },
		{ 0x1234abcd, "1234abcd" },
		{ -1, "ffffffff" }, // the 32-bit two's-complement digits
	};
	for (const HexCase &c : hexes)
		EXPECT_TRUE(String::num_hex(c.value) == c.want) << c.want;
}

TEST_F(StringTest, NumberParsing) {
	struct Case {
		const char *text;
		int as_int;
		double as_double;
	};
	const Case cases[] = {
		{ "12.9", 12, 12.9 },
		{ "-7", -7, -7 },
		{ "1-2", 12, 12 }, // a minus after a digit is skipped
		{ "--5", 5, 5 }, // two leading minus signs cancel
		{ "1.2x5", 1, 1.25 }, // other units are skipped and do not count
		{ "", 0, 0 },
		{ "abc", 0, 0 },
		{ "4294967297", 1, 4294967297.0 }, // to_int wraps at 32 bits
		{ "-0.5", 0, -0.5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(String(c.text).to_int(), c.as_int);
		EXPECT_DOUBLE_EQ(String(c.text).to_double(), c.as_double);
	}
}

TEST_F(StringTest, Utf8Decoding) {
	struct Case {
		const char *bytes;
		bool error;
		std::u16string want; // the string's text afterwards (it starts as "old")
	};
	const Case cases[] = {
		{ "\xC3\xA9", false, u"\u00E9" },
		{ "a\xE2\x82\xACz", false, u"a\u20ACz" },
		{ "\xC0\x80", true, u"old" }, // overlong two-byte form
		{ "\xF0\x9F\x98\x80!", false, u"!" }, // above 0xFFFF: skipped without error
		{ "\xE0\x80\x80", true, u"old" }, // overlong three-byte form
		{ "\xE2\x82", true, u"old" }, // cut short
		{ "\xE2(\xAC", true, u"old" }, // not a continuation byte
		{ "\x80", true, u"old" }, // a continuation byte cannot lead
		{ "\xFF", true, u"old" },
		{ "", false, u"" },
		// Each character has one spelling only: another one would pass a
		// check made on the decoded text ("/" here) unseen.
		{ "a/\xE0\x80\xAF/b", true, u"old" }, // overlong "/"
		{ "\xE0\x81\x81", true, u"old" }, // overlong "A"
		{ "\xE0\x9F\xBF", true, u"old" }, // overlong U+07FF
		{ "\xE0\xA0\x80", false, u"\u0800" }, // the least three-byte value
		{ "\xF0\x8F\xBF\xBF", true, u"old" }, // overlong U+FFFF
		{ "\xED\x9F\xBF", false, u"\uD7FF" },
		{ "\xED\xA0\x80", true, u"old" }, // surrogate half U+D800
		{ "\xED\xBF\xBF", true, u"old" }, // surrogate half U+DFFF
		{ "\xEE\x80\x80", false, u"\uE000" },
		{ "\xF4\x8F\xBF\xBFz", false, u"z" }, // U+10FFFF, skipped
		{ "\xED\xA0\xBD\xED\xB8\x80", false, u"\U0001F600" }, // a surrogate pair, each half by itself
		{ "\xED\xA0\xBDx", true, u"old" }, // a high half with no low half after it
		{ "\xED\xA0\xBD\xED\xA0\xBD", true, u"old" }, // two high halves
		{ "\xED\xA0\xBD\xF0\x9F\x98\x80", true, u"old" }, // a high half before a four-byte form
		{ "\xED\xB8\x80\xED\xA0\xBD", true, u"old" }, // low before high is no pair
		{ "\xED\xA0\xBD\xED\xB8", true, u"old" }, // the low half cut short
		{ "\xF4\x90\x80\x80", true, u"old" }, // above U+10FFFF
		{ "\xF8\x88\x80\x80\x80", true, u"old" }, // five-byte form
		{ "\xFC\x84\x80\x80\x80\x80", true, u"old" }, // six-byte form
		{ "\xF0\x9F\x98", true, u"old" }, // four-byte form cut short
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.bytes);
		String s("old");
		EXPECT_EQ(s.parse_utf8(c.bytes), c.error);
		EXPECT_EQ(units(s), c.want);
	}
	EXPECT_EQ(units(String::from_utf8("\xC3\xA9t\xC3\xA9")), u"\u00E9t\u00E9");
}

TEST_F(StringTest, Utf8AndAsciiEncoding) {
	struct Case {
		std::u16string text;
		std::vector<int> utf8;
		const char *ascii, *extended;
	};
	const Case cases[] = {
		{ u"A", { 0x41 }, "A", "A" },
		{ u"\u00E9", { 0xC3, 0xA9 }, "?", "\xE9" },
		{ u"\u20AC", { 0xE2, 0x82, 0xAC }, "?", "?" },
		{ u"\U0001F600", { 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80 }, "??", "??" }, // a surrogate pair, each half by itself
	};
	for (const Case &c : cases) {
		String s(c.text.c_str());
		EXPECT_EQ(bytes(s.utf8()), c.utf8);
		EXPECT_STREQ(s.ascii().get_data(), c.ascii);
		EXPECT_STREQ(s.ascii(true).get_data(), c.extended);
	}
	String::Shared none = String().utf8();
	EXPECT_STREQ(none.get_data(), "");
	EXPECT_EQ(none.length(), 0);
	EXPECT_EQ(blocks(), 0);

	// Holders share their text and free it with the last one.
	{
		String::Shared a = String("abc").ascii();
		String::Shared b = a;
		EXPECT_EQ(a.get_data(), b.get_data());
		EXPECT_EQ(b.length(), 3);
		EXPECT_EQ(blocks(), 2);
	}
	EXPECT_EQ(blocks(), 0);
}

// UTF-8 has no spelling for a surrogate half: one standing alone is written
// as U+FFFD, with one report for the whole string, and what is written
// always reads back.
TEST_F(StringTest, LoneSurrogatesAreWrittenAsTheReplacementCharacter) {
	struct Case {
		std::u16string text;
		std::vector<int> utf8;
		std::u16string read_back;
		size_t reports;
	};
	const Case cases[] = {
		{ u"\xD83D", { 0xEF, 0xBF, 0xBD }, u"\uFFFD", 1 },
		{ u"a\xD800" u"b", { 'a', 0xEF, 0xBF, 0xBD, 'b' }, u"a\uFFFDb", 1 },
		{ u"x\xDBFF", { 'x', 0xEF, 0xBF, 0xBD }, u"x\uFFFD", 1 }, // a high half at the end
		{ u"\xDC00\xD800", { 0xEF, 0xBF, 0xBD, 0xEF, 0xBF, 0xBD }, u"\uFFFD\uFFFD", 1 }, // low before high is no pair
		{ u"\xD83D\U0001F600", { 0xEF, 0xBF, 0xBD, 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80 }, u"\uFFFD\U0001F600", 1 },
		{ u"\U0001F600\xDE00", { 0xED, 0xA0, 0xBD, 0xED, 0xB8, 0x80, 0xEF, 0xBF, 0xBD }, u"\U0001F600\uFFFD", 1 },
		{ u"\uD7FF\uE000", { 0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80 }, u"\uD7FF\uE000", 0 }, // the neighbours are characters
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::PrintToString(c.utf8));
		ReportRecorder recorder;
		String::Shared written = String(c.text.c_str()).utf8();
		EXPECT_EQ(bytes(written), c.utf8);
		EXPECT_EQ(written.length(), int(c.utf8.size()));
		EXPECT_EQ(recorder.count(), c.reports);
		if (c.reports) {
			EXPECT_EQ(recorder.messages()[0], "text holds a lone UTF-16 surrogate: written as U+FFFD");
		}
		String read("old");
		EXPECT_FALSE(read.parse_utf8(written.get_data()));
		EXPECT_EQ(units(read), c.read_back);
	}
}

// utf8_to writes what utf8() makes, into the caller's buffer, and only when
// all of it fits: a buffer one byte short gets nothing, not a cut text.
TEST_F(StringTest, Utf8IntoABufferIsUtf8WhenItFits) {
	const std::u16string texts[] = {
		u"",
		u"A",
		u"d\u00E9j\u00E0 \u20AC",
		u"\U0001F600", // a pair, each half by itself
		u"a\xD800" u"b", // a lone half: U+FFFD, reported as utf8() reports it
	};
	ReportRecorder recorder;
	for (const std::u16string &text : texts) {
		SCOPED_TRACE(::testing::PrintToString(text));
		String s(text.c_str());
		std::string want = s.utf8().get_data();
		char buffer[32];
		EXPECT_EQ(s.utf8_to(buffer, sizeof(buffer)), want.size() + 1);
		EXPECT_EQ(std::string(buffer), want);

		memset(buffer, 'x', sizeof(buffer));
		EXPECT_EQ(s.utf8_to(buffer, want.size()), want.size() + 1);
		EXPECT_EQ(buffer[0], 'x');
		EXPECT_EQ(s.utf8_to(buffer, want.size() + 1), want.size() + 1);
		EXPECT_EQ(std::string(buffer), want);
	}
	EXPECT_EQ(blocks(), 0);
}

TEST_F(StringTest, EveryTextOfCharactersSurvivesUtf8Unchanged) {
	const std::u16string texts[] = {
		u"plain",
		u"\u007F\u0080\u07FF\u0800\uFFFF", // the edges of the one-, two- and three-byte forms
		u"\U00010000\U0010FFFF", // the first and last surrogate pairs
		u"d\u00E9j\u00E0 \u20AC \U0001F600\U0001F601!",
	};
	ReportRecorder recorder;
	for (const std::u16string &text : texts) {
		String s(text.c_str());
		String back;
		EXPECT_FALSE(back.parse_utf8(s.utf8().get_data()));
		EXPECT_EQ(units(back), text);
	}
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(StringTest, Base64) {
	struct Case {
		std::u16string text;
		const char *want;
	};
	const Case cases[] = {
		{ u"Man", "TWFu" },
		{ u"Ma", "TWE=" },
		{ u"M", "TQ==" },
		{ u"user:pass", "dXNlcjpwYXNz" },
		{ u"", "" },
		{ u"\u00E9ab", "P2Fi" }, // a full group takes ascii() bytes: "?ab"
		{ u"ab\u00E9", "YWI/" },
		{ u"abc\u01E9", "YWJj6Q==" }, // a partial group keeps the low 8 bits
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.want);
		String got = String(c.text.c_str()).base64_encode();
		EXPECT_TRUE(got == c.want) << got.utf8().get_data();
	}
}

TEST_F(StringTest, FailedAllocationLeavesAnEmptyResult) {
	ReportRecorder recorder;
	String kept("ab"); // a 16-byte block
	String long_text("cdefghij");
	String parsed("old");
	pool->fail_above = 16;

	EXPECT_TRUE(String("abcdefghij").empty());
	String appended("ab");
	appended += "cdefghij";
	EXPECT_TRUE(appended.empty());
	String inserted("ab");
	inserted.insert(1, long_text);
	EXPECT_TRUE(inserted.empty());
	String widened("ab");
	widened += long_text;
	EXPECT_TRUE(widened.empty());

	// Detaching needs a block too: the writer is left empty, the sharer intact.
	pool->fail_from = pool->allocations;
	String copy = kept;
	copy += "c";
	EXPECT_TRUE(copy.empty());
	EXPECT_TRUE(kept == "ab");
	EXPECT_TRUE(kept.ascii().get_data()[0] == 0); // ascii() has no block either
	EXPECT_EQ(kept.utf8().length(), 0);

	// parse_utf8 without a block decodes nothing and says so.
	EXPECT_TRUE(parsed.parse_utf8("new"));
	EXPECT_TRUE(parsed == "old");

	pool->fail_from = -1;
	pool->fail_above = -1;
	EXPECT_EQ(blocks(), 3); // kept, long_text and parsed: no block leaked on the way
}
