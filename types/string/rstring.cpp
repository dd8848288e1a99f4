#include "types/string/rstring.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "os/memory.h"

// The pools count bytes in a signed 32-bit int: a size above this is refused
// as a failed allocation, never wrapped to a small block.
static const Uint64 MAX_POOL_BYTES = 0x7FFFFFFF;

static const String::CharType empty_units[1] = { 0 };

// 8-bit text is widened as a signed byte: 0x80-0xFF become 0xFF80-0xFFFF.
static inline String::CharType widen(char p_byte) {
	return String::CharType(Sint8(p_byte));
}

static inline String::CharType fold_case(String::CharType p_unit) {
	return (p_unit >= 'a' && p_unit <= 'z') ? String::CharType(p_unit - ('a' - 'A')) : p_unit;
}

// The smallest power of two that holds the header, the units and the zero
// unit after them with room to spare (2 x len + 12 bytes).
static Uint64 block_bytes(Uint64 p_len) {
	Uint64 need = 2 * p_len + 12; // at least 14: a block holds one unit or more
	return Uint64(1) << (64 - __builtin_clzll(need - 1));
}

/* String::Shared */

void String::Shared::release() {
	if (!holder)
		return;
	if (holder->refcount == 1) {
		Memory::free_static(holder->data);
		Memory::free_static(holder);
	} else {
		holder->refcount--;
	}
	holder = nullptr;
}

const char *String::Shared::get_data() const {
	return holder ? holder->data : "";
}

int String::Shared::length() const {
	return holder ? int(strlen(holder->data)) : 0;
}

int String::Shared::get_size() const {
	return holder ? holder->size : 0;
}

String::Shared &String::Shared::operator=(const Shared &p_other) {
	if (holder == p_other.holder)
		return *this;
	release();
	holder = p_other.holder;
	if (holder)
		holder->refcount++;
	return *this;
}

String::Shared::Shared(const Shared &p_other) :
		holder(p_other.holder) {
	if (holder)
		holder->refcount++;
}

String::Shared::~Shared() {
	release();
}

/* Blocks */

void String::resize_shared(int p_newlen) {
	if (shared) {
		FAIL_IF(shared->refcount!=1);
	}
	int oldlen = length();
	if (p_newlen == oldlen)
		return;
	if (p_newlen <= 0) {
		release();
		return;
	}

	Uint64 bytes = block_bytes(Uint64(p_newlen));
	Block *block = nullptr;
	if (bytes <= MAX_POOL_BYTES) {
		if (!shared)
			block = static_cast<Block *>(Memory::alloc_static(int(bytes), "String::resize_shared()"));
		else if (bytes == block_bytes(Uint64(oldlen)))
			block = shared; // the power-of-two block already has the room
		else
			block = static_cast<Block *>(Memory::realloc_static(shared, int(bytes)));
	}
	if (!block) {
		// A block that was being resized is not kept: the string is empty.
		release();
		return;
	}
	shared = block;
	shared->len = p_newlen;
	shared->refcount = 1;
	units()[p_newlen] = 0;
}

void String::copy_on_write() {
	if (!shared || shared->refcount == 1)
		return;
	// Others still hold the old block, so it stays valid while we copy.
	Block *old = shared;
	old->refcount--;
	shared = nullptr;
	resize_shared(old->len);
	if (shared)
		memcpy(units(), old + 1, sizeof(CharType) * size_t(old->len));
}

void String::free_block() {
	Memory::free_static(shared);
	shared = nullptr;
}

void String::copy_from(const char *p_text) {
	release();
	size_t len = p_text ? strlen(p_text) : 0;
	if (len == 0 || len > size_t(INT32_MAX))
		return;
	resize_shared(int(len));
	if (!shared)
		return;
	CharType *dst = units();
	for (size_t i = 0; i < len; i++)
		dst[i] = widen(p_text[i]);
}

void String::copy_from(const CharType *p_text, int p_clip) {
	size_t len = 0;
	if (p_text) {
		while (p_text[len])
			len++;
	}
	if (p_clip >= 0 && size_t(p_clip) < len)
		len = size_t(p_clip);
	// Built aside, since p_text may lie in the block this string gives up.
	String result;
	if (len > 0 && len <= size_t(INT32_MAX)) {
		result.resize_shared(int(len));
		if (result.shared)
			memcpy(result.units(), p_text, sizeof(CharType) * len);
	}
	*this = result;
}

void String::append_units(const CharType *p_units, int p_count) {
	if (p_count <= 0)
		return;
	// Units taken from our own block would move with it when it grows:
	// a second holder keeps the old block alive and makes us detach first.
	String holder;
	if (shared) {
		uintptr_t from = uintptr_t(p_units);
		if (from >= uintptr_t(units()) && from < uintptr_t(units() + shared->len))
			holder = *this;
	}
	int oldlen = length();
	if (!grow_private(p_count))
		return;
	memcpy(units() + oldlen, p_units, sizeof(CharType) * size_t(p_count));
}

bool String::grow_private(Sint64 p_count) {
	int oldlen = length();
	Sint64 newlen = Sint64(oldlen) + p_count;
	if (newlen > INT32_MAX) {
		release();
		return false;
	}
	copy_on_write();
	if (length() != oldlen)
		return false; // the private copy could not be made
	resize_shared(int(newlen));
	return length() == newlen;
}

/* Construction */

String::String(const char *p_text) {
	copy_from(p_text);
}

String::String(const CharType *p_text, int p_clip) {
	copy_from(p_text, p_clip);
}

String::String(CharType p_unit) {
	if (p_unit == 0)
		return;
	resize_shared(1);
	if (shared)
		units()[0] = p_unit;
}

String &String::operator=(const String &p_other) {
	if (shared == p_other.shared)
		return *this;
	release();
	shared = p_other.shared;
	if (shared)
		shared->refcount++;
	return *this;
}

String &String::operator=(const char *p_text) {
	copy_from(p_text);
	return *this;
}

String &String::operator=(const CharType *p_text) {
	copy_from(p_text, -1);
	return *this;
}

String String::from_utf8(const char *p_text) {
	String result;
	result.parse_utf8(p_text);
	return result;
}

/* Access */

const String::CharType *String::c_str() const {
	return shared ? units() : empty_units;
}

const String::CharType &String::operator[](int p_idx) const {
	static const CharType zero = 0;
	if (!shared || p_idx <0 || p_idx>=shared->len) {
		REPORT("p_idx <0 || p_idx>=shared->len");
		return zero;
	}
	return units()[p_idx];
}

String::CharType &String::operator[](int p_idx) {
	static CharType scratch;
	copy_on_write();
	if (!shared || p_idx <0 || p_idx>=shared->len) {
		REPORT("p_idx <0 || p_idx>=shared->len");
		scratch = 0;
		return scratch;
	}
	return units()[p_idx];
}

/* Comparison */

bool String::operator==(const String &p_other) const {
	if (shared == p_other.shared)
		return true; // the same block, or both empty
	if (length() != p_other.length())
		return false;
	return memcmp(c_str(), p_other.c_str(), sizeof(CharType) * size_t(length())) == 0;
}

bool String::operator==(const char *p_text) const {
	if (!p_text || !*p_text)
		return empty();
	size_t len = strlen(p_text);
	if (size_t(length()) != len)
		return false;
	const CharType *u = units();
	for (size_t i = 0; i < len; i++) {
		if (u[i] != widen(p_text[i]))
			return false;
	}
	return true;
}

bool String::operator==(const CharType *p_text) const {
	if (!p_text || !*p_text)
		return empty();
	int len = length();
	const CharType *u = c_str();
	for (int i = 0; i < len; i++) {
		if (p_text[i] == 0 || u[i] != p_text[i])
			return false;
	}
	return p_text[len] == 0;
}

bool String::operator<(const CharType *p_text) const {
	const CharType *a = c_str();
	const CharType *b = p_text ? p_text : empty_units;
	while (true) {
		if (*a == 0)
			return *b != 0;
		if (*b == 0)
			return false;
		if (*a != *b)
			return *a < *b;
		a++;
		b++;
	}
}

int String::compare_nocase(const String &p_other) const {
	int len = length();
	int other_len = p_other.length();
	const CharType *a = c_str();
	const CharType *b = p_other.c_str();
	int common = len < other_len ? len : other_len;
	for (int i = 0; i < common; i++) {
		CharType ca = fold_case(a[i]);
		CharType cb = fold_case(b[i]);
		if (ca != cb)
			return ca < cb ? -1 : 1;
	}
	if (len == other_len)
		return 0;
	return len < other_len ? -1 : 1;
}

Uint32 String::hash() const {
	if (!shared)
		return 0;
	Uint32 h = 5381;
	for (const CharType *u = units(); *u; u++)
		h = h * 33 + *u;
	return h;
}

/* Concatenation and editing */

String &String::operator+=(const String &p_other) {
	if (p_other.empty())
		return *this;
	if (empty())
		return *this = p_other;
	append_units(p_other.units(), p_other.length());
	return *this;
}

String &String::operator+=(const char *p_text) {
	size_t count = p_text ? strlen(p_text) : 0;
	if (count == 0)
		return *this;
	int oldlen = length();
	if (!grow_private(Sint64(count)))
		return *this;
	CharType *dst = units() + oldlen;
	for (size_t i = 0; i < count; i++)
		dst[i] = widen(p_text[i]);
	return *this;
}

String &String::operator+=(const CharType *p_text) {
	if (!p_text)
		return *this;
	size_t count = 0;
	while (p_text[count])
		count++;
	if (count > size_t(INT32_MAX)) {
		release();
		return *this;
	}
	append_units(p_text, int(count));
	return *this;
}

String &String::operator+=(CharType p_unit) {
	// Text is often built one unit at a time: while the private block has
	// room, write in place.
	if (shared && shared->refcount == 1 && shared->len < INT32_MAX) {
		int len = shared->len;
		if (block_bytes(Uint64(len) + 1) == block_bytes(Uint64(len))) {
			units()[len] = p_unit;
			units()[len + 1] = 0;
			shared->len = len + 1;
			return *this;
		}
	}
	append_units(&p_unit, 1);
	return *this;
}

String String::operator+(const String &p_other) const {
	String result = *this;
	result += p_other;
	return result;
}

String String::operator+(CharType p_unit) const {
	String result = *this;
	result += p_unit;
	return result;
}

String operator+(const char *p_text, const String &p_string) {
	String result(p_text);
	result += p_string;
	return result;
}

String operator+(String::CharType p_unit, const String &p_string) {
	String result(p_unit);
	result += p_string;
	return result;
}

void String::insert(int p_pos, const String &p_text) {
	if (p_pos < 0 || p_text.empty())
		return;
	int oldlen = length();
	if (p_pos > oldlen)
		p_pos = oldlen;
	// The text may be this very string or share its block: hold it while
	// this one detaches and grows.
	String text = p_text;
	int count = text.length();
	if (!grow_private(count))
		return;
	CharType *u = units();
	memmove(u + p_pos + count, u + p_pos, sizeof(CharType) * size_t(oldlen - p_pos));
	memcpy(u + p_pos, text.c_str(), sizeof(CharType) * size_t(count));
}

// Clamps a position computed in 64 bits back into the int range; anything
// clamped lies outside the string either way.
static int clamp_int(Sint64 p_value) {
	if (p_value > INT32_MAX)
		return INT32_MAX;
	if (p_value < INT32_MIN)
		return INT32_MIN;
	return int(p_value);
}

void String::erase(int p_pos, int p_count) {
	String head = left(p_pos);
	String tail = substr(clamp_int(Sint64(p_pos) + p_count), clamp_int(Sint64(length()) - p_pos - p_count));
	if (tail.empty()) {
		*this = head;
		return;
	}
	if (head.empty()) {
		*this = tail;
		return;
	}
	// One new block for both parts, so a failed allocation leaves nothing half-made.
	String result;
	int head_len = head.length();
	Sint64 total = Sint64(head_len) + tail.length();
	if (total <= INT32_MAX) {
		result.resize_shared(int(total));
		if (result.shared) {
			memcpy(result.units(), head.units(), sizeof(CharType) * size_t(head_len));
			memcpy(result.units() + head_len, tail.units(), sizeof(CharType) * size_t(tail.length()));
		}
	}
	*this = result;
}

void String::replace(const String &p_what, const String &p_with) {
	int what_len = p_what.length();
	int pos = find(p_what, 0);
	if (pos < 0)
		return;
	// Count first, then fill one block of the final length.
	Sint64 total = length();
	for (int at = pos; at >= 0; at = find(p_what, at + what_len))
		total += Sint64(p_with.length()) - what_len;
	String result;
	if (total > 0 && total <= INT32_MAX) {
		result.resize_shared(int(total));
		if (!result.shared) {
			*this = result;
			return;
		}
		CharType *dst = result.units();
		const CharType *src = units();
		int from = 0;
		for (int at = pos; at >= 0; at = find(p_what, at + what_len)) {
			memcpy(dst, src + from, sizeof(CharType) * size_t(at - from));
			dst += at - from;
			memcpy(dst, p_with.c_str(), sizeof(CharType) * size_t(p_with.length()));
			dst += p_with.length();
			from = at + what_len;
		}
		memcpy(dst, src + from, sizeof(CharType) * size_t(length() - from));
	}
	*this = result;
}

String String::to_upper() const {
	String result = *this;
	for (int i = 0; i < length(); i++) {
		CharType u = units()[i];
		if (u >= 'a' && u <= 'z') {
			result.copy_on_write(); // only once something changes
			if (!result.shared)
				return result;
			result.units()[i] = fold_case(u);
		}
	}
	return result;
}

String String::strip_edges() const {
	int len = length();
	const CharType *u = c_str();
	int begin = 0;
	while (begin < len && u[begin] <= 32)
		begin++;
	if (begin == len)
		return String();
	int end = len;
	while (u[end - 1] <= 32)
		end--;
	return substr(begin, end - begin);
}

String String::fix_path(const String &p_path) {
	String path = p_path.strip_edges();
	if (path.empty())
		return path;
	// Read through c_str(): indexing a non-const string would copy it.
	if (path.c_str()[0] != '/')
		path = "/" + path;
	if (path.c_str()[path.length() - 1] == '/')
		path = path.left(path.length() - 1);
	while (path.find("//") != -1)
		path.replace("//", "/");
	return path;
}

/* Searching and slicing */

// The first position from p_from where p_matches(units there, p_what's
// units, p_what's length) holds, or -1; the bounds are checked here once for
// both searches.
template <class Matches>
static int find_units(const String &p_text, const String &p_what, int p_from, Matches p_matches) {
	int len = p_text.length();
	int what_len = p_what.length();
	if (p_from < 0 || what_len == 0 || len == 0 || Sint64(p_from) + what_len > len)
		return -1;
	const String::CharType *u = p_text.c_str();
	const String::CharType *w = p_what.c_str();
	int last = len - what_len;
	for (int i = p_from; i <= last; i++) {
		if (p_matches(u + i, w, what_len))
			return i;
	}
	return -1;
}

int String::find(const String &p_what, int p_from) const {
	return find_units(*this, p_what, p_from, [](const CharType *p_at, const CharType *p_w, int p_len) {
		return *p_at == *p_w && memcmp(p_at, p_w, sizeof(CharType) * size_t(p_len)) == 0;
	});
}

int String::findn(const String &p_what, int p_from) const {
	return find_units(*this, p_what, p_from, [](const CharType *p_at, const CharType *p_w, int p_len) {
		int j = 0;
		while (j < p_len && fold_case(p_at[j]) == fold_case(p_w[j]))
			j++;
		return j == p_len;
	});
}

int String::find_last(const String &p_what) const {
	int last = -1;
	int pos = find(p_what, 0);
	while (pos != -1) {
		last = pos;
		pos = find(p_what, pos + 1);
	}
	return last;
}

String String::substr(int p_from, int p_count) const {
	int len = length();
	if (len == 0 || p_from < 0 || p_from >= len || p_count <= 0)
		return String();
	if (p_from == 0 && p_count >= len)
		return *this;
	int count = (p_count > len - p_from) ? len - p_from : p_count;
	String result;
	result.resize_shared(count);
	if (result.shared)
		memcpy(result.units(), units() + p_from, sizeof(CharType) * size_t(count));
	return result;
}

String String::left(int p_count) const {
	if (p_count <= 0)
		return String();
	if (p_count >= length())
		return *this;
	return substr(0, p_count);
}

String String::right(int p_pos) const {
	if (p_pos < 0)
		return String();
	if (p_pos >= length())
		return *this;
	return substr(p_pos + 1, length() - p_pos - 1);
}

int String::get_slice_count(const String &p_splitter) const {
	if (empty() || p_splitter.empty())
		return 0;
	int count = 1;
	int pos = find(p_splitter, 0);
	while (pos != -1) {
		count++;
		pos = find(p_splitter, pos + p_splitter.length());
	}
	return count;
}

String String::get_slice(const String &p_splitter, int p_index) const {
	if (empty() || p_splitter.empty() || p_index < 0)
		return String();
	int pos = find(p_splitter, 0);
	if (pos == -1)
		return *this;
	int from = 0;
	for (int i = 0; i < p_index; i++) {
		if (pos == -1)
			return String(); // past the last piece
		from = pos + p_splitter.length();
		pos = find(p_splitter, from);
	}
	if (pos == -1)
		return substr(from, length() - from);
	return substr(from, pos - from);
}

/* Numbers */

String String::num(double p_num, int p_decimals) {
	if (std::isnan(p_num))
		return "nan";
	if (std::isinf(p_num))
		return p_num < 0 ? "-inf" : "inf";

	bool negative = p_num < 0;
	double value = negative ? -p_num : p_num;
	if (p_decimals > 6)
		p_decimals = 6;

	// The integer part goes through 64 bits; above that every double is a
	// whole number, printed exactly by the C library with no fraction.
	char int_text[400];
	Uint64 int_part = 0;
	bool huge = value >= 18446744073709551616.0;
	double frac = 0;
	if (huge) {
		snprintf(int_text, sizeof(int_text), "%.0f", value);
	} else {
		int_part = Uint64(value);
		frac = value - double(int_part);
	}

	bool has_fraction = p_decimals > 0 || (p_decimals == -1 && !huge && value != double(int_part));
	int digits[6];
	int digit_count = 0;
	if (has_fraction) {
		// f is never reduced: the digit is the whole value so far mod 10.
		double f = frac;
		int max_digits = p_decimals == -1 ? 6 : p_decimals;
		while (digit_count < max_digits) {
			f *= 10;
			Sint64 d = Sint64(f);
			digits[digit_count++] = int(d % 10);
			if (p_decimals == -1 && f - double(d) < 0.000001)
				break;
		}
		// A following digit above 5 rounds up, carrying through the digits;
		// only when all of them were 9 does it reach the integer part.
		int next = int(Sint64(f * 10) % 10);
		if (next > 5) {
			int i = digit_count - 1;
			while (i >= 0 && digits[i] == 9)
				digits[i--] = 0;
			if (i >= 0)
				digits[i]++;
			else
				int_part++;
		}
	}

	if (!huge)
		snprintf(int_text, sizeof(int_text), "%llu", (unsigned long long)int_part);

	char text[400 + 8];
	size_t len = 0;
	if (negative)
		text[len++] = '-';
	for (const char *c = int_text; *c; c++)
		text[len++] = *c;
	if (has_fraction) {
		text[len++] = '.';
		for (int i = 0; i < digit_count; i++)
			text[len++] = char('0' + digits[i]);
	}
	text[len] = 0;
	return String(text);
}

String String::num_hex(int p_num) {
	static const char hex[] = "0123456789abcdef";
	Uint32 value = Uint32(p_num); // two's complement for negative values
	char text[9];
	int len = 0;
	char reversed[8];
	while (value) {
		reversed[len++] = hex[value & 0xF];
		value >>= 4;
	}
	for (int i = 0; i < len; i++)
		text[i] = reversed[len - 1 - i];
	text[len] = 0;
	return String(text);
}

int String::to_int() const {
	Uint32 value = 0; // wraps at 32 bits
	bool negative = false;
	int len = length();
	const CharType *u = c_str();
	for (int i = 0; i < len && u[i] != '.'; i++) {
		if (u[i] >= '0' && u[i] <= '9')
			value = value * 10 + Uint32(u[i] - '0');
		else if (u[i] == '-' && value == 0)
			negative = !negative;
	}
	return int(negative ? Uint32(0) - value : value);
}

double String::to_double() const {
	double int_part = 0;
	bool negative = false;
	int len = length();
	const CharType *u = c_str();
	int i = 0;
	for (; i < len && u[i] != '.'; i++) {
		if (u[i] >= '0' && u[i] <= '9')
			int_part = int_part * 10 + (u[i] - '0');
		else if (u[i] == '-' && int_part == 0)
			negative = !negative;
	}
	double frac = 0;
	double scale = 0.1;
	for (i++; i < len; i++) {
		if (u[i] >= '0' && u[i] <= '9') {
			frac += (u[i] - '0') * scale;
			scale *= 0.1;
		}
	}
	double result = int_part + frac;
	return negative ? -result : result;
}

/* Encodings */

String::Shared String::make_shared(Uint64 p_bytes, char **r_data) {
	*r_data = nullptr;
	Shared result;
	if (p_bytes > MAX_POOL_BYTES)
		return result;
	Shared::Data *holder = static_cast<Shared::Data *>(Memory::alloc_static(sizeof(Shared::Data), "String::Shared"));
	if (!holder)
		return result;
	char *data = static_cast<char *>(Memory::alloc_static(int(p_bytes), "String::ascii()"));
	if (!data) {
		Memory::free_static(holder);
		return result;
	}
	holder->refcount = 1;
	holder->data = data;
	holder->size = int(p_bytes) - 1;
	result.holder = holder;
	*r_data = data;
	return result;
}

static inline bool is_high_surrogate(String::CharType p_unit) {
	return p_unit >= 0xD800 && p_unit <= 0xDBFF;
}

static inline bool is_low_surrogate(String::CharType p_unit) {
	return p_unit >= 0xDC00 && p_unit <= 0xDFFF;
}

// Whether the unit at p_at is a surrogate half with its other half beside
// it: a high half followed by a low one, or a low half after a high one.
static inline bool is_paired_at(const String::CharType *p_units, int p_len, int p_at) {
	if (is_high_surrogate(p_units[p_at]))
		return p_at + 1 < p_len && is_low_surrogate(p_units[p_at + 1]);
	if (is_low_surrogate(p_units[p_at]))
		return p_at > 0 && is_high_surrogate(p_units[p_at - 1]);
	return false;
}

// The bytes of the UTF-8 form of p_len units, terminator included.
static Uint64 utf8_size(const String::CharType *p_units, int p_len) {
	Uint64 bytes = 1;
	for (int i = 0; i < p_len; i++)
		bytes += p_units[i] < 0x80 ? 1 : (p_units[i] < 0x800 ? 2 : 3);
	return bytes;
}

// Writes the UTF-8 form of p_len units and its terminator to r_bytes, which
// holds utf8_size of them.
//
// Each unit is encoded by itself, the halves of a surrogate pair too, so
// stored text keeps its bytes. A surrogate half standing alone would give
// bytes that parse_utf8 refuses (ED A0 80), and the string would come back
// empty with no word said: it is written as U+FFFD (EF BF BD) instead.
static void encode_utf8(const String::CharType *p_units, int p_len, char *r_bytes) {
	char *dst = r_bytes;
	bool replaced = false;
	for (int i = 0; i < p_len; i++) {
		String::CharType c = p_units[i];
		if (c >= 0xD800 && c <= 0xDFFF && !is_paired_at(p_units, p_len, i)) {
			c = 0xFFFD;
			replaced = true;
		}
		if (c < 0x80) {
			*dst++ = char(c);
		} else if (c < 0x800) {
			*dst++ = char(0xC0 | (c >> 6));
			*dst++ = char(0x80 | (c & 0x3F));
		} else {
			*dst++ = char(0xE0 | (c >> 12));
			*dst++ = char(0x80 | ((c >> 6) & 0x3F));
			*dst++ = char(0x80 | (c & 0x3F));
		}
	}
	*dst = 0;
	// Once per string, however many halves it holds: the report allocates
	// nothing and names no text, so it cannot come back here.
	if (replaced)
		REPORT("text holds a lone UTF-16 surrogate: written as U+FFFD");
}

String::Shared String::utf8() const {
	int len = length();
	if (len == 0)
		return Shared();
	char *dst;
	Shared result = make_shared(utf8_size(units(), len), &dst);
	if (dst)
		encode_utf8(units(), len, dst);
	return result;
}

Uint64 String::utf8_to(char *r_bytes, Uint64 p_size) const {
	int len = length();
	Uint64 bytes = utf8_size(c_str(), len);
	if (bytes <= p_size)
		encode_utf8(c_str(), len, r_bytes);
	return bytes;
}

String::Shared String::ascii(bool p_extended) const {
	int len = length();
	if (len == 0)
		return Shared();
	char *dst;
	Shared result = make_shared(Uint64(len) + 1, &dst);
	if (!dst)
		return result;
	CharType limit = p_extended ? 255 : 127;
	const CharType *u = units();
	for (int i = 0; i < len; i++)
		dst[i] = u[i] > limit ? '?' : char(u[i] & 0xFF);
	dst[len] = 0;
	return result;
}

// The value of the sequence of p_seq bytes at p_bytes (p_seq of them are
// there), or -1 when it is not one valid spelling of one value: a
// continuation byte is not 10xxxxxx, or the value is longer than it needs
// (an overlong form) or above U+10FFFF.
static Sint64 decode_sequence(const Uint8 *p_bytes, size_t p_seq) {
	// The smallest value each sequence length may carry, by length.
	static const Uint32 least_value[5] = { 0, 0, 0x80, 0x800, 0x10000 };
	if (p_seq == 1)
		return p_bytes[0];
	Uint32 value = p_bytes[0] & (0xFF >> (p_seq + 1));
	for (size_t k = 1; k < p_seq; k++) {
		if ((p_bytes[k] & 0xC0) != 0x80)
			return -1;
		value = (value << 6) | (p_bytes[k] & 0x3F);
	}
	if (value < least_value[p_seq] || value > 0x10FFFF)
		return -1;
	return value;
}

// The length of the sequence whose lead byte is p_lead, 0 for a byte that
// leads none (a continuation byte, a five- or six-byte lead).
static size_t sequence_length(Uint8 p_lead) {
	if (p_lead < 0x80)
		return 1;
	if ((p_lead & 0xE0) == 0xC0)
		return 2;
	if ((p_lead & 0xF0) == 0xE0)
		return 3;
	if ((p_lead & 0xF8) == 0xF0)
		return 4;
	return 0;
}

// Decodes p_len bytes, writing the units to r_units when it is given.
// Returns the number of units, or -1 when the bytes are not valid UTF-8.
// Values above 0xFFFF have no unit and are skipped.
//
// Every unit has exactly one valid spelling: a sequence longer than its
// value needs (an overlong form), a value above U+10FFFF (and so every
// five- and six-byte form) and a sequence cut short are all invalid.
// Otherwise a check made on the decoded text could be passed by bytes that
// other tools read differently: E0 80 AF would decode to "/". A surrogate
// half is read only as utf8() writes it: a high half's three bytes followed
// at once by a low half's, the two units of a pair; a half standing alone
// is invalid.
static Sint64 decode_utf8(const Uint8 *p_bytes, size_t p_len, String::CharType *r_units) {
	Sint64 count = 0;
	size_t i = 0;
	while (i < p_len) {
		size_t seq = sequence_length(p_bytes[i]);
		if (seq == 0 || seq > p_len - i)
			return -1;
		Sint64 value = decode_sequence(p_bytes + i, seq);
		if (value < 0 || (value >= 0xDC00 && value <= 0xDFFF))
			return -1; // a low half with no high half before it
		if (value >= 0xD800 && value <= 0xDBFF) {
			size_t at = i + seq;
			if (at >= p_len || sequence_length(p_bytes[at]) != 3 || 3 > p_len - at)
				return -1;
			Sint64 low = decode_sequence(p_bytes + at, 3);
			if (low < 0xDC00 || low > 0xDFFF)
				return -1;
			if (r_units) {
				r_units[count] = String::CharType(value);
				r_units[count + 1] = String::CharType(low);
			}
			count += 2;
			i = at + 3;
			continue;
		}
		if (value <= 0xFFFF) {
			if (r_units)
				r_units[count] = String::CharType(value);
			count++;
		}
		i += seq;
	}
	return count;
}

bool String::parse_utf8(const char *p_utf8) {
	if (!p_utf8)
		return true;
	size_t len = strlen(p_utf8);
	if (len > INT32_MAX)
		return true;
	return parse_utf8(p_utf8, int(len));
}

bool String::parse_utf8(const char *p_utf8, int p_len) {
	if (!p_utf8 || p_len < 0)
		return true;
	const Uint8 *bytes = reinterpret_cast<const Uint8 *>(p_utf8);
	size_t len = size_t(p_len);
	// A first pass checks every byte and counts the units, so an error
	// leaves the string untouched.
	Sint64 count = decode_utf8(bytes, len, nullptr);
	if (count < 0 || count > INT32_MAX)
		return true;
	String result;
	if (count > 0) {
		result.resize_shared(int(count));
		if (!result.shared)
			return true; // no block for the text: nothing decoded
		decode_utf8(bytes, len, result.units());
	}
	*this = result;
	return false;
}

String String::base64_encode() const {
	static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
	int len = length();
	if (len == 0)
		return String();
	Uint64 out_len = (Uint64(len) + 2) / 3 * 4;
	String result;
	if (out_len > INT32_MAX)
		return result;
	result.resize_shared(int(out_len));
	if (!result.shared)
		return result;
	const CharType *u = units();
	CharType *dst = result.units();
	int i = 0;
	// Full groups take their bytes as ascii() gives them ...
	for (; i + 3 <= len; i += 3) {
		Uint32 group = 0;
		for (int k = 0; k < 3; k++)
			group = (group << 8) | (u[i + k] > 127 ? Uint32('?') : Uint32(u[i + k]));
		*dst++ = alphabet[(group >> 18) & 0x3F];
		*dst++ = alphabet[(group >> 12) & 0x3F];
		*dst++ = alphabet[(group >> 6) & 0x3F];
		*dst++ = alphabet[group & 0x3F];
	}
	// ... while the units of a final partial group give their low 8 bits.
	int rest = len - i;
	if (rest > 0) {
		Uint32 group = Uint32(u[i] & 0xFF) << 16;
		if (rest == 2)
			group |= Uint32(u[i + 1] & 0xFF) << 8;
		*dst++ = alphabet[(group >> 18) & 0x3F];
		*dst++ = alphabet[(group >> 12) & 0x3F];
		*dst++ = rest == 2 ? alphabet[(group >> 6) & 0x3F] : '=';
		*dst++ = '=';
	}
	return result;
}
