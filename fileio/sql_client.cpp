#include "fileio/sql_client.h"

#include <cstring>

#include "os/memory.h"

Error SQL_Client::query_blobs(const String *p_parts, const DVector<Uint8> *p_blobs, int p_count) {
	FAIL_IF_V(p_count < 0, ERR_INVALID_PARAMETER);
	String text = p_parts[0];
	for (int i = 0; i < p_count; i++) {
		String literal;
		{
			// make_blob may be a script's, and raise: the lock goes all the same.
			struct Locked {
				const DVector<Uint8> &bytes;
				explicit Locked(const DVector<Uint8> &p_bytes) :
						bytes(p_bytes) { bytes.lock(); }
				~Locked() { bytes.unlock(); }
			} locked(p_blobs[i]);
			literal = make_blob(p_blobs[i].data(), p_blobs[i].size());
		}
		text += literal;
		text += p_parts[i + 1];
	}
	return query(text);
}

String SQL_Client::decode_text(const char *p_bytes) {
	String text;
	if (!p_bytes || !p_bytes[0])
		return text;
	if (!text.parse_utf8(p_bytes))
		return text;
	// Not UTF-8 (text stored by an older writer, or by hand): keep every
	// byte as a unit 0-255 rather than dropping the value. String's own
	// constructor would sign-extend bytes above 127.
	size_t len = strlen(p_bytes);
	FAIL_IF_V(len > 0x3FFFFFFF, String());
	String::CharType *units = static_cast<String::CharType *>(Memory::alloc_static(int((len + 1) * sizeof(String::CharType)), "SQL text column widened"));
	FAIL_IF_V(!units, String());
	for (size_t i = 0; i < len; i++)
		units[i] = String::CharType(Uint8(p_bytes[i]));
	units[len] = 0;
	text = String(units);
	Memory::free_static(units);
	return text;
}

String SQL_Client::hex_bytes(const Uint8 *p_data, int p_len, const char *p_digits) {
	if (!p_data || p_len <= 0)
		return String();
	FAIL_IF_V(p_len > 0x3FFFFFFF, String());
	// Built as 8-bit text in one block, then widened once: a blob literal of
	// a large object is megabytes long.
	char *text = static_cast<char *>(Memory::alloc_static(p_len * 2 + 1, "SQL blob literal digits"));
	FAIL_IF_V(!text, String());
	for (int i = 0; i < p_len; i++) {
		text[i * 2] = p_digits[p_data[i] >> 4];
		text[i * 2 + 1] = p_digits[p_data[i] & 0xF];
	}
	text[p_len * 2] = 0;
	String result(text);
	Memory::free_static(text);
	return result;
}

Error SQL_Client::escape_string(const String &p_text, String &r_escaped) {
	int quotes = 0;
	for (int i = 0; i < p_text.length(); i++)
		quotes += p_text[i] == '\'';
	if (quotes == 0) {
		r_escaped = p_text;
		return OK;
	}
	FAIL_IF_V(p_text.length() > 0x3FFFFFFF - quotes, ERR_OUT_OF_MEMORY);
	int len = p_text.length() + quotes;
	String::CharType *units = static_cast<String::CharType *>(Memory::alloc_static(int((len + 1) * sizeof(String::CharType)), "SQL text with its apostrophes doubled"));
	FAIL_IF_V(!units, ERR_OUT_OF_MEMORY);
	int at = 0;
	for (int i = 0; i < p_text.length(); i++) {
		units[at++] = p_text[i];
		if (p_text[i] == '\'')
			units[at++] = '\'';
	}
	units[len] = 0;
	r_escaped = String(units);
	Memory::free_static(units);
	return OK;
}
