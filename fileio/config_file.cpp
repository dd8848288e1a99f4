#include "fileio/config_file.h"

ConfigFile::ConfigFile(FileAccess *p_file) :
		file(p_file) {
}

void ConfigFile::write_text(const String &p_text) {
	String::Shared bytes = p_text.ascii();
	file->store_buffer(reinterpret_cast<const Uint8 *>(bytes.get_data()), bytes.length());
}

void ConfigFile::set_section(String p_section) {
	FAIL_IF(!file);
	FAIL_IF(!file->is_open());
	write_text("\n[" + p_section + "]\n\n");
}

void ConfigFile::add_entry(String p_key, String p_value, String p_comment) {
	FAIL_IF(!file);
	FAIL_IF(!file->is_open());
	String line = p_key + "=" + p_value + " ";
	if (!p_comment.empty())
		line += "; " + p_comment;
	line += "\n";
	write_text(line);
}

Error ConfigFile::save() {
	FAIL_IF_V(path=="", ERR_INVALID_PARAMETER);
	FAIL_IF_V(!file, ERR_UNCONFIGURED);
	Error err = file->open(path, FileAccess::WRITE);
	FAIL_IF_V(err, err);
	write_entry_signal.call();
	file->close();
	return OK;
}

void ConfigFile::parse_line(String p_line, String &p_section) {
	int comment = p_line.find(";");
	if (comment != -1)
		p_line = p_line.left(comment);
	p_line = p_line.strip_edges();
	if (p_line.empty())
		return;

	if (p_line[0] == '[') {
		if (!p_section.empty())
			read_section_end_signal.call(p_section);
		// The closing bracket is assumed, not checked: "[abc" names "ab".
		p_section = p_line.substr(1, p_line.length() - 2);
		read_section_begin_signal.call(p_section);
		return;
	}

	// The line is stripped, so the key holds at least one unit and the
	// value has no trailing blanks; the value may hold further "=".
	int eq = p_line.find("=");
	if (eq <= 0)
		return;
	String key = p_line.left(eq).strip_edges();
	String value = p_line.right(eq).strip_edges();
	read_entry_signal.call(p_section, key, value);
}

Error ConfigFile::load() {
	FAIL_IF_V(path=="", ERR_INVALID_PARAMETER);
	FAIL_IF_V(!file, ERR_UNCONFIGURED);
	Error err = file->open(path, FileAccess::READ);
	FAIL_IF_V(err, err);

	String section;
	while (true) {
		// Each byte is one unit of its own value; carriage returns are
		// dropped and the line feed ends the line (and stays in it).
		String line;
		bool at_end = false;
		while (true) {
			Uint8 byte = file->get_8();
			if (file->eof_reached()) {
				at_end = true;
				break;
			}
			if (byte == 13)
				continue;
			line += String::CharType(byte);
			if (byte == 10)
				break;
		}
		// A line cut by the end of the file is not taken.
		if (at_end)
			break;
		parse_line(line, section);
	}

	read_finished_signal.call();
	file->close();
	return OK;
}
