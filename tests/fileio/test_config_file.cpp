#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/config_file.h"
#include "tests/support/posix_file_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

namespace {

// Writes down every signal of a ConfigFile, in order.
struct ConfigLog : SignalTarget {
	std::vector<std::string> events;

	void on_entry(String p_section, String p_key, String p_value) {
		events.push_back("entry " + utf8_of(p_section) + "|" + utf8_of(p_key) + "|" + utf8_of(p_value));
	}
	void on_begin(String p_section) { events.push_back("begin " + utf8_of(p_section)); }
	void on_end(String p_section) { events.push_back("end " + utf8_of(p_section)); }
	void on_finished() { events.push_back("finished"); }

	void listen(ConfigApi &p_config) {
		p_config.read_entry_signal.connect(Method3<String, String, String>(this, &ConfigLog::on_entry));
		p_config.read_section_begin_signal.connect(Method1<String>(this, &ConfigLog::on_begin));
		p_config.read_section_end_signal.connect(Method1<String>(this, &ConfigLog::on_end));
		p_config.read_finished_signal.connect(Method(this, &ConfigLog::on_finished));
	}
};

class ConfigFileTest : public PosixFileTest {
protected:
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
