#include "fileio/deserializer_buffer.h"

#include <cstring>
#include <typeinfo>

#include "fileio/little_endian.h"
#include "os/memory.h"
#include "types/variant.h"

// Every check first notes the short read, then reports it in its own words;
// the report's condition must read exactly as written below.
#define NOTE_SHORT(m_cond)      \
	do {                        \
		if (m_cond)             \
			ran_short = true;   \
	} while (0)

DeserializerBuffer::DeserializerBuffer(const Uint8 *p_buffer, int p_len) :
		buffer(p_buffer), buffer_len(0) {
	FAIL_IF(p_len<=0);
	buffer_len = p_len;
}

const Uint8 *DeserializerBuffer::take(int p_count) {
	const Uint8 *at = buffer;
	buffer += p_count;
	buffer_len -= p_count;
	return at;
}

Sint8 DeserializerBuffer::get_int8() {
	return Sint8(get_uint8());
}

Uint8 DeserializerBuffer::get_uint8() {
	NOTE_SHORT(buffer_len<1);
	FAIL_IF_V(buffer_len<1, 0);
	return *take(1);
}

void DeserializerBuffer::get_uint8_array(Uint8 *p_arr, int p_count) {
	NOTE_SHORT(buffer_len<p_count);
	FAIL_IF(buffer_len<p_count);
	FAIL_IF(p_count<0);
	if (p_count > 0)
		memcpy(p_arr, take(p_count), size_t(p_count));
}

// The wider array tests are made in 64 bits, so that a huge count cannot
// overflow into a small byte count that seems to fit.
#define FAIL_ARRAY_SHORT(m_size, m_message)                          \
	do {                                                             \
		if (Sint64(buffer_len) < Sint64(p_count) * (m_size)) {       \
			ran_short = true;                                        \
			report_error(__FILE__, __LINE__, "Condition ' " m_message " ' failed."); \
			return;                                                  \
		}                                                            \
	} while (0)

Sint16 DeserializerBuffer::get_int16() {
	return Sint16(get_uint16());
}

Uint16 DeserializerBuffer::get_uint16() {
	NOTE_SHORT(buffer_len<2);
	FAIL_IF_V(buffer_len<2, 0);
	return decode_le16(take(2));
}

void DeserializerBuffer::get_uint16_array(Uint16 *p_arr, int p_count) {
	FAIL_ARRAY_SHORT(2, "buffer_len< (p_count*2)");
	FAIL_IF(p_count<0);
	for (int i = 0; i < p_count; i++)
		p_arr[i] = get_uint16();
}

Sint32 DeserializerBuffer::get_int32() {
	return Sint32(get_uint32());
}

Uint32 DeserializerBuffer::get_uint32() {
	NOTE_SHORT(buffer_len<4);
	FAIL_IF_V(buffer_len<4, 0);
	return decode_le32(take(4));
}

void DeserializerBuffer::get_uint32_array(Uint32 *p_arr, int p_count) {
	FAIL_ARRAY_SHORT(4, "buffer_len<(4*p_count)");
	FAIL_IF(p_count<0);
	for (int i = 0; i < p_count; i++)
		p_arr[i] = get_uint32();
}

Sint64 DeserializerBuffer::get_int64() {
	return Sint64(get_uint64());
}

Uint64 DeserializerBuffer::get_uint64() {
	NOTE_SHORT(buffer_len<8);
	FAIL_IF_V(buffer_len<8, 0);
	return decode_le64(take(8));
}

void DeserializerBuffer::get_uint64_array(Uint64 *p_arr, int p_count) {
	FAIL_ARRAY_SHORT(8, "buffer_len<(8*p_count)");
	FAIL_IF(p_count<0);
	for (int i = 0; i < p_count; i++)
		p_arr[i] = get_uint64();
}

float DeserializerBuffer::get_float() {
	NOTE_SHORT(buffer_len<4);
	FAIL_IF_V(buffer_len<4, 0);
	return float_from_bits(decode_le32(take(4)));
}

void DeserializerBuffer::get_float_array(float *p_arr, int p_count) {
	FAIL_ARRAY_SHORT(4, "buffer_len<(4*p_count)");
	FAIL_IF(p_count<0);
	for (int i = 0; i < p_count; i++)
		p_arr[i] = get_float();
}

double DeserializerBuffer::get_double() {
	NOTE_SHORT(buffer_len<8);
	FAIL_IF_V(buffer_len<8, 0);
	return double_from_bits(decode_le64(take(8)));
}

void DeserializerBuffer::get_double_array(double *p_arr, int p_count) {
	FAIL_ARRAY_SHORT(8, "buffer_len<(8*p_count)");
	FAIL_IF(p_count<0);
	for (int i = 0; i < p_count; i++)
		p_arr[i] = get_double();
}

String DeserializerBuffer::get_string() {
	NOTE_SHORT(buffer_len<4);
	FAIL_IF_V(buffer_len<4, "");
	// Unsigned: a length with its top bit set always exceeds what remains.
	Sint64 len = get_uint32();
	NOTE_SHORT(buffer_len<len);
	FAIL_IF_V(buffer_len<len, "");
	const Uint8 *bytes = take(int(len));
	String text;
	bool refused = false;
	// The file form has no terminator in the buffer: then the bytes are
	// copied out with one of their own.
	if (len > 0 && memchr(bytes, 0, size_t(len))) {
		refused = text.parse_utf8(reinterpret_cast<const char *>(bytes));
	} else if (len > 0) {
		FAIL_IF_V(len>=0x7FFFFFFF, "");
		char *copy = static_cast<char *>(Memory::alloc_static(int(len) + 1, "DeserializerBuffer::get_string()"));
		FAIL_IF_V(!copy, "");
		memcpy(copy, bytes, size_t(len));
		copy[len] = 0;
		refused = text.parse_utf8(copy);
		Memory::free_static(copy);
	}
	if (refused) {
		// The text is lost, not merely empty: a caller must be able to
		// tell, as it can for a string the stream cut short.
		ran_short = true;
		REPORT("string in the stream is not UTF-8: read as empty");
	}
	return text;
}

Error DeserializerBuffer::get_variant(Variant &r_variant) {
	Error err = r_variant.deserialize(this);
	// A value refused part way leaves the stream inside it: whatever is
	// read next is no value's start, so the record is as lost as one cut
	// short, also for a caller that does not look at this result.
	if (err != OK)
		ran_short = true;
	return err;
}

Sint64 DeserializerBuffer::get_bytes_left() {
	return buffer_len;
}

bool DeserializerBuffer::has_run_short() {
	return ran_short;
}

// A subclass may have replaced the element slots: it is read slot by slot.
// So is a block the buffer does not hold, so that each element reports as
// it always has.
bool DeserializerBuffer::get_le_block(void *p_to, int p_count, int p_size) {
	if (typeid(*this) != typeid(DeserializerBuffer) || p_count < 0)
		return false;
	Sint64 bytes = Sint64(p_count) * p_size;
	if (bytes > buffer_len)
		return false;
	if (bytes > 0)
		memcpy(p_to, take(int(bytes)), size_t(bytes));
	le_block_to_host(p_to, p_count, p_size);
	return true;
}
