#include "fileio/deserializer_file.h"

#include "fileio/little_endian.h"
#include "types/variant.h"

#include <cstring>
#include <typeinfo>

// What a read past the end of the file gives: zeros.
template <class T>
static void fill_zeros(T *p_arr, int p_count) {
	for (int i = 0; i < p_count; i++)
		p_arr[i] = 0;
}

Deserializer_File::Deserializer_File(FileAccess *p_file) :
		file(p_file) {
}

bool Deserializer_File::lost_file() {
	if (file)
		return false;
	ran_short = true;
	REPORT("read from a file that was freed: nothing is read");
	return true;
}

void Deserializer_File::check_end() {
	// The read itself may have freed the file (a script's file whose
	// override deletes it).
	if (!file || file->eof_reached())
		ran_short = true;
}

Sint8 Deserializer_File::get_int8() {
	if (lost_file())
		return 0;
	Sint8 value = Sint8(file->get_8());
	check_end();
	return value;
}

Uint8 Deserializer_File::get_uint8() {
	if (lost_file())
		return 0;
	Uint8 value = file->get_8();
	check_end();
	return value;
}

void Deserializer_File::get_uint8_array(Uint8 *p_arr, int p_count) {
	if (lost_file()) {
		fill_zeros(p_arr, p_count);
		return;
	}
	file->get_buffer(p_arr, p_count);
	check_end();
}

Sint16 Deserializer_File::get_int16() {
	if (lost_file())
		return 0;
	Sint16 value = Sint16(file->get_16());
	check_end();
	return value;
}

Uint16 Deserializer_File::get_uint16() {
	if (lost_file())
		return 0;
	Uint16 value = file->get_16();
	check_end();
	return value;
}

void Deserializer_File::get_uint16_array(Uint16 *p_arr, int p_count) {
	if (lost_file()) {
		fill_zeros(p_arr, p_count);
		return;
	}
	for (int i = 0; i < p_count; i++)
		p_arr[i] = file->get_16();
	check_end();
}

Sint32 Deserializer_File::get_int32() {
	if (lost_file())
		return 0;
	Sint32 value = Sint32(file->get_32());
	check_end();
	return value;
}

Uint32 Deserializer_File::get_uint32() {
	if (lost_file())
		return 0;
	Uint32 value = file->get_32();
	check_end();
	return value;
}

void Deserializer_File::get_uint32_array(Uint32 *p_arr, int p_count) {
	if (lost_file()) {
		fill_zeros(p_arr, p_count);
		return;
	}
	for (int i = 0; i < p_count; i++)
		p_arr[i] = file->get_32();
	check_end();
}

Sint64 Deserializer_File::get_int64() {
	if (lost_file())
		return 0;
	Sint64 value = Sint64(file->get_64());
	check_end();
	return value;
}

Uint64 Deserializer_File::get_uint64() {
	if (lost_file())
		return 0;
	Uint64 value = file->get_64();
	check_end();
	return value;
}

void Deserializer_File::get_uint64_array(Uint64 *p_arr, int p_count) {
	if (lost_file()) {
		fill_zeros(p_arr, p_count);
		return;
	}
	for (int i = 0; i < p_count; i++)
		p_arr[i] = file->get_64();
	check_end();
}

float Deserializer_File::get_float() {
	if (lost_file())
		return 0;
	Uint8 bytes[4];
	file->get_buffer(bytes, 4);
	check_end();
	return float_from_bits(decode_le32(bytes));
}

void Deserializer_File::get_float_array(float *p_arr, int p_count) {
	if (lost_file()) {
		fill_zeros(p_arr, p_count);
		return;
	}
	for (int i = 0; i < p_count; i++)
		p_arr[i] = get_float();
}

double Deserializer_File::get_double() {
	if (lost_file())
		return 0;
	Uint8 bytes[8];
	file->get_buffer(bytes, 8);
	check_end();
	return double_from_bits(decode_le64(bytes));
}

void Deserializer_File::get_double_array(double *p_arr, int p_count) {
	if (lost_file()) {
		fill_zeros(p_arr, p_count);
		return;
	}
	for (int i = 0; i < p_count; i++)
		p_arr[i] = get_double();
}

String Deserializer_File::get_string() {
	Uint32 len = get_uint32();
	if (len == 0)
		return String();
	// The length is the file's word, not ours: 0xFFFFFFFF + 1 would wrap to
	// 0 bytes of scratch. Anything longer than what is left cannot be a
	// string of this file.
	Sint64 left = get_bytes_left();
	if (len > left)
		ran_short = true;
	FAIL_IF_V(len>left, "");
	// Room for the bytes and the zero put after them; the scratch array
	// counts in int.
	FAIL_IF_V(len>=0x7FFFFFFF, "");
	if (scratch.size() < int(len) + 1) {
		Error err = scratch.resize(int(len) + 1);
		FAIL_IF_V(err, "");
	}
	String text;
	bool refused = false;
	{
		// A script's file may raise inside get_buffer: the lock is given
		// back on that way out too, or every later string would be refused.
		struct WriteLocked {
			DVector<Uint8> &bytes;
			explicit WriteLocked(DVector<Uint8> &p_bytes) :
					bytes(p_bytes) { bytes.write_lock(); }
			~WriteLocked() { bytes.unlock(); }
		} locked(scratch);
		Uint8 *bytes = scratch.data();
		if (bytes) {
			file->get_buffer(bytes, int(len));
			bytes[len] = 0;
			refused = text.parse_utf8(reinterpret_cast<const char *>(bytes));
		}
	}
	check_end();
	if (refused) {
		// As for a string the file cut short: the caller can tell.
		ran_short = true;
		REPORT("string in the stream is not UTF-8: read as empty");
	}
	return text;
}

Error Deserializer_File::get_variant(Variant &r_variant) {
	Error err = r_variant.deserialize(this);
	// A value refused part way leaves the stream inside it: whatever is
	// read next is no value's start, so the record is as lost as one cut
	// short, also for a caller that does not look at this result.
	if (err != OK)
		ran_short = true;
	return err;
}

Sint64 Deserializer_File::get_bytes_left() {
	if (lost_file())
		return 0;
	Sint64 len = file->get_len();
	Sint64 pos = file->get_pos();
	return len > pos ? len - pos : 0;
}

bool Deserializer_File::has_run_short() {
	return ran_short;
}

// A subclass may have replaced the element slots (a script's reader derives
// from this one): it is read slot by slot. get_uint8 and get_double take
// their bytes from the file as they come, as get_buffer does.
bool Deserializer_File::get_le_block(void *p_to, int p_count, int p_size) {
	if (typeid(*this) != typeid(Deserializer_File) || p_count < 0 || (p_size != 1 && p_size != 8))
		return false;
	Sint64 bytes = Sint64(p_count) * p_size;
	if (bytes > 0x7FFFFFFF)
		return false;
	if (lost_file()) {
		memset(p_to, 0, size_t(bytes));
		return true;
	}
	file->get_buffer(static_cast<Uint8 *>(p_to), int(bytes));
	check_end();
	le_block_to_host(p_to, p_count, p_size);
	return true;
}
