// The engine's text: a sequence of 16-bit code units (no surrogate handling,
// a unit is a character) held in one reference-counted block of the static
// pool. Copies share the block; every writer first makes its own copy
// (copy-on-write), so a String behaves as a value while a copy costs one
// increment.
//
// Invariants: `shared` is null exactly for the empty string (a block never
// holds zero units); a block's units end with one zero unit; its byte size is
// the smallest power of two that is at least 2 x len + 12. A block is shared
// only for reading: its count is above 1 only while no String writes to it.
//
// When the static pool cannot give a block, the operation that needed it
// leaves an empty result and writes nothing. Not safe for concurrent use: the
// counts change without atomic operations.
#pragma once

#include "types/typedefs.h"

class String {
public:
	typedef char16_t CharType;

	// 8-bit text made by ascii() and utf8(), in a small reference-counted
	// holder of the static pool. A null holder is the empty result.
	class Shared {
		struct Data {
			Sint32 refcount;
			char *data; // zero-terminated
			Sint32 size; // bytes before the terminator, zero bytes inside the text included
		};
		Data *holder = nullptr;

		void release();
		friend class String;

	public:
		// The text, or "" for a null holder.
		const char *get_data() const;
		// Bytes up to the terminator; 0 for a null holder.
		int length() const;
		// Every byte of the text, a zero byte inside it included (a string
		// holding U+0000 writes one): what a form with a byte count stores.
		// 0 for a null holder.
		int get_size() const;

		Shared &operator=(const Shared &p_other);
		Shared(const Shared &p_other);
		Shared() {}
		~Shared();
	};

private:
	// The block's header; the units and their terminator follow it.
	struct Block {
		Sint32 len; // units, at least 1
		Sint32 refcount; // Strings sharing the block
	};

	Block *shared = nullptr;

	CharType *units() { return reinterpret_cast<CharType *>(shared + 1); }
	const CharType *units() const { return reinterpret_cast<const CharType *>(shared + 1); }

	// Sets the length of a private block (allocating, growing, shrinking or
	// freeing it). A failed allocation leaves the empty string.
	void resize_shared(int p_newlen);
	void copy_on_write();
	void free_block();
	// Copies and releases are the hot path of passing text around: inline.
	void release() {
		if (!shared)
			return;
		if (shared->refcount == 1) {
			free_block();
			return;
		}
		shared->refcount--;
		shared = nullptr;
	}

	void copy_from(const char *p_text);
	void copy_from(const CharType *p_text, int p_clip);
	// Appends p_count units; the units may lie inside this string's block.
	void append_units(const CharType *p_units, int p_count);
	// Makes the block private and p_count units longer, the old units kept
	// in front and the new ones left for the caller to fill. False when that
	// cannot be done (above the int range, or no block): the string is then
	// empty.
	bool grow_private(Sint64 p_count);
	// A holder with room for p_bytes bytes (terminator included), or a null
	// one with *r_data null when the pool cannot give both blocks.
	static Shared make_shared(Uint64 p_bytes, char **r_data);

public:
	String() {}
	String(const char *p_text);
	String(const CharType *p_text, int p_clip = -1);
	explicit String(CharType p_unit);
	String(const String &p_other) :
			shared(p_other.shared) {
		if (shared)
			shared->refcount++;
	}
	~String() { release(); }

	String &operator=(const String &p_other);
	String &operator=(const char *p_text);
	String &operator=(const CharType *p_text);

	static String from_utf8(const char *p_text);

	int length() const { return shared ? shared->len : 0; }
	bool empty() const { return !shared; }
	// The units, zero-terminated; a static empty text for the empty string.
	const CharType *c_str() const;

	// A bad index reports and reads a zero unit.
	const CharType &operator[](int p_idx) const;
	// Copy-on-write, then the unit. A bad index reports and yields a scratch
	// unit, cleared before each such access, so what is written there is lost.
	CharType &operator[](int p_idx);

	bool operator==(const String &p_other) const;
	bool operator!=(const String &p_other) const { return !(*this == p_other); }
	// Each byte widened as a signed 8-bit value, as construction widens it.
	bool operator==(const char *p_text) const;
	bool operator!=(const char *p_text) const { return !(*this == p_text); }
	bool operator==(const CharType *p_text) const;
	bool operator!=(const CharType *p_text) const { return !(*this == p_text); }
	// Lexicographic by unsigned unit; a proper prefix is smaller.
	bool operator<(const CharType *p_text) const;
	bool operator<(const String &p_other) const { return *this < p_other.c_str(); }

	// -1, 0 or 1, with "a"-"z" folded to "A"-"Z" on both sides.
	int compare_nocase(const String &p_other) const;
	// djb2 over the units, wrapping at 32 bits; 0 for the empty string.
	Uint32 hash() const;

	String &operator+=(const String &p_other);
	String &operator+=(const char *p_text);
	String &operator+=(const CharType *p_text);
	String &operator+=(CharType p_unit);

	String operator+(const String &p_other) const;
	String operator+(CharType p_unit) const;

	// A negative position changes nothing; one past the end appends.
	void insert(int p_pos, const String &p_text);
	// Keeps left(p_pos) followed by what comes after the p_count units.
	void erase(int p_pos, int p_count);
	// Every non-overlapping occurrence, left to right; an empty p_what is
	// never found.
	void replace(const String &p_what, const String &p_with);
	String to_upper() const;
	// Without the units of code 32 or below at both ends.
	String strip_edges() const;
	// Stripped, with one leading "/", no trailing "/" and no "//".
	static String fix_path(const String &p_path);

	// -1 when absent, for a negative start or an empty p_what.
	int find(const String &p_what, int p_from = 0) const;
	// As find, with "a"-"z" folded to "A"-"Z".
	int findn(const String &p_what, int p_from = 0) const;
	// Overlapping occurrences count.
	int find_last(const String &p_what) const;
	String substr(int p_from, int p_count) const;
	String left(int p_count) const;
	// The units after p_pos.
	String right(int p_pos) const;
	int get_slice_count(const String &p_splitter) const;
	String get_slice(const String &p_splitter, int p_index) const;

	// p_decimals -1 asks for automatic decimals (at most 6); above 6 count as 6.
	static String num(double p_num, int p_decimals = -1);
	// Lower-case hexadecimal digits of the 32-bit value; 0 gives "".
	static String num_hex(int p_num);
	int to_int() const;
	double to_double() const;

	// UTF-8, each unit encoded by itself (the halves of a surrogate pair
	// too); a null holder for the empty string. A surrogate half standing
	// alone is written as U+FFFD, with one report per string. So parse_utf8
	// reads back every text this writes, and a text without lone halves
	// exactly.
	Shared utf8() const;
	// The same bytes and their terminator written to r_bytes when they fit
	// in p_size bytes (the empty string writes the terminator alone), for a
	// caller that needs them only briefly. Returns the bytes the form takes,
	// terminator included: more than p_size means nothing was written.
	Uint64 utf8_to(char *r_bytes, Uint64 p_size) const;
	// One byte per unit, "?" for units above 127 (above 255 when extended).
	Shared ascii(bool p_extended = false) const;
	// Replaces the text with the decoded UTF-8; returns true on an error, and
	// then the string is left as it was. Strict: an overlong form, a
	// surrogate half standing alone, a value above U+10FFFF or a cut
	// sequence is an error; a pair of halves, each by itself as utf8()
	// writes them, is read as the pair. Characters above U+FFFF have no unit
	// and are skipped.
	bool parse_utf8(const char *p_utf8);
	// The same for p_len bytes, which may hold zero bytes: each becomes the
	// unit U+0000, as a text with a byte count carries it.
	bool parse_utf8(const char *p_utf8, int p_len);
	String base64_encode() const;
};

String operator+(const char *p_text, const String &p_string);
String operator+(String::CharType p_unit, const String &p_string);
