// The object database on a real SQLite file and on the real PostgreSQL
// server: every test runs on both.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

#include "fileio/iapi_db_sql.h"
#include "fileio/serializer_array.h"
#include "fileio/sql_client_postgres.h"
#include "fileio/sql_client_sqlite.h"
#include "tests/fileio/sql_test_support.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/test_text.h"
#include "tests/support/report_recorder.h"
#include "tests/types/iapi/persist_test_support.h"

namespace {

// Runs IAPI_DB_SQL against a real client of one backend, chosen by the test parameter. The fixture
// opens a database, creates the schema and hands the object database to the persistence registry;
// tests then save and load through either of those and check the rows with raw SQL on the same
// client. Because that client is shared, a test closes its own cursor before the next database
// call. FailingClient stands between the two to make chosen statements fail, and a broken client
// covers a database that never works. A database object has to go before the client it uses.
enum Backend {
	SQLITE,
	POSTGRES,
};

// An IAPIData stored under a type name of the test's choosing.
class TypedData : public IAPIData {
	// Answers both as the run-time type and as the name to persist under, so one string decides
	// what lands in the type column.
	String type;

public:
	String get_type() const override { return type; }
	String persist_as() const override { return type; }
	bool is_type(const String &p_type) const override { return p_type == type || IAPIData::is_type(p_type); }
	TypedData(const String &p_type) :
			type(p_type) {}
};

// Passes everything to a real client, except that statements beginning with
// `failing` fail without being sent.
class FailingClient : public SQL_Client {
	// Borrowed: there is no destructor that deletes it, so the real client must outlive this
	// wrapper.
	SQL_Client *real;

public:
	// Matched case-sensitively against the start of the statement text; while it is empty nothing
	// is made to fail.
	std::string failing;

	// rfind with position 0 can only match at the very start, so this is a starts-with test. A
	// blocked statement never reaches the connection, so the server does not mark an open
	// transaction as failed; undoing the earlier statements depends on the rollback sent by the
	// code under test.
	Error query(String p_query) override {
		if (!failing.empty() && utf8_of(p_query).rfind(failing, 0) == 0)
			return ERROR_QUERY_FAILED;
		return real->query(p_query);
	}
	int get_last_insert_ID(String p_table, String p_column) override { return real->get_last_insert_ID(p_table, p_column); }
	bool cursor_next() override { return real->cursor_next(); }
	String cursor_get_column_name(int p_column) override { return real->cursor_get_column_name(p_column); }
	Variant::Type cursor_get_column_type(int p_column) override { return real->cursor_get_column_type(p_column); }
	Error cursor_get_column(int p_column, Variant &r_value) override { return real->cursor_get_column(p_column, r_value); }
	bool cursor_is_at_end() override { return real->cursor_is_at_end(); }
	void cursor_close() override { real->cursor_close(); }
	String get_custom_string(int p_which) override { return real->get_custom_string(p_which); }
	String make_blob(const Uint8 *p_data, int p_len) override { return real->make_blob(p_data, p_len); }
	// Through query, so they reach the real connection's transaction.
	Error transaction_begin() override { return query("BEGIN TRANSACTION;"); }
	// END TRANSACTION is another spelling of COMMIT in both SQLite and PostgreSQL, so one text
	// serves either backend.
	Error transaction_end() override { return query("END TRANSACTION;"); }
	Error transaction_cancel() override { return query("ROLLBACK TRANSACTION;"); }
	Error escape_string(const String &p_text, String &r_escaped) override { return real->escape_string(p_text, r_escaped); }

	FailingClient(SQL_Client *p_real) :
			real(p_real) {}
};

// Each test gets its own fixture object, and with it a newly opened client and a newly created
// schema, so the exact row counts and IDs that tests compare do not depend on other tests.
class SQLDatabaseTest : public PersistTest, public testing::WithParamInterface<Backend> {
protected:
	// Put to use by SetUp only for PostgreSQL. GoogleTest destroys the fixture after TearDown, so
	// the client is already deleted when this member goes.
	ScratchPostgres scratch;
	// Null until SetUp gets that far. TearDown also runs after a SetUp that stopped early, and
	// deleting a null pointer does nothing.
	SQL_Client *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	// A client of the backend under test on a database that cannot be used.
	SQL_Client *make_broken_client() {
		// Nothing should be listening on the chosen port, so connecting fails; connect_timeout
		// limits the wait to five seconds if no answer comes at all.
		if (GetParam() == POSTGRES)
			return new SQL_Client_Postgres(String::from_utf8(("host=127.0.0.1 connect_timeout=5 port=" + std::to_string(ScratchPostgres::unused_port())).c_str()));
		// The file has content but not the header of a SQLite database, so SQLite rejects it on
		// reading. A missing or empty file would not do, since SQLite would simply start a new
		// database there.
		dir.write_file("junk.db", std::string(4096, 'j'));
		return new SQL_Client_SQLite(path("junk.db"));
	}

	void SetUp() override {
		PersistTest::SetUp();
		if (GetParam() == POSTGRES) {
			REQUIRE_POSTGRES_SERVER();
			ASSERT_TRUE(scratch.create());
			client = new SQL_Client_Postgres(String::from_utf8(scratch.conninfo.c_str()));
		} else {
			client = new SQL_Client_SQLite(path("objects.db"));
		}
		db = new IAPI_DB_SQL(client);
		// A fatal failure in SetUp keeps the test body from running, so no test works on a
		// database without tables.
		ASSERT_EQ(db->create_schema(GetParam() == POSTGRES ? IAPI_DB_SQL::SCHEMA_POSTGRES : IAPI_DB_SQL::SCHEMA_SQLITE), OK);
		persist->set_db(db);
	}
	void TearDown() override {
		// The registry lets go of the database before it is deleted. The client goes last, because
		// the database's destructor may still have to end a read on it.
		if (persist)
			persist->set_db(nullptr);
		delete db;
		delete client;
		PersistTest::TearDown();
	}

	static IAPIRef make_typed(const char *p_type) { return IAPIRef(pool_new(TypedData(p_type))); }

	// Column 0 of every row of p_sql, as integers.
	std::vector<int> ints(const std::string &p_sql) {
		// A failed query is recorded with its SQL text but does not stop the test. The cursor is
		// closed before returning, which leaves the shared client free for the next statement.
		EXPECT_EQ(client->query(String::from_utf8(p_sql.c_str())), OK) << p_sql;
		std::vector<int> values = column_ints(client);
		client->cursor_close();
		return values;
	}
	// Sorted, so the result can be compared with a list of IDs in rising order. Callers list the
	// dependencies in the order they were saved, which relies on later inserts getting higher IDs.
	std::vector<int> dependencies_of(ObjID p_ID) {
		return ints("SELECT \"depends_id\" FROM \"dependencies\" WHERE \"id\"=" + std::to_string(p_ID) + " ORDER BY \"depends_id\";");
	}
	// A stored object that depends on two others, as (object, dependency ids).
	IAPIRef save_with_dependencies(const char *p_path, std::vector<IAPIRef> &r_dependencies) {
		// The two dependencies are saved first so that they have IDs when obj is written. Stored
		// objects are recorded as dependency rows, while unstored ones would be embedded in the
		// record.
		r_dependencies = { make_data(), make_data() };
		EXPECT_EQ(db->save(r_dependencies[0], "dep/one"), OK);
		EXPECT_EQ(db->save(r_dependencies[1], "dep/two"), OK);
		IAPIRef obj = make_data({ { "size", Variant(1) }, { "first", Variant(IObjRef(r_dependencies[0])) }, { "second", Variant(IObjRef(r_dependencies[1])) } });
		EXPECT_EQ(db->save(obj, p_path), OK);
		return obj;
	}
	// Each element becomes "path type", for example "/c Node", in the order the database returned
	// it, so comparing the vectors checks order as well as content.
	std::vector<std::string> listing(IAPI_DB::ListingMode p_mode, const char *p_filter, bool p_exact) {
		List<IAPI_DB::ListingElement> list;
		EXPECT_EQ(db->get_listing(&list, p_mode, String::from_utf8(p_filter), p_exact), OK);
		std::vector<std::string> found;
		for (List<IAPI_DB::ListingElement>::Iterator *I = list.begin(); I; I = I->next())
			found.push_back(utf8_of(I->get().path) + " " + utf8_of(I->get().type));
		return found;
	}
};

// Large strings and blobs go to the database as bytes, whatever the
// driver: stored, the data column holds exactly what the object serializes
// to, through an insert and an update alike, and it loads back whole.
TEST_P(SQLDatabaseTest, LargeValuesAreStoredAsTheirBytes) {
	std::string text(40000, 'x');
	// Every 97th character becomes a varying letter, so a lost or shifted piece would show in the
	// long run of x. Index 0 gives 'a'; index 97 gives 97 % 26 = 19, which is 't'.
	for (size_t i = 0; i < text.size(); i += 97)
		text[i] = char('a' + i % 26);
	DVector<Uint8> bytes;
	ASSERT_EQ(bytes.resize(5000), OK);
	// The cast wraps at 256: i = 37 gives 259, stored as 3. As 7 and 256 share no factor, every
	// byte value turns up within the first 256 elements.
	for (int i = 0; i < bytes.size(); i++)
		bytes.set(i, Uint8(i * 7));
	Variant blob;
	blob.set_byte_array(bytes);
	IAPIRef obj = make_data({ { "first", Variant(String::from_utf8(text.c_str())) }, { "second", Variant(String::from_utf8((text + "!").c_str())) },
			{ "empty", Variant(String()) }, { "bytes", blob } });
	// Serialized before the first save, while obj has no ID. Both rounds compare with these bytes,
	// so the ID that the insert assigns must not alter the record.
	SerializerArray writer;
	ASSERT_EQ(obj->serialize(&writer, IAPI::PropertyInfo::USAGE_DATABASE), OK);
	const DVector<Uint8> &serialized = writer.get_array();
	for (int round = 0; round < 2; round++) { // an insert, then an update
		SCOPED_TRACE(round);
		// The first round leaves an ID in obj, and that ID is what makes the second save rewrite
		// the same row. The raw SELECT below then finds it by the same number.
		ASSERT_EQ(db->save(obj, "large"), OK);
		ASSERT_EQ(client->query(String::from_utf8(("SELECT \"data\" FROM \"objects\" WHERE \"id\"=" + std::to_string(obj->get_ID()) + ";").c_str())), OK);
		Variant stored;
		ASSERT_EQ(client->cursor_get_column(0, stored), OK);
		client->cursor_close();
		EXPECT_TRUE(to_vector(stored.get_byte_array()) == to_vector(serialized));
		IAPIRef loaded = make_data();
		ASSERT_EQ(db->load(loaded, obj->get_ID()), OK);
		EXPECT_TRUE(utf8_of(loaded->get("first").get_string()) == text);
		EXPECT_TRUE(utf8_of(loaded->get("second").get_string()) == text + "!");
		EXPECT_TRUE(to_vector(loaded->get("bytes").get_byte_array()) == to_vector(bytes));
	}
}

TEST_P(SQLDatabaseTest, UnnamedObjectsGetDistinctFallbackPaths) {
	IAPIRef first = make_data(), second = make_data();
	ASSERT_EQ(db->save(first, ""), OK);
	ASSERT_EQ(db->save(second, ""), OK);
	EXPECT_NE(first->get_ID(), second->get_ID());
	// Both saves start from the same fallback name. The first takes it; the second finds it in use
	// and gets the suffix "-2". Unlike given paths, these carry no leading slash.
	EXPECT_EQ(utf8_of(db->get_path(first->get_ID())), "object_-1");
	EXPECT_EQ(utf8_of(db->get_path(second->get_ID())), "object_-1-2");
}

TEST_P(SQLDatabaseTest, PathsAreNormalisedAndFoundByAnySpelling) {
	IAPIRef obj = make_data();
	ASSERT_EQ(db->save(obj, "a/b/"), OK);
	ASSERT_NE(obj->get_ID(), OBJ_INVALID_ID);
	EXPECT_EQ(utf8_of(db->get_path(obj->get_ID())), "/a/b");
	// A trailing slash, a doubled slash, a missing leading slash and surrounding spaces all reduce
	// to "/a/b", so lookups have to normalise just as save does.
	const char *spellings[] = { "a/b/", "/a/b", "a//b", " /a/b " };
	for (const char *spelling : spellings) {
		SCOPED_TRACE(spelling);
		EXPECT_EQ(db->get_ID(spelling), obj->get_ID());
	}
	// "/a" is only the beginning of a stored path and has no row of its own, so the lookup must
	// compare whole paths.
	EXPECT_EQ(db->get_ID("/a"), OBJ_INVALID_ID);
	EXPECT_EQ(utf8_of(db->get_path(obj->get_ID() + 100)), "");
}

TEST_P(SQLDatabaseTest, SavingAnIdWithoutRowChangesNothing) {
	IAPIRef obj = make_data();
	// A valid-looking ID sends save down the update route, where looking up the existing row finds
	// nothing. It must stop there and not insert a row under the caller's number, hence the count
	// of 0 below.
	obj->set_ID(99);
	ReportRecorder reports;
	EXPECT_EQ(db->save(obj, "p"), ERR_BUG);
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{ "Condition ' sql_client->cursor_is_at_end() ' failed. returned: ERR_BUG" }));
	EXPECT_EQ(ints("SELECT count(*) FROM \"objects\";"), (std::vector<int>{ 0 }));
}

TEST_P(SQLDatabaseTest, ResavingReplacesTheDependencyRows) {
	std::vector<IAPIRef> deps;
	IAPIRef obj = save_with_dependencies("obj", deps);
	EXPECT_EQ(dependencies_of(obj->get_ID()), (std::vector<int>{ deps[0]->get_ID(), deps[1]->get_ID() }));
	ObjID id = obj->get_ID();
	// Clearing the property removes the only reference to the first dependency. The next save must
	// delete its row and keep the one for the second, or stale dependencies would pile up.
	obj->set("first", Variant());
	ASSERT_EQ(db->save(obj, ""), OK);
	EXPECT_EQ(obj->get_ID(), id);
	EXPECT_EQ(utf8_of(db->get_path(id)), "/obj"); // an empty path keeps the stored one
	EXPECT_EQ(dependencies_of(id), (std::vector<int>{ deps[1]->get_ID() }));
}

TEST_P(SQLDatabaseTest, ListingsFilterByPrefixOrExactTextOrderedByPath) {
	// Saved out of path order, so a sorted listing cannot come from insertion order. "Nod" is one
	// letter short of the filter "Node", and "NodeMesh" and "Nodes_x" extend it, which separates
	// prefix matching from exact matching.
	const std::pair<const char *, const char *> objects[] = {
		{ "d", "Camera" }, { "b", "NodeMesh" }, { "c", "Node" }, { "a", "Nod" }, { "e", "Nodes_x" },
	};
	for (const auto &o : objects)
		ASSERT_EQ(db->save(make_typed(o.second), o.first), OK);
	typedef std::vector<std::string> Found;
	EXPECT_EQ(listing(IAPI_DB::LISTING_TYPE, "Node", false), (Found{ "/b NodeMesh", "/c Node", "/e Nodes_x" }));
	EXPECT_EQ(listing(IAPI_DB::LISTING_TYPE, "Node", true), (Found{ "/c Node" }));
	EXPECT_EQ(listing(IAPI_DB::LISTING_TYPE, "N_de", false), (Found{ "/b NodeMesh", "/c Node", "/e Nodes_x" })); // "_" stays a LIKE wildcard
	EXPECT_EQ(listing(IAPI_DB::LISTING_PATH, "/c", true), (Found{ "/c Node" }));
	EXPECT_EQ(listing(IAPI_DB::LISTING_PATH, "", false), (Found{ "/a Nod", "/b NodeMesh", "/c Node", "/d Camera", "/e Nodes_x" }));
	// With an empty filter the type listing is ordered by type: Camera, Nod, Node, NodeMesh,
	// Nodes_x. The filtered type listings above are ordered by path instead, which is why "/b
	// NodeMesh" comes before "/c Node" there.
	EXPECT_EQ(listing(IAPI_DB::LISTING_TYPE, "", false), (Found{ "/d Camera", "/a Nod", "/c Node", "/b NodeMesh", "/e Nodes_x" }));
}

TEST_P(SQLDatabaseTest, MissingIdHasNoTypeButEmptyCreationParams) {
	Table<String, Variant> params;
	String type = "kept";
	ReportRecorder reports;
	// For an ID without a row this call succeeds with an empty table, whereas get_type and load
	// return ERR_DOES_NOT_EXIST. Callers cannot use it to test whether an object exists.
	EXPECT_EQ(db->get_creation_params(7, params), OK);
	EXPECT_EQ(params.size(), 0);
	EXPECT_EQ(db->get_type(7, type), ERR_DOES_NOT_EXIST);
	// On failure the output argument keeps what the caller had in it.
	EXPECT_EQ(utf8_of(type), "kept");
	EXPECT_EQ(db->load(make_data(), 7), ERR_DOES_NOT_EXIST);
	// Asking for an unknown ID is an ordinary question, answered by the return value alone without
	// an error report.
	EXPECT_EQ(reports.count(), 0u);
}

TEST_P(SQLDatabaseTest, ObjectsRoundTripThroughTheRegistry) {
	// The zero byte would end the value early if it were handled as a C string, and 0xFF never
	// occurs in valid UTF-8, so the blob has to travel as bytes and not as text.
	const std::vector<Uint8> bytes = { 0x00, 0x27, 0x5C, 0xFF };
	IAPIRef obj = make_data({ { "count", Variant(-12) }, { "gain", Variant(0.25) }, { "name", Variant(String::from_utf8("it's \xc3\xbc\\")) }, { "blob", byte_array(bytes) } });
	ASSERT_EQ(persist->save("things/one", obj), OK);
	ObjID id = obj->get_ID();
	// The ID is read first because obj is empty from here on. What comes back is compared with
	// literals, not with the saved instance.
	obj = IAPIRef();

	String type;
	ASSERT_EQ(db->get_type(id, type), OK);
	EXPECT_EQ(utf8_of(type), "IAPIData");
	IAPIRef back = persist->load(id);
	ASSERT_FALSE(back.is_null());
	EXPECT_EQ(back->get_ID(), id);
	EXPECT_EQ(back->get("count").get_int(), -12);
	EXPECT_DOUBLE_EQ(back->get("gain").get_real(), 0.25);
	EXPECT_EQ(utf8_of(back->get("name").get_string()), "it's \xc3\xbc\\");
	EXPECT_EQ(bytes_of(back->get("blob")), bytes);
	IAPIRef by_path = persist->load(String("things/one"));
	ASSERT_FALSE(by_path.is_null());
	EXPECT_EQ(by_path->get("count").get_int(), -12);
}

TEST_P(SQLDatabaseTest, NonAsciiPathsComeBackUnchanged) {
	String path = String::from_utf8("/\xc3\xbcn\xc3\xaf");
	IAPIRef obj = make_data();
	ASSERT_EQ(db->save(obj, path), OK);
	// Compared unit by unit, so a path decoded with the wrong encoding would show up. The path
	// already starts with a slash, so normalising leaves it as it is.
	EXPECT_EQ(units_of(db->get_path(obj->get_ID())), units_of(path));
	EXPECT_EQ(db->get_ID(path), obj->get_ID());
}

TEST_P(SQLDatabaseTest, HostileTextIsStoredAndFoundVerbatim) {
	const char *paths[] = {
		"/O'Brien",
		"/back\\slash\\'",
		"/x'); DROP TABLE \"objects\"; --",
		"/semi;colon",
		"/--dash",
	};
	for (const char *p : paths) {
		SCOPED_TRACE(p);
		// Skipping the leading slash gives a type name with the same awkward characters, so each
		// text passes through the type column as well as the path column.
		IAPIRef obj = make_typed(p + 1);
		ReportRecorder reports;
		ASSERT_EQ(db->save(obj, p), OK);
		EXPECT_EQ(utf8_of(db->get_path(obj->get_ID())), p);
		EXPECT_EQ(db->get_ID(p), obj->get_ID());
		EXPECT_EQ(listing(IAPI_DB::LISTING_PATH, p, true), (std::vector<std::string>{ std::string(p) + " " + (p + 1) }));
		// In a prefix filter LIKE's own characters keep their meaning: "%",
		// "_", and on PostgreSQL the backslash, its LIKE escape.
		if (GetParam() == SQLITE || !strchr(p, '\\')) {
			EXPECT_EQ(listing(IAPI_DB::LISTING_TYPE, p + 1, false).size(), 1u);
		}
		EXPECT_EQ(reports.count(), 0u);
	}
	// One row for each path: the text containing DROP TABLE was stored as data and the table is
	// still there.
	EXPECT_EQ(ints("SELECT count(*) FROM \"objects\";"), (std::vector<int>{ 5 }));
}

TEST_P(SQLDatabaseTest, SetPathMovesOnlyToAFreePath) {
	IAPIRef a = make_data(), b = make_data();
	ASSERT_EQ(db->save(a, "a"), OK);
	ASSERT_EQ(db->save(b, "b"), OK);
	EXPECT_EQ(db->set_path(a->get_ID(), "moved/"), OK);
	EXPECT_EQ(db->get_ID("/moved"), a->get_ID());
	// The path is taken, but by this very object, so moving it to where it already is counts as
	// success.
	EXPECT_EQ(db->set_path(a->get_ID(), "moved"), OK);
	{
		ReportRecorder reports;
		EXPECT_EQ(db->set_path(a->get_ID(), "b"), ERR_ALREADY_EXISTS);
		EXPECT_EQ(reports.count(), 1u);
	}
	EXPECT_EQ(utf8_of(db->get_path(a->get_ID())), "/moved");
	EXPECT_EQ(db->get_ID("b"), b->get_ID());
	// No row has this ID, so there is nothing to move even though the path is free.
	EXPECT_EQ(db->set_path(b->get_ID() + 100, "c"), ERR_DOES_NOT_EXIST);
	// The ID of no object, which a free path's owner reads as too.
	EXPECT_EQ(db->set_path(OBJ_INVALID_ID, "c"), ERR_DOES_NOT_EXIST);
	EXPECT_EQ(db->get_ID("c"), OBJ_INVALID_ID);
	// A path that normalises to nothing would leave the object with the
	// path get_path gives for no object at all.
	for (const char *empty : { "", "  ", "/" }) {
		SCOPED_TRACE(std::string("\"") + empty + "\"");
		ReportRecorder reports;
		EXPECT_EQ(db->set_path(a->get_ID(), empty), ERR_INVALID_PARAMETER);
		EXPECT_EQ(reports.messages(), (std::vector<std::string>{ "Condition ' fixed.empty() ' failed. returned: ERR_INVALID_PARAMETER" }));
		EXPECT_EQ(utf8_of(db->get_path(a->get_ID())), "/moved");
		EXPECT_EQ(db->get_ID(empty), OBJ_INVALID_ID);
	}
}

TEST_P(SQLDatabaseTest, FailedSaveLeavesTheRowAndItsDependenciesAsTheyWere) {
	std::vector<IAPIRef> deps;
	IAPIRef obj = save_with_dependencies("obj", deps);
	ObjID id = obj->get_ID();
	// These must match the start of the SQL that IAPI_DB_SQL sends, letter for letter. If that
	// wording changes, nothing fails any more, the save succeeds and the check for
	// ERROR_QUERY_FAILED gives it away.
	const char *failing[] = { "insert into \"dependencies\"", "delete from dependencies" };
	for (const char *statement : failing) {
		SCOPED_TRACE(statement);
		FailingClient failing_client(client);
		failing_client.failing = statement;
		// Declared after failing_client, so it is destroyed first and never outlives the client it
		// uses.
		IAPI_DB_SQL failing_db(&failing_client);
		obj->set("size", Variant(2));
		// "second" still refers to a stored object, so the save has a dependency row to insert and
		// reaches the statement that is made to fail. The new size, the dropped reference and the
		// new path are three changes that must all be undone.
		obj->set("first", Variant());
		ReportRecorder reports;
		EXPECT_EQ(failing_db.save(obj, "renamed"), ERROR_QUERY_FAILED);
		EXPECT_EQ(obj->get_ID(), id);

		// Read through the real client, on the same connection the failed save used. Without a
		// rollback, the changes of the unfinished transaction would be visible here.
		EXPECT_EQ(db->get_ID("renamed"), OBJ_INVALID_ID);
		EXPECT_EQ(utf8_of(db->get_path(id)), "/obj");
		EXPECT_EQ(dependencies_of(id), (std::vector<int>{ deps[0]->get_ID(), deps[1]->get_ID() }));
		IAPIRef stored = make_data();
		ASSERT_EQ(db->load(stored, id), OK);
		EXPECT_EQ(stored->get("size").get_int(), 1);
	}
	// A new object whose save fails leaves no row and no id.
	FailingClient failing_client(client);
	failing_client.failing = "insert into \"dependencies\"";
	IAPI_DB_SQL failing_db(&failing_client);
	// Refers to a stored object so that saving it needs a dependency insert. By then the new
	// object's row has been attempted, so both the row and any ID handed out must be taken back.
	IAPIRef fresh = make_data({ { "ref", Variant(IObjRef(deps[0])) } });
	ReportRecorder reports;
	EXPECT_EQ(failing_db.save(fresh, "fresh"), ERROR_QUERY_FAILED);
	EXPECT_EQ(fresh->get_ID(), OBJ_INVALID_ID);
	EXPECT_EQ(db->get_ID("fresh"), OBJ_INVALID_ID);
}

TEST_P(SQLDatabaseTest, CutRecordsReadAsCorrupt) {
	IAPIRef obj = make_data({ { "name", Variant("a fairly long text value") }, { "size", Variant(3) } });
	ASSERT_EQ(db->save(obj, "obj"), OK);
	ObjID id = obj->get_ID();
	std::string where = " WHERE \"id\"='" + std::to_string(id) + "';";
	// Both blobs cut short, in place.
	const char *columns[] = { "data", "creation_params" };
	for (const char *column : columns) {
		ASSERT_EQ(client->query(String::from_utf8((std::string("SELECT \"") + column + "\" FROM \"objects\"" + where).c_str())), OK);
		Variant blob;
		ASSERT_EQ(client->cursor_get_column(0, blob), OK);
		client->cursor_close();
		std::vector<Uint8> bytes = bytes_of(blob);
		// With at least four bytes, halving leaves two or more: the record is cut short but not
		// empty, which would be a different case.
		ASSERT_GE(bytes.size(), 4u);
		bytes.resize(bytes.size() / 2);
		String literal = client->make_blob(bytes.data(), int(bytes.size()));
		ASSERT_EQ(client->query(String("UPDATE \"objects\" SET \"") + String::from_utf8(column) + "\"=" + literal + String::from_utf8(where.c_str())), OK);
	}

	ReportRecorder reports;
	EXPECT_EQ(db->load(make_data(), id), ERR_FILE_CORRUPT);
	EXPECT_TRUE(reports.has("Condition ' err != OK ' failed. returned: ERR_FILE_CORRUPT")) << ::testing::PrintToString(reports.messages());
	reports.clear();
	Table<String, Variant> params;
	// A marker entry: after the failed read the table must still hold this one entry, neither
	// cleared nor partly filled.
	params.set("kept", Variant(1));
	EXPECT_EQ(db->get_creation_params(id, params), ERR_FILE_CORRUPT);
	EXPECT_TRUE(reports.has("Condition ' err != OK ' failed. returned: ERR_FILE_CORRUPT"));
	EXPECT_EQ(params.size(), 1);
	EXPECT_TRUE(persist->load(id).is_null());
}

// A save that cut unstored objects nested too deep (a long chain, two
// objects that hold each other) is a record that loads: the levels a reader
// takes come back, the cut one is null.
TEST_P(SQLDatabaseTest, ObjectsNestedPastTheLimitSaveAndLoad) {
	const char *report = "Embedded objects nest too deep (a cycle of unstored objects?): written as null";
	// 44 levels deeper than the limit, so the tail of the chain has to be cut.
	IAPIRef chain = make_chain(Variant::MAX_NESTING + 44);
	IAPIRef a = make_data(), b = make_data();
	a->set("next", Variant(IObjRef(b)));
	b->set("next", Variant(IObjRef(a)));
	const std::pair<const char *, IAPIRef> saved[] = { { "probe/chain", chain }, { "probe/cycle", a } };
	for (const auto &entry : saved) {
		SCOPED_TRACE(entry.first);
		ReportRecorder reports;
		// Whatever is printed while saving and loading is captured and then dropped; the reports
		// are checked through the recorder instead.
		testing::internal::CaptureStdout();
		EXPECT_EQ(persist->save(entry.first, entry.second), OK);
		IAPIRef back = persist->load(entry.second->get_ID(), make_data());
		testing::internal::GetCapturedStdout();
		// Exactly one report for the save and the load together: the cut is announced when the
		// record is written, and reading it back raises nothing further.
		EXPECT_EQ(reports.messages(), std::vector<std::string>{ report });
		ASSERT_FALSE(back.is_null());
		// The record holds the object itself, its values the embedded ones.
		EXPECT_EQ(count_levels(Variant(IObjRef(back))), Variant::MAX_NESTING);
	}
	IAPIRef back = persist->load(String("probe/chain"), make_data());
	ASSERT_FALSE(back.is_null());
	// The root is level 0, so MAX_NESTING - 1 steps lead to the last level kept. Its "n" equals
	// its depth, which shows that no level was skipped, and its "next" is the null written at the
	// cut.
	for (int i = 0; i < Variant::MAX_NESTING - 1; i++)
		back = back->get("next").get_IOBJ();
	EXPECT_EQ(back->get("n").get_int(), Variant::MAX_NESTING - 1);
	EXPECT_TRUE(back->get("next").get_IOBJ().is_null());
	// a and b hold references to each other, so their counts would never reach zero. Clearing one
	// link lets both be freed.
	a->set("next", Variant());
}

TEST_P(SQLDatabaseTest, UnusableDatabaseGivesReportsAndErrors) {
	SQL_Client *broken = make_broken_client();
	{
		// Lives in an inner scope so that it is destroyed before the broken client is deleted.
		IAPI_DB_SQL broken_db(broken);
		ReportRecorder reports;
		IAPIRef obj = make_data();
		String type;
		Table<String, Variant> params;
		List<IAPI_DB::ListingElement> list;
		EXPECT_NE(broken_db.create_schema(GetParam() == POSTGRES ? IAPI_DB_SQL::SCHEMA_POSTGRES : IAPI_DB_SQL::SCHEMA_SQLITE), OK);
		EXPECT_NE(broken_db.save(obj, "p"), OK);
		EXPECT_EQ(obj->get_ID(), OBJ_INVALID_ID);
		EXPECT_NE(broken_db.load(obj, 1), OK);
		EXPECT_NE(broken_db.get_type(1, type), OK);
		// get_ID and get_path return no error code, so a broken database looks the same as a
		// missing object. Only the report tells the two apart.
		EXPECT_EQ(broken_db.get_ID("p"), OBJ_INVALID_ID);
		EXPECT_EQ(utf8_of(broken_db.get_path(1)), "");
		EXPECT_NE(broken_db.set_path(1, "q"), OK);
		EXPECT_NE(broken_db.get_creation_params(1, params), OK);
		EXPECT_NE(broken_db.get_listing(&list, IAPI_DB::LISTING_PATH, "", false), OK);
		// Nine database calls are made above, and the count expects at least as many reports.
		EXPECT_GE(reports.count(), 9u);
	}
	delete broken;
}

namespace {

// The database that the maker of "Freeing" objects frees as a load makes
// one, as a game's script may free its database there.
IAPI_DB_SQL *database_to_free = nullptr;

// Called by the registry in the middle of a load. Clearing the pointer avoids leaving it dangling
// and lets the test see that the maker ran; the object returned is valid, so a failed load must
// come from the missing database.
IAPIRef make_while_freeing_the_database(const String &, const Table<String, Variant> &) {
	delete database_to_free;
	database_to_free = nullptr;
	return IAPIRef(pool_new(IAPIData));
}

} // namespace

// A load tells the database where it begins and ends, and the SQLite client
// holds one read of the file in between. A database freed in the middle of
// a load is told no end: it ends the client's read itself as it goes, or the
// file would stay locked against every other writer while the client lives.
TEST_P(SQLDatabaseTest, ADatabaseFreedDuringALoadLeavesTheFileWritable) {
	if (GetParam() == POSTGRES)
		GTEST_SKIP() << "a PostgreSQL read holds no lock against writers";
	IAPIRef stored = make_typed("Freeing");
	ASSERT_EQ(persist->save("held", stored), OK);
	// The name matches the type stored above, so loading that object calls this maker.
	persist->register_type("Freeing", make_while_freeing_the_database, false, IAPI::MethodInfo());
	// Ownership moves to the global pointer, and db is cleared so that TearDown does not delete
	// the same object again.
	database_to_free = db;
	db = nullptr;
	{
		ReportRecorder recorder;
		// The maker did deliver an object, but the load notices afterwards that its database is
		// gone and returns a null reference.
		EXPECT_TRUE(persist->load(stored->get_ID()).is_null());
		EXPECT_TRUE(recorder.has("Condition ' !db ' failed. returned: IAPIRef()"));
	}
	EXPECT_EQ(database_to_free, nullptr);
	// Nobody called set_db here, so the registry must have dropped its pointer as the database was
	// destroyed.
	EXPECT_EQ(persist->get_db(), nullptr);

	// A separate connection, opened while the fixture's client is still alive. If that client
	// still held its read, this one could not get the lock for its write and the insert would
	// fail.
	sqlite3 *other = nullptr;
	ASSERT_EQ(sqlite3_open(utf8_of(path("objects.db")).c_str(), &other), SQLITE_OK);
	// EXPECT rather than ASSERT, so the connection is closed below even when the insert fails.
	EXPECT_EQ(sqlite3_exec(other, "INSERT INTO \"objects\" (\"path\") VALUES('other');", nullptr, nullptr, nullptr), SQLITE_OK);
	sqlite3_close(other);
}

// The name function ends each test name in SQLite or PostgreSQL in place of a bare index, so one
// backend can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Backends, SQLDatabaseTest, testing::Values(SQLITE, POSTGRES), [](const testing::TestParamInfo<Backend> &p_info) {
	return std::string(p_info.param == SQLITE ? "SQLite" : "PostgreSQL");
});

} // namespace

