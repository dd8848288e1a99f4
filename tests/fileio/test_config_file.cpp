#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "drivers/posix/dir_access_posix.h"
#include "fileio/config_file.h"
#include "os/memory.h"
#include "tests/support/posix_file_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

namespace {

// Writes down every signal of a ConfigFile, in order; then, when it is set,
// calls after_event with the event, as a script's handler would go on.
struct ConfigLog : SignalTarget {
	std::vector<std::string> events;
	std::function<void(const std::string &)> after_event;

	void note(const std::string &p_event) {
		events.push_back(p_event);
		if (after_event)
			after_event(p_event);
	}
	void on_entry(String p_section, String p_key, String p_value) {
		note("entry " + utf8_of(p_section) + "|" + utf8_of(p_key) + "|" + utf8_of(p_value));
	}
	void on_begin(String p_section) { note("begin " + utf8_of(p_section)); }
	void on_end(String p_section) { note("end " + utf8_of(p_section)); }
	void on_finished() { note("finished"); }

	void listen(ConfigApi &p_config) {
		p_config.read_entry_signal.connect(Method3<String, String, String>(this, &ConfigLog::on_entry));
		p_config.read_section_begin_signal.connect(Method1<String>(this, &ConfigLog::on_begin));
		p_config.read_section_end_signal.connect(Method1<String>(this, &ConfigLog::on_end));
		p_config.read_finished_signal.connect(Method(this, &ConfigLog::on_finished));
	}
};

class ConfigFileTest : public PosixFileTest {
protected:
	// A save renames its finished file into place through the driver.
	void SetUp() override {
		PosixFileTest::SetUp();
		DirAccessPosix::register_driver();
	}
	void TearDown() override {
		DirAccess::create_func = nullptr;
		PosixFileTest::TearDown();
	}

	// The events that loading p_bytes emits.
	std::vector<std::string> load_events(const std::string &p_bytes) {
		dir.write_file("game.cfg", p_bytes);
		ConfigFile config(file);
		config.set_path(path("game.cfg"));
		ConfigLog log;
		log.listen(config);
		EXPECT_EQ(config.load(), OK);
		EXPECT_FALSE(file->is_open());
		return log.events;
	}
};

// The POSIX file whose writes fail once p_budget bytes have gone out, as a
// disk that fills up would make them.
class RefusingFile : public FileAccessPosix {
	int budget;
	bool refused = false;

public:
	Error get_error() const override { return refused ? ERR_FILE_CANT_WRITE : FileAccessPosix::get_error(); }
	void store_8(Uint8 p_byte) override { store_buffer(&p_byte, 1); }
	void store_buffer(const Uint8 *p_src, int p_length) override {
		int taken = p_length < budget ? p_length : budget;
		budget -= taken;
		FileAccessPosix::store_buffer(p_src, taken);
		refused = refused || taken < p_length;
	}
	explicit RefusingFile(int p_budget) :
			budget(p_budget) {}
};

// Writes what it is told from inside the write signal, as a listener does.
struct ConfigWriter : SignalTarget {
	ConfigApi *config = nullptr;
	std::function<void(ConfigApi &)> write;
	void on_write() { write(*config); }
};

} // namespace

TEST_F(ConfigFileTest, ReadingEmitsSectionsAndEntriesInFileOrder) {
	typedef std::vector<std::string> Events;
	struct Case {
		const char *name;
		std::string bytes;
		Events events;
	};
	const Case cases[] = {
		{ "one section, one entry", "[audio]\nsw_bits = 8\n",
				{ "begin audio", "entry audio|sw_bits|8", "finished" } },
		{ "a second header ends the first section", "[a]\nx=1\n[b]\ny=2\n",
				{ "begin a", "entry a|x|1", "end a", "begin b", "entry b|y|2", "finished" } },
		{ "entries before any header", "k=v\n[s]\n",
				{ "entry |k|v", "begin s", "finished" } },
		{ "CR LF line ends", "[audio]\r\nsw_bits = 8\r\n",
				{ "begin audio", "entry audio|sw_bits|8", "finished" } },
		{ "a value holding '='", "a = b = c\n", { "entry |a|b = c", "finished" } },
		{ "a trailing comment", "x = 1 ; note\n", { "entry |x|1", "finished" } },
		{ "blanks and tabs around", " \t key \t=\t value \t\n", { "entry |key|value", "finished" } },
		{ "skipped lines", "; only a comment\n=v\nno equals sign\n\n   \n", { "finished" } },
		{ "an unclosed header loses its last unit", "[abc\n", { "begin ab", "finished" } },
		{ "blanks inside the brackets stay", "[ a b ]\n", { "begin  a b ", "finished" } },
		// Without its line feed, the last line is cut by the end of the file.
		{ "a final line without a line feed", "a=1\nb=2", { "entry |a|1", "finished" } },
		{ "an empty file", "", { "finished" } },
		// Bytes are units of the same value, not UTF-8: E9 is U+00E9.
		{ "a byte above 127", "name=n\xE9\n", { "entry |name|n\xC3\xA9", "finished" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(load_events(c.bytes), c.events);
	}
}

// What is read stays the same; each line that is skipped or taken otherwise
// than it reads is reported with the file's path and the line's number.
TEST_F(ConfigFileTest, LinesThatAreNoSettingAreReportedWithPathAndLine) {
	typedef std::vector<std::string> Lines;
	const std::string file = utf8_of(path("game.cfg"));
	struct Case {
		const char *name;
		std::string bytes;
		Lines events;
		Lines reports;
	};
	const Case cases[] = {
		{ "a line without '='", "[video]\nwidth = 640\nheight 480\n",
				{ "begin video", "entry video|width|640", "finished" },
				{ file + ":3: neither a [section] nor a key = value setting, ignored" } },
		{ "a setting without a key", "a=1\n = 2\n", { "entry |a|1", "finished" },
				{ file + ":2: a setting without a key, ignored" } },
		{ "a header without ']'", "a=1\r\n[abc ; note\r\nb=2\r\n", { "entry |a|1", "begin ab", "entry ab|b|2", "finished" },
				{ file + ":2: a section header without its closing ']', taken as [ab]" } },
		{ "a last line without its line end", "a=1\nb=2", { "entry |a|1", "finished" },
				{ file + ":2: the last line has no line end, ignored" } },
		{ "two broken lines", "x\n\ny\n", { "finished" },
				{ file + ":1: neither a [section] nor a key = value setting, ignored",
						file + ":3: neither a [section] nor a key = value setting, ignored" } },
		{ "comments, blanks and a last comment", "; c\n\n \t\r\n[s]\nk = v ; c\n; end", { "begin s", "entry s|k|v", "finished" }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		EXPECT_EQ(load_events(c.bytes), c.events);
		EXPECT_EQ(recorder.messages(), c.reports);
	}
}

// A listener may free the settings file from its own handler (a script's
// delete once it has read what it wanted): the load stops there, touches
// nothing of the freed object again, closes the file it opened and answers
// OK.
TEST_F(ConfigFileTest, AListenerMayFreeTheSettingsFileWhileItIsRead) {
	struct Case {
		const char *freed_at;
		std::vector<std::string> events;
	};
	const Case cases[] = {
		{ "begin a", { "begin a" } },
		{ "entry a|x|1", { "begin a", "entry a|x|1" } },
		{ "end a", { "begin a", "entry a|x|1", "end a" } },
		{ "finished", { "begin a", "entry a|x|1", "end a", "begin b", "entry b|y|2", "finished" } },
	};
	dir.write_file("game.cfg", "[a]\nx=1\n[b]\ny=2\n");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.freed_at);
		ConfigFile *config = pool_new(ConfigFile(file));
		config->set_path(path("game.cfg"));
		ConfigLog log;
		log.listen(*config);
		log.after_event = [&](const std::string &p_event) {
			if (p_event == c.freed_at) {
				pool_delete(config);
				config = nullptr;
			}
		};
		ReportRecorder recorder; // the signal freed while it emits says so
		EXPECT_EQ(config->load(), OK);
		EXPECT_EQ(config, nullptr);
		EXPECT_EQ(log.events, c.events);
		EXPECT_FALSE(file->is_open());
		// The file is free for the next reader.
		EXPECT_EQ(file->open(path("game.cfg"), FileAccess::READ), OK);
		file->close();
	}
}

TEST_F(ConfigFileTest, WritingHappensInsideTheWriteSignal) {
	struct Case {
		const char *name;
		std::function<void(ConfigApi &)> write;
		std::string bytes;
	};
	const Case cases[] = {
		{ "an entry with a comment", [](ConfigApi &c) { c.add_entry("k", "v", "note"); }, "k=v ; note\n" },
		{ "a section and an entry without comment",
				[](ConfigApi &c) {
					c.set_section("audio");
					c.add_entry("sw_bits", "8", "");
				},
				"\n[audio]\n\nsw_bits=8 \n" },
		// Units above 127 become "?", one byte per unit.
		{ "a unit above 127", [](ConfigApi &c) { c.add_entry("name", String::from_utf8("n\xC3\xA9"), ""); }, "name=n? \n" },
		{ "nothing written", [](ConfigApi &) {}, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ConfigFile config(file);
		config.set_path(path("out.cfg"));
		ConfigWriter writer;
		writer.config = &config;
		writer.write = c.write;
		config.write_entry_signal.connect(Method(&writer, &ConfigWriter::on_write));
		EXPECT_EQ(config.save(), OK);
		EXPECT_FALSE(file->is_open());
		EXPECT_EQ(dir.read_file("out.cfg"), c.bytes);
	}
}

TEST_F(ConfigFileTest, WritingOutsideSaveReportsAndWritesNothing) {
	ConfigFile config(file);
	config.set_path(path("out.cfg"));
	ReportRecorder recorder;
	config.set_section("audio");
	config.add_entry("k", "v", "");
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !file->is_open() ' failed.",
										   "Condition ' !file->is_open() ' failed." }));
	EXPECT_FALSE(dir.exists("out.cfg"));
}

TEST_F(ConfigFileTest, RefusedPathsReportAndEmitNothing) {
	ConfigLog log;
	ConfigFile config(file);
	log.listen(config);
	ConfigWriter writer;
	writer.config = &config;
	writer.write = [&](ConfigApi &) { log.events.push_back("write"); };
	config.write_entry_signal.connect(Method(&writer, &ConfigWriter::on_write));

	{
		ReportRecorder recorder;
		EXPECT_EQ(config.load(), ERR_INVALID_PARAMETER);
		EXPECT_EQ(config.save(), ERR_INVALID_PARAMETER);
		const std::string message = "Condition ' path==\"\" ' failed. returned: ERR_INVALID_PARAMETER";
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ message, message }));
	}
	{
		ReportRecorder recorder;
		config.set_path(path("missing.cfg"));
		EXPECT_EQ(config.load(), ERR_FILE_CANT_OPEN);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "configuration file cannot be opened for reading: " + utf8_of(path("missing.cfg")),
											   "Condition ' err ' failed. returned: err" }));
	}
	{
		ReportRecorder recorder;
		config.set_path(path("no/such/folder/out.cfg"));
		EXPECT_EQ(config.save(), ERR_FILE_CANT_OPEN);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "configuration file cannot be opened for writing: " + utf8_of(path("no/such/folder/out.cfg")),
											   "Condition ' err ' failed. returned: err" }));
	}
	EXPECT_TRUE(log.events.empty());
}

TEST_F(ConfigFileTest, WrittenFileReadsBack) {
	ConfigFile config(file);
	config.set_path(path("round.cfg"));
	ConfigWriter writer;
	writer.config = &config;
	writer.write = [](ConfigApi &c) {
		c.add_entry("top", "1", "");
		c.set_section("video");
		c.add_entry("width", "640", "pixels");
		c.add_entry("title", "a = b", "");
	};
	config.write_entry_signal.connect(Method(&writer, &ConfigWriter::on_write));
	ASSERT_EQ(config.save(), OK);
	EXPECT_EQ(load_events(dir.read_file("round.cfg")),
			(std::vector<std::string>{ "entry |top|1", "begin video", "entry video|width|640", "entry video|title|a = b", "finished" }));
}

// An entry or section whose text would not read back as written (a line
// break would start a line of its own, an empty key reads back as nothing,
// a ';' starts a comment, a '=' in a key splits it, a '[' makes a header)
// is refused with a report and writes nothing; the lines round it are
// written and read back as they would be without it.
TEST_F(ConfigFileTest, TextsThatWouldNotReadBackAreRefused) {
	const std::string where = utf8_of(path("out.cfg"));
	struct Case {
		const char *name;
		std::function<void(ConfigApi &)> write;
		std::string report;
	};
	const Case cases[] = {
		{ "a line feed in the value", [](ConfigApi &c) { c.add_entry("k", "v\nx = injected", ""); },
				"configuration entry \"k\" not written, its value holds a line break: " },
		{ "a carriage return in the value", [](ConfigApi &c) { c.add_entry("k", "v\r", ""); },
				"configuration entry \"k\" not written, its value holds a line break: " },
		{ "a line feed in the comment", [](ConfigApi &c) { c.add_entry("k", "v", "comment\nmore"); },
				"configuration entry \"k\" not written, its comment holds a line break: " },
		{ "a line feed in the key", [](ConfigApi &c) { c.add_entry("x = injected\nk", "v", ""); },
				"configuration entry not written, its key holds a line break: " },
		{ "an empty key", [](ConfigApi &c) { c.add_entry("", "", ""); }, "configuration entry not written, its key is empty: " },
		{ "a key of blanks", [](ConfigApi &c) { c.add_entry("  ", "v", ""); }, "configuration entry not written, its key is empty: " },
		{ "a line feed in a section name", [](ConfigApi &c) { c.set_section("s]\nx = injected\n[t"); },
				"configuration section not written, its name holds a line break: " },
		{ "a ';' in the value", [](ConfigApi &c) { c.add_entry("name", "Bob; the great", ""); },
				"configuration entry \"name\" not written, its value holds a ';': " },
		{ "a quoted ';' in the value", [](ConfigApi &c) { c.add_entry("name", "\"a;b\"", ""); },
				"configuration entry \"name\" not written, its value holds a ';': " },
		{ "a ';' in the key", [](ConfigApi &c) { c.add_entry("k;x", "v", ""); }, "configuration entry not written, its key holds a ';': " },
		{ "a '=' in the key", [](ConfigApi &c) { c.add_entry("a=b", "v", ""); }, "configuration entry not written, its key holds a '=': " },
		{ "a key that reads as a section", [](ConfigApi &c) { c.add_entry(" [k]", "v", ""); },
				"configuration entry not written, its key begins with a '[': " },
		{ "a ';' in a section name", [](ConfigApi &c) { c.set_section("s;t"); }, "configuration section not written, its name holds a ';': " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ConfigFile config(file);
		config.set_path(path("out.cfg"));
		ConfigWriter writer;
		writer.config = &config;
		writer.write = [&](ConfigApi &p_config) {
			p_config.add_entry("before", "1", "");
			c.write(p_config);
			p_config.add_entry("after", "2", "kept");
		};
		config.write_entry_signal.connect(Method(&writer, &ConfigWriter::on_write));
		ReportRecorder recorder;
		EXPECT_EQ(config.save(), OK);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report + where });
		EXPECT_EQ(dir.read_file("out.cfg"), "before=1 \nafter=2 ; kept\n");
		EXPECT_EQ(load_events(dir.read_file("out.cfg")), (std::vector<std::string>{ "entry |before|1", "entry |after|2", "finished" }));
	}
}

// A save the disk refuses part way never replaces the settings that were
// there: the call fails, says so with the file's path, and leaves neither a
// cut file nor its temporary behind.
TEST_F(ConfigFileTest, AFailedSaveKeepsTheEarlierFile) {
	const std::string earlier = "[audio]\nsw_bits=16 \n";
	dir.write_file("game.cfg", earlier);
	const std::string long_value(4000, 'v');
	auto save_with = [&](FileAccess *p_file) {
		ConfigFile config(p_file);
		config.set_path(path("game.cfg"));
		ConfigWriter writer;
		writer.config = &config;
		writer.write = [&](ConfigApi &c) {
			c.set_section("audio");
			c.add_entry("sw_bits", "8", "");
			c.add_entry("note", String(long_value.c_str()), "");
		};
		config.write_entry_signal.connect(Method(&writer, &ConfigWriter::on_write));
		return config.save();
	};
	const std::vector<std::string> reports = { "configuration file was not written whole, the earlier one is kept: " + utf8_of(path("game.cfg")) };

	// Refused after the first 20 bytes.
	{
		RefusingFile refusing(20);
		ReportRecorder recorder;
		EXPECT_EQ(save_with(&refusing), ERR_FILE_CANT_WRITE);
		EXPECT_EQ(recorder.messages(), reports);
		EXPECT_EQ(dir.read_file("game.cfg"), earlier);
		EXPECT_FALSE(dir.exists("game.cfg.tmp"));
	}
	// The same, the settings file freed by the listener that wrote (a
	// script's delete in its handler): the save still ends in order and
	// names the file.
	{
		RefusingFile refusing(20);
		ConfigFile *config = pool_new(ConfigFile(&refusing));
		config->set_path(path("game.cfg"));
		ConfigWriter writer;
		writer.config = config;
		writer.write = [&](ConfigApi &c) {
			c.add_entry("note", String(long_value.c_str()), "");
			pool_delete(config);
			config = nullptr;
		};
		config->write_entry_signal.connect(Method(&writer, &ConfigWriter::on_write));
		ReportRecorder recorder;
		EXPECT_EQ(config->save(), ERR_FILE_CANT_WRITE);
		EXPECT_TRUE(recorder.has(reports[0]));
		EXPECT_EQ(dir.read_file("game.cfg"), earlier);
		EXPECT_FALSE(dir.exists("game.cfg.tmp"));
	}
	// A size limit, which stdio meets only when it flushes; in a child
	// process, which alone gets the limit.
	auto in_child = [&]() -> int {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = { 1000, 1000 };
		setrlimit(RLIMIT_FSIZE, &limit);
		ReportRecorder recorder;
		bool ok = save_with(file) == ERR_FILE_CANT_WRITE;
		ok = ok && recorder.messages() == reports;
		ok = ok && dir.read_file("game.cfg") == earlier && !dir.exists("game.cfg.tmp");
		return ok ? 0 : 1;
	};
	EXPECT_EXIT(_exit(in_child()), ::testing::ExitedWithCode(0), "");

	// With room to write, the new settings take the file's place.
	ASSERT_EQ(save_with(file), OK);
	EXPECT_EQ(dir.read_file("game.cfg"), "\n[audio]\n\nsw_bits=8 \nnote=" + long_value + " \n");
	EXPECT_FALSE(dir.exists("game.cfg.tmp"));
}
