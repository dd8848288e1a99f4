#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <filesystem>
#include <string>
#include <vector>

#include "fileio/iapi_db_file.h"
#include "tests/support/report_recorder.h"
#include "tests/types/iapi/persist_test_support.h"

namespace {

typedef std::vector<std::string> Lines;

std::string u32(Uint32 p_value) {
	return bytes({ int(p_value & 0xFF), int((p_value >> 8) & 0xFF), int((p_value >> 16) & 0xFF), int(p_value >> 24) });
}

// A string in the file form of the streams: length, then the bytes.
std::string file_string(const std::string &p_text) {
	return u32(Uint32(p_text.size())) + p_text;
}

// The property data of an IAPIData with the given (path, encoded value) pairs.
std::string data_block(const std::vector<std::pair<std::string, std::string>> &p_pairs = {}) {
	std::string block = file_string("IAPIData");
	for (const auto &pair : p_pairs)
		block += file_string(pair.first) + pair.second;
	return block + file_string("");
}

// An object file, field by field.
std::string cxid(const std::string &p_path, const std::string &p_type = "IAPIData", const std::string &p_creation = file_string(""),
		const std::string &p_data = data_block(), const std::vector<Uint32> &p_dependencies = {}) {
	std::string file = "CXID" + u32(Uint32(p_path.size() + 1)) + p_path + '\0' + u32(Uint32(p_type.size() + 1)) + p_type + '\0';
	file += u32(Uint32(p_dependencies.size()));
	for (Uint32 id : p_dependencies)
		file += u32(id);
	return file + u32(Uint32(p_creation.size())) + p_creation + u32(Uint32(p_data.size())) + p_data;
}

// An object whose property data cannot be written when told so.
class Failing : public IAPIData {
public:
	bool fail = false;
	String persist_as() const override { return "IAPIData"; }
	Error serialize(Serializer *p_serializer, unsigned int p_usage) override {
		if (fail) {
			p_serializer->add_string("half");
			return FAILED;
		}
		return IAPIData::serialize(p_serializer, p_usage);
	}
};

} // namespace

class FileDBTest : public PersistTest {
protected:
	std::vector<IAPI_DB_File *> databases;

	// A new database over the test's directory, installed in the registry;
	// it goes with the test.
	IAPI_DB_File *open_db() {
		testing::internal::CaptureStdout();
		IAPI_DB_File *db = pool_new(IAPI_DB_File(String::from_utf8(dir.get_path().c_str())));
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "path is " + dir.get_path() + "\n");
		databases.push_back(db);
		persist->set_db(db);
		return db;
	}

	std::vector<std::string> files() const {
		std::vector<std::string> names;
		for (const auto &entry : std::filesystem::directory_iterator(dir.get_path()))
			names.push_back(entry.path().filename().string());
		std::sort(names.begin(), names.end());
		return names;
	}

	void TearDown() override {
		persist->set_db(nullptr);
		for (IAPI_DB_File *db : databases)
			pool_delete(db);
		PersistTest::TearDown();
	}
};

TEST_F(FileDBTest, ANewObjectBecomesTheFileOfTheNextId) {
	IAPI_DB_File *db = open_db();
	IAPIRef first = make_data();
	EXPECT_EQ(persist->save("x", first), OK);
	EXPECT_EQ(first->get_ID(), 0);
	EXPECT_EQ(files(), Lines{ "0" });
	const std::string want = bytes({ 0x43, 0x58, 0x49, 0x44 }) + u32(2) + "x" + '\0' + u32(9) + "IAPIData" + '\0' + u32(0) + u32(4) + u32(0) + u32(16) +
			u32(8) + "IAPIData" + u32(0);
	EXPECT_EQ(want.size(), 55u);
	EXPECT_EQ(hex_bytes(dir.read_file("0")), hex_bytes(want));
	EXPECT_EQ(db->get_ID("x"), 0);
	EXPECT_EQ(utf8_of(db->get_path(0)), "x");

	// A property that refers to the stored object 0 makes it a dependency.
	IAPIRef second = make_data({ { "to", Variant(IObjRef(first)) } });
	testing::internal::CaptureStdout();
	EXPECT_EQ(persist->save("y", second), OK);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(second->get_ID(), 1);
	std::string stored = dir.read_file("1");
	EXPECT_EQ(hex_bytes(stored.substr(4 + 6 + 13, 8)), hex_bytes(u32(1) + u32(0)));

	// Saved again, object 0 keeps its id and its file takes the new state.
	first->set("n", Variant(5));
	EXPECT_EQ(persist->save("x", first), OK);
	EXPECT_EQ(first->get_ID(), 0);
	EXPECT_EQ(files(), (Lines{ "0", "1" }));
	EXPECT_EQ(dir.read_file("0"), cxid("x", "IAPIData", file_string(""), data_block({ { "n", bytes({ 0x02, 5, 0, 0, 0 }) } })));
}

TEST_F(FileDBTest, TheScanTakesOnlyObjectFilesInAscendingOrder) {
	dir.write_file("3", cxid("three"));
	dir.write_file("7", cxid("seven"));
	dir.write_file("notes.txt", "not an object");
	dir.write_file("012", cxid("leading zero"));
	dir.write_file("12.tmp", cxid("temporary"));
	dir.write_file("5", "XXXX" + u32(2) + "x" + '\0');
	dir.write_file("4", cxid("same"));
	dir.write_file("2", cxid("same"));
	std::filesystem::create_directory(dir / "6");
	ReportRecorder recorder;
	IAPI_DB_File *db = open_db();
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' String(hdr)!=\"CXID\" ' failed. Continuing..:" });

	struct Case {
		const char *path;
		ObjID id;
	};
	const Case cases[] = {
		{ "three", 3 }, { "seven", 7 }, { "x", -1 }, { "leading zero", -1 }, { "temporary", -1 }, { "same", 4 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(db->get_ID(c.path), c.id) << c.path;
	EXPECT_EQ(utf8_of(db->get_path(2)), "same");
	EXPECT_EQ(utf8_of(db->get_path(12)), "");

	IAPIRef obj = make_data();
	EXPECT_EQ(persist->save("new", obj), OK);
	EXPECT_EQ(obj->get_ID(), 8);
}

TEST_F(FileDBTest, DamagedHeadersAreSkippedAtTheScan) {
	struct Case {
		const char *name;
		std::string file;
		const char *report;
	};
	const Case cases[] = {
		{ "path length 0", "CXID" + u32(0), "Condition ' len==0 || len>0xFFFF ' failed. Continuing..:" },
		{ "path length 0x10000", "CXID" + u32(0x10000), "Condition ' len==0 || len>0xFFFF ' failed. Continuing..:" },
		{ "path without its zero", "CXID" + u32(2) + "xy", "Condition ' tmpbuf[len-1]!=0 ' failed. Continuing..:" },
		{ "path cut short", "CXID" + u32(4) + "x", "Condition ' f->eof_reached() ' failed. Continuing..:" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write_file("1", c.file);
		ReportRecorder recorder;
		IAPI_DB_File *db = open_db();
		EXPECT_EQ(recorder.messages(), Lines{ c.report });
		EXPECT_EQ(db->get_ID("x"), -1);
		EXPECT_EQ(utf8_of(db->get_path(1)), "");
	}
}

TEST_F(FileDBTest, WhatThisDatabaseRefuses) {
	IAPI_DB_File *db = open_db();
	ReportRecorder recorder;
	List<IAPI_DB::ListingElement> listing;
	EXPECT_EQ(db->set_path(0, "y"), ERR_UNAVAILABLE);
	EXPECT_EQ(db->get_listing(&listing, IAPI_DB::LISTING_PATH, "", false), ERR_UNAVAILABLE);
	EXPECT_EQ(recorder.messages(), (Lines{ "Method/Function Failed, returning: ERR_UNAVAILABLE", "Method/Function Failed, returning: ERR_UNAVAILABLE" }));

	recorder.clear();
	IAPIRef obj = make_data();
	EXPECT_EQ(db->save(obj, ""), ERR_BUG);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' p_path==\"\" ' failed. returned: ERR_BUG" });
	EXPECT_EQ(files(), Lines{});
	EXPECT_EQ(obj->get_ID(), OBJ_INVALID_ID);

	recorder.clear();
	EXPECT_EQ(db->load(obj, 4), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' err ' failed. returned: err" });
	recorder.clear();
	String type;
	testing::internal::CaptureStdout();
	EXPECT_EQ(db->get_type(4, type), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "Can't open p_ID 4\n");
}

TEST_F(FileDBTest, AnObjectComesBackFromAFreshDatabaseByItsPath) {
	open_db();
	DVector<Uint8> pixels;
	pixels.resize(4);
	for (int i = 0; i < 4; i++)
		pixels.set(i, Uint8(10 * i));
	Matrix4 m;
	m.elements[3][1] = 2.5;
	Variant list(Variant::VARIANT_ARRAY, 2);
	list[0] = Variant("in a list");
	list[1] = Variant(3);
	const std::pair<const char *, Variant> properties[] = {
		{ "int", Variant(-7) },
		{ "real", Variant(0.125) },
		{ "text", Variant(String::from_utf8("\xC3\xA9")) },
		{ "vector", Variant(Vector3(1, -2, 3)) },
		{ "matrix", Variant(m) },
		{ "image", Variant(Image(2, 2, Image::FORMAT_GRAYSCALE, pixels)) },
		{ "list", list },
	};
	IAPIRef obj = make_data();
	for (const auto &property : properties)
		obj->set(property.first, property.second);
	EXPECT_EQ(persist->save("levels/first", obj), OK);
	ObjID id = obj->get_ID();
	obj.unref();

	open_db();
	IAPIRef back = persist->load("levels/first");
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get_ID(), id);
	for (const auto &property : properties) {
		SCOPED_TRACE(property.first);
		testing::internal::CaptureStdout();
		std::string got = array_form(back->get(property.first));
		std::string want = array_form(property.second);
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(hex_bytes(got), hex_bytes(want));
	}
	EXPECT_EQ(utf8_of(back->get("text").get_string()), "\xC3\xA9");
}

namespace {

// The stream form of a reference to the stored object p_ID.
std::string stored_reference(Uint32 p_ID) {
	return bytes({ 100, 1 }) + u32(p_ID);
}

} // namespace

// 0 holds 1 twice and 2 once; 1 holds 2; 2 holds nothing. Each id loads
// once: both of 0's references to 1 are the one object, and so are the two
// ways to 2, whereas one load per reference would make a new object each
// time (and, nested, a number of loads that doubles with every level).
TEST_F(FileDBTest, ReferencesWithinOneLoadMakeOneObjectPerId) {
	dir.write_file("0", cxid("top", "IAPIData", file_string(""), data_block({ { "a", stored_reference(1) }, { "b", stored_reference(1) }, { "c", stored_reference(2) } }), { 1, 1, 2 }));
	dir.write_file("1", cxid("middle", "IAPIData", file_string(""), data_block({ { "d", stored_reference(2) } }), { 2 }));
	dir.write_file("2", cxid("bottom", "IAPIData", file_string(""), data_block({ { "x", bytes({ 2, 7, 0, 0, 0 }) } })));
	open_db();
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	IAPIRef top = persist->load(0);
	testing::internal::GetCapturedStdout();
	ASSERT_FALSE(top.is_null());
	IObjRef a = top->get("a").get_IOBJ(), b = top->get("b").get_IOBJ(), c = top->get("c").get_IOBJ();
	ASSERT_FALSE(a.is_null());
	EXPECT_EQ(a.ptr(), b.ptr());
	IAPIRef middle = a;
	ASSERT_FALSE(middle.is_null());
	EXPECT_EQ(middle->get("d").get_IOBJ().ptr(), c.ptr());
	EXPECT_EQ(IAPIRef(c)->get("x").get_int(), 7);
	EXPECT_TRUE(recorder.messages().empty());

	// A new outermost load makes new objects again (IAPIData is not shared).
	testing::internal::CaptureStdout();
	IAPIRef again = persist->load(0);
	testing::internal::GetCapturedStdout();
	ASSERT_FALSE(again.is_null());
	EXPECT_NE(again.ptr(), top.ptr());
	EXPECT_NE(again->get("a").get_IOBJ().ptr(), a.ptr());
}

// An object that holds itself, directly or through another: the reference
// back to an object still loading is read as null, once, and the rest of
// the object comes back. Nothing is left alive by it (the fixture's end
// checks), as a reference cycle of handles would be.
TEST_F(FileDBTest, AReferenceBackToAnObjectStillLoadingIsNull) {
	dir.write_file("0", cxid("self", "IAPIData", file_string(""), data_block({ { "me", stored_reference(0) }, { "n", bytes({ 2, 5, 0, 0, 0 }) } }), { 0 }));
	dir.write_file("1", cxid("ring", "IAPIData", file_string(""), data_block({ { "next", stored_reference(2) } }), { 2 }));
	dir.write_file("2", cxid("ring2", "IAPIData", file_string(""), data_block({ { "next", stored_reference(1) } }), { 1 }));
	open_db();
	{
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		IAPIRef self = persist->load(0);
		testing::internal::GetCapturedStdout();
		ASSERT_FALSE(self.is_null());
		EXPECT_EQ(self->get("me").get_type(), Variant::IOBJ);
		EXPECT_TRUE(self->get("me").get_IOBJ().is_null());
		EXPECT_EQ(self->get("n").get_int(), 5);
		EXPECT_EQ(recorder.messages(), Lines{ "stored object 0 refers to itself through the objects it holds: the reference back is read as null" });
	}
	{
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		IAPIRef ring = persist->load(1);
		testing::internal::GetCapturedStdout();
		ASSERT_FALSE(ring.is_null());
		IAPIRef second = ring->get("next").get_IOBJ();
		ASSERT_FALSE(second.is_null());
		EXPECT_TRUE(second->get("next").get_IOBJ().is_null());
		EXPECT_EQ(recorder.count(), 1u);
	}
}

TEST_F(FileDBTest, AFailedSaveLeavesTheStoredObjectAsItWas) {
	IAPI_DB_File *db = open_db();
	Failing *failing = pool_new(Failing);
	IAPIRef obj(failing);
	obj->set("n", Variant(1));
	ASSERT_EQ(persist->save("x", obj), OK);
	const std::string before = dir.read_file("0");

	failing->fail = true;
	obj->set("n", Variant(2));
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	EXPECT_EQ(persist->save("y", obj), FAILED);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' err != OK ' failed. returned: err" });
	EXPECT_EQ(dir.read_file("0"), before);
	EXPECT_EQ(files(), Lines{ "0" });
	EXPECT_EQ(db->get_ID("x"), 0);
	EXPECT_EQ(db->get_ID("y"), -1);

	// A new object that fails leaves no file and takes no id.
	Failing *other = pool_new(Failing);
	IAPIRef fresh(other);
	other->fail = true;
	testing::internal::CaptureStdout();
	EXPECT_EQ(persist->save("z", fresh), FAILED);
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(fresh->get_ID(), OBJ_INVALID_ID);
	EXPECT_EQ(files(), Lines{ "0" });
	other->fail = false;
	EXPECT_EQ(persist->save("z", fresh), OK);
	EXPECT_EQ(fresh->get_ID(), 1);
}

TEST_F(FileDBTest, AnIdBroughtFromElsewhereIsNeverHandedOutAgain) {
	open_db();
	IAPIRef brought = make_data({ { "from", Variant("elsewhere") } });
	brought->set_ID(5);
	ASSERT_EQ(persist->save("brought", brought), OK);
	IAPIRef fresh = make_data();
	ASSERT_EQ(persist->save("fresh", fresh), OK);
	EXPECT_EQ(fresh->get_ID(), 6);
	EXPECT_EQ(files(), (Lines{ "5", "6" }));
}

TEST_F(FileDBTest, ThereIsNoIdAfterTheHighest) {
	dir.write_file("2147483647", cxid("last"));
	IAPI_DB_File *db = open_db();
	EXPECT_EQ(db->get_ID("last"), 0x7FFFFFFF);
	IAPIRef obj = make_data();
	ReportRecorder recorder;
	EXPECT_EQ(persist->save("one more", obj), FAILED);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' id == -1 ' failed. returned: FAILED" });
	EXPECT_EQ(obj->get_ID(), OBJ_INVALID_ID);
	EXPECT_EQ(files(), Lines{ "2147483647" });
}

TEST_F(FileDBTest, ANewPathTakesTheOldOneAway) {
	dir.write_file("2", cxid("x"));
	dir.write_file("9", cxid("x"));
	IAPI_DB_File *db = open_db();
	IAPIRef obj = make_data();
	ASSERT_EQ(persist->save("a", obj), OK);
	ASSERT_EQ(obj->get_ID(), 10);
	ASSERT_EQ(persist->save("b", obj), OK);
	EXPECT_EQ(db->get_ID("a"), -1);
	EXPECT_EQ(db->get_ID("b"), 10);

	// Of two files with one path, the other keeps it, as a rescan finds.
	IAPIRef nine = persist->load(9);
	ASSERT_FALSE(nine.is_null());
	ASSERT_EQ(persist->save("y", nine), OK);
	EXPECT_EQ(db->get_ID("x"), 2);
	EXPECT_EQ(db->get_ID("y"), 9);

	IAPI_DB_File *rescan = open_db();
	for (const char *path : { "a", "b", "x", "y" })
		EXPECT_EQ(rescan->get_ID(path), db->get_ID(path)) << path;
}

TEST_F(FileDBTest, DamagedFilesAreRefusedByEveryReader) {
	const std::string whole = cxid("p", "IAPIData", file_string(""), data_block({ { "a", bytes({ 0x02, 1, 0, 0, 0 }) } }));
	const size_t data_at = whole.size() - data_block({ { "a", bytes({ 0x02, 1, 0, 0, 0 }) } }).size();
	const std::string header_to_nd = "CXID" + u32(2) + "p" + '\0' + u32(9) + "IAPIData" + '\0';
	const int UNCHECKED = -1;
	struct Case {
		const char *name;
		std::string file;
		Error type_err;
		const char *type_report; // get_type's one report, "" for none
		int creation_err; // an Error, or UNCHECKED
		Error load_err;
	};
	const Case cases[] = {
		{ "cut inside the magic", "CXI", ERR_FILE_UNRECOGNIZED, "Condition ' String(hdr)!=\"CXID\" ' failed. returned: ERR_FILE_UNRECOGNIZED", ERR_FILE_UNRECOGNIZED,
				ERR_FILE_UNRECOGNIZED },
		{ "cut inside the path length", "CXID" + bytes({ 2, 0 }), ERR_FILE_CORRUPT, "Condition ' len==0 || len>0xFFFF ' failed. returned: ERR_FILE_CORRUPT",
				ERR_FILE_CORRUPT, ERR_FILE_CORRUPT },
		{ "path length 0", "CXID" + u32(0), ERR_FILE_CORRUPT, "Condition ' len==0 || len>0xFFFF ' failed. returned: ERR_FILE_CORRUPT", ERR_FILE_CORRUPT,
				ERR_FILE_CORRUPT },
		{ "path length 0x10000", "CXID" + u32(0x10000) + "p", ERR_FILE_CORRUPT, "Condition ' len==0 || len>0xFFFF ' failed. returned: ERR_FILE_CORRUPT",
				ERR_FILE_CORRUPT, ERR_FILE_CORRUPT },
		{ "type length 0", "CXID" + u32(2) + "p" + '\0' + u32(0), ERR_FILE_CORRUPT,
				"Condition ' len==0 || len>0xFFFF ' failed. returned: ERR_FILE_CORRUPT", ERR_FILE_CORRUPT, ERR_FILE_CORRUPT },
		{ "type cut short", "CXID" + u32(2) + "p" + '\0' + u32(9) + "IAP", ERR_FILE_CORRUPT,
				"Condition ' f->eof_reached() ' failed. returned: ERR_FILE_CORRUPT", ERR_FILE_CORRUPT, ERR_FILE_CORRUPT },
		{ "0x10000 dependencies", header_to_nd + u32(0x10000), OK, "", ERR_FILE_CORRUPT, ERR_FILE_CORRUPT },
		{ "creation length 0", header_to_nd + u32(0) + u32(0) + u32(16) + data_block(), OK, "", UNCHECKED, ERR_FILE_CORRUPT },
		{ "cut inside the creation block", header_to_nd + u32(0) + u32(4) + bytes({ 0, 0 }), OK, "", ERR_FILE_CORRUPT, ERR_FILE_CORRUPT },
		{ "cut inside the data block", whole.substr(0, data_at + 10), OK, "", OK, ERR_FILE_CORRUPT },
		{ "cut inside a value", whole.substr(0, whole.size() - 6), OK, "", OK, ERR_FILE_CORRUPT },
		// The count refused, the zeros of the elements would read as the
		// empty name that ends the list: a half object passed for whole.
		{ "an array count flipped high", cxid("p", "IAPIData", file_string(""), data_block({ { "a", bytes({ 0x14, 4, 0, 0, 0x70 }) + std::string(16, '\0') }, { "z", bytes({ 0x02, 5, 0, 0, 0 }) } })),
				OK, "", OK, ERR_FILE_CORRUPT },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.write_file("1", c.file);
		IAPI_DB_File *db;
		{
			ReportRecorder scan_reports; // what the scan says is not the point here
			db = open_db();
		}
		ReportRecorder recorder;
		String type;
		EXPECT_EQ(db->get_type(1, type), c.type_err);
		if (*c.type_report) {
			EXPECT_EQ(recorder.messages(), Lines{ c.type_report });
		} else {
			EXPECT_EQ(recorder.count(), 0u);
		}
		Table<String, Variant> params;
		if (c.creation_err != UNCHECKED) {
			EXPECT_EQ(int(db->get_creation_params(1, params)), c.creation_err);
		}
		IAPIRef obj = make_data();
		EXPECT_EQ(db->load(obj, 1), c.load_err);
		EXPECT_EQ(obj->get_ID(), OBJ_INVALID_ID);
		if (c.type_err == OK) {
			EXPECT_TRUE(persist->load(1).is_null());
		}
	}
	dir.write_file("1", whole);
	open_db();
	IAPIRef obj = persist->load(1);
	ASSERT_FALSE(obj.is_null());
	EXPECT_EQ(obj->get("a").get_int(), 1);
}

// A stored object saved again stays the file it was: the owner's
// permission bits are kept (a private database stays private), and an
// object file that is a link stays one, its target holding the new bytes.
TEST_F(FileDBTest, ASavedAgainObjectKeepsItsFilesModeAndLink) {
	open_db();
	IAPIRef obj(pool_new(IAPIData));
	obj->set("n", Variant(1));
	ASSERT_EQ(persist->save("x", obj), OK);
	ASSERT_EQ(chmod((dir / "0").c_str(), 0600), 0);
	obj->set("n", Variant(2));
	ASSERT_EQ(persist->save("x", obj), OK);
	struct stat st;
	ASSERT_EQ(stat((dir / "0").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0600u);
	EXPECT_EQ(files(), Lines{ "0" });

	std::filesystem::create_directory(dir / "elsewhere");
	std::filesystem::rename(dir / "0", dir / "elsewhere/0");
	std::filesystem::create_symlink("elsewhere/0", dir / "0");
	obj->set("n", Variant(3));
	ASSERT_EQ(persist->save("x", obj), OK);
	EXPECT_TRUE(std::filesystem::is_symlink(dir / "0"));
	ASSERT_EQ(stat((dir / "elsewhere/0").c_str(), &st), 0);
	EXPECT_EQ(st.st_mode & 07777, 0600u);
	IAPIRef loaded = persist->load(0);
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(loaded->get("n").get_int(), 3);
}

// A disk that fills up mid-save (here a file size limit): the bytes that did
// not reach the file show only when it is closed, and the cut-short file must
// never replace the stored object. Runs in a child process, which alone gets
// the limit.
TEST_F(FileDBTest, AFullDiskLeavesTheStoredObjectAsItWas) {
	open_db();
	IAPIRef obj(pool_new(IAPIData));
	obj->set("n", Variant(1));
	ASSERT_EQ(persist->save("x", obj), OK);
	const std::string before = dir.read_file("0");

	std::string big(20000, 'z');
	obj->set("text", Variant(big.c_str()));
	auto in_child = [&]() -> int {
		signal(SIGXFSZ, SIG_IGN);
		struct rlimit limit = { rlim_t(before.size() + 16), rlim_t(before.size() + 16) };
		setrlimit(RLIMIT_FSIZE, &limit);
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		Error err = persist->save("x", obj);
		testing::internal::GetCapturedStdout();
		bool kept = dir.read_file("0") == before && files() == Lines{ "0" };
		return err == ERR_FILE_CANT_WRITE && kept && recorder.has("Condition ' write_failed ' failed. returned: ERR_FILE_CANT_WRITE") ? 0 : 1;
	};
	EXPECT_EXIT(_exit(in_child()), ::testing::ExitedWithCode(0), "");
}

namespace {

// An object whose type name, dependencies or creation parameters are as
// large as a test makes them.
class Oversized : public IAPIData {
public:
	String type = "IAPIData";
	int dependencies = 0;
	int creation_bytes = 0; // one text of about this many bytes, when above 0

	String persist_as() const override { return type; }
	void get_dependency_list(List<ObjID> *p_list) override {
		for (int i = 0; i < dependencies; i++)
			p_list->push_back(ObjID(i));
	}
	// The creation parameter "blob", a text of creation_bytes bytes.
	void get_property_list(List<PropertyInfo> *p_list) override {
		IAPIData::get_property_list(p_list);
		if (creation_bytes > 0)
			p_list->push_back(PropertyInfo(Variant::STRING, "blob", PropertyInfo::USAGE_CREATION_PARAM));
	}
	Variant get(String p_path) override {
		if (p_path == "blob")
			return Variant(String::from_utf8(std::string(size_t(creation_bytes), 'c').c_str()));
		return IAPIData::get(p_path);
	}
};

} // namespace

// A save whose path, type name, dependency list or creation parameters are
// larger than the readers take is refused before anything is written: it
// would answer OK and leave a file that no load reads and no scan finds.
// Right at the limits it is stored and found again.
TEST_F(FileDBTest, WhatTheReadersCannotTakeIsNeverSaved) {
	const std::string longest_path(0xFFFE, 'p');
	struct Case {
		const char *what;
		std::string path;
		std::string type;
		int dependencies;
		int creation_bytes;
		Error result;
		const char *report;
	};
	const Case cases[] = {
		{ "a path at the limit", longest_path, "IAPIData", 0, 0, OK, nullptr },
		{ "a path a byte past it", longest_path + "p", "IAPIData", 0, 0, ERR_INVALID_PARAMETER, "Condition ' p_path.utf8().length() > MAX_TEXT_BYTES ' failed. returned: ERR_INVALID_PARAMETER" },
		{ "a path past it in UTF-8 only", std::string(0xFFFD, 'p') + "\xC3\xA9", "IAPIData", 0, 0, ERR_INVALID_PARAMETER,
				"Condition ' p_path.utf8().length() > MAX_TEXT_BYTES ' failed. returned: ERR_INVALID_PARAMETER" },
		{ "a type name past it", "t", std::string(0xFFFF, 'T'), 0, 0, ERR_INVALID_PARAMETER, "Condition ' type.utf8().length() > MAX_TEXT_BYTES ' failed. returned: ERR_INVALID_PARAMETER" },
		{ "the most dependencies", "d", "IAPIData", 0xFFFF, 0, OK, nullptr },
		{ "one dependency more", "e", "IAPIData", 0x10000, 0, ERR_INVALID_PARAMETER, "Condition ' dependencies.size() > MAX_DEPENDENCIES ' failed. returned: ERR_INVALID_PARAMETER" },
		{ "creation parameters past 16 MiB", "c", "IAPIData", 0, 0x1000000, ERR_INVALID_DATA, "Condition ' end - start - 4 > p_max ' failed. returned: ERR_INVALID_DATA" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		std::filesystem::remove_all(dir.get_path());
		std::filesystem::create_directories(dir.get_path());
		IAPI_DB_File *db = open_db();
		Oversized *oversized = pool_new(Oversized);
		IAPIRef obj(oversized);
		oversized->type = String::from_utf8(c.type.c_str());
		oversized->dependencies = c.dependencies;
		oversized->creation_bytes = c.creation_bytes;
		const String path = String::from_utf8(c.path.c_str());
		ReportRecorder recorder;
		EXPECT_EQ(db->save(obj, path), c.result);
		if (c.result != OK) {
			EXPECT_EQ(recorder.messages(), Lines{ c.report });
			EXPECT_EQ(files(), Lines{});
			EXPECT_EQ(obj->get_ID(), OBJ_INVALID_ID);
			EXPECT_EQ(db->get_ID(path), OBJ_INVALID_ID);
			continue;
		}
		EXPECT_EQ(recorder.messages(), Lines{});
		// A fresh scan finds it, and its type reads back.
		IAPI_DB_File *fresh = open_db();
		EXPECT_EQ(fresh->get_ID(path), 0);
		String type;
		EXPECT_EQ(fresh->get_type(0, type), OK);
		EXPECT_EQ(utf8_of(type), c.type);
	}
}
