// Sectioned text configuration files ("/game.cfg", "/skin.cfg"), read and
// written by events rather than through a tree.
//
// Reading: load() walks the file line by line and emits, in file order,
// read_section_begin_signal at each "[name]" header (preceded by
// read_section_end_signal with the old name when a named section was open),
// read_entry_signal(section, key, value) at each "key = value" line, and
// read_finished_signal at the end. No section end is emitted for the last
// section. Values arrive as raw text: quoting and typing are the listener's.
// A file that cannot be opened, and each line that is no header, entry,
// comment or blank (or a header without its "]", or a last line without
// its line end), is reported with the file's path and the line's number;
// what is read stays as it would be without the reports.
//
// Writing: save() opens the file and emits write_entry_signal; its handlers
// write the content back through set_section() and add_entry(), which work
// only while save() has the file open. What they write goes to a temporary
// beside the file that replaces it only once complete (FileReplacement): a
// save that fails part way returns ERR_FILE_CANT_WRITE and leaves the
// earlier file as it was.
//
// Bytes and units: reading widens each byte to the unit of the same value
// (0-255, no UTF-8 decoding); writing stores each unit as one byte, "?" for
// units above 127.
//
// A script may free the file while the settings file lives: load() and
// save() then refuse, with a report. A read listener may free the settings
// file itself: the load then stops, closes the file and answers OK. A save holds the file until it ends
// (see FileAccessHolder): a delete of it from a listener or from the file's
// own methods is refused meanwhile, and a collection waits.
#pragma once

#include "os/file_access.h"
#include "types/signals/signals.h"
#include "types/string/rstring.h"

class ConfigApi {
public:
	Signal<Method3<String, String, String>> read_entry_signal; // section, key, value
	Signal<Method1<String>> read_section_begin_signal; // the new section's name
	Signal<Method1<String>> read_section_end_signal; // the name of the section left
	Signal<Method> read_finished_signal;
	Signal<Method> write_entry_signal; // while save() has the file open

	virtual void set_section(String p_section) = 0;
	virtual void add_entry(String p_key, String p_value, String p_comment) = 0;
	virtual Error save() = 0;
	virtual Error load() = 0;
	virtual ~ConfigApi() {}
};

class ConfigFile : public ConfigApi {
	GoneWatch<FileAccess> file; // not owned: the creator frees it; null once it did
	String path; // opened by the next load() or save()

	// A listener of the read signals may free this object (a script's
	// delete in its handler). Each load running keeps a frame on its stack;
	// the destructor marks every one of them, and a load that finds its
	// frame marked after an emission touches nothing of the object again.
	struct LoadFrame {
		bool alive = true;
		LoadFrame *outer = nullptr;
	};
	LoadFrame *loading = nullptr; // the innermost load running, else null

	void write_text(const String &p_text);
	// The line without its comment and the blanks round what is left.
	static String strip_line(String p_line);
	// One line as read, without its comment and blanks, handed to the
	// listeners; p_section is the current section, updated by headers. A
	// line that is neither is reported with the path and p_line_number
	// (from 1) and skipped. Stops after an emission that freed the object
	// (p_frame marked).
	void parse_line(String p_line, int p_line_number, String &p_section, const LoadFrame &p_frame);

public:
	void set_path(String p_path) { path = p_path; }

	// Writes a blank line, "[" section "]" and two line feeds. A name
	// holding a line feed, a carriage return or a ";" is refused with a
	// report naming the file, and nothing is written.
	void set_section(String p_section) override;
	// Writes key "=" value " ", then "; " comment when there is one, and a
	// line feed. An entry that would not read back as itself is refused
	// with a report naming the reason and the file, and nothing is written:
	// a line feed or carriage return in the key, value or comment, a ";"
	// in the key or value (the reader cuts every line there, quotes or
	// not), a "=" in the key, or a key that is empty, only blanks or
	// begins with "[".
	void add_entry(String p_key, String p_value, String p_comment) override;
	Error save() override;
	// A final line without a line feed is not delivered.
	Error load() override;

	ConfigFile(FileAccess *p_file);
	~ConfigFile() override;
};
