// GlobalVars: the settings of the whole engine, one Variant per path-like key
// ("audio/sw_mixing_rate"). Created once at start-up with the defaults below,
// then filled from "/game.cfg" and "/game_override.cfg" through
// load_from_file; every subsystem reads it. Scripts see the settings as the
// object's properties.
//
// It also resolves the engine's path prefixes: "tex://", "script://", "db://"
// and "res://" become the folders named by "path/resources" and, below it,
// "path/textures", "path/scripts" and "path/db". The newest GlobalVars alive
// is the singleton and is what the file and directory drivers translate
// paths with.
//
// Printing: loading a file writes one "reading" line per entry (and a
// "setting var" line per text entry) to standard output; passwords inside a
// value (a conninfo's password=..., a URI's user:...@) are printed as ***.
// The stored value keeps the real text.
//
// Not locked: used from the main thread.
#pragma once

#include "types/iapi/iapi.h"
#include "types/table.h"

class GlobalVars : public IAPI {
	Table<String, Variant> vars;

	static GlobalVars *singleton;
	// The settings this one displaced as the singleton (null when there were
	// none): from the singleton down, these links list every live
	// GlobalVars, newest first. One that goes unlinks itself, so when the
	// singleton goes, the newest one still alive (start-up's, after a script
	// dropped its own) takes over instead of none.
	GlobalVars *replaced = nullptr;

public:
	static GlobalVars *get_singleton();
	static String get_type_static();

	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Creates or replaces the entry; emits no property_changed_signal.
	void set(String p_path, const Variant &p_value) override;
	// NIL, without a report, for a key that was never set.
	Variant get(String p_path) override;
	// One record per key, in the table's order, typed by the stored value.
	void get_property_list(List<PropertyInfo> *p_list) override;

	// Every occurrence of each prefix replaced, the values read through the
	// virtual get() (a script subclass may answer them). Used for paths the
	// game's own scripts and start-up name; no check is made.
	String translate_path(String p_path);
	// translate_path for paths that come from content (model files, maps,
	// stored objects): refuses, with a report and an empty result, an
	// absolute path, a ".." segment, a backslash, and any scheme other than
	// the four prefixes, so such a path can only name a game resource.
	String translate_content_path(String p_path);

	// Reads the configuration file at p_path into the settings: each entry
	// through config_entry. Returns the file's error (the open error for a
	// missing file, the settings then unchanged).
	Error load_from_file(String p_path);
	// One configuration entry, its type told by its raw text: quoted text is
	// a STRING; else a "." makes a REAL, "true"/"yes" BOOL true,
	// "false"/"no" BOOL false, and anything else an INT. The key is
	// p_section "/" p_key when there is a section.
	void config_entry(String p_section, String p_key, String p_value);

	// p_text with the passwords it holds replaced by ***: the value of a
	// password keyword (quoted or not), and the password of a URI's
	// user:password@ or its password= parameter.
	static String mask_passwords(const String &p_text);

	// Sets the defaults, becomes the singleton and installs its translator
	// as the drivers' path translator.
	GlobalVars();
	// The GlobalVars it displaced is the singleton again when it still
	// lives; with none left, the drivers translate no paths.
	~GlobalVars() override;
};
