#include "fileio/load_failure.h"

#include "os/file_access.h"
#include "os/path_translator.h"

void report_load_failure(const char *p_kind, const String &p_path, Error p_error, FileAccess *p_file) {
	// No path names no file: the loader's own report is all there is to say.
	if (p_path.empty())
		return;
	String tried = translate_os_path(p_path);
	String reason;
	if (p_error == ERR_OUT_OF_MEMORY) {
		reason = "out of memory";
	} else {
		FileAccessHolder holder(p_file);
		FileAccess *file = holder.get();
		if (!file || file->is_open()) {
			// Nothing to ask, or a file still in use: the loader read it.
			reason = String("not a valid ") + p_kind + " file";
		} else if (!file->file_exists(tried)) {
			reason = "missing";
		} else if (file->open(p_path, FileAccess::READ) != OK) {
			reason = "unreadable";
		} else {
			file->close();
			reason = String("not a valid ") + p_kind + " file";
		}
	}
	String text = String(p_kind) + " file not loaded: " + p_path;
	if (tried != p_path)
		text += String(" (") + tried + ")";
	text += String(": ") + reason;
	REPORT(text.utf8().get_data());
}
