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
	if (err != OK)
		pool_delete(file);
	FAIL_IF_V(err != OK, err);
	r_file = file;
	return OK;
}

Error close_written_file(FileAccess *p_file, const String &p_path, const char *p_what) {
	Error err = p_file->get_error();
	p_file->close();
	if (err == OK)
		err = p_file->get_error();
	pool_delete(p_file);
	if (err == OK)
		return OK;
	String::Shared path = p_path.utf8();
	char text[320];
	snprintf(text, sizeof(text), "%s \"%s\" was not written whole: the disk refused bytes", p_what, path.get_data() ? path.get_data() : "");
	REPORT(text);
	return ERR_FILE_CANT_WRITE;
}

} // namespace Corvelle
