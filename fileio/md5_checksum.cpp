#include "fileio/md5_checksum.h"

#include <cstring>

#include "os/file_access.h"

// Constant-initialised, so it holds its zeros before any start-up code runs.
const MD5Checksum::Digest MD5Checksum::ZERO;

namespace {

// The running state of one digest: RFC 1321's MD5 over a stream of bytes
// given in pieces of any size.
class MD5Context {
	Uint32 state[4] = { 0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u };
	Uint64 length = 0; // bytes fed so far
	Uint8 block[64] = {}; // the part of the current 64-byte block fed so far

	static Uint32 rotate_left(Uint32 p_x, int p_n) { return (p_x << p_n) | (p_x >> (32 - p_n)); }
	void transform(const Uint8 *p_block);

public:
	void update(const Uint8 *p_data, size_t p_len);
	void finish(Uint8 r_digest[16]);
};

// Per-step sines (floor(abs(sin(i + 1)) x 2^32)) and rotations of RFC 1321.
const Uint32 SINES[64] = {
	0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
	0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
	0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
	0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
	0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
	0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
	0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
	0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
const int SHIFTS[64] = {
	7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
	5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
	4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
	6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// Each round's sixteen steps are unrolled, so that every sine, shift and
// word index is a constant of the code rather than a table lookup.
#define MD5_ROUND(m_first, m_f, m_g)                                                 \
	_Pragma("GCC unroll 16") for (int i = m_first; i < m_first + 16; i++) {          \
		Uint32 f = m_f;                                                              \
		Uint32 next = b + rotate_left(a + f + SINES[i] + words[m_g], SHIFTS[i]);     \
		a = d;                                                                       \
		d = c;                                                                       \
		c = b;                                                                       \
		b = next;                                                                    \
	}

void MD5Context::transform(const Uint8 *p_block) {
	Uint32 words[16];
	for (int i = 0; i < 16; i++) {
		const Uint8 *w = p_block + i * 4;
		words[i] = Uint32(w[0]) | (Uint32(w[1]) << 8) | (Uint32(w[2]) << 16) | (Uint32(w[3]) << 24);
	}
	Uint32 a = state[0], b = state[1], c = state[2], d = state[3];
	MD5_ROUND(0, (b & c) | (~b & d), i)
	MD5_ROUND(16, (b & d) | (c & ~d), (5 * i + 1) % 16)
	MD5_ROUND(32, b ^ c ^ d, (3 * i + 5) % 16)
	MD5_ROUND(48, c ^ (b | ~d), (7 * i) % 16)
	state[0] += a;
	state[1] += b;
	state[2] += c;
	state[3] += d;
}

#undef MD5_ROUND

void MD5Context::update(const Uint8 *p_data, size_t p_len) {
	size_t used = size_t(length % 64);
	length += p_len;
	if (used) {
		size_t take = 64 - used < p_len ? 64 - used : p_len;
		memcpy(block + used, p_data, take);
		p_data += take;
		p_len -= take;
		if (used + take < 64)
			return;
		transform(block);
	}
	for (; p_len >= 64; p_data += 64, p_len -= 64)
		transform(p_data);
	if (p_len)
		memcpy(block, p_data, p_len);
}

void MD5Context::finish(Uint8 r_digest[16]) {
	// Pad with 0x80 and zeros to 56 bytes past a block boundary, then the
	// message length in bits, little-endian.
	Uint64 bits = length * 8;
	const Uint8 pad_start = 0x80;
	const Uint8 zero[64] = {};
	update(&pad_start, 1);
	size_t used = size_t(length % 64);
	update(zero, used <= 56 ? 56 - used : 120 - used);
	Uint8 tail[8];
	for (int i = 0; i < 8; i++)
		tail[i] = Uint8(bits >> (8 * i));
	update(tail, 8);
	for (int i = 0; i < 4; i++) {
		for (int k = 0; k < 4; k++)
			r_digest[i * 4 + k] = Uint8(state[i] >> (8 * k));
	}
}

int hex_value(String::CharType p_c) {
	if (p_c >= '0' && p_c <= '9')
		return p_c - '0';
	if (p_c >= 'a' && p_c <= 'f')
		return p_c - 'a' + 10;
	if (p_c >= 'A' && p_c <= 'F')
		return p_c - 'A' + 10;
	return -1;
}

} // namespace

MD5Checksum::Digest::Digest(const String &p_str) :
		digest{} {
	from_string(p_str);
}

String MD5Checksum::Digest::as_string() const {
	static const char HEX[] = "0123456789abcdef";
	char text[33];
	for (int i = 0; i < 16; i++) {
		text[i * 2] = HEX[digest[i] >> 4];
		text[i * 2 + 1] = HEX[digest[i] & 0xF];
	}
	text[32] = 0;
	return String(text);
}

void MD5Checksum::Digest::from_string(const String &p_str) {
	memset(digest, 0, sizeof(digest));
	// String counts its units with length(); the check keeps the text it
	// has always reported.
	if (p_str.length() != 32) {
		REPORT("Condition ' p_str.size() != 32 ' failed.");
		return;
	}
	for (int i = 0; i < 32; i++) {
		int value = hex_value(p_str[i]);
		if (value < 0) {
			REPORT("Invalid character");
			value = 0;
		}
		digest[i / 2] |= Uint8(i % 2 ? value : value << 4);
	}
}

bool MD5Checksum::Digest::is_zero() const {
	return *this == ZERO;
}

bool MD5Checksum::Digest::operator==(const Digest &p_other) const {
	return memcmp(digest, p_other.digest, sizeof(digest)) == 0;
}

MD5Checksum::Digest MD5Checksum::compute(const Uint8 *p_data, int p_len) {
	// A negative length, or bytes promised from nowhere, would read wild memory.
	FAIL_IF_V(p_len<0 || (!p_data && p_len>0), ZERO);
	MD5Context context;
	context.update(p_data, size_t(p_len));
	Digest result;
	context.finish(result.digest);
	return result;
}

MD5Checksum::Digest MD5Checksum::compute(const DVector<Uint8> &p_data) {
	int len = p_data.size();
	if (len == 0)
		return compute(nullptr, 0);
	p_data.lock();
	const Uint8 *bytes = p_data.data();
	Digest result = bytes ? compute(bytes, len) : ZERO;
	p_data.unlock();
	return result;
}

MD5Checksum::Digest MD5Checksum::compute(const String &p_path) {
	Digest ret = ZERO;
	FileAccessHolder file;
	FileAccess *f = file.get();
	FAIL_IF_V(!f, ret);
	Error err = f->open(p_path, FileAccess::READ);
	FAIL_IF_V(err != OK, ret);

	// Read to the end rather than for get_len bytes: the length is 32 bits
	// wide, and a file of 4 GiB or more would be digested in part.
	MD5Context context;
	Uint8 piece[16384];
	int got;
	do {
		got = f->get_buffer_counted(piece, int(sizeof(piece)));
		context.update(piece, size_t(got));
	} while (got == int(sizeof(piece)));
	// A read the system refused leaves no digest of the file.
	FAIL_IF_V(f->get_error() == ERR_FILE_CANT_READ, ret);
	context.finish(ret.digest);
	return ret;
}
