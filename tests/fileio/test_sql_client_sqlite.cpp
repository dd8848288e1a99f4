/*
 * Runs the SQLite client on database files in a temporary folder. The client opens its file at the
 * first query, which also steps to the first row; the cursor calls then read and advance until the
 * rows end or the cursor is closed. Several tests open the same file through a raw sqlite3 handle,
 * whose success or SQLITE_BUSY shows which locks the client holds. The later ones cover prepared
 * statements kept for reuse and the read brackets that share one read among several SELECTs.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fileio/sql_client_sqlite.h"
#include "os/path_translator.h"
#include "tests/fileio/sql_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"

namespace {

class SQLiteClientTest : public PoolTest {
protected:
	// As a member it outlives the client, which TearDown deletes, so the database is closed before
	// the folder object is destroyed.
	TempDir dir;
	SQL_Client_SQLite *client = nullptr;

	String db_path() const { return String::from_utf8((dir / "test.db").c_str()); }

	void SetUp() override {
		PoolTest::SetUp();
		// Nothing is opened yet; CursorWithoutConnectionReports depends on that.
		client = new SQL_Client_SQLite(db_path());
	}
	void TearDown() override {
		delete client;
		PoolTest::TearDown();
	}

	Variant first_value(const std::string &p_sql) { return ::first_value(client, p_sql); }
	// count(*) gives a row even for an empty table, so there is a value to read. The name goes
	// into the SQL as it stands and must be a plain table name. The lock tests also use this as an
	// ordinary read.
	int count_rows(const char *p_table) {
		return first_value(std::string("SELECT count(*) FROM ") + p_table).get_int();
	}
	// A failed ASSERT returns from this helper only, so the calling test carries on without its
	// table.
	void make_table() {
		ASSERT_EQ(client->query("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"), OK);
	}
};

TEST_F(SQLiteClientTest, MakeBlobWritesUpperCaseHex) {
	struct Case {
		std::vector<Uint8> bytes;
		const char *literal;
	};
	// 0x27 and 0x5C are the quote and the backslash; written as hex digits they cannot end the
	// literal or escape anything in it.
	const Case cases[] = {
		{ { 0x00, 0xAB, 0xFF }, "x'00ABFF'" },
		{ {}, "x''" },
		{ { 0x27, 0x5C }, "x'275C'" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.literal);
		EXPECT_EQ(utf8_of(client->make_blob(c.bytes.data(), int(c.bytes.size()))), c.literal);
	}
}

TEST_F(SQLiteClientTest, CustomStringsKnowOnlyTheTimestamp) {
	EXPECT_EQ(utf8_of(client->get_custom_string(SQL_Client::CUSTOM_CURRENT_TIMESTAMP)), "current_timestamp");
	EXPECT_EQ(utf8_of(client->get_custom_string(1)), "");
	EXPECT_EQ(utf8_of(client->get_custom_string(-1)), "");
}

TEST_F(SQLiteClientTest, SelectWithoutRowIsAtEndAtOnce) {
	make_table();
	ReportRecorder reports;
	// OK says the statement ran, not that it found something. query has already taken the first
	// step, so the missing row is known before cursor_next is called.
	EXPECT_EQ(client->query("SELECT name FROM t WHERE id=5;"), OK);
	EXPECT_TRUE(client->cursor_is_at_end());
	EXPECT_FALSE(client->cursor_next());
	EXPECT_EQ(reports.count(), 0u);
}

TEST_F(SQLiteClientTest, InsertInAnyCaseRecordsRowIdAndOtherStatementsKeepIt) {
	make_table();
	EXPECT_EQ(client->get_last_insert_ID("t", "id"), -1);
	EXPECT_EQ(client->query("insert into t (name) values('a')"), OK);
	EXPECT_EQ(client->get_last_insert_ID("t", "id"), 1);
	// Leading blanks and mixed case must not hide the INSERT, or the recorded id would stay at 1.
	EXPECT_EQ(client->query("  InSeRt INTO t (name) VALUES('b');"), OK);
	// The table and column names play no part here: with both empty the answer is still the id of
	// the latest insert.
	EXPECT_EQ(client->get_last_insert_ID("", ""), 2);
	EXPECT_EQ(client->query("UPDATE t SET name='c' WHERE id=1;"), OK);
	EXPECT_EQ(client->get_last_insert_ID("t", "id"), 2);
	{
		ReportRecorder reports;
		// Id 1 belongs to the first row, so the primary key clashes. A failed insert must leave
		// the recorded id at 2.
		EXPECT_EQ(client->query("insert into t (id, name) values(1, 'clash')"), ERROR_QUERY_FAILED);
	}
	EXPECT_EQ(client->get_last_insert_ID("t", "id"), 2);
}

TEST_F(SQLiteClientTest, ColumnsReadByStorageType) {
	ASSERT_EQ(client->query("SELECT 7 AS i, 2.5 AS r, 'text' AS s, x'01FF' AS b, NULL AS n, x'' AS e;"), OK);
	ASSERT_FALSE(client->cursor_is_at_end());
	struct Case {
		const char *name;
		Variant::Type type;
	};
	const Case cases[] = {
		{ "i", Variant::INT },
		{ "r", Variant::REAL },
		{ "s", Variant::STRING },
		{ "b", Variant::BYTE_ARRAY },
		{ "n", Variant::NIL },
		{ "e", Variant::BYTE_ARRAY }, // an empty blob: its value is NIL
	};
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(cases[i].name);
		EXPECT_EQ(utf8_of(client->cursor_get_column_name(i)), cases[i].name);
		EXPECT_EQ(client->cursor_get_column_type(i), cases[i].type);
	}
	ReportRecorder reports;
	Variant value;
	ASSERT_EQ(client->cursor_get_column(0, value), OK);
	EXPECT_EQ(value.get_type(), Variant::INT);
	EXPECT_EQ(value.get_int(), 7);
	ASSERT_EQ(client->cursor_get_column(1, value), OK);
	EXPECT_DOUBLE_EQ(value.get_real(), 2.5);
	ASSERT_EQ(client->cursor_get_column(2, value), OK);
	EXPECT_EQ(utf8_of(value.get_string()), "text");
	ASSERT_EQ(client->cursor_get_column(3, value), OK);
	EXPECT_EQ(bytes_of(value), (std::vector<Uint8>{ 0x01, 0xFF }));
	ASSERT_EQ(client->cursor_get_column(4, value), OK);
	EXPECT_EQ(value.get_type(), Variant::NIL);
	// The value alone does not tell an empty blob from a NULL; only the column type does,
	// BYTE_ARRAY for e and NIL for n.
	ASSERT_EQ(client->cursor_get_column(5, value), OK);
	EXPECT_EQ(value.get_type(), Variant::NIL);
	EXPECT_EQ(reports.count(), 0u);

	// One past the last column.
	value = Variant(5);
	// value held 5 before the call, so finding NIL afterwards shows that a failed read clears it.
	EXPECT_EQ(client->cursor_get_column(6, value), ERR_INVALID_PARAMETER);
	EXPECT_EQ(value.get_type(), Variant::NIL);
	EXPECT_EQ(client->cursor_get_column_type(6), Variant::NIL);
	EXPECT_EQ(utf8_of(client->cursor_get_column_name(-1)), "");
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{
										  "Index p_column out of size (sqlite3_column_count(statement)).",
										  "Index p_column out of size (sqlite3_column_count(statement)).",
										  "Index p_column out of size (sqlite3_column_count(statement)).",
								  }));
}

TEST_F(SQLiteClientTest, CursorWalksEveryRowThenHasNone) {
	ASSERT_EQ(client->query("SELECT value FROM (SELECT 1 AS value UNION ALL SELECT 2 UNION ALL SELECT 3) ORDER BY value;"), OK);
	EXPECT_EQ(column_ints(client), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_TRUE(client->cursor_is_at_end());

	ReportRecorder reports;
	Variant value;
	// Walking past the last row has already let go of the statement, so these calls fail for want
	// of one although cursor_close was never called.
	EXPECT_EQ(client->cursor_get_column(0, value), ERR_UNCONFIGURED);
	EXPECT_EQ(client->cursor_get_column_type(0), Variant::NIL);
	EXPECT_EQ(utf8_of(client->cursor_get_column_name(0)), "");
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{
										  "Condition ' !statement ' failed. returned: ERR_UNCONFIGURED",
										  "Condition ' !statement ' failed. returned: Variant::NIL",
										  "Condition ' !statement ' failed. returned: \"\"",
								  }));
}

TEST_F(SQLiteClientTest, CursorWithoutConnectionReports) {
	ReportRecorder reports;
	Variant value;
	// No query has run, so there is no connection, and that is checked before the statement. Even
	// cursor_close reports in this state.
	EXPECT_FALSE(client->cursor_next());
	EXPECT_EQ(client->cursor_get_column(0, value), ERR_UNCONFIGURED);
	client->cursor_close();
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{
										  "Condition ' !db ' failed. returned: false",
										  "Condition ' !db ' failed. returned: ERR_UNCONFIGURED",
										  "Condition ' !db ' failed.",
								  }));
}

TEST_F(SQLiteClientTest, TextColumnsDecodeUtf8AndKeepOtherBytes) {
	make_table();
	String name = String::from_utf8("/\xc3\xbc" "n\xc3\xaf");
	String escaped;
	ASSERT_EQ(client->escape_string(name, escaped), OK);
	ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('" + escaped + "');"), OK);
	EXPECT_EQ(units_of(first_value("SELECT name FROM t WHERE id=1;").get_string()), units_of(name));
	// The same text finds the row again: the statement travels as UTF-8.
	EXPECT_EQ(first_value("SELECT count(*) FROM t WHERE name='" + utf8_of(escaped) + "';").get_int(), 1);

	// Bytes that are not UTF-8 come back one unit per byte, 0-255.
	EXPECT_EQ(units_of(first_value("SELECT CAST(x'FF41E9' AS TEXT);").get_string()), (std::vector<unsigned>{ 0xFF, 0x41, 0xE9 }));
}

TEST_F(SQLiteClientTest, EscapedTextIsStoredVerbatimAndNeverChangesTheStatement) {
	make_table();
	String escaped;
	ASSERT_EQ(client->escape_string("O'Brien", escaped), OK);
	EXPECT_EQ(utf8_of(escaped), "O''Brien");

	for (const char *text : QUOTE_BREAKING_TEXTS) {
		SCOPED_TRACE(text);
		ASSERT_EQ(client->escape_string(text, escaped), OK);
		ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('" + escaped + "');"), OK);
		// Fetched by the id just recorded, so the row checked is the one this round wrote and not
		// an earlier one.
		Variant back = first_value("SELECT name FROM t WHERE id=" + std::to_string(client->get_last_insert_ID("t", "id")) + ";");
		EXPECT_EQ(utf8_of(back.get_string()), text);
		EXPECT_EQ(first_value("SELECT count(*) FROM t WHERE name='" + utf8_of(escaped) + "';").get_int(), 1);
	}
	// One row for each text: a text that broke out of its literal could have added or removed
	// rows.
	EXPECT_EQ(count_rows("t"), int(QUOTE_BREAKING_TEXTS.size()));
}

TEST_F(SQLiteClientTest, FailedStatementsReportSqliteText) {
	struct Case {
		const char *sql;
		const char *sqlite_text; // part of SQLite's own message
	};
	const Case cases[] = {
		{ "CREATE TABLE (", "syntax error" },
		{ "select * from missing_table;", "no such table: missing_table" },
		{ "INSERT INTO missing_table VALUES(1);", "no such table: missing_table" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sql);
		ReportRecorder reports;
		EXPECT_EQ(client->query(c.sql), ERROR_QUERY_FAILED);
		// SQLite's own text comes first, then the failed check on the result code.
		ASSERT_EQ(reports.count(), 2u);
		EXPECT_NE(reports.reports[0].message.find(c.sqlite_text), std::string::npos) << reports.reports[0].message;
		EXPECT_EQ(reports.reports[1].message, "Condition ' rc!=0 ' failed. returned: ERROR_QUERY_FAILED");
		EXPECT_TRUE(client->cursor_is_at_end());
	}
}

TEST_F(SQLiteClientTest, StepErrorIsReportedAndNeverARow) {
	// abs() of the lowest integer fails while stepping, not while preparing.
	{
		ReportRecorder reports;
		// The magnitude, 9223372036854775808, is one more than a signed 64-bit integer can hold.
		// Preparing succeeds, so the check on the result code adds no second report here.
		EXPECT_EQ(client->query("SELECT abs(-9223372036854775808);"), ERROR_QUERY_FAILED);
		EXPECT_TRUE(client->cursor_is_at_end());
		EXPECT_EQ(reports.messages(), (std::vector<std::string>{ "integer overflow" }));
	}
	// The same error on the second row ends the walk after the first.
	ASSERT_EQ(client->query("SELECT abs(v) FROM (SELECT 1 AS v UNION ALL SELECT -9223372036854775808);"), OK);
	ASSERT_FALSE(client->cursor_is_at_end());
	ReportRecorder reports;
	// The first row, abs(1), was good. The error looks to the caller like the normal end of the
	// rows; only the report tells the two apart.
	EXPECT_FALSE(client->cursor_next());
	EXPECT_TRUE(client->cursor_is_at_end());
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{ "integer overflow" }));
}

TEST_F(SQLiteClientTest, DamagedFileGivesAnErrorNeverARow) {
	// A file with a good header whose table page is overwritten, and a file
	// that is no database at all.
	{
		// The block closes the writer before the file is read as raw bytes below.
		SQL_Client_SQLite writer(db_path());
		ASSERT_EQ(writer.query("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)"), OK);
		for (int i = 0; i < 20; i++)
			ASSERT_EQ(writer.query("INSERT INTO t (name) VALUES('row');"), OK);
	}
	std::string bytes = dir.read_file("test.db");
	// At SQLite's default page size of 4096 the file has at least two pages: the first with header
	// and schema, the second with the rows of t.
	ASSERT_GE(bytes.size(), 8192u);
	// Only the second page, bytes 4096 to 8191, is spoiled. The schema on the first can still be
	// read, so t is known and the fault appears when its rows are wanted.
	for (size_t i = 4096; i < 8192; i++)
		bytes[i] = char(0xA5);
	dir.write_file("damaged.db", bytes);
	dir.write_file("junk.db", std::string(2048, 'j'));

	// The file is at fault, not the statement: the first failure names the
	// file and SQLite's reason, and the later ones, failing the same way,
	// give their error without repeating it.
	struct Case {
		const char *file;
		const char *reason;
	};
	const Case cases[] = {
		{ "damaged.db", "database disk image is malformed" },
		{ "junk.db", "file is not a database" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		std::string path = dir / c.file;
		SQL_Client_SQLite damaged(String::from_utf8(path.c_str()));
		ReportRecorder reports;
		EXPECT_EQ(damaged.query("SELECT name FROM t;"), ERROR_QUERY_FAILED);
		EXPECT_TRUE(damaged.cursor_is_at_end());
		ASSERT_GE(reports.count(), 1u);
		EXPECT_EQ(reports.reports[0].message, "SQLite database cannot be used: " + path + ": " + c.reason);
		// Cleared so that the zero below speaks for the later failures alone.
		reports.clear();
		EXPECT_EQ(damaged.query("INSERT INTO t (name) VALUES('x');"), ERROR_QUERY_FAILED);
		EXPECT_EQ(damaged.query("SELECT name FROM t;"), ERROR_QUERY_FAILED);
		EXPECT_TRUE(damaged.cursor_is_at_end());
		EXPECT_EQ(reports.count(), 0u);
	}
	// The failed INSERT must not have written to a file that is no database.
	EXPECT_EQ(dir.read_file("junk.db"), std::string(2048, 'j'));
}

TEST_F(SQLiteClientTest, UnopenableFileReportsOnceAndIsTriedAgain) {
	// SQLite creates a missing file but not a missing folder, so the open fails.
	std::string path = dir / "no/such/folder/x.db";
	SQL_Client_SQLite missing(String::from_utf8(path.c_str()));
	ReportRecorder reports;
	EXPECT_EQ(missing.query("SELECT 1;"), ERR_CANT_OPEN);
	EXPECT_EQ(missing.query("SELECT 1;"), ERR_CANT_OPEN);
	// Two failed queries give two reports in all, not two each.
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{
										  "SQLite database cannot be used: " + path + ": unable to open database file (No such file or directory)",
										  "Condition ' rc!=0 ' failed. returned: ERR_CANT_OPEN",
								  }));
	EXPECT_TRUE(missing.cursor_is_at_end());

	// Once the folder is there the file opens.
	std::filesystem::create_directories(dir / "no/such/folder");
	reports.clear();
	EXPECT_EQ(missing.query("SELECT 1;"), OK);
	EXPECT_EQ(reports.count(), 0u);
}

TEST_F(SQLiteClientTest, TestOpensCreatingTheFile) {
	EXPECT_TRUE(SQL_Client_SQLite::test(String::from_utf8((dir / "probe.db").c_str())));
	// Probing a path is not free of effects: a file that was not there exists afterwards.
	EXPECT_TRUE(dir.exists("probe.db"));
	EXPECT_FALSE(SQL_Client_SQLite::test(String::from_utf8((dir / "no/such/folder/x.db").c_str())));
}

TEST_F(SQLiteClientTest, TransactionsSpanStatementsOnOneConnection) {
	make_table();
	client->transaction_begin();
	ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('gone');"), OK);
	// The connection sees its own row before it is committed; the count of 0 after the cancel
	// shows the row was undone.
	EXPECT_EQ(count_rows("t"), 1);
	client->transaction_cancel();
	EXPECT_EQ(count_rows("t"), 0);

	client->transaction_begin();
	ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('kept');"), OK);
	client->transaction_end();
	EXPECT_EQ(count_rows("t"), 1);

	// A temporary table lives as long as its connection.
	ASSERT_EQ(client->query("CREATE TEMP TABLE scratch (x);"), OK);
	EXPECT_EQ(client->query("SELECT x FROM scratch;"), OK);
}

TEST_F(SQLiteClientTest, HoldsNoLockBetweenStatements) {
	make_table();
	ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('a');"), OK);
	ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('b');"), OK);
	// A raw handle has no busy timeout unless one is set, so a lock held by the client shows at
	// once as SQLITE_BUSY.
	sqlite3 *other = nullptr;
	ASSERT_EQ(sqlite3_open(utf8_of(db_path()).c_str(), &other), SQLITE_OK);
	auto exclusive = [&]() {
		// An exclusive transaction needs the file free of readers as well as writers, so this
		// fails even when the client is only reading.
		int rc = sqlite3_exec(other, "BEGIN EXCLUSIVE; INSERT INTO t (name) VALUES('other'); COMMIT;", nullptr, nullptr, nullptr);
		// If BEGIN was refused there is nothing to roll back and the error is ignored. If a later
		// statement failed, this ends the transaction that would otherwise stay open and spoil the
		// next attempt.
		if (rc != SQLITE_OK)
			sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
		return rc;
	};

	// A finished SELECT, a closed one and a written row all leave the file free.
	EXPECT_EQ(first_value("SELECT count(*) FROM t;").get_int(), 2);
	EXPECT_EQ(exclusive(), SQLITE_OK);
	// The table has three rows by now, so the cursor stands on the first with its read still open
	// until cursor_close.
	ASSERT_EQ(client->query("SELECT name FROM t;"), OK);
	client->cursor_close();
	EXPECT_EQ(exclusive(), SQLITE_OK);
	// A SELECT whose rows are being read holds its read lock until it ends.
	ASSERT_EQ(client->query("SELECT name FROM t;"), OK);
	EXPECT_EQ(exclusive(), SQLITE_BUSY);
	client->cursor_close();
	sqlite3_close(other);
}

TEST_F(SQLiteClientTest, BusyStepIsRetriedThenReported) {
	make_table();
	// Without this the query below would need to read the schema first and could meet the lock
	// while preparing, not while stepping.
	EXPECT_EQ(count_rows("t"), 0); // the connection knows the schema now
	sqlite3 *other = nullptr;
	ASSERT_EQ(sqlite3_open(utf8_of(db_path()).c_str(), &other), SQLITE_OK);
	ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
	{
		ReportRecorder reports;
		EXPECT_EQ(client->query("SELECT name FROM t;"), ERROR_QUERY_FAILED);
		// The step is repeated a limited number of times, and this check fails when the attempts
		// run out.
		EXPECT_TRUE(reports.has("Condition ' max_attempts==0 ' failed. returned: false")) << ::testing::PrintToString(reports.messages());
		EXPECT_TRUE(client->cursor_is_at_end());
	}
	sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
	sqlite3_close(other);
	// With the lock gone the same client reads again; the failure left nothing stuck.
	EXPECT_EQ(count_rows("t"), 0);
}

// Statements of one shape share a prepared statement, their literals bound
// as parameters: every value, and every answer, is what the literal itself
// gives. Each statement runs twice, the second time through the kept shape.
TEST_F(SQLiteClientTest, KeptStatementsGiveWhatTheirLiteralsGive) {
	// x has no declared type, so SQLite stores each value as it comes: '12' stays text and 12
	// stays an integer. A typed column could convert them and hide a wrongly bound parameter.
	ASSERT_EQ(client->query("CREATE TABLE v (id INTEGER PRIMARY KEY, x)"), OK);
	struct Case {
		const char *literal; // as it stands in the statement
		const char *type; // typeof() of the stored value
		std::string text; // its text, hex for a blob
	};
	// '12' and 12 have the same text, and only typeof tells them apart. The literals with quotes,
	// ")" and "--" inside show whether the end of a literal is found correctly.
	const Case cases[] = {
		{ "'plain'", "text", "plain" },
		{ "'it''s'", "text", "it's" },
		{ "''", "text", "" },
		{ "'  x''); --'", "text", "  x'); --" },
		{ "'\xc3\xa9t\xc3\xa9'", "text", "\xc3\xa9t\xc3\xa9" },
		{ "x'00FF10'", "blob", "00FF10" },
		{ "X'ab'", "blob", "AB" },
		{ "x''", "blob", "" },
		{ "'12'", "text", "12" },
		{ "12", "integer", "12" },
	};
	int id = 0;
	for (const Case &c : cases) {
		for (int round = 0; round < 2; round++) {
			SCOPED_TRACE(std::string(c.literal) + (round ? " (kept)" : ""));
			// Counts on through both rounds, so the repeated insert has a new key and does not
			// clash with the first.
			id++;
			std::string insert = "INSERT INTO v (id, x) VALUES(" + std::to_string(id) + ", " + c.literal + ");";
			ASSERT_EQ(client->query(String::from_utf8(insert.c_str())), OK);
			// The id is written as text on purpose. Its column is INTEGER, so SQLite converts the
			// text before comparing, and a bound parameter must behave alike: the literal 12 gets
			// ids 19 and 20 and is found with x=12 AND id='19'.
			std::string where = std::string(" FROM v WHERE x=") + c.literal + " AND id='" + std::to_string(id) + "';";
			EXPECT_EQ(utf8_of(first_value("SELECT typeof(x)" + where).get_string()), c.type);
			// A blob is compared through hex(), which writes upper case, so X'ab' is expected as
			// AB and zero bytes do no harm.
			EXPECT_EQ(utf8_of(first_value(std::string(c.type) == std::string("blob") ? "SELECT hex(x)" + where : "SELECT x" + where).get_string()), c.text);
		}
	}
	EXPECT_EQ(count_rows("v"), 2 * int(sizeof(cases) / sizeof(cases[0])));
}

// Where a parameter cannot stand for a literal, the statement runs from its
// text every time, with the same answers.
TEST_F(SQLiteClientTest, LiteralsThatCannotBeParametersKeepTheirText) {
	make_table();
	// SQLite accepts a quoted string where a table name belongs, but a parameter cannot stand
	// there.
	ASSERT_EQ(client->query("INSERT INTO 't' (name) VALUES('named by a literal');"), OK);
	for (int round = 0; round < 2; round++) {
		SCOPED_TRACE(round);
		ASSERT_EQ(client->query("SELECT 'abc', name AS 'alias' FROM t;"), OK);
		// An unnamed result column is called by its source text, quotes included. With a parameter
		// in place of the literal the name would change.
		EXPECT_EQ(utf8_of(client->cursor_get_column_name(0)), "'abc'");
		EXPECT_EQ(utf8_of(client->cursor_get_column_name(1)), "alias");
		Variant value;
		EXPECT_EQ(client->cursor_get_column(1, value), OK);
		EXPECT_EQ(utf8_of(value.get_string()), "named by a literal");
		client->cursor_close();
	}
	// Two statements in one text both run.
	ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('one'); INSERT INTO t (name) VALUES('two');"), OK);
	// The row named by a literal and the two just inserted. Had only the first statement run, the
	// count would be 2.
	EXPECT_EQ(count_rows("t"), 3);
	// A changed table is read as it now is.
	ASSERT_EQ(client->query("ALTER TABLE t ADD COLUMN extra TEXT DEFAULT 'new'"), OK);
	ASSERT_EQ(client->query("SELECT * FROM t WHERE name='one';"), OK);
	// id and name are columns 0 and 1, so the added one is 2.
	EXPECT_EQ(utf8_of(client->cursor_get_column_name(2)), "extra");
	client->cursor_close();
}

// Between read_begin and read_end the SELECTs hold one read of the file;
// a statement that writes ends it first, and runs as it always has.
TEST_F(SQLiteClientTest, ReadBracketsShareOneReadAndGiveWay) {
	make_table();
	ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('a');"), OK);
	sqlite3 *other = nullptr;
	ASSERT_EQ(sqlite3_open(utf8_of(db_path()).c_str(), &other), SQLITE_OK);
	// One INSERT is a transaction by itself, so a refused attempt leaves nothing to roll back.
	auto other_writes = [&]() {
		int rc = sqlite3_exec(other, "INSERT INTO t (name) VALUES('other');", nullptr, nullptr, nullptr);
		return rc;
	};

	client->read_begin();
	client->read_begin(); // brackets nest
	EXPECT_EQ(count_rows("t"), 1);
	EXPECT_EQ(other_writes(), SQLITE_BUSY); // the read holds the file between statements
	// Closes the inner bracket only; the outer one still holds the read, so the other connection
	// is refused again.
	client->read_end();
	EXPECT_EQ(other_writes(), SQLITE_BUSY);
	EXPECT_EQ(count_rows("t"), 1);
	client->read_end();
	EXPECT_EQ(other_writes(), SQLITE_OK);
	EXPECT_EQ(count_rows("t"), 2);

	client->read_begin();
	EXPECT_EQ(count_rows("t"), 2);
	ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('b');"), OK); // ends the read, commits by itself
	// The bracket is still open, but its read ended with the INSERT and no SELECT has started
	// another.
	EXPECT_EQ(other_writes(), SQLITE_OK);
	// Two rows before the bracket, then 'b' and one more from the other connection.
	EXPECT_EQ(count_rows("t"), 4);
	client->read_end();

	// Inside a transaction of the caller's, the brackets change nothing.
	ASSERT_EQ(client->transaction_begin(), OK);
	client->read_begin();
	ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('c');"), OK);
	// Must not end the caller's transaction: if it did, 'c' would survive the cancel below and the
	// count would be 5 instead of 4.
	client->read_end();
	ASSERT_EQ(client->transaction_cancel(), OK);
	EXPECT_EQ(count_rows("t"), 4);
	EXPECT_EQ(other_writes(), SQLITE_OK);
	sqlite3_close(other);
}

// Global because the translator is a plain function with no state of its own. It has to be set
// before the first path is translated.
std::string translated_db_dir;

String translate_db_prefix(const String &p_path) {
	String path = p_path;
	// replace changes the string in place, so it works on a copy of the const argument. A path
	// without the prefix comes back as it was.
	path.replace("db://", String::from_utf8(translated_db_dir.c_str()) + "/");
	return path;
}

TEST_F(SQLiteClientTest, PathPrefixesAreTranslated) {
	translated_db_dir = dir.get_path();
	path_translator_func = translate_db_prefix;
	{
		SQL_Client_SQLite prefixed("db://prefixed.db");
		EXPECT_EQ(prefixed.query("CREATE TABLE x (y);"), OK);
	}
	// The hook is global, so it is cleared to keep later tests from having their paths translated.
	path_translator_func = nullptr;
	// The file stands in the test's folder under the name without its prefix, which shows that the
	// translated path was the one opened.
	EXPECT_TRUE(dir.exists("prefixed.db"));
}

} // namespace
