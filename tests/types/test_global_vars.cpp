/*
 * Checks how GlobalVars takes in settings, gives them back and uses them to turn prefixed paths
 * into plain ones. Values go in through set, config_entry or load_from_file and come out through
 * get; the path/ settings then steer translate_path and translate_content_path. Results are
 * compared as text, so one table of strings can cover several value types. Two pieces of global
 * state reach beyond a test's own objects: the file driver, which the fixture registers and
 * clears, and path_translator_func, which follows the GlobalVars objects as they are made and
 * destroyed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "drivers/posix/file_access_posix.h"
#include "os/path_translator.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_text.h"
#include "types/global_vars.h"

namespace {

String text(const char *p_utf8) {
	return String::from_utf8(p_utf8);
}

// The value in a form a test can compare: type, then display text.
std::string typed(const Variant &p_value) {
	std::string type;
	// The type name is part of the text so that values which print alike stay apart: the integer
	// 80 gives "INT 80", the string 80 gives "STRING 80".
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "NIL";
		case Variant::BOOL:
			return p_value.get_bool() ? "BOOL true" : "BOOL false";
		case Variant::INT:
			return "INT " + std::to_string(p_value.get_int());
		case Variant::REAL:
			return "REAL " + utf8_of(String::num(p_value.get_real()));
		case Variant::STRING:
			return "STRING " + utf8_of(p_value.get_string());
		default:
			return "other";
	}
}

// Adds a temporary folder and the POSIX file driver to the pool set-up, so that load_from_file has
// real files to open.
class GlobalVarsTest : public PoolTest {
protected:
	TempDir dir;

	void SetUp() override {
		PoolTest::SetUp();
		FileAccessPosix::register_driver();
	}
	void TearDown() override {
		// create_func is static and would outlast the test; clearing it keeps a later test from
		// opening files through a driver it never registered.
		FileAccess::create_func = nullptr;
		PoolTest::TearDown();
	}
	String path(const std::string &p_name) const { return text((dir / p_name).c_str()); }

	// What config_entry printed for one entry.
	std::string entry_output(GlobalVars &p_vars, const char *p_section, const char *p_key, const char *p_raw) {
		// The capture redirects the stdout of the whole process and gtest allows one at a time, so
		// each one has to be ended before the next call.
		testing::internal::CaptureStdout();
		p_vars.config_entry(text(p_section), text(p_key), text(p_raw));
		// Text still in the stdio buffer has to reach the redirected stream before the capture is
		// read.
		fflush(stdout);
		return testing::internal::GetCapturedStdout();
	}
};

TEST_F(GlobalVarsTest, StartsWithTheDefaultTable) {
	GlobalVars vars;
	struct Case {
		const char *key;
		const char *value;
	};
	const Case cases[] = {
		{ "path/resources", "STRING ." },
		{ "path/textures", "STRING textures" },
		{ "path/db", "STRING db_sqlite" },
		{ "path/scripts", "STRING ./scripts" },
		{ "iapi_db_type", "STRING sqlite" },
		{ "sqlite_db_file", "STRING sqlite.db" },
		{ "http_resource_host", "STRING localhost" },
		{ "http_resource_port", "INT 80" },
		{ "audio/sample_ram", "INT 5242880" },
		{ "audio/sw_mixing_rate", "INT 44100" },
		{ "audio/sw_bits", "INT 16" },
		{ "audio/sw_stereo", "BOOL true" },
		{ "audio/sw_buffer_size", "INT 1024" },
		{ "audio/sw_gain", "REAL 0.7" },
		{ "render/render_list_size_kb", "INT 2048" },
		{ "render/render_list_elements", "INT 32768" },
		{ "map_server/max_map_size", "INT 67108864" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		EXPECT_EQ(typed(vars.get(c.key)), c.value);
	}

	List<IAPI::PropertyInfo> list;
	vars.get_property_list(&list);
	// 17 is the number of rows above, so a default that is added or dropped has to be changed in
	// both places.
	EXPECT_EQ(list.size(), 17);
	for (List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next()) {
		SCOPED_TRACE(utf8_of(I->get().path));
		// The listed type is checked against what get returns for the same key, so the list cannot
		// drift from the stored values.
		EXPECT_EQ(I->get().type, vars.get(I->get().path).get_type());
		EXPECT_EQ(I->get().usage_flags, Uint32(IAPI::PropertyInfo::USAGE_DEFAULT));
	}
	EXPECT_EQ(utf8_of(vars.get_type()), "GlobalVars");
	EXPECT_TRUE(vars.is_type("GlobalVars"));
	EXPECT_TRUE(vars.is_type("IAPI"));
	EXPECT_FALSE(vars.is_type("Node"));
}

TEST_F(GlobalVarsTest, MissingKeyIsNilWithoutReport) {
	GlobalVars vars;
	ReportRecorder reports;
	EXPECT_EQ(vars.get("postgres_db_info").get_type(), Variant::NIL);
	EXPECT_EQ(reports.count(), 0u);
	// The key is not in the default table, so set has to create it here, not just overwrite it.
	vars.set("postgres_db_info", Variant("host=db"));
	EXPECT_EQ(typed(vars.get("postgres_db_info")), "STRING host=db");
}

TEST_F(GlobalVarsTest, EntriesAreTypedByTheirRawText) {
	struct Case {
		const char *section;
		const char *key;
		const char *raw;
		const char *stored_key;
		const char *value;
	};
	// The rows fix the order of the tests on the raw text: a quote makes a string, then a "." a
	// real, then yes or true and no or false a boolean, and the rest is read as an integer. The
	// words need not fill the text: "none" counts as no, and "yes and no" is settled by its yes.
	// Strings lose their quotes, escapes and outer blanks. A section is joined to its key with a
	// slash, while an empty one adds nothing.
	const Case cases[] = {
		{ "audio", "sw_gain", "0.5", "audio/sw_gain", "REAL 0.5" },
		{ "", "sw_gain", "0.5", "sw_gain", "REAL 0.5" },
		{ "", "iapi_db_type", "\"postgres\"", "iapi_db_type", "STRING postgres" },
		{ "", "iapi_db_type", "postgres", "iapi_db_type", "INT 0" }, // no marker: an integer
		{ "", "s", "'it\\'s'", "s", "STRING it's" },
		{ "", "s", "\"a\\\"b\"", "s", "STRING a\"b" },
		{ "", "s", "\"  padded \"", "s", "STRING padded" },
		{ "", "b", "yes", "b", "BOOL true" },
		{ "", "b", "true", "b", "BOOL true" },
		{ "", "b", "yes and no", "b", "BOOL true" },
		{ "", "b", "none", "b", "BOOL false" },
		{ "", "b", "false", "b", "BOOL false" },
		{ "", "n", "12", "n", "INT 12" },
		{ "", "n", "-3", "n", "INT -3" },
		{ "", "n", "0.5 yes", "n", "REAL 0.5" }, // a "." wins over everything but quotes
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.key) + " = " + c.raw);
		// Many rows use the same key, so each gets fresh settings and cannot pass on a value left
		// by the row before.
		GlobalVars vars;
		std::string printed = entry_output(vars, c.section, c.key, c.raw);
		EXPECT_EQ(typed(vars.get(c.stored_key)), c.value);
		// The first line shows the raw text, quotes included; the second shows the parsed string,
		// which is the expected value without the 7 characters of "STRING ".
		std::string expected = std::string("reading ") + c.stored_key + " : " + c.raw + "\n";
		// Only text entries print the second line.
		if (std::string(c.value).rfind("STRING ", 0) == 0)
			expected += std::string("setting var ") + c.stored_key + " to " + (c.value + 7) + "\n";
		EXPECT_EQ(printed, expected);
	}
}

TEST_F(GlobalVarsTest, PrintingMasksThePasswordAndStoresIt) {
	GlobalVars vars;
	std::string printed = entry_output(vars, "", "postgres_db_info", "\"host=db password=s3cret dbname=game\"");
	EXPECT_EQ(printed,
			"reading postgres_db_info : \"host=db password=*** dbname=game\"\n"
			"setting var postgres_db_info to host=db password=*** dbname=game\n");
	// Masking touches the printed copy alone; get still returns the whole text.
	EXPECT_EQ(typed(vars.get("postgres_db_info")), "STRING host=db password=s3cret dbname=game");
}

TEST_F(GlobalVarsTest, MaskingFindsEveryFormOfPassword) {
	struct Case {
		const char *text;
		const char *masked;
	};
	// Two notations are covered. In key=value text the value ends at a blank, or at the closing
	// quote if it is quoted, where \' does not close it; an unterminated quote hides everything to
	// the end. In a URL the part between the user's colon and the @ is hidden, and so is a
	// password parameter up to the next &. Values that merely begin with the word, as in
	// user=passwordless, stay readable, and so does a port after the host.
	const Case cases[] = {
		{ "host=db password=s3cret dbname=game", "host=db password=*** dbname=game" },
		{ "\"host=db password=s3cret\"", "\"host=db password=***\"" },
		{ "password = 's3 \\' cret' dbname=game", "password = *** dbname=game" },
		{ "host=db password='unterminated", "host=db password=***" },
		{ "postgresql://user:s3cret@db:5432/game", "postgresql://user:***@db:5432/game" },
		{ "\"postgres://user:s3cret@db\"", "\"postgres://user:***@db\"" },
		{ "postgresql://db/game?user=u&password=s3cret&sslmode=require", "postgresql://db/game?user=u&password=***&sslmode=require" },
		{ "postgresql://u:a@db/game?password=b", "postgresql://u:***@db/game?password=***" },
		{ "postgresql://user@db/game", "postgresql://user@db/game" },
		{ "host=db user=passwordless dbname=passwords", "host=db user=passwordless dbname=passwords" },
		{ "host=db sslmode=verify-full", "host=db sslmode=verify-full" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(utf8_of(GlobalVars::mask_passwords(text(c.text))), c.masked);
	}
}

TEST_F(GlobalVarsTest, FilesFillTheSettingsAndLaterFilesWin) {
	// The first entry stands before any section, so its key has no prefix. The remark after the
	// semicolon must not disturb the value.
	dir.write_file("game.cfg",
			"iapi_db_type = \"postgres\"\n"
			"[audio]\n"
			"sw_gain = 0.5 ; quieter\n"
			"sw_bits = 8\n");
	dir.write_file("game_override.cfg",
			"[audio]\n"
			"sw_bits = 24\n");
	GlobalVars vars;
	testing::internal::CaptureStdout();
	EXPECT_EQ(vars.load_from_file(path("game.cfg")), OK);
	EXPECT_EQ(vars.load_from_file(path("game_override.cfg")), OK);
	testing::internal::GetCapturedStdout();
	// One key for each case: sw_gain is in the first file only, sw_bits in both, and
	// sw_mixing_rate in neither, so it keeps its default.
	EXPECT_EQ(typed(vars.get("iapi_db_type")), "STRING postgres");
	EXPECT_EQ(typed(vars.get("audio/sw_gain")), "REAL 0.5");
	EXPECT_EQ(typed(vars.get("audio/sw_bits")), "INT 24");
	EXPECT_EQ(typed(vars.get("audio/sw_mixing_rate")), "INT 44100");
}

TEST_F(GlobalVarsTest, MissingFileReturnsTheOpenErrorAndChangesNothing) {
	GlobalVars vars;
	ReportRecorder reports;
	Error err = vars.load_from_file(path("missing.cfg"));
	EXPECT_NE(err, OK);
	// The error of a failed open is the driver's to choose, so it is taken from a second open of
	// the same path instead of being written down here.
	FileAccess *probe = FileAccess::create();
	EXPECT_EQ(err, probe->open(path("missing.cfg"), FileAccess::READ));
	pool_delete(probe);
	EXPECT_EQ(vars.load_from_file(""), ERR_INVALID_PARAMETER);
	List<IAPI::PropertyInfo> list;
	vars.get_property_list(&list);
	// Still the size of the default table: neither failed load added or removed a key.
	EXPECT_EQ(list.size(), 17);
	EXPECT_EQ(typed(vars.get("iapi_db_type")), "STRING sqlite");
}

TEST_F(GlobalVarsTest, PrefixesResolveAgainstTheFolderSettings) {
	GlobalVars vars;
	struct Case {
		const char *path;
		const char *translated;
	};
	const Case cases[] = {
		{ "script://main.lua", "././scripts/main.lua" },
		{ "tex://a.png", "./textures/a.png" },
		{ "db://objects", "./db_sqlite/objects" },
		{ "res://a res://b", "./a ./b" },
		{ "plain/path.txt", "plain/path.txt" },
		{ "http://x", "http://x" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(utf8_of(vars.translate_path(c.path)), c.translated);
	}
}

// A script subclass answers a folder setting itself.
class ScriptedVars : public GlobalVars {
public:
	Variant get(String p_path) override {
		if (p_path == "path/resources")
			return Variant("/r");
		return GlobalVars::get(p_path);
	}
};

TEST_F(GlobalVarsTest, TranslationAsksTheVirtualGet) {
	ScriptedVars vars;
	EXPECT_EQ(utf8_of(vars.translate_path("res://main.lua")), "/r/main.lua");
	// /r comes from the override and textures from the base table, so both lookups have to go
	// through get.
	EXPECT_EQ(utf8_of(vars.translate_path("tex://a.png")), "/r/textures/a.png");
}

TEST_F(GlobalVarsTest, ContentPathsNameOnlyGameResources) {
	GlobalVars vars;
	struct Case {
		const char *path;
		const char *translated; // "" when refused
	};
	const Case cases[] = {
		{ "res://models/a.dae", "./models/a.dae" },
		{ "tex://wall..png", "./textures/wall..png" },
		{ "maps/one.map", "maps/one.map" },
		{ "res://../x", "" },
		{ "res://a/../../x", "" },
		{ "..", "" },
		{ "/etc/x", "" },
		{ "res:///etc/x", "" },
		{ "http://x", "" },
		{ "file:///etc/passwd", "" },
		{ "a/res://b", "" },
		{ "res://http://x", "" },
		{ "res://a\\b", "" },
		{ "res://a/..", "" },
		{ "a/../", "" },
		{ "res://a/./b//c", "./a/./b//c" },
		{ "res://.../x", "./.../x" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ReportRecorder reports;
		EXPECT_EQ(utf8_of(vars.translate_content_path(text(c.path))), c.translated);
		EXPECT_EQ(reports.count(), c.translated[0] ? 0u : 1u);
		// EXPECT_EQ carries on after a failure, so the count is tested again before the first
		// report is read.
		if (!c.translated[0] && reports.count() == 1) {
			EXPECT_NE(reports.reports[0].message.find(c.path), std::string::npos) << reports.reports[0].message;
		}
	}
}

// A path of 50000 segments is checked in one pass, the parent folder found
// at its very end as at its start.
TEST_F(GlobalVarsTest, LongContentPathsAreCheckedToTheEnd) {
	GlobalVars vars;
	std::string segments;
	for (int i = 0; i < 50000; i++)
		segments += "a/";
	ReportRecorder reports;
	EXPECT_EQ(utf8_of(vars.translate_content_path(text(("res://" + segments + "x").c_str()))), "./" + segments + "x");
	EXPECT_EQ(reports.count(), 0u);
	// Here the parent folder has no slash behind it, so the last segment has to be checked at the
	// end of the text as well.
	EXPECT_EQ(utf8_of(vars.translate_content_path(text(("res://" + segments + "..").c_str()))), "");
	EXPECT_EQ(utf8_of(vars.translate_content_path(text(("../" + segments).c_str()))), "");
	EXPECT_EQ(reports.count(), 2u);
}

TEST_F(GlobalVarsTest, NewestIsTheSingletonAndTheDriversTranslator) {
	// Cleared first, so that the null expected at the end does not depend on what ran before.
	path_translator_func = nullptr;
	{
		GlobalVars first;
		EXPECT_EQ(GlobalVars::get_singleton(), &first);
		ScriptedVars second;
		EXPECT_EQ(GlobalVars::get_singleton(), &second);
		EXPECT_EQ(utf8_of(translate_os_path("res://a")), "/r/a");
	}
	// Both objects are gone by now; neither the singleton nor the hook may still point at one of
	// them.
	EXPECT_EQ(GlobalVars::get_singleton(), nullptr);
	EXPECT_EQ(path_translator_func, nullptr);
	EXPECT_EQ(utf8_of(translate_os_path("res://a")), "res://a");
}

// Settings a script makes and drops hand the paths back to start-up's: the
// newest one still alive is the singleton, whatever order they go in.
TEST_F(GlobalVarsTest, WhenTheSingletonGoesTheNewestLeftTakesOver) {
	path_translator_func = nullptr;
	GlobalVars startup;
	// A folder of its own tells this object's answers from the default "./" and from the "/r" of
	// ScriptedVars.
	startup.set("path/resources", Variant("/game"));
	{
		ScriptedVars script;
		EXPECT_EQ(GlobalVars::get_singleton(), &script);
	}
	EXPECT_EQ(GlobalVars::get_singleton(), &startup);
	EXPECT_EQ(utf8_of(translate_os_path("res://a")), "/game/a");

	// An older one going first leaves the singleton as it is; the newest
	// left is then the one before it.
	std::optional<GlobalVars> second(std::in_place);
	// Locals are destroyed in reverse order of creation; std::optional lets the middle object go
	// first.
	std::optional<GlobalVars> third(std::in_place);
	second.reset();
	EXPECT_EQ(GlobalVars::get_singleton(), &*third);
	// The object made just before this one is already destroyed, so the hand-over has to pass it
	// by and reach startup.
	third.reset();
	EXPECT_EQ(GlobalVars::get_singleton(), &startup);
	EXPECT_EQ(utf8_of(translate_os_path("res://a")), "/game/a");
}

} // namespace
