#include "fileio/config_file.h"

#include "fileio/file_replacement.h"
#include "os/path_translator.h"

// A report naming the file as the user wrote it, with its engine prefix
// resolved, so that it can be found.
static void report_file(const char *p_file, int p_line, const String &p_what, const String &p_path) {
	String text = p_what + translate_os_path(p_path);
	report_error(p_file, p_line, text.utf8().get_data());
}

// A report of one line of the file: "path:line: what".
static void report_line(const char *p_file, int p_line, const String &p_path, int p_line_number, const String &p_what) {
	String text = translate_os_path(p_path) + ":" + String::num(p_line_number) + ": " + p_what;
	report_error(p_file, p_line, text.utf8().get_data());
}

ConfigFile::ConfigFile(FileAccess *p_file) :
		file(p_file) {
}

ConfigFile::~ConfigFile() {
	for (LoadFrame *frame = loading; frame; frame = frame->outer)
		frame->alive = false;
}

void ConfigFile::write_text(const String &p_text) {
	String::Shared bytes = p_text.ascii();
	file->store_buffer(reinterpret_cast<const Uint8 *>(bytes.get_data()), bytes.length());
}

// A line feed or carriage return written raw would end the line early: the
// rest of the text would be read as a line of its own (a setting nobody
// wrote, or a broken line), or the return dropped.
static bool has_line_break(const String &p_text) {
	return p_text.find("\n") != -1 || p_text.find("\r") != -1;
}

// A reader cuts every line at its first ";", quoted or not: what follows
// would be read back as a comment and the setting lost from there on.
static bool has_comment_mark(const String &p_text) {
	return p_text.find(";") != -1;
}

void ConfigFile::set_section(String p_section) {
	FAIL_IF(!file);
	FAIL_IF(!file->is_open());
	if (has_line_break(p_section)) {
		report_file(__FILE__, __LINE__, "configuration section not written, its name holds a line break: ", path);
		return;
	}
	if (has_comment_mark(p_section)) {
		report_file(__FILE__, __LINE__, "configuration section not written, its name holds a ';': ", path);
		return;
	}
	write_text("\n[" + p_section + "]\n\n");
}

void ConfigFile::add_entry(String p_key, String p_value, String p_comment) {
	FAIL_IF(!file);
	FAIL_IF(!file->is_open());
	// Only what reads back as written is written; a key of blanks reads
	// back as no setting at all, one holding "=" as a shorter key, and one
	// that begins with "[" as a section header.
	String refused;
	if (has_line_break(p_key))
		refused = "configuration entry not written, its key holds a line break: ";
	else if (p_key.strip_edges().empty())
		refused = "configuration entry not written, its key is empty: ";
	else if (has_comment_mark(p_key))
		refused = "configuration entry not written, its key holds a ';': ";
	else if (p_key.find("=") != -1)
		refused = "configuration entry not written, its key holds a '=': ";
	else if (p_key.strip_edges()[0] == '[')
		refused = "configuration entry not written, its key begins with a '[': ";
	else if (has_line_break(p_value))
		refused = "configuration entry \"" + p_key + "\" not written, its value holds a line break: ";
	else if (has_comment_mark(p_value))
		refused = "configuration entry \"" + p_key + "\" not written, its value holds a ';': ";
	else if (has_line_break(p_comment))
		refused = "configuration entry \"" + p_key + "\" not written, its comment holds a line break: ";
	if (!refused.empty()) {
		report_file(__FILE__, __LINE__, refused, path);
		return;
	}
	String line = p_key + "=" + p_value + " ";
	if (!p_comment.empty())
		line += "; " + p_comment;
	line += "\n";
	write_text(line);
}

Error ConfigFile::save() {
	FAIL_IF_V(path=="", ERR_INVALID_PARAMETER);
	FAIL_IF_V(!file, ERR_UNCONFIGURED);
	// A script's listeners, and the file's own methods when a script wrote
	// them, run between making the temporary and putting it in place; any
	// of them may try to free the file the replacement goes on with. It is
	// held until the replacement has settled: the script's delete is refused
	// meanwhile, and a collection waits for the end of the save.
	FileAccessHolder held(file);
	// The handlers write into a temporary beside the file, which takes the
	// file's place only when whole: a full disk or a refused write leaves
	// the settings that were there.
	FileReplacement replacement(held.get(), path);
	Error err = replacement.open();
	if (err)
		report_file(__FILE__, __LINE__, "configuration file cannot be opened for writing: ", path);
	FAIL_IF_V(err, err);
	write_entry_signal.call();
	// A listener may have freed this object: from here on only what the
	// save keeps on its own stack is used, the path the replacement's copy.
	err = replacement.commit();
	if (err)
		report_file(__FILE__, __LINE__, "configuration file was not written whole, the earlier one is kept: ", replacement.get_path());
	return err;
}

String ConfigFile::strip_line(String p_line) {
	int comment = p_line.find(";");
	if (comment != -1)
		p_line = p_line.left(comment);
	return p_line.strip_edges();
}

void ConfigFile::parse_line(String p_line, int p_line_number, String &p_section, const LoadFrame &p_frame) {
	p_line = strip_line(p_line);
	if (p_line.empty())
		return;

	if (p_line[0] == '[') {
		if (!p_section.empty()) {
			read_section_end_signal.call(p_section);
			if (!p_frame.alive)
				return;
		}
		// The closing bracket is assumed, not checked: "[abc" names "ab".
		// It is taken so all the same, but the user hears of it.
		p_section = p_line.substr(1, p_line.length() - 2);
		if (p_line[p_line.length() - 1] != ']')
			report_line(__FILE__, __LINE__, path, p_line_number, "a section header without its closing ']', taken as [" + p_section + "]");
		read_section_begin_signal.call(p_section);
		return;
	}

	// The line is stripped, so the key holds at least one unit and the
	// value has no trailing blanks; the value may hold further "=".
	// Anything else is skipped, and reported: a setting lost without a word
	// is what a user would least expect of a typo.
	int eq = p_line.find("=");
	if (eq == 0) {
		report_line(__FILE__, __LINE__, path, p_line_number, "a setting without a key, ignored");
		return;
	}
	if (eq < 0) {
		report_line(__FILE__, __LINE__, path, p_line_number, "neither a [section] nor a key = value setting, ignored");
		return;
	}
	String key = p_line.left(eq).strip_edges();
	String value = p_line.right(eq).strip_edges();
	read_entry_signal.call(p_section, key, value);
}

Error ConfigFile::load() {
	FAIL_IF_V(path=="", ERR_INVALID_PARAMETER);
	FAIL_IF_V(!file, ERR_UNCONFIGURED);
	Error err = file->open(path, FileAccess::READ);
	if (err)
		report_file(__FILE__, __LINE__, "configuration file cannot be opened for reading: ", path);
	FAIL_IF_V(err, err);

	// The file is watched on its own too: once a listener has freed this
	// object, the load still closes the file it opened, if it is there.
	GoneWatch<FileAccess> reading;
	reading.set(file);
	// Its end, on every way out, takes the frame off the object's list,
	// unless the object went meanwhile.
	struct Entered {
		ConfigFile *config;
		LoadFrame frame;
		explicit Entered(ConfigFile *p_config) :
				config(p_config) {
			frame.outer = config->loading;
			config->loading = &frame;
		}
		~Entered() {
			if (frame.alive)
				config->loading = frame.outer;
		}
	} entered(this);
	const LoadFrame &frame = entered.frame;

	String section;
	int line_number = 0;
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
		line_number++;
		// A line cut by the end of the file is not taken; one that says
		// something is reported.
		if (at_end) {
			if (!strip_line(line).empty())
				report_line(__FILE__, __LINE__, path, line_number, "the last line has no line end, ignored");
			break;
		}
		parse_line(line, line_number, section, frame);
		// A listener may have freed this object: the rest of the file is
		// not read, as it asked.
		if (!frame.alive) {
			if (reading)
				reading->close();
			return OK;
		}
		// A listener may have freed the file.
		FAIL_IF_V(!file, ERR_FILE_CANT_READ);
	}

	read_finished_signal.call();
	if (!frame.alive) {
		if (reading)
			reading->close();
		return OK;
	}
	if (file)
		file->close();
	return OK;
}
