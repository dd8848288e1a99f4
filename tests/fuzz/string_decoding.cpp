// String's readers of outside text: parse_utf8 (file names, paths, every
// string of every stream and script), and the conversions a text read from
// a settings file or a reply goes through (to_int, to_double,
// base64_encode).
//
// A decoded text must be exactly what its bytes say: encoding it again
// gives the same bytes back (a character above U+FFFF travels as its
// surrogate pair), so no other spelling of a character (an overlong form, a
// surrogate half) can pass for it, and no surrogate half stands alone in it.
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	return 0;
}

static void check_utf8(const std::string &p_text) {
	String decoded = "unchanged";
	if (decoded.parse_utf8(p_text.c_str())) {
		FUZZ_CHECK(decoded == "unchanged"); // a refused text changes nothing
		return;
	}
	int reports = get_report_count();
	String::Shared encoded = decoded.utf8();
	FUZZ_CHECK(get_report_count() == reports); // nothing had to be replaced
	FUZZ_CHECK(std::string(encoded.get_data()) == p_text);
	for (int i = 0; i < decoded.length(); i++) {
		bool high = decoded[i] >= 0xD800 && decoded[i] <= 0xDBFF;
		bool low = decoded[i] >= 0xDC00 && decoded[i] <= 0xDFFF;
		FUZZ_CHECK(!low);
		if (high) {
			FUZZ_CHECK(i + 1 < decoded.length() && decoded[i + 1] >= 0xDC00 && decoded[i + 1] <= 0xDFFF);
			i++;
		}
	}
	FUZZ_CHECK(String::from_utf8(p_text.c_str()) == decoded);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	// The readers take zero-terminated text: it ends at the first zero.
	std::string text(reinterpret_cast<const char *>(p_data), p_size);
	text = text.c_str();
	check_utf8(text);

	String widened(text.c_str());
	widened.to_int();
	widened.to_double();
	String base64 = widened.base64_encode();
	FUZZ_CHECK(base64.length() == (widened.length() + 2) / 3 * 4);
	return 0;
}
