// The local map cache of Corvelle::MapServer over a real "local" folder:
// what a store writes and refuses, loading a cached map, the screenshot,
// and the listing, which must come back from Lua exactly as it was stored.

#include <gtest/gtest.h>

#include <lua.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fileio/png_mem_compress.h"
#include "game/variant_file.h"
#include "tests/game/map_server_fixture.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"
#include "fileio/iapi_data.h"

using Corvelle::Map;
using Corvelle::MapServer;
using Corvelle::VariantFile;

namespace {

// Maps and images are kept in the cache as byte arrays. A plain string would make a text Variant,
// which is another type.
Variant byte_value(const std::string &p_bytes) {
	Variant value;
	value.set_byte_array(to_dvector(p_bytes));
	return value;
}

std::string bytes_of(const Variant &p_value) {
	std::vector<Uint8> bytes = to_vector(p_value.get_byte_array());
	return std::string(bytes.begin(), bytes.end());
}

Image small_image() {
	Image image(2, 2, Image::FORMAT_RGB);
	for (int y = 0; y < 2; y++) {
		// Red changes only with x and green only with y, so all four pixels differ and a swapped
		// row or column would show.
		for (int x = 0; x < 2; x++)
			image.put_pixel(x, y, Color(40 * x, 80 * y, 7));
	}
	return image;
}

// The rows of a listing between its first and last line, sorted: the order
// of a folder's entries is the system's.
std::vector<std::string> listing_rows(const String &p_listing) {
	// Text of the wrong shape comes back as a single "malformed" row, so the caller's comparison
	// fails and prints the whole listing. The empty listing "return {\n}" has 10 characters and
	// its head 9, so the loop does not run and there are no rows. A value must not contain "},\n",
	// which would be taken for the end of a row.
	std::string text = utf8_of(p_listing);
	std::vector<std::string> rows;
	const std::string head = "return {\n";
	if (text.compare(0, head.size(), head) != 0 || text.empty() || text.back() != '}')
		return { "malformed: " + text };
	size_t from = head.size();
	while (from < text.size() - 1) {
		size_t end = text.find("},\n", from);
		if (end == std::string::npos)
			return { "malformed: " + text };
		rows.push_back(text.substr(from, end + 3 - from));
		from = end + 3;
	}
	std::sort(rows.begin(), rows.end());
	return rows;
}

// Runs a listing as Lua does and gives each entry's fields, keyed by id.
std::map<std::string, std::map<std::string, std::string>> run_listing(const String &p_listing) {
	std::map<std::string, std::map<std::string, std::string>> entries;
	lua_State *L = luaL_newstate();
	std::string text = utf8_of(p_listing);
	// The chunk is only a table constructor, so the state needs no libraries opened. The length is
	// passed separately, so the text does not have to end at a zero byte.
	EXPECT_EQ(luaL_loadbuffer(L, text.data(), text.size(), "listing"), 0) << lua_tostring(L, -1);
	EXPECT_EQ(lua_pcall(L, 0, 1, 0), 0);
	if (lua_istable(L, -1)) {
		for (int i = 1; i <= int(lua_objlen(L, -1)); i++) {
			lua_rawgeti(L, -1, i);
			std::map<std::string, std::string> fields;
			lua_pushnil(L);
			// lua_next leaves the key below the value. Only the value is popped, because the key
			// tells the next call where to go on. Keys and values are strings here, so reading
			// them as text converts nothing in place, which for a key would upset the traversal.
			while (lua_next(L, -2)) {
				size_t len = 0;
				const char *value = lua_tolstring(L, -1, &len);
				fields[lua_tostring(L, -2)] = std::string(value, len);
				lua_pop(L, 1);
			}
			// An entry without an id is filed under the empty text, and a repeated id replaces the
			// earlier entry. Comparing the number of entries with the number of files therefore
			// reveals both.
			entries[fields["id"]] = fields;
			lua_pop(L, 1);
		}
	}
	lua_close(L);
	return entries;
}

} // namespace

TEST_F(MapCacheTest, StoresThatAreRefusedWriteNothing) {
	const char *const BAD_ID = "map not stored in the local cache: its id is not a number within the int range";
	// This map's own id is -1, so it is refused even though the table gives it the usable id 4.
	IRef<Map> no_id = make_map();
	struct Case {
		const char *what;
		std::vector<std::pair<const char *, Variant>> table;
		std::vector<std::string> reports;
	};
	// The exact reports fix the order of the checks: the table's map, then its id, then the object
	// itself. A failed cast adds its own report before the null check. The text "12" is refused
	// although it reads as a number, and 3e9 because an int ends at 2147483647. The filled map has
	// a valid id of its own, so only the table's id is at fault there.
	const Case cases[] = {
		// The first check, whatever else the table holds or lacks.
		{ "no map", { { "id", -1 }, { "name", "N" } }, { "Condition ' !p_table.has(\"map\") ' failed. returned: ERR_INVALID_DATA" } },
		{ "no map, no id", {}, { "Condition ' !p_table.has(\"map\") ' failed. returned: ERR_INVALID_DATA" } },
		{ "bytes without id", { { "map", byte_value("bytes") } }, { "Condition ' !p_table.has(\"id\") ' failed. returned: ERR_INVALID_DATA" } },
		{ "bytes with id -1", { { "map", byte_value("bytes") }, { "id", -1 } }, { "Condition ' p_table.get(\"id\").get_int() == -1 ' failed. returned: ERR_INVALID_DATA" } },
		{ "a map without id", { { "map", Variant(IObjRef(no_id)) }, { "id", 4 } }, { "Condition ' map_iobj->get_id() == -1 ' failed. returned: ERR_INVALID_DATA" } },
		{ "an object that is not a map", { { "map", Variant(IObjRef(IRef<IAPIData>(pool_new(IAPIData)))) }, { "id", 4 } },
				{ "Invalid Type Assignment (safe cast failed)", "Condition ' map_iobj.is_null() ' failed. returned: ERR_INVALID_DATA" } },
		// Ids that no file can be named by: each reads as one same int (a
		// text as 0, the others as the lowest int), so the maps stored under
		// them would overwrite each other.
		{ "a text id", { { "map", byte_value("bytes") }, { "id", "12" } }, { BAD_ID } },
		{ "a map under a text id", { { "map", Variant(IObjRef(make_filled_map())) }, { "id", "nine" } }, { BAD_ID } },
		{ "an id that is not a number", { { "map", byte_value("bytes") }, { "id", std::nan("") } }, { BAD_ID } },
		{ "an infinite id", { { "map", byte_value("bytes") }, { "id", HUGE_VAL } }, { BAD_ID } },
		{ "an id past the int range", { { "map", byte_value("bytes") }, { "id", 3e9 } }, { BAD_ID } },
		{ "an empty id", { { "map", byte_value("bytes") }, { "id", Variant() } }, { BAD_ID } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Table<String, Variant> table;
		for (const auto &entry : c.table)
			table.set(entry.first, entry.second);
		ReportRecorder recorder;
		EXPECT_EQ(server->store_local_map(table), ERR_INVALID_DATA);
		EXPECT_EQ(recorder.messages(), c.reports);
	}
	// Checked once after all cases, so a file left by any of them fails the test.
	EXPECT_TRUE(std::filesystem::is_empty(resources / "local"));
}

namespace {

// The cache over a static pool that can be told to refuse blocks.
class MapCachePoolTest : public WithFailingStaticPool<MapCacheTest> {};

} // namespace

// A map the writer could not hold whole is not kept: a cut map in the cache
// would later be refused, or be taken for the player's map.
TEST_F(MapCachePoolTest, AMapThatCouldNotBeWrittenWholeIsNotStored) {
	IRef<Map> map = make_filled_map(); // id 9
	Table<String, Variant> table;
	table.set("map", Variant(IObjRef(map)));
	table.set("id", 9);
	// Set only after the map and the table are built, so that the store alone meets the refusals.
	// It must be off again before the second store, which has to succeed.
	failing->fail_realloc = true;
	{
		ReportRecorder recorder;
		// The exact error code is left open. The report below is what shows that the store failed
		// for the expected reason.
		EXPECT_NE(server->store_local_map(table), OK);
		EXPECT_TRUE(recorder.has("map not stored in the local cache: the map could not be written whole")) << ::testing::PrintToString(recorder.messages());
	}
	failing->fail_realloc = false;
	EXPECT_TRUE(std::filesystem::is_empty(resources / "local"));

	// The same map and table are used again, which shows that the failed attempt left both usable.
	ASSERT_EQ(server->store_local_map(table), OK);
	IRef<Map> loaded = make_target_map();
	ASSERT_EQ(server->load_local_map(9, loaded), OK);
	EXPECT_EQ(map_bytes(loaded), map_bytes(map));
}

TEST_F(MapCacheTest, AFileIsNamedByTheTablesIdAndHoldsTheMapsOwn) {
	IRef<Map> map = make_filled_map(); // id 9
	struct Case {
		const char *what;
		Variant map;
		int id;
		const char *file;
		int stored_id;
		std::string stored_map;
	};
	// The two ids differ on purpose. The table's id 4 names the file, while the id stored inside
	// is the map's own 9. Raw bytes have no id of their own, so the table's is stored. A negative
	// id such as -2 is accepted; only -1 means that there is none.
	const Case cases[] = {
		{ "bytes", byte_value("raw map bytes"), -2, "map_-2", -2, "raw map bytes" },
		{ "a map object", Variant(IObjRef(map)), 4, "map_4", 9, map_bytes(map) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Table<String, Variant> table;
		table.set("map", c.map);
		table.set("id", c.id);
		table.set("name", "Tower");
		EXPECT_EQ(server->store_local_map(table), OK);
		VariantFile vf;
		ASSERT_EQ(vf.load(cache_path(c.file)), OK);
		EXPECT_EQ(vf.get_var("id").get_type(), Variant::INT);
		EXPECT_EQ(vf.get_var("id").get_int(), c.stored_id);
		// A map object is written out as bytes before it is stored, so both cases leave the same
		// type in the file.
		EXPECT_EQ(vf.get_var("map").get_type(), Variant::BYTE_ARRAY);
		EXPECT_EQ(bytes_of(vf.get_var("map")), c.stored_map);
		EXPECT_EQ(utf8_of(vf.get_var("name").get_string()), "Tower");
	}
}

TEST_F(MapCacheTest, ACachedMapLoadsBackAndIsListed) {
	IRef<Map> map = make_filled_map();
	// The map's id is set to match the table's, because the listing shows the id stored in the
	// file and the load goes by the file's name.
	map->set_id(7);
	Table<String, Variant> table;
	table.set("map", Variant(IObjRef(map)));
	table.set("id", 7);
	table.set("name", "X");
	ASSERT_EQ(server->store_local_map(table), OK);

	IRef<Map> loaded = make_target_map();
	EXPECT_EQ(server->load_local_map(7, loaded), OK);
	EXPECT_EQ(property_text(loaded), property_text(map));
	EXPECT_EQ(map_bytes(loaded), map_bytes(map));
	EXPECT_EQ(utf8_of(server->get_local_listing()), "return {\n\t{ id = [[7]], name = [[X]], },\n}");
}

// A cached map takes the place of the map's contents: what the cache does not
// name is cleared. A cache file whose map does not read to its end is refused
// and the map stays exactly as it was, to be saved again unharmed.
TEST_F(MapCacheTest, ACachedMapReplacesTheMapOnlyWhenItReadsWhole) {
	IRef<Map> saved = make_filled_map();
	const std::string whole = map_bytes(saved);
	struct Case {
		const char *what;
		Variant map;
		bool replaced;
	};
	const Case cases[] = {
		{ "bytes naming no property", byte_value(no_property_bytes()), true },
		{ "a number, not bytes", Variant(5), false },
		{ "the map cut in half", byte_value(whole.substr(0, whole.size() / 2)), false },
		{ "the map without its last byte", byte_value(whole.substr(0, whole.size() - 1)), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The file is written directly, not through store_local_map, so it can hold a number or a
		// cut map. It has no id either, since loading needs only the map.
		VariantFile vf;
		vf.set_var("map", c.map);
		ASSERT_EQ(vf.save(cache_path("map_3")), OK);
		// The target starts with the same contents as the saved map, so a wrong clearing and a
		// wrong survival both show. It also means that an untouched target must write exactly the
		// bytes in whole.
		IRef<Map> target = make_filled_map();
		const std::vector<std::string> before = property_text(target);
		ReportRecorder recorder;
		const Error err = server->load_local_map(3, target);
		if (c.replaced) {
			EXPECT_EQ(err, OK);
			// The bytes name no property, so the floor, the item and the id 9 that the target had
			// must all be back at their empty values.
			EXPECT_EQ(target->get_cell(0, 1, 2).floor_theme, Corvelle::Cell::FLOOR_EMPTY);
			EXPECT_FALSE(target->has_item(1, 2, 3));
			EXPECT_EQ(target->get_id(), -1);
		} else {
			EXPECT_NE(err, OK);
			EXPECT_EQ(property_text(target), before);
			EXPECT_EQ(map_bytes(target), whole);
			const std::vector<std::string> messages = recorder.messages();
			// The report must begin with this text and name the id. Other reports from the reader
			// may stand beside it.
			EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string &p_message) { return p_message.find("cached map 3 refused") == 0; }))
					<< testing::PrintToString(messages);
		}
	}
}

TEST_F(MapCacheTest, LoadFailures) {
	VariantFile without_map;
	without_map.set_var("name", "no map here");
	ASSERT_EQ(without_map.save(cache_path("map_5")), OK);
	struct Case {
		const char *what;
		int id;
		bool null_map;
		Error result;
		const char *report;
	};
	// The last case uses file 5, which has no map either. Its result is that of the null check, so
	// the map argument is tested before the file's contents.
	const Case cases[] = {
		{ "no file", 6, false, ERR_FILE_CANT_OPEN, "Condition ' err != OK ' failed. returned: err" },
		{ "a file without map", 5, false, FAILED, "Condition ' !vf.has_var(\"map\") ' failed. returned: FAILED" },
		{ "a null map", 5, true, ERR_INVALID_DATA, "Condition ' p_map.is_null() ' failed. returned: ERR_INVALID_DATA" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ReportRecorder recorder;
		EXPECT_EQ(server->load_local_map(c.id, c.null_map ? IRef<Map>() : make_map()), c.result);
		EXPECT_TRUE(recorder.has(c.report));
	}
}

TEST_F(MapCacheTest, TheReplyIsStoredOnlyOnceComplete) {
	Table<String, Variant> table;
	table.set("id", 12);
	table.set("name", "Downloaded");
	ReportRecorder recorder;
	// Nothing has been requested yet, so the status is not ready and the table is not stored,
	// although it has a valid id.
	EXPECT_EQ(server->store_local_map_response(table), FAILED);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' status != STATUS_READY ' failed. returned: FAILED" });
	EXPECT_FALSE(resources.exists("local/map_12"));

	std::string body = map_bytes(make_filled_map());
	service.set_map(12, body);
	ASSERT_EQ(server->request_map(12), OK);
	// The request only starts the transfer. It has to be polled until it settles before the reply
	// can be stored.
	EXPECT_EQ(poll_settled(), OK);
	table.set("map", 1); // the reply takes its place
	EXPECT_EQ(server->store_local_map_response(table), OK);
	VariantFile vf;
	ASSERT_EQ(vf.load(cache_path("map_12")), OK);
	EXPECT_EQ(bytes_of(vf.get_var("map")), body);
	EXPECT_EQ(vf.get_var("id").get_int(), 12);
	EXPECT_EQ(utf8_of(vf.get_var("name").get_string()), "Downloaded");
}

TEST_F(MapCacheTest, Screenshots) {
	Image image = small_image();
	VariantFile with_image;
	Variant png;
	png.set_byte_array(PNG_MemCompress::compress(image));
	with_image.set_var("image", png);
	ASSERT_EQ(with_image.save(cache_path("map_1")), OK);
	VariantFile without_image;
	without_image.set_var("map", byte_value("m"));
	ASSERT_EQ(without_image.save(cache_path("map_2")), OK);
	VariantFile broken_image;
	// This is the eight-byte PNG signature followed by text, so the data passes for a PNG at its
	// start and fails only in the decoder.
	broken_image.set_var("image", byte_value("\x89PNG\r\n\x1a\n but no more"));
	ASSERT_EQ(broken_image.save(cache_path("map_3")), OK);

	Image got = server->get_local_screenshot(1);
	ASSERT_EQ(got.get_width(), 2);
	ASSERT_EQ(got.get_height(), 2);
	// PNG is lossless, so the pixels must come back byte for byte.
	EXPECT_EQ(to_vector(got.get_data()), to_vector(image.get_data()));

	struct Case {
		int id;
		const char *report; // null: the decoder's own
	};
	const Case cases[] = {
		{ 2, "Condition ' !vf.has_var(\"image\") ' failed. returned: Image()" },
		{ 4, "Condition ' err != OK ' failed. returned: Image()" },
		{ 3, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.id);
		ReportRecorder recorder;
		Image empty = server->get_local_screenshot(c.id);
		EXPECT_TRUE(empty.empty());
		// The wording of the decoder's report is not fixed here, only that there is at least one.
		// The two other cases also name theirs.
		EXPECT_GE(recorder.count(), 1u);
		if (c.report) {
			EXPECT_TRUE(recorder.has(c.report));
		}
	}
}

TEST_F(MapCacheTest, AnEmptyOrMissingFolderListsNothing) {
	EXPECT_EQ(utf8_of(server->get_local_listing()), "return {\n}");
	// std::filesystem::remove deletes a directory only when it is empty, which holds because
	// nothing has been stored. The name is then free for the plain file written below.
	std::filesystem::remove(resources / "local");
	EXPECT_EQ(utf8_of(server->get_local_listing(3, 4, "filter", true)), "return {\n}");
	resources.write_file("local", "a file where the folder should be");
	EXPECT_EQ(utf8_of(server->get_local_listing()), "return {\n}");
}

TEST_F(MapCacheTest, NothingMakesTheCacheFolder) {
	std::filesystem::remove(resources / "local");
	Table<String, Variant> table;
	table.set("map", byte_value("bytes"));
	table.set("id", 1);
	ReportRecorder recorder;
	// The save opens a file inside the missing folder and fails. The store passes that error on
	// and does not create the folder.
	EXPECT_EQ(server->store_local_map(table), ERR_FILE_CANT_OPEN);
	EXPECT_TRUE(recorder.has("Condition ' err != OK ' failed. returned: err"));
	EXPECT_FALSE(resources.exists("local"));
}

TEST_F(MapCacheTest, TheListingShowsTheFieldsEachFileHas) {
	struct File {
		const char *name;
		std::vector<std::pair<const char *, Variant>> vars;
	};
	// The variables are set in a mixed order because the listing has a fixed one: id, name,
	// designer, rating, downloads, description, my_rating. Fields a file lacks are left out, and
	// map and image are not listed, so map_2 gives an empty row.
	const File files[] = {
		{ "map_1", { { "rating", 4.5 }, { "map", byte_value("m") }, { "designer", "D" }, { "name", "T" } } },
		{ "map_2", { { "image", byte_value("png") } } },
		{ "map_3", { { "my_rating", 2 }, { "description", "long" }, { "downloads", 10 }, { "rating", 3 }, { "designer", "E" }, { "name", "U" }, { "id", 3 } } },
	};
	for (const File &file : files) {
		VariantFile vf;
		for (const auto &var : file.vars)
			vf.set_var(var.first, var.second);
		ASSERT_EQ(vf.save(cache_path(file.name)), OK);
	}
	// Skipped without a word: the temporary of a save a crash cut off
	// before its rename, a whole variable file all the same.
	{
		VariantFile left_over;
		left_over.set_var("name", Variant("half saved"));
		ASSERT_EQ(left_over.save(cache_path("map_4.tmp")), OK);
	}
	// Skipped: a folder, a link to nowhere and a pipe, neither of which
	// opens as a file.
	std::filesystem::create_directory(resources / "local/folder");
	ASSERT_EQ(symlink("/nonexistent/map", (resources / "local/map_8").c_str()), 0);
	// Opening a pipe to read normally waits until someone writes to it, so a listing that did this
	// would hang the test.
	ASSERT_EQ(mkfifo((resources / "local/map_9").c_str(), 0600), 0);

	ReportRecorder recorder;
	String listing = server->get_local_listing();
	std::vector<std::string> want = {
		"\t{ id = [[3]], name = [[U]], designer = [[E]], rating = [[3]], downloads = [[10]], description = [[long]], my_rating = [[2]], },\n",
		"\t{ name = [[T]], designer = [[D]], rating = [[4.5]], },\n",
		"\t{ },\n",
	};
	std::sort(want.begin(), want.end());
	EXPECT_EQ(listing_rows(listing), want);
	std::vector<std::string> reports = recorder.messages();
	// The link and the pipe each give one failed load, while the folder and the temporary file
	// give none. Only this message is counted, since the failed opens may report in their own
	// words too.
	EXPECT_EQ(std::count(reports.begin(), reports.end(), "Condition ' vf.load(file) != OK ' failed. Continuing..:"), 2);
}

TEST_F(MapCacheTest, ListedValuesComeBackFromLuaAsTheyWere) {
	// Each name breaks a simple [[...]] or tests its limits. A ]] inside ends it early, a last ]
	// joins the closing brackets, and Lua drops a newline right after the opening. Lua 5.1 also
	// rejects a [[ nested at level zero. The name "]=]" rules out levels 0 and 1, so it needs two
	// equals signs, while "]==] and ]]..." rules out 0 and 2 but can use one.
	const String names[] = {
		"a]]b",
		"x]",
		"\nx",
		"plain",
		"]",
		"]=]",
		"]==] and ]] but not one with a single =",
		"\n\nx\n",
		"[[ opening ]]",
		"[[ opening only",
		"[[",
		"[=[ a level-1 opening ]",
		"--[==[ comment ]==] ]=]",
		"",
	};
	int id = 0;
	for (const String &name : names) {
		VariantFile vf;
		vf.set_var("id", id);
		vf.set_var("name", name);
		ASSERT_EQ(vf.save(cache_path("map_" + std::to_string(id))), OK);
		id++;
	}
	String listing = server->get_local_listing();
	// Plain values keep the plain brackets.
	EXPECT_NE(utf8_of(listing).find("name = [[plain]]"), std::string::npos);
	// These pin the lowest level that works: one equals sign is enough for both names.
	EXPECT_NE(utf8_of(listing).find("name = [=[a]]b]=]"), std::string::npos);
	EXPECT_NE(utf8_of(listing).find("name = [=[[[]=]"), std::string::npos);

	std::map<std::string, std::map<std::string, std::string>> entries = run_listing(listing);
	ASSERT_EQ(entries.size(), std::size(names));
	// The id stored in each file is the name's index in the array, so the entries can be matched
	// whatever order the folder gave.
	for (int i = 0; i < id; i++) {
		SCOPED_TRACE(utf8_of(names[i]));
		EXPECT_EQ(entries[std::to_string(i)]["name"], utf8_of(names[i]));
	}
}

// A pack's script may raise while a cached map is read into a map: the
// error goes on to the script, and the cached bytes are neither left locked
// nor kept (a locked block cannot be freed).
TEST_F(MapCacheTest, AScriptErrorWhileACachedMapLoadsLeavesNothingLocked) {
	IRef<Map> map = make_filled_map();
	map->set_id(7);
	Table<String, Variant> table;
	table.set("map", Variant(IObjRef(map)));
	table.set("id", 7);
	ASSERT_EQ(server->store_local_map(table), OK);
	TestContentPack *test_pack = dynamic_cast<TestContentPack *>(pack.ptr());
	ASSERT_TRUE(test_pack);
	// Set after the store, so that writing the map is not disturbed. It is cleared before the
	// second load, which would otherwise raise again.
	test_pack->raising_call = "get_floor_index";
	ReportRecorder recorder;
	EXPECT_THROW(server->load_local_map(7, make_target_map()), TestPackError);
	test_pack->raising_call.clear();
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());

	IRef<Map> loaded = make_target_map();
	// The same file is read once more, which shows that the interrupted load did not harm it or
	// block the next one.
	EXPECT_EQ(server->load_local_map(7, loaded), OK);
	EXPECT_EQ(map_bytes(loaded), map_bytes(map));
}
