/*
 * Moves whole files between disk and memory. Each function takes its FileAccess from a local
 * FileAccessHolder, gives up if there is none or the open fails, and then transfers the content.
 * The writers close before asking for the error, while the byte reader asks once its bytes are in.
 */
#include "fileio/file_helpers.h"

#include "os/file_access.h"

String FileHelpers::read_file_to_string(const String &p_path) {
	String ret;
	FileAccessHolder file;
	FileAccess *fa = file.get();
	FAIL_IF_V(!fa, ret);
	if (fa->open(p_path, FileAccess::READ) != OK)
		FAIL_ALWAYS_V("");

	unsigned int left = fa->get_len();
	Uint8 piece[256];
	// A file of 600 bytes is read as 256, 256 and 88; take never exceeds left, so the unsigned
	// count ends exactly at 0.
	while (left > 0) {
		int take = left < sizeof(piece) ? int(left) : int(sizeof(piece));
		fa->get_buffer(piece, take);
		for (int i = 0; i < take; i++)
			ret += String::CharType(piece[i]); // unsigned: 0xC3 stays U+00C3
		left -= unsigned(take);
	}
	return ret;
}

Error FileHelpers::write_string_to_file(const String &p_path, const String &p_text) {
	FileAccessHolder file;
	FileAccess *fa = file.get();
	FAIL_IF_V(!fa, FAILED);
	if (fa->open(p_path, FileAccess::WRITE) != OK)
		FAIL_ALWAYS_V(FAILED);
	String::Shared bytes = p_text.utf8();
	fa->store_buffer(reinterpret_cast<const Uint8 *>(bytes.get_data()), bytes.length());
	// Bytes that never reached the disk show only once the file is closed.
	fa->close();
	return fa->get_error();
}

Error FileHelpers::read_file_to_buffer(const String &p_path, DVector<Uint8> &p_buffer) {
	FileAccessHolder file;
	FileAccess *fa = file.get();
	FAIL_IF_V(!fa, FAILED);
	if (fa->open(p_path, FileAccess::READ) != OK)
		FAIL_ALWAYS_V(FAILED);

	int len = int(fa->get_len());
	// Filled apart from p_buffer, which is assigned once resize, lock and read have all succeeded.
	// An empty file skips the read and hands over an empty array.
	DVector<Uint8> staged;
	Error err = len > 0 ? staged.resize(len) : OK;
	if (err == OK && len > 0) {
		staged.write_lock();
		Uint8 *bytes = staged.data();
		if (bytes)
			fa->get_buffer(bytes, len);
		else
			err = ERR_OUT_OF_MEMORY;
		staged.unlock();
	}
	if (err == OK)
		err = fa->get_error();
	if (err == OK)
		p_buffer = staged;
	return err;
}

Error FileHelpers::write_buffer_to_file(const String &p_path, const DVector<Uint8> &p_buffer) {
	FileAccessHolder file;
	FileAccess *fa = file.get();
	FAIL_IF_V(!fa, FAILED);
	if (fa->open(p_path, FileAccess::WRITE) != OK)
		FAIL_ALWAYS_V(FAILED);
	int len = p_buffer.size();
	// With no bytes to store, the open for WRITE has already left an empty file.
	if (len > 0) {
		p_buffer.lock();
		const Uint8 *bytes = p_buffer.data();
		if (bytes)
			fa->store_buffer(bytes, len);
		p_buffer.unlock();
	}
	// Bytes that never reached the disk show only once the file is closed.
	fa->close();
	return fa->get_error();
}
