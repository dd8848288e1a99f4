#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <algorithm>

#include "fileio/serializer_array.h"
#include "game/variant_file.h"
#include "tests/game/file_bytes.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/posix_file_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"
#include "types/math/vector3.h"

using Corvelle::VariantFile;

class VariantFileTest : public PosixFileTest {
protected:
	std::string bytes_of(const std::string &p_name) const { return dir.read_file(p_name); }

	// Replaces bytes of a file in place, keeping the file (and whoever holds
	// it open).
	void patch(const std::string &p_name, long p_at, const std::string &p_bytes) const {
		std::fstream f(dir / p_name, std::ios::in | std::ios::out | std::ios::binary);
		f.seekp(p_at);
		f.write(p_bytes.data(), std::streamsize(p_bytes.size()));
	}
};

// A value's byte form: what two equal values share.
static std::vector<Uint8> value_bytes(const Variant &p_value) {
	SerializerArray writer;
	writer.add_variant(p_value);
	return to_vector(writer.get_array());
}

// The files this process holds open, by their paths.
static std::set<std::string> open_files() {
	std::set<std::string> paths;
	for (int fd = 0; fd < 1024; fd++) {
		char link[64], target[PATH_MAX];
		snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
		ssize_t len = readlink(link, target, sizeof(target) - 1);
		if (len > 0)
			paths.insert(std::string(target, size_t(len)));
	}
	return paths;
}

TEST_F(VariantFileTest, WritesTheBlocksAndValuesByteForByte) {
	{
		VariantFile vf;
		vf.set_var("id", Variant(7));
		ASSERT_EQ(vf.save(path("one")), OK);
	}
	EXPECT_EQ(bytes_of("one"), FileBytes().string_array({ "id" }).int_array({ 20 }).int_value(7).bytes);
	EXPECT_EQ(bytes_of("one").size(), 25u);

	// No variables: both blocks all the same, with a count of 0.
	{
		VariantFile vf;
		ASSERT_EQ(vf.save(path("none")), OK);
	}
	EXPECT_EQ(bytes_of("none"), std::string("\x16\0\0\0\0\x14\0\0\0\0", 10));
	VariantFile loaded;
	ReportRecorder recorder;
	ASSERT_EQ(loaded.load(path("none")), OK);
	EXPECT_FALSE(loaded.has_var("id"));
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(VariantFileTest, EveryValueComesBackUnderItsName) {
	DVector<int> numbers;
	numbers.push_back(-1);
	numbers.push_back(1 << 30);
	DVector<Variant> mixed;
	mixed.push_back(Variant("map"));
	mixed.push_back(Variant(Vector3(1, 2.5f, -3)));
	DVector<Uint8> bytes;
	bytes.push_back(0);
	bytes.push_back(255);
	Variant runs, list, data;
	runs.set_int_array(numbers);
	list.set_variant_array(mixed);
	data.set_byte_array(bytes);
	struct Case {
		const char *name;
		Variant value;
	};
	const Case cases[] = {
		{ "name", Variant("Tower of \xc3\xa9toiles") },
		{ "points", Variant(-12) },
		{ "rating", Variant(3.75) },
		{ "runs", runs },
		{ "mixed", list },
		{ "data", data },
		{ "nothing", Variant() },
		{ "\xc3\xa9t\xc3\xa9", Variant(true) },
	};
	{
		VariantFile vf;
		for (const Case &c : cases)
			vf.set_var(String::from_utf8(c.name), c.value);
		ASSERT_EQ(vf.save(path("all")), OK);
	}
	VariantFile vf;
	ASSERT_EQ(vf.load(path("all")), OK);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_TRUE(vf.has_var(String::from_utf8(c.name)));
		Variant value = vf.get_var(String::from_utf8(c.name));
		EXPECT_EQ(value.get_type(), c.value.get_type());
		EXPECT_EQ(value_bytes(value), value_bytes(c.value));
	}
}

// The values are read where they lie, on first use: what the file holds at
// that moment is what comes back, and from then on the stored copy.
TEST_F(VariantFileTest, AValueIsReadFromTheFileOnFirstUseOnly) {
	{
		VariantFile vf;
		vf.set_var("a", Variant(1));
		ASSERT_EQ(vf.save(path("f")), OK);
	}
	VariantFile vf;
	ASSERT_EQ(vf.load(path("f")), OK);
	const long value_at = long(FileBytes().string_array({ "a" }).int_array({ 0 }).size());
	patch("f", value_at, FileBytes().int_value(2).bytes);
	EXPECT_TRUE(vf.has_var("a"));
	EXPECT_FALSE(vf.has_var("b"));
	EXPECT_EQ(int(vf.get_var("a")), 2);
	patch("f", value_at, FileBytes().int_value(3).bytes);
	EXPECT_EQ(int(vf.get_var("a")), 2);
}

TEST_F(VariantFileTest, SavingKeepsEveryValueAndBindsTheObjectToTheNewFile) {
	{
		VariantFile vf;
		vf.set_var("map", Variant("bytes of a map"));
		vf.set_var("title", Variant("Maze"));
		vf.set_var("id", Variant(4));
		ASSERT_EQ(vf.save(path("cache")), OK);
	}
	VariantFile vf;
	ASSERT_EQ(vf.load(path("cache")), OK);
	EXPECT_EQ(utf8_of(vf.get_var("title")), "Maze"); // the others stay unread
	vf.set_var("id", Variant(5));
	vf.set_var("new", Variant(6));
	// Over the very file the unread value is still in.
	ASSERT_EQ(vf.save(path("cache")), OK);
	VariantFile again;
	ASSERT_EQ(again.load(path("cache")), OK);
	EXPECT_EQ(utf8_of(again.get_var("map")), "bytes of a map");
	EXPECT_EQ(utf8_of(again.get_var("title")), "Maze");
	EXPECT_EQ(int(again.get_var("id")), 5);
	EXPECT_EQ(int(again.get_var("new")), 6);

	ASSERT_EQ(again.save(path("first")), OK);
	ASSERT_EQ(again.save(path("second")), OK);
	std::set<std::string> held = open_files();
	EXPECT_EQ(held.count(dir / "first"), 0u);
	EXPECT_EQ(held.count(dir / "second"), 1u);
	EXPECT_EQ(held.count(dir / "cache"), 1u); // `vf`'s
	EXPECT_EQ(bytes_of("first"), bytes_of("second"));
}

TEST_F(VariantFileTest, AMissingNameOrFileIsReportedAndGivesNothing) {
	VariantFile vf;
	vf.set_var("kept", Variant(1));
	ReportRecorder recorder;
	EXPECT_EQ(vf.get_var("absent").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Condition ' !has_var(p_name) ' failed. returned: Variant()" }));

	// A failed save keeps the variables; a failed load starts empty.
	recorder.clear();
	EXPECT_EQ(vf.save(path("no/such/folder/f")), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(int(vf.get_var("kept")), 1);
	EXPECT_EQ(vf.load(path("missing")), ERR_FILE_CANT_OPEN);
	EXPECT_FALSE(vf.has_var("kept"));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({
										   "Condition ' err != OK ' failed. returned: err",
										   "Condition ' err != OK ' failed. returned: err",
								   }));
}

// Nothing checks that a position is the one its value was written at: a
// wrong one inside the file gives what decodes there; one outside gives nil.
TEST_F(VariantFileTest, APositionIsTakenAsTheFileGivesIt) {
	FileBytes file;
	file.string_array({ "a", "b", "c" });
	Uint32 values = file.size() + 5 + 12;
	file.int_array({ values, values, 1000 }).int_value(9);
	dir.write_file("f", file.bytes);

	VariantFile vf;
	ASSERT_EQ(vf.load(path("f")), OK);
	EXPECT_EQ(int(vf.get_var("b")), 9);
	ReportRecorder recorder;
	EXPECT_EQ(vf.get_var("c").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({
										   "variable file: the value of \"c\" lies at 1000, outside the file",
										   "Condition ' ((VariantFile*)this)->load_var(p_name) != OK ' failed. returned: Variant()",
								   }));
	// Position 0 holds the names block, which reads as a value too.
	dir.write_file("g", FileBytes().string_array({ "x" }).int_array({ 0 }).bytes);
	ASSERT_EQ(vf.load(path("g")), OK);
	Variant names = vf.get_var("x");
	ASSERT_EQ(names.get_type(), Variant::STRING_ARRAY);
	EXPECT_EQ(utf8_of(names.get_string_array()[0]), "x");
}

// Counts and lengths are the file's word: each is held against the bytes
// the file has left, and what cannot be read is left out with a report.
TEST_F(VariantFileTest, DamagedBlocksLoadWhatTheyHoldAndNoMore) {
	struct Case {
		const char *what;
		std::string bytes;
		std::vector<std::string> names; // those that load
		std::string report;
	};
	FileBytes two;
	two.string_array({ "a", "b" });
	const Uint32 two_values = two.size() + 5 + 8;
	const Case cases[] = {
		{ "empty file", "", {}, "variable file ends before its names block: no variables" },
		{ "4 000 000 000 names", FileBytes().u8(22).u32(4000000000u).text("a").bytes, {}, "variable file claims 4000000000 names, only 5 bytes left: no variables" },
		{ "a name past the end", FileBytes().u8(22).u32(1).u32(1000).bytes + "abc", {}, "Condition ' len>left ' failed. returned: \"\"" },
		{ "names of another type", FileBytes().u8(20).u32(1).u32(0).bytes, {}, "variable file names block has type 20, not 22 (STRING_ARRAY): no variables" },
		{ "no offsets block", FileBytes().string_array({ "a" }).bytes, {}, "variable file ends before its offsets block: no variables" },
		{ "4 000 000 000 offsets", FileBytes().string_array({ "a" }).u8(20).u32(4000000000u).int_value(1).bytes, {}, "variable file claims 4000000000 offsets, only 5 bytes left: no variables" },
		{ "one offset for two names", FileBytes().string_array({ "a", "b" }).int_array({ two_values - 4 }).int_value(1).bytes, { "a" }, "variable file has 2 names but 1 offsets: the names without an offset are left out" },
		{ "offsets of another type", FileBytes().string_array({ "a", "b" }).u8(22).u32(0).bytes, { "a", "b" }, "variable file offsets block has type 22, not 20 (INT_ARRAY): every value is read at position 0" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		dir.write_file("f", c.bytes);
		VariantFile vf;
		vf.set_var("old", Variant(1));
		ReportRecorder recorder;
		EXPECT_EQ(vf.load(path("f")), OK);
		EXPECT_TRUE(recorder.has(c.report)) << ::testing::PrintToString(recorder.messages());
		EXPECT_FALSE(vf.has_var("old"));
		for (const char *name : { "a", "b" }) {
			bool listed = std::find(c.names.begin(), c.names.end(), name) != c.names.end();
			EXPECT_EQ(vf.has_var(name), listed) << name;
		}
	}
}

// Every prefix of a real file loads without harm: what is there is given,
// a value cut short is nil or the part that was there.
TEST_F(VariantFileTest, EveryPrefixOfAFileLoadsSafely) {
	{
		VariantFile vf;
		DVector<Variant> elements;
		elements.push_back(Variant("x"));
		elements.push_back(Variant(3));
		Variant list;
		list.set_variant_array(elements);
		vf.set_var("list", list);
		vf.set_var("name", Variant("abc"));
		ASSERT_EQ(vf.save(path("whole")), OK);
	}
	const std::string whole = bytes_of("whole");
	ReportRecorder recorder;
	for (size_t len = 0; len < whole.size(); len++) {
		SCOPED_TRACE(len);
		dir.write_file("cut", whole.substr(0, len));
		VariantFile vf;
		ASSERT_EQ(vf.load(path("cut")), OK);
		for (const char *name : { "list", "name" })
			if (vf.has_var(name))
				vf.get_var(name);
		EXPECT_EQ(vf.save(path("resaved")), OK);
	}
}

// A disk that fills up (a file size limit, in a child process that alone
// gets it) makes the save fail instead of leaving a cut file reported as
// written; the values stay in memory, the file saved before stays whole
// (also when it is the one the values were loaded from), and a later save
// can still succeed.
TEST_F(VariantFileTest, AWriteTheDiskRefusedIsNotASuccess) {
	{
		VariantFile first;
		first.set_var("big", Variant("the first"));
		first.set_var("other", Variant(7));
		ASSERT_EQ(first.save(path("big")), OK);
	}
	const std::string earlier = bytes_of("big");
	auto in_child = [&]() -> int {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = { 1000, 1000 };
		setrlimit(RLIMIT_FSIZE, &limit);
		VariantFile vf;
		bool ok = vf.load(path("big")) == OK;
		vf.set_var("big", Variant(String(std::string(3000, 'm').c_str())));
		ReportRecorder recorder;
		ok = ok && vf.save(path("big")) == ERR_FILE_CANT_WRITE;
		ok = ok && recorder.has("variable file \"" + (dir / "big") + "\" was not written whole: the disk refused bytes");
		ok = ok && bytes_of("big") == earlier && !dir.exists("big.tmp");
		ok = ok && String(vf.get_var("big")).length() == 3000 && vf.get_var("other").get_int() == 7;
		vf.set_var("big", Variant("small"));
		ok = ok && vf.save(path("small")) == OK;
		return ok ? 0 : 1;
	};
	EXPECT_EXIT(_exit(in_child()), ::testing::ExitedWithCode(0), "");
}
