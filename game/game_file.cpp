/*
 * Opens files for callers to own, and drives a file replacement from open() to commit(), reporting
 * a failed commit.
 */
#include "game/game_file.h"

#include <cstdio>

#include "os/memory.h"

namespace Corvelle {

Error open_game_file(const String &p_path, int p_mode, FileAccess *&r_file) {
	r_file = nullptr;
	FileAccess *file = FileAccess::create();
	if (!file)
		return FAILED; // reported by create
	Error err = file->open(p_path, p_mode);
	// Freed before the check below returns, as r_file stays null and the caller could not free it.
	if (err != OK)
		pool_delete(file);
	FAIL_IF_V(err != OK, err);
	r_file = file;
	return OK;
}

// holder is declared first, so it is constructed before get() runs here.
GameFileWriter::GameFileWriter(const String &p_path) :
		replacement(holder.get(), p_path) {
}

Error GameFileWriter::open() {
	if (!holder.get())
		return FAILED; // reported by create
	Error err = replacement.open();
	FAIL_IF_V(err != OK, err);
	return OK;
}

Error GameFileWriter::commit(const char *p_what) {
	if (replacement.commit() == OK)
		return OK;
	String::Shared path_text = replacement.get_path().utf8();
	char text[320];
	// A path too long for text is cut short.
	snprintf(text, sizeof(text), "%s \"%s\" was not written whole: the disk refused bytes", p_what, path_text.get_data() ? path_text.get_data() : "");
	REPORT(text);
	return ERR_FILE_CANT_WRITE;
}

} // namespace Corvelle
