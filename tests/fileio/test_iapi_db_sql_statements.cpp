// The statements the object database sends, checked against a client that
// writes everything down and answers from a script.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fileio/iapi_db_sql.h"
#include "tests/fileio/sql_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/types/iapi/persist_test_support.h"

namespace {

// Plays the database for IAPI_DB_SQL. Each statement is logged first, then checked against
// failures, then looked up in answers, so a failing statement is still in the log and an answer
// scripted for it is not used. A statement with neither succeeds with an empty result, which the
// object database reads as "no such row".
class RecordingClient : public SQL_Client {
	std::vector<std::vector<Variant>> rows; // the current result
	// Index of the row the cursor stands on. A fresh result starts on its first row, not before
	// it, and row == rows.size() means the end.
	size_t row = 0;

public:
	std::vector<std::string> log; // statements and transaction calls, in order
	// Rows answered for a statement, by its exact text; any other: no row.
	std::map<std::string, std::vector<std::vector<Variant>>> answers;
	// Statements that fail, by the start of their text.
	std::map<std::string, Error> failures;
	std::vector<std::vector<Uint8>> blobs; // what make_blob was given
	int insert_id = 42;

	Error query(String p_query) override {
		std::string text = utf8_of(p_query);
		log.push_back(text);
		// The old result goes before the failure check, so a query that fails leaves the cursor at
		// its end and not on rows of an earlier statement.
		rows.clear();
		row = 0;
		for (const auto &failure : failures) {
			// rfind with position 0 can match only at the start of the text, which makes this a
			// prefix test: the key "SELECT" fails every select, while a longer key picks out one
			// kind of statement.
			if (text.rfind(failure.first, 0) == 0)
				return failure.second;
		}
		auto found = answers.find(text);
		if (found != answers.end())
			rows = found->second;
		return OK;
	}
	int get_last_insert_ID(String p_table, String p_column) override {
		log.push_back("get_last_insert_ID(" + utf8_of(p_table) + ", " + utf8_of(p_column) + ")");
		return insert_id;
	}
	bool cursor_next() override {
		// The guard keeps row from passing the end. With two rows the first call moves to row 1
		// and returns true, the second moves to 2 and returns false, and later calls stay there.
		if (row < rows.size())
			row++;
		return row < rows.size();
	}
	String cursor_get_column_name(int p_column) override { return String(); }
	Variant::Type cursor_get_column_type(int p_column) override { return Variant::NIL; }
	Error cursor_get_column(int p_column, Variant &r_value) override {
		// Cleared first, so a read past the end or past the last column gives an empty Variant
		// with the error and not the caller's old value.
		r_value = Variant();
		if (row >= rows.size() || p_column >= int(rows[row].size()))
			return ERR_INVALID_PARAMETER;
		r_value = rows[row][p_column];
		return OK;
	}
	bool cursor_is_at_end() override { return row >= rows.size(); }
	// Emptying the rows is enough to put the cursor at its end, since any row index is then >= 0
	// rows.
	void cursor_close() override { rows.clear(); }
	String get_custom_string(int p_which) override { return String(); }
	String make_blob(const Uint8 *p_data, int p_len) override {
		// Copies the bytes, so a test can inspect them after the save has let go of its buffer.
		// The returned text is the blob's index in this list: the first becomes BLOB0, the second
		// BLOB1, which keeps the logged statements short and exact.
		blobs.push_back(std::vector<Uint8>(p_data, p_data + p_len));
		return String("BLOB") + String::num(blobs.size() - 1);
	}
	Error transaction_begin() override { return logged("transaction_begin"); }
	Error transaction_end() override { return logged("transaction_end"); }
	Error transaction_cancel() override { return logged("transaction_cancel"); }
	// Logs a transaction call, which fails as a statement of that name does.
	Error logged(const std::string &p_call) {
		log.push_back(p_call);
		// Looks the name up exactly, unlike query(), which compares prefixes.
		auto failure = failures.find(p_call);
		return failure == failures.end() ? OK : failure->second;
	}
	// The SQL standard's quoting: an apostrophe doubled.
	Error escape_string(const String &p_text, String &r_escaped) override {
		r_escaped = p_text;
		r_escaped.replace("'", "''");
		return OK;
	}
};

typedef std::vector<std::string> Log;

// Gives each test a fresh database on its own RecordingClient, so logs, answers and failures do
// not carry over from one test to the next. Within a test they do, and loops over cases must clear
// what they reuse.
class StatementTest : public PersistTest {
protected:
	RecordingClient *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	void SetUp() override {
		PersistTest::SetUp();
		client = new RecordingClient;
		db = new IAPI_DB_SQL(client);
	}
	void TearDown() override {
		// The database was built on the client's pointer, so it goes first. The client is deleted
		// here as well: the fixture owns both.
		delete db;
		delete client;
		PersistTest::TearDown();
	}
	// Replaces an earlier answer to the same text and stays in force until answers is cleared. The
	// text must match to the character, or the statement finds no row.
	void answer(const std::string &p_statement, std::vector<std::vector<Variant>> p_rows) { client->answers[p_statement] = p_rows; }
};

// An object that has an id takes the update route. Both lookups, for its row and for an owner of
// the path, come before the transaction, and all writes lie inside it.
TEST_F(StatementTest, ResavingAStoredObjectSendsItsStatementsInOneTransaction) {
	IAPIRef dependency = make_data();
	dependency->set_ID(3);
	IAPIRef obj = make_data({ { "size", Variant(7) }, { "ref", Variant(IObjRef(dependency)) } });
	obj->set_ID(5);
	// Without this row the save would stop at its first lookup with ERR_BUG, as
	// SavingAnIdWithoutRowChangesNothing shows.
	answer("SELECT \"id\" FROM \"objects\" WHERE \"id\"='5';", { { Variant(5) } });

	EXPECT_EQ(db->save(obj, "p"), OK);
	// The path "p" is stored as "/p". The dependency rows are deleted and then written anew, so
	// one the object no longer refers to would not stay behind; the one inserted here comes from
	// the "ref" property, which points at object 3.
	EXPECT_EQ(client->log, (Log{
								   "SELECT \"id\" FROM \"objects\" WHERE \"id\"='5';",
								   "SELECT \"id\" FROM \"objects\" WHERE \"path\"='/p';",
								   "transaction_begin",
								   "UPDATE \"objects\" SET \"path\"='/p',\"type\"='IAPIData',\"creation_params\"=BLOB0,\"data\"=BLOB1 WHERE \"id\"='5';",
								   "delete from dependencies where \"id\"= '5'",
								   "insert into \"dependencies\" (\"id\", \"depends_id\") values('5', '3')",
								   "transaction_end",
						   }));
	// Stops the test here on a wrong count, because the lines below index both blobs.
	ASSERT_EQ(client->blobs.size(), 2u);
	// No creation parameters: only the closing empty name (length 1, a zero).
	EXPECT_EQ(client->blobs[0], (std::vector<Uint8>{ 1, 0, 0, 0, 0 }));
	// The data blob is the object's stream, read back whole.
	IAPIRef back = make_data();
	DeserializerBuffer reader(client->blobs[1].data(), int(client->blobs[1].size()));
	EXPECT_EQ(back->deserialize(&reader), OK);
	// Shows that the blob held all that deserialize asked for; a cut stream could otherwise pass
	// for a good one.
	EXPECT_FALSE(reader.has_run_short());
	EXPECT_EQ(back->get("size").get_int(), 7);
	EXPECT_EQ(obj->get_ID(), 5);
}

// Without an id there is no row to look up, so the path check comes first and an INSERT takes the
// place of the UPDATE. The object has no references, and no dependency statement is sent. The
// apostrophe must be doubled in the lookup as well as in the INSERT, or the two would speak of
// different paths.
TEST_F(StatementTest, NewObjectIsInsertedAndTakesTheInsertedId) {
	IAPIRef obj = make_data({ { "name", Variant("x") } });
	ReportRecorder reports;
	EXPECT_EQ(db->save(obj, "O'Brien"), OK);
	EXPECT_EQ(client->log, (Log{
								   "SELECT \"id\" FROM \"objects\" WHERE \"path\"='/O''Brien';",
								   "transaction_begin",
								   "INSERT INTO \"objects\" (\"path\",\"type\",\"creation_params\",\"data\") VALUES('/O''Brien','IAPIData',BLOB0,BLOB1);",
								   "get_last_insert_ID(objects, ID)",
								   "transaction_end",
						   }));
	// The client's insert_id, asked for before the transaction ends.
	EXPECT_EQ(obj->get_ID(), 42);
	EXPECT_EQ(reports.count(), 0u);
}

// The search tries the path itself, then "-2", "-3" and so on until a lookup finds no row. With
// "/p" and "/p-2" taken, the third lookup is free and "/p-3" is stored. The last case has nothing
// taken and shows the clean-up alone: outer spaces, the doubled slash and the closing one are
// dropped.
TEST_F(StatementTest, TakenPathsGetTheFirstFreeSuffix) {
	struct Case {
		const char *path;
		std::vector<std::string> taken; // exact stored paths already in use
		const char *stored;
	};
	const Case cases[] = {
		{ "p", { "/p", "/p-2" }, "/p-3" },
		// The fallback is looked up as it is stored, without a "/".
		{ "", { "object_-1" }, "object_-1-2" },
		{ " /a//b/ ", {}, "/a/b" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		// Paths taken in the case before would otherwise still be answered.
		client->answers.clear();
		client->log.clear();
		int owner = 100;
		for (const std::string &taken : c.taken)
			answer("SELECT \"id\" FROM \"objects\" WHERE \"path\"='" + taken + "';", { { Variant(owner++) } });
		IAPIRef obj = make_data();
		EXPECT_EQ(db->save(obj, c.path), OK);
		ASSERT_GE(client->log.size(), 3u);
		// A successful insert without dependencies ends in three entries: the INSERT,
		// get_last_insert_ID and transaction_end, so the INSERT is third from the end however many
		// lookups came before. The closing quote is part of the text sought, so that "/p-3" cannot
		// match a longer path such as "/p-30".
		EXPECT_NE(client->log[client->log.size() - 3].find(std::string("VALUES('") + c.stored + "'"), std::string::npos) << client->log[client->log.size() - 3];
	}
}

// Lets each writing statement fail in turn, for objects with and without an id. In the second case
// the object's own INSERT has already succeeded and the client has an id to give when the
// dependency insert fails, yet the object must come out without one.
TEST_F(StatementTest, FailureAfterTheUpdateCancelsAndLeavesTheObjectAsItWas) {
	IAPIRef dependency = make_data();
	dependency->set_ID(3);
	struct Case {
		const char *failing; // start of the statement that fails
		ObjID id; // the object's id before the save
	};
	const Case cases[] = {
		{ "insert into \"dependencies\"", 5 },
		{ "insert into \"dependencies\"", OBJ_INVALID_ID },
		{ "delete from dependencies", 5 },
		{ "UPDATE \"objects\"", 5 },
		{ "INSERT INTO \"objects\"", OBJ_INVALID_ID },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.failing) + " id " + std::to_string(c.id));
		client->log.clear();
		// Assigning the whole map also drops the failure of the case before.
		client->failures = { { c.failing, ERROR_QUERY_FAILED } };
		// Needed by the cases with id 5 to get past the row lookup; an object without an id does
		// not send this statement.
		answer("SELECT \"id\" FROM \"objects\" WHERE \"id\"='5';", { { Variant(5) } });
		IAPIRef obj = make_data({ { "ref", Variant(IObjRef(dependency)) } });
		obj->set_ID(c.id);
		ReportRecorder reports;
		EXPECT_EQ(db->save(obj, "p"), ERROR_QUERY_FAILED);
		EXPECT_EQ(reports.messages(), (Log{ "Condition ' err!=OK ' failed. returned: err" }));
		EXPECT_EQ(client->log.back(), "transaction_cancel");
		EXPECT_EQ(obj->get_ID(), c.id);
	}
}

// No answer is scripted, so the lookup for id 9 finds no row. The save ends there, before the path
// lookup and before any transaction, and so has nothing to cancel.
TEST_F(StatementTest, SavingAnIdWithoutRowChangesNothing) {
	IAPIRef obj = make_data();
	obj->set_ID(9);
	ReportRecorder reports;
	EXPECT_EQ(db->save(obj, "p"), ERR_BUG);
	EXPECT_EQ(reports.messages(), (Log{ "Condition ' sql_client->cursor_is_at_end() ' failed. returned: ERR_BUG" }));
	EXPECT_EQ(client->log, (Log{ "SELECT \"id\" FROM \"objects\" WHERE \"id\"='9';" }));
}

// Only the text sent is checked; no rows are scripted and the results are ignored. In the listings
// the last argument chooses between an exact match (true) and a LIKE with a trailing % (false). An
// empty filter drops the WHERE clause whatever that flag says. A listing by type is ordered by
// type when unfiltered, but by path once a type is given.
TEST_F(StatementTest, ReadingOperationsSendOneStatementEach) {
	Table<String, Variant> params;
	String type;
	List<IAPI_DB::ListingElement> listing;
	struct Case {
		std::function<void()> call;
		const char *statement;
	};
	const Case cases[] = {
		{ [&] { db->load(make_data(), 7); }, "SELECT \"data\" FROM \"objects\" WHERE \"id\"='7';" },
		{ [&] { db->get_type(7, type); }, "SELECT \"type\" FROM \"objects\" WHERE \"id\"='7';" },
		{ [&] { db->get_ID("a//b/"); }, "SELECT \"id\" FROM \"objects\" WHERE \"path\"='/a/b';" },
		{ [&] { db->get_ID("it's"); }, "SELECT \"id\" FROM \"objects\" WHERE \"path\"='/it''s';" },
		{ [&] { db->get_path(7); }, "SELECT \"path\" FROM \"objects\" WHERE \"id\"='7';" },
		{ [&] { db->get_creation_params(7, params); }, "SELECT \"creation_params\" FROM \"objects\" WHERE \"id\"='7';" },
		{ [&] { db->get_listing(&listing, IAPI_DB::LISTING_PATH, "", false); }, "SELECT \"id\",\"path\",\"type\" FROM \"objects\" ORDER BY \"path\";" },
		{ [&] { db->get_listing(&listing, IAPI_DB::LISTING_PATH, "/a", true); }, "SELECT \"id\",\"path\",\"type\" FROM \"objects\" WHERE \"path\"='/a' ORDER BY \"path\";" },
		{ [&] { db->get_listing(&listing, IAPI_DB::LISTING_PATH, "/a", false); }, "SELECT \"id\",\"path\",\"type\" FROM \"objects\" WHERE \"path\" LIKE '/a%' ORDER BY \"path\";" },
		{ [&] { db->get_listing(&listing, IAPI_DB::LISTING_TYPE, "", true); }, "SELECT \"id\",\"path\",\"type\" FROM \"objects\" ORDER BY \"type\";" },
		{ [&] { db->get_listing(&listing, IAPI_DB::LISTING_TYPE, "Node", true); }, "SELECT \"id\",\"path\",\"type\" FROM \"objects\" WHERE \"type\"='Node' ORDER BY \"path\";" },
		{ [&] { db->get_listing(&listing, IAPI_DB::LISTING_TYPE, "No'de", false); }, "SELECT \"id\",\"path\",\"type\" FROM \"objects\" WHERE \"type\" LIKE 'No''de%' ORDER BY \"path\";" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.statement);
		// Each case must see just its own statement, since the whole log is compared.
		client->log.clear();
		c.call();
		EXPECT_EQ(client->log, (Log{ c.statement }));
	}
}

// The owner of the path is looked up first and decides what follows. If the object itself has the
// path, the call succeeds without writing; if another has it, the call is refused; if nobody has
// it, the object's row must exist before the UPDATE is sent.
TEST_F(StatementTest, SetPathSettlesEveryOwnerCase) {
	const std::string owner_check = "SELECT \"id\" FROM \"objects\" WHERE \"path\"='/q';";
	const std::string exists = "SELECT \"id\" FROM \"objects\" WHERE \"id\"='5';";
	const std::string update = "UPDATE \"objects\" SET \"path\"='/q' WHERE \"id\"='5';";
	struct Case {
		const char *name;
		int owner; // -1: the path is free
		bool has_row;
		Error result;
		Log statements;
	};
	const Case cases[] = {
		{ "free", -1, true, OK, { owner_check, exists, update } },
		{ "own", 5, true, OK, { owner_check } },
		{ "another's", 6, true, ERR_ALREADY_EXISTS, { owner_check } },
		{ "no row", -1, false, ERR_DOES_NOT_EXIST, { owner_check, exists } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A leftover owner or row would turn the next case into a different one.
		client->answers.clear();
		client->log.clear();
		if (c.owner != -1)
			answer(owner_check, { { Variant(c.owner) } });
		if (c.has_row)
			answer(exists, { { Variant(5) } });
		ReportRecorder reports;
		EXPECT_EQ(db->set_path(5, "q/"), c.result);
		EXPECT_EQ(client->log, c.statements);
		// A path held by another object is reported, whereas a missing row is told by the return
		// value alone.
		EXPECT_EQ(reports.count(), c.result == ERR_ALREADY_EXISTS ? 1u : 0u);
	}
}

TEST_F(StatementTest, ListingReadsEveryRowAndPassesQueryErrorsOn) {
	answer("SELECT \"id\",\"path\",\"type\" FROM \"objects\" ORDER BY \"path\";", {
																					{ Variant(2), Variant("/a"), Variant("Node") },
																					{ Variant(1), Variant("/b"), Variant("Mesh") },
																			});
	List<IAPI_DB::ListingElement> listing;
	ASSERT_EQ(db->get_listing(&listing, IAPI_DB::LISTING_PATH, "", false), OK);
	ASSERT_EQ(listing.size(), 2);
	// The ids come as 2, 1, so this also shows that the list keeps the order of the rows and does
	// not sort by id.
	EXPECT_EQ(listing.begin()->get().id, 2);
	EXPECT_EQ(utf8_of(listing.begin()->next()->get().path), "/b");
	EXPECT_EQ(utf8_of(listing.begin()->next()->get().type), "Mesh");

	// Failures are checked before answers, so the rows scripted above no longer count.
	client->failures = { { "SELECT", ERROR_QUERY_FAILED } };
	ReportRecorder reports;
	EXPECT_EQ(db->get_listing(&listing, IAPI_DB::LISTING_PATH, "", false), ERROR_QUERY_FAILED);
	// The list still held two elements from the call before; the failing call must empty it and
	// not leave stale ones.
	EXPECT_EQ(listing.size(), 0);
	EXPECT_EQ(reports.messages(), (Log{ "Condition ' err!=OK ' failed. returned: err" }));
}

} // namespace

// A BEGIN or COMMIT that fails stores nothing: the save says so, a failed
// commit is taken back, and the object keeps its id.
TEST_F(StatementTest, AFailedBeginOrCommitIsAFailedSave) {
	// A failed begin has opened nothing, so no cancel follows it. A failed end leaves a
	// transaction to take back, so the cancel must be the last call.
	struct Case {
		const char *failing;
		Log tail; // the log from the transaction on
	};
	const Case cases[] = {
		{ "transaction_begin", { "transaction_begin" } },
		{ "transaction_end", { "transaction_end", "transaction_cancel" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.failing);
		client->log.clear();
		client->failures.clear();
		client->failures[c.failing] = ERROR_QUERY_FAILED;
		IAPIRef obj = make_data({ { "name", Variant("x") } });
		ReportRecorder reports;
		EXPECT_EQ(db->save(obj, "p"), ERROR_QUERY_FAILED);
		// In the commit case the INSERT went through and its id was at hand, but the row is not
		// stored, so the object must not claim that id.
		EXPECT_EQ(obj->get_ID(), OBJ_INVALID_ID);
		EXPECT_EQ(reports.messages(), std::vector<std::string>{ "Condition ' err!=OK ' failed. returned: err" });
		// Guards the iterator arithmetic below: with a log shorter than the tail, the subtraction
		// would wrap around.
		ASSERT_GE(client->log.size(), c.tail.size());
		EXPECT_EQ(Log(client->log.begin() + (client->log.size() - c.tail.size()), client->log.end()), c.tail);
	}
}

namespace {

// A StatementTest whose static pool can be told to refuse blocks.
class StatementPoolTest : public WithFailingStaticPool<StatementTest> {};

} // namespace

// A record the writer could not hold whole (the pool refused to grow its
// buffer, so bytes were dropped) is never stored in place of the one there:
// the save fails before any statement that writes, and the object keeps no
// id. With room again the same object is stored whole.
TEST_F(StatementPoolTest, ARecordThatCouldNotBeWrittenWholeIsNotStored) {
	// 100000 ints of four bytes make a record of over 400000 bytes, far above the 65536 byte limit
	// set below, so the writer's buffer has to ask for a block that is refused.
	DVector<int> many;
	ASSERT_EQ(many.resize(100000), OK);
	Variant array;
	array.set_int_array(many);
	IAPIRef obj = make_data({ { "many", array } });

	// Set only after the array and the object exist, as the array itself needs a block larger than
	// this.
	failing->fail_above = 64 * 1024;
	{
		ReportRecorder reports;
		EXPECT_EQ(db->save(obj, "p"), ERR_OUT_OF_MEMORY);
		// Looks for the save's own report among whatever else was reported, and does not compare
		// the whole list.
		EXPECT_TRUE(reports.has("Condition ' err!=OK ' failed. returned: err")) << ::testing::PrintToString(reports.messages());
	}
	EXPECT_EQ(obj->get_ID(), OBJ_INVALID_ID);
	ASSERT_FALSE(client->log.empty());
	// The transaction was already open when the record failed, so it has to be cancelled.
	EXPECT_EQ(client->log.back(), "transaction_cancel");
	for (const std::string &statement : client->log)
		EXPECT_NE(statement.rfind("INSERT", 0), 0u) << statement;

	// Turns the refusals off again.
	failing->fail_above = -1;
	// Drops blobs the failed save may have made, so that the two counted below belong to the
	// second save.
	client->blobs.clear();
	EXPECT_EQ(db->save(obj, "p"), OK);
	EXPECT_EQ(obj->get_ID(), 42);
	ASSERT_EQ(client->blobs.size(), 2u);
	// The array's payload alone is 400000 bytes, and its name and lengths come on top; a cut
	// record would stay below that.
	EXPECT_GT(client->blobs[1].size(), 400000u);
}
