// MD5 digests (RFC 1321) of byte buffers and files, and their 32-digit hex
// text. Used to tell whether two files or buffers hold the same bytes, never
// for security.
#pragma once

#include "types/dvector.h"
#include "types/string/rstring.h"

class MD5Checksum {
public:
	struct Digest {
		Uint8 digest[16]; // the MD5 value in RFC 1321 byte order

		// All zero, the same as ZERO.
		constexpr Digest() :
				digest{} {}
		Digest(const Digest &p_other) = default;
		Digest &operator=(const Digest &p_other) = default;
		// From 32 hex digits, as from_string.
		explicit Digest(const String &p_str);

		// 32 lower-case hex digits, byte 0 first, high nibble first.
		String as_string() const;
		// Zeroes the digest, then reads 32 hex digits of either case. A text
		// of another length is refused (the digest stays zero); a character
		// that is no hex digit is reported and counts as 0.
		void from_string(const String &p_str);
		bool is_zero() const;

		bool operator==(const Digest &p_other) const;
		bool operator!=(const Digest &p_other) const { return !(*this == p_other); }
	};

	// 16 zero bytes: the result of a digest that could not be computed. No
	// real MD5 value is expected to be all zero (the empty message's is not).
	static const Digest ZERO;

	static Digest compute(const Uint8 *p_data, int p_len);
	static Digest compute(const DVector<Uint8> &p_data);
	// The digest of the file's bytes, read through a FileAccess made by its
	// creator hook; ZERO when there is none or the file cannot be opened or
	// read to its end.
	static Digest compute(const String &p_path);
};
