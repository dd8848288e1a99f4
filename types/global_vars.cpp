/*
 * Keeps the engine's settings in one table and uses some of them to expand path prefixes into
 * folders. The constructor fills in defaults; load_from_file then has ConfigFile signal its
 * entries to config_entry, which picks a type from the raw text and overwrites the table. The
 * drivers reach translate_path through a plain function that asks for the current singleton, while
 * paths from content go through the checks of translate_content_path first. The constructor and
 * destructor keep the live objects chained behind the singleton. Masking touches only the printed
 * text.
 */
#include "types/global_vars.h"

#include <cstdio>
#include <cstring>

#include "fileio/config_file.h"
#include "os/file_access.h"
#include "os/path_translator.h"

GlobalVars *GlobalVars::singleton = nullptr;

// What the file and directory drivers call for every path they open.
static String translate_with_settings(const String &p_path) {
	// Looked up on each call, so a change of singleton takes effect without installing the
	// translator again. With none alive the path comes back unchanged.
	GlobalVars *vars = GlobalVars::get_singleton();
	return vars ? vars->translate_path(p_path) : p_path;
}

GlobalVars *GlobalVars::get_singleton() {
	return singleton;
}

String GlobalVars::get_type_static() {
	return "GlobalVars";
}

String GlobalVars::get_type() const {
	return get_type_static();
}

bool GlobalVars::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

void GlobalVars::set(String p_path, const Variant &p_value) {
	vars.set(p_path, p_value);
}

Variant GlobalVars::get(String p_path) {
	const Variant *value = vars.getptr(p_path);
	return value ? *value : Variant();
}

void GlobalVars::get_property_list(List<PropertyInfo> *p_list) {
	// Appends to p_list without clearing it. The walk continues from the key just visited, so vars
	// must not change inside the loop.
	for (const String *key = vars.next(nullptr); key; key = vars.next(key))
		p_list->push_back(PropertyInfo(vars.get(*key).get_type(), *key, PropertyInfo::USAGE_DEFAULT));
}

/* Paths */

String GlobalVars::translate_path(String p_path) {
	String path = p_path;
	path.replace("tex://", get("path/resources").get_string() + "/" + get("path/textures").get_string() + "/");
	path.replace("script://", get("path/resources").get_string() + "/" + get("path/scripts").get_string() + "/");
	path.replace("db://", get("path/resources").get_string() + "/" + get("path/db").get_string() + "/");
	path.replace("res://", get("path/resources").get_string() + "/");
	return path;
}

static void report_refused_path(const char *p_file, int p_line, const char *p_why, const String &p_path) {
	// The path is part of the message, so the text is built at run time and allocates, unlike the
	// fixed messages of the FAIL macros.
	String text = String("content path refused (") + p_why + "): " + p_path;
	report_error(p_file, p_line, text.utf8().get_data());
}
// A macro so that the reported line is that of the failed check and the return leaves the calling
// function, which must return a String.
#define REFUSE_PATH(m_why, m_path)                                  \
	do {                                                            \
		report_refused_path(__FILE__, __LINE__, m_why, m_path);     \
		return String();                                            \
	} while (0)

String GlobalVars::translate_content_path(String p_path) {
	static const char *const prefixes[] = { "res://", "tex://", "script://", "db://" };

	if (p_path.find("\\") != -1)
		REFUSE_PATH("backslash", p_path);
	String rest = p_path;
	if (p_path.find("://") != -1) {
		bool known = false;
		for (const char *prefix : prefixes) {
			int len = int(strlen(prefix));
			if (p_path.left(len) == prefix) {
				rest = p_path.substr(len, p_path.length() - len);
				known = true;
				break;
			}
		}
		// A second scheme after the prefix would be expanded too.
		if (!known || rest.find("://") != -1)
			REFUSE_PATH("scheme", p_path);
	}
	if (!rest.empty() && rest[0] == '/')
		REFUSE_PATH("absolute", p_path);
	// One pass over the segments: a path from content may be long, and
	// taking each segment by its index would scan it from the start again.
	int len = rest.length();
	// For "a/../b" the segments are [0,1), [2,4) and [5,6); the second is exactly two dots and is
	// refused. A name such as "..." or "a..b" passes.
	for (int from = 0; from < len;) {
		int slash = rest.find("/", from);
		int end = slash == -1 ? len : slash;
		if (end - from == 2 && rest[from] == '.' && rest[from + 1] == '.')
			REFUSE_PATH("parent folder", p_path);
		from = end + 1;
	}
	return translate_path(p_path);
}

/* Configuration files */

Error GlobalVars::load_from_file(String p_path) {
	FileAccessHolder holder;
	FileAccess *file = holder.get();
	FAIL_IF_V(!file, ERR_UNCONFIGURED);
	// Declared after the holder, so it is destroyed first, while the file it was given still
	// exists.
	ConfigFile config(file);
	config.set_path(p_path);
	config.read_entry_signal.connect(Method3<String, String, String>(this, &GlobalVars::config_entry));
	return config.load();
}

void GlobalVars::config_entry(String p_section, String p_key, String p_value) {
	String key = p_section.empty() ? p_key : p_section + "/" + p_key;
	printf("reading %s : %s\n", key.utf8().get_data(), mask_passwords(p_value).utf8().get_data());

	// Substring tests, the first that matches wins: "nothing" is a BOOL
	// false and "yes and no" a BOOL true.
	Variant value;
	if (p_value.find("\"") != -1 || p_value.find("'") != -1) {
		// Escaped quotes are parked as \042 and \039 while the quoting is
		// taken off, then put back.
		String text = p_value;
		// The raw text "say \"hi\"" goes through say \042hi\042 and ends as say "hi". Parking must
		// come first, or the next two steps would remove the escaped quotes as well.
		text.replace("\\\"", "\\042");
		text.replace("\\'", "\\039");
		text.replace("\"", "");
		text.replace("'", "");
		text = text.strip_edges();
		text.replace("\\042", "\"");
		text.replace("\\039", "'");
		printf("setting var %s to %s\n", key.utf8().get_data(), mask_passwords(text).utf8().get_data());
		value = Variant(text);
	} else if (p_value.find(".") != -1) {
		value = Variant(p_value.to_double());
	} else if (p_value.find("true") != -1 || p_value.find("yes") != -1) {
		value = Variant(true);
	} else if (p_value.find("false") != -1 || p_value.find("no") != -1) {
		value = Variant(false);
	} else {
		value = Variant(Sint32(p_value.to_int()));
	}
	// Goes straight to the table, not through the virtual set(), so a subclass's override does not
	// see loaded entries.
	vars.set(key, value);
}

/* Masking */

static bool is_blank(String::CharType p_unit) {
	// Covers the control units as well as the space, so tabs and line ends also delimit values.
	return p_unit <= 32;
}

// Replaces the units [p_from, p_to) of r_text by ***; returns the index
// right after the mask.
static int mask_range(String &r_text, int p_from, int p_to) {
	r_text = r_text.left(p_from) + "***" + r_text.substr(p_to, r_text.length() - p_to);
	return p_from + 3;
}

String GlobalVars::mask_passwords(const String &p_text) {
	String text = p_text;
	bool uri = text.find("://") != -1;

	// A URI's user:password@ before its host.
	for (int from = 0; uri;) {
		int scheme = text.find("://", from);
		if (scheme == -1)
			break;
		int start = scheme + 3;
		int end = start;
		while (end < text.length()) {
			String::CharType c = text[end];
			if (is_blank(c) || c == '/' || c == '?' || c == '#' || c == '"' || c == '\'')
				break;
			end++;
		}
		// The last @ and the first colon before it bound the password, so one that contains either
		// character is masked whole. Without an @ no colon is sought, and a port as in
		// "://host:80" stays readable.
		int at = -1;
		for (int i = start; i < end; i++) {
			if (text[i] == '@')
				at = i;
		}
		int colon = -1;
		for (int i = start; i < at && colon == -1; i++) {
			if (text[i] == ':')
				colon = i;
		}
		from = colon != -1 ? mask_range(text, colon + 1, at) : end;
	}

	// The password keyword: "password = value" in the keyword form (the
	// value blank-delimited or between apostrophes), "password=value" among
	// a URI's parameters (delimited by & or #).
	for (int from = 0;;) {
		int i = text.find("password", from);
		if (i == -1)
			break;
		// Set before the checks below, so each continue moves on past this keyword.
		from = i + 8;
		if (i > 0) {
			String::CharType before = text[i - 1];
			if (!(is_blank(before) || before == '"' || before == '\'' || before == '?' || before == '&'))
				continue;
		}
		// Read again for each keyword, since masking changes the length of the text.
		int len = text.length();
		int j = i + 8;
		while (!uri && j < len && is_blank(text[j]))
			j++;
		if (j >= len || text[j] != '=')
			continue;
		j++;
		while (!uri && j < len && is_blank(text[j]))
			j++;
		int start = j;
		int end = j;
		if (!uri && end < len && text[end] == '\'') {
			end++;
			// A backslash takes the next unit with it, so an escaped apostrophe does not close the
			// value. The step of two can overshoot the end, which the next line clamps; an
			// unclosed value is masked to the end of the text.
			while (end < len && text[end] != '\'')
				end += text[end] == '\\' ? 2 : 1;
			end = end < len ? end + 1 : len;
		} else {
			while (end < len && !is_blank(text[end]) && !(uri && (text[end] == '&' || text[end] == '#')))
				end++;
			// A quoted setting closes its quote right after its last value.
			if (end == len && end > start && (text[0] == '"' || text[0] == '\'') && text[end - 1] == text[0])
				end--;
		}
		// An empty value gets the mask too, so "password=" prints as "password=***".
		from = mask_range(text, start, end);
	}
	return text;
}

/* Life */

GlobalVars::GlobalVars() {
	vars.set("path/resources", Variant("."));
	vars.set("path/textures", Variant("textures"));
	vars.set("path/db", Variant("db_sqlite"));
	vars.set("path/scripts", Variant("scripts"));
	vars.set("iapi_db_type", Variant("sqlite"));
	vars.set("sqlite_db_file", Variant("sqlite.db"));
	vars.set("path/scripts", Variant("./scripts"));
	vars.set("http_resource_host", Variant("localhost"));
	vars.set("http_resource_port", Variant(80));
	vars.set("audio/sample_ram", Variant(5242880));
	vars.set("audio/sw_mixing_rate", Variant(44100));
	vars.set("audio/sw_bits", Variant(16));
	vars.set("audio/sw_stereo", Variant(true));
	vars.set("audio/sw_buffer_size", Variant(1024));
	vars.set("audio/sw_gain", Variant(0.7));
	vars.set("render/render_list_size_kb", Variant(2048));
	vars.set("render/render_list_elements", Variant(32768));
	// The largest reply body the map-service client takes, in bytes.
	vars.set("map_server/max_map_size", Variant(67108864));

	// The old head must be saved before it is overwritten, or the earlier objects would drop off
	// the chain.
	replaced = singleton;
	singleton = this;
	path_translator_func = translate_with_settings;
}

GlobalVars::~GlobalVars() {
	// Walks the links themselves, so the head and a middle object are removed alike: with C, B, A
	// newest first, destroying B makes C's link point to A and leaves the singleton alone.
	for (GlobalVars **link = &singleton; *link; link = &(*link)->replaced) {
		if (*link == this) {
			*link = replaced;
			break;
		}
	}
	// Cleared only when no object is left and the hook is still this one, so a translator
	// installed by other code stays in place.
	if (!singleton && path_translator_func == translate_with_settings)
		path_translator_func = nullptr;
}
