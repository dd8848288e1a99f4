// String's readers of outside text: parse_utf8 (file names, paths, every
// string of every stream and script), and the conversions a text read from
// a settings file or a reply goes through (to_int, to_double,
// base64_encode).
//
// A decoded text must be exactly what its bytes say: encoding it again
// gives the same bytes back, but for the sequences above U+FFFF, which are
// skipped. So no other spelling of a character (an overlong form, a
// surrogate half outside a pair) can pass for it, and no surrogate half
// stands alone in it.
#include <cstring>
#include <string>

#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	return 0;
}

// The bytes without their four-byte sequences: what a decoded text encodes
// back to. Only called on bytes parse_utf8 accepted, so every lead byte of
// F0 or above starts a whole four-byte sequence, which must stand for a
// character above U+FFFF that Unicode has.
static std::string without_four_byte_sequences(const std::string &p_bytes) {
	std::string out;
	for (size_t i = 0; i < p_bytes.size(); i++) {
		if (Uint8(p_bytes[i]) < 0xF0) {
			out += p_bytes[i];
			continue;
		}
		FUZZ_CHECK(i + 3 < p_bytes.size());
		Uint32 value = Uint32(p_bytes[i] & 0x07);
		for (size_t k = 1; k < 4; k++)
			value = (value << 6) | Uint32(p_bytes[i + k] & 0x3F);
		FUZZ_CHECK(value >= 0x10000 && value <= 0x10FFFF);
		i += 3;
	}
	return out;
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
	FUZZ_CHECK(std::string(encoded.get_data()) == without_four_byte_sequences(p_text));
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
