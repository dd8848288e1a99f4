#include "fileio/serializer_file.h"

#include "fileio/little_endian.h"
#include "types/variant.h"

Serializer_File::Serializer_File(FileAccess *p_file) :
		file(p_file) {
}

bool Serializer_File::lost_file() {
	if (file)
		return false;
	REPORT("write to a file that was freed: nothing is written");
	return true;
}

void Serializer_File::add_int8(Sint8 p_value) {
	if (lost_file())
		return;
	file->store_8(Uint8(p_value));
}

void Serializer_File::add_uint8(Uint8 p_value) {
	if (lost_file())
		return;
	file->store_8(p_value);
}

void Serializer_File::add_uint8_array(const Uint8 *p_arr, int p_len) {
	if (lost_file())
		return;
	file->store_buffer(p_arr, p_len);
}

void Serializer_File::add_int16(Sint16 p_value) {
	if (lost_file())
		return;
	file->store_16(Uint16(p_value));
}

void Serializer_File::add_uint16(Uint16 p_value) {
	if (lost_file())
		return;
	file->store_16(p_value);
}

void Serializer_File::add_uint16_array(const Uint16 *p_arr, int p_len) {
	if (lost_file())
		return;
	for (int i = 0; i < p_len; i++)
		file->store_16(p_arr[i]);
}

void Serializer_File::add_int32(Sint32 p_value) {
	if (lost_file())
		return;
	file->store_32(Uint32(p_value));
}

void Serializer_File::add_uint32(Uint32 p_value) {
	if (lost_file())
		return;
	file->store_32(p_value);
}

void Serializer_File::add_uint32_array(const Uint32 *p_arr, int p_len) {
	if (lost_file())
		return;
	for (int i = 0; i < p_len; i++)
		file->store_32(p_arr[i]);
}

void Serializer_File::add_int64(Sint64 p_value) {
	if (lost_file())
		return;
	file->store_64(Uint64(p_value));
}

void Serializer_File::add_uint64(Uint64 p_value) {
	if (lost_file())
		return;
	file->store_64(p_value);
}

void Serializer_File::add_uint64_array(const Uint64 *p_arr, int p_len) {
	if (lost_file())
		return;
	for (int i = 0; i < p_len; i++)
		file->store_64(p_arr[i]);
}

void Serializer_File::add_float(float p_value) {
	if (lost_file())
		return;
	Uint8 bytes[4];
	encode_le32(bytes, float_bits(p_value));
	file->store_buffer(bytes, 4);
}

void Serializer_File::add_float_array(const float *p_arr, int p_len) {
	if (lost_file())
		return;
	for (int i = 0; i < p_len; i++)
		add_float(p_arr[i]);
}

void Serializer_File::add_double(double p_value) {
	if (lost_file())
		return;
	Uint8 bytes[8];
	encode_le64(bytes, double_bits(p_value));
	file->store_buffer(bytes, 8);
}

void Serializer_File::add_double_array(const double *p_arr, int p_len) {
	if (lost_file())
		return;
	for (int i = 0; i < p_len; i++)
		add_double(p_arr[i]);
}

void Serializer_File::add_string(String p_string) {
	if (lost_file())
		return;
	String::Shared utf8 = utf8_for_stream(p_string);
	int len = utf8.length();
	file->store_32(Uint32(len));
	file->store_buffer(reinterpret_cast<const Uint8 *>(utf8.get_data()), len);
}

void Serializer_File::add_variant(const Variant &p_variant) {
	p_variant.serialize(this);
}
