/*
 * Builds wide reads and writes from two calls of the next narrower width, down to get_8 and
 * store_8, with endian_swap choosing the order at each level. FileAccessHolder either marks a lent
 * file busy or owns a new one for its scope.
 */
#include "os/file_access.h"

#include "os/memory.h"

FileAccess::CreateFunc FileAccess::create_func = nullptr;

FileAccess *FileAccess::create() {
	FAIL_IF_V(!create_func, 0);
	return create_func();
}

FileAccessHolder::FileAccessHolder(FileAccess *p_given) :
		own(p_given ? nullptr : FileAccess::create()),
		file(p_given ? p_given : own) {
	if (p_given)
		p_given->busy.begin();
}

FileAccessHolder::~FileAccessHolder() {
	// A null own means a lent file or a failed create(); file tells which. Ending the busy count
	// may free the file, so nothing touches it afterwards.
	if (!own) {
		if (file)
			file->busy.end();
		return;
	}
	own->close();
	pool_delete(own);
}

// Each call below calls the file's own overridable methods more than once,
// or uses the file after one: a BusyScope comes first in each.

Uint16 FileAccess::get_16() {
	BusyScope busy(this);
	Uint8 a = get_8();
	Uint8 b = get_8();
	if (endian_swap)
		return Uint16((a << 8) | b);
	return Uint16((b << 8) | a);
}

Uint32 FileAccess::get_32() {
	BusyScope busy(this);
	Uint16 a = get_16();
	Uint16 b = get_16();
	// Bytes 12 34 56 78 (hex) give 0x12345678 when swapped, since get_16 swaps too, and 0x78563412
	// otherwise.
	if (endian_swap)
		return (Uint32(a) << 16) | b;
	return (Uint32(b) << 16) | a;
}

Uint64 FileAccess::get_64() {
	BusyScope busy(this);
	Uint32 a = get_32();
	Uint32 b = get_32();
	if (endian_swap)
		return (Uint64(a) << 32) | b;
	return (Uint64(b) << 32) | a;
}

void FileAccess::get_buffer(Uint8 *p_dst, int p_length) {
	BusyScope busy(this);
	for (int i = 0; i < p_length; i++)
		p_dst[i] = get_8();
}

int FileAccess::get_buffer_counted(Uint8 *p_dst, int p_length) {
	if (p_length <= 0)
		return 0;
	BusyScope busy(this);
	unsigned int before = get_pos();
	get_buffer(p_dst, p_length);
	if (!eof_reached() && get_error() == OK)
		return p_length;
	// Unsigned subtraction survives a wrap: from 0xFFFFFFF0 to 0x10 is 0x20 bytes.
	unsigned int got = get_pos() - before;
	return got < unsigned(p_length) ? int(got) : p_length;
}

void FileAccess::store_16(Uint16 p_value) {
	BusyScope busy(this);
	Uint8 low = Uint8(p_value & 0xFF);
	Uint8 high = Uint8(p_value >> 8);
	// Mirrors get_16: 0x1234 is stored as 34 12, or as 12 34 when swapped.
	if (endian_swap) {
		store_8(high);
		store_8(low);
	} else {
		store_8(low);
		store_8(high);
	}
}

void FileAccess::store_32(Uint32 p_value) {
	BusyScope busy(this);
	Uint16 low = Uint16(p_value & 0xFFFF);
	Uint16 high = Uint16(p_value >> 16);
	if (endian_swap) {
		store_16(high);
		store_16(low);
	} else {
		store_16(low);
		store_16(high);
	}
}

void FileAccess::store_64(Uint64 p_value) {
	BusyScope busy(this);
	Uint32 low = Uint32(p_value & 0xFFFFFFFFu);
	Uint32 high = Uint32(p_value >> 32);
	if (endian_swap) {
		store_32(high);
		store_32(low);
	} else {
		store_32(low);
		store_32(high);
	}
}

void FileAccess::store_buffer(const Uint8 *p_src, int p_length) {
	BusyScope busy(this);
	// Goes on after a failed store_8, so the caller has to ask get_error.
	for (int i = 0; i < p_length; i++)
		store_8(p_src[i]);
}
