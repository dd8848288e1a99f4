/*
 * Runs the PostgreSQL client against a scratch server and compares what it sends, returns and
 * reports. A query leaves its result in the client, and the cursor calls read from it until the
 * rows end or the cursor is closed. The fixture's client also keeps a list of its statements,
 * which shows the SQL the client writes by itself. run_sql asks over a separate connection and so
 * sees only committed rows. The literal tests and the failed-connection cases make clients of
 * their own.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/sql_client_postgres.h"
#include "tests/fileio/sql_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// Writes down every statement it is given, then runs it.
class RecordingPostgres : public SQL_Client_Postgres {
public:
	// Holds the client's own SQL too, such as BEGIN or currval, because those calls also go
	// through the virtual query. It grows until a test clears it.
	std::vector<std::string> statements;

	Error query(String p_query) override {
		// Noted before it runs, so a statement that fails is in the list as well.
		statements.push_back(utf8_of(p_query));
		return SQL_Client_Postgres::query(p_query);
	}
	RecordingPostgres(const std::string &p_info) :
			SQL_Client_Postgres(String::from_utf8(p_info.c_str())) {}
};

class PostgresClientTest : public PostgresTest {
protected:
	// Owned by the fixture, and null when the base class skipped or failed its set-up.
	RecordingPostgres *client = nullptr;

	void SetUp() override {
		PostgresTest::SetUp();
		// A skip or fatal failure in the base SetUp returns only from that function, so it has to
		// be asked for here before conninfo is used.
		if (!IsSkipped() && !HasFatalFailure())
			client = new RecordingPostgres(conninfo);
	}
	void TearDown() override {
		// The client goes first, so its connection is closed before the base class takes down what
		// it set up. After a skipped set-up this deletes null, which does nothing.
		delete client;
		PostgresTest::TearDown();
	}

	Error run(const std::string &p_sql) { return client->query(String::from_utf8(p_sql.c_str())); }
	// The :: is needed: inside the class the plain name finds this one-argument member and hides
	// the free function.
	Variant first_value(const std::string &p_sql) { return ::first_value(client, p_sql); }
};

// Needs no server: the literals are made without a connection.
class PostgresLiteralTest : public PoolTest {};

TEST_F(PostgresLiteralTest, MakeBlobWritesTheHexFormOfBytea) {
	{
		SQL_Client_Postgres client("host=127.0.0.1 port=1");
		struct Case {
			std::vector<Uint8> bytes;
			const char *literal;
		};
		// Two layers of escaping are at work. The C++ text E'\\\\x00275cff' is sent as
		// E'\\x00275cff', and the server turns the doubled backslash into one, giving \x00275cff,
		// the hex input form. No bytes leave just the \x prefix, an empty bytea.
		const Case cases[] = {
			{ { 0x00, 0x27, 0x5C, 0xFF }, "E'\\\\x00275cff'" },
			{ {}, "E'\\\\x'" },
		};
		for (const Case &c : cases) {
			SCOPED_TRACE(c.literal);
			EXPECT_EQ(utf8_of(client.make_blob(c.bytes.data(), int(c.bytes.size()))), c.literal);
		}
		EXPECT_EQ(utf8_of(client.get_custom_string(SQL_Client::CUSTOM_CURRENT_TIMESTAMP)), "now");
		EXPECT_EQ(utf8_of(client.get_custom_string(1)), "");
	}
}

TEST_F(PostgresClientTest, BlobLiteralsRoundTripUnderEitherStringSetting) {
	// A zero byte, a quote, a backslash and a byte that is not valid UTF-8, then the three
	// characters \\x, which look like the start of a hex literal.
	const std::vector<Uint8> bytes = { 0x00, 0x27, 0x5C, 0xFF, 0x5C, 0x5C, 0x78 };
	ASSERT_EQ(run("CREATE TABLE b (n INTEGER, data BYTEA);"), OK);
	// This setting decides whether a backslash in a plain '...' literal is an ordinary character
	// or an escape. An E'...' literal means the same under both.
	const char *settings[] = { "on", "off" };
	for (int i = 0; i < 2; i++) {
		SCOPED_TRACE(settings[i]);
		ReportRecorder reports;
		ASSERT_EQ(run(std::string("SET standard_conforming_strings = ") + settings[i] + ";"), OK);
		String blob = client->make_blob(bytes.data(), int(bytes.size()));
		ASSERT_EQ(client->query("INSERT INTO b VALUES(" + String::num(i) + ", " + blob + ");"), OK);
		Variant back = first_value("SELECT data FROM b WHERE n=" + std::to_string(i) + ";");
		EXPECT_EQ(back.get_type(), Variant::BYTE_ARRAY);
		EXPECT_EQ(bytes_of(back), bytes);
		EXPECT_EQ(reports.count(), 0u);
	}
}

TEST_F(PostgresClientTest, LastInsertIdAsksTheSequenceOfThisConnection) {
	ASSERT_EQ(run("CREATE TABLE objects (id SERIAL PRIMARY KEY, path TEXT);"), OK);
	{
		// Nothing drawn from the sequence yet on this connection.
		ReportRecorder reports;
		client->statements.clear();
		// currval fails until the session has drawn a value from the sequence, which gives -1 and
		// one report. The name is built from table and column; the server folds the unquoted
		// objects_ID_seq to lower case and so finds the sequence that SERIAL made.
		EXPECT_EQ(client->get_last_insert_ID("objects", "ID"), -1);
		EXPECT_EQ(client->statements, (std::vector<std::string>{ "SELECT currval('objects_ID_seq')" }));
		ASSERT_EQ(reports.count(), 1u);
		EXPECT_NE(reports.reports[0].message.find("currval"), std::string::npos) << reports.reports[0].message;
	}
	ASSERT_EQ(run("INSERT INTO objects (path) VALUES('/a');"), OK);
	ASSERT_EQ(run("INSERT INTO objects (path) VALUES('/b');"), OK);
	ReportRecorder reports;
	// The two inserts drew 1 and 2. The lookup must also close its own result, so no cursor is
	// left open.
	EXPECT_EQ(client->get_last_insert_ID("objects", "ID"), 2);
	EXPECT_TRUE(client->cursor_is_at_end());
	EXPECT_EQ(reports.count(), 0u);
}

TEST_F(PostgresClientTest, ColumnsReadByTypeIdentifier) {
	// 1.5, 2.5 and 3.25 are exact in binary, so even float4 returns them unchanged, and 'bp' fills
	// char(2), so no padding blank appears.
	ASSERT_EQ(run("SELECT true AS t, false AS f, 1::int2 AS i2, 2::int4 AS i4, 3::int8 AS i8, 1.5::float4 AS f4, "
				  "2.5::float8 AS f8, 3.25::numeric AS num, 'c'::\"char\" AS ch, 'text'::text AS tx, 'bp'::char(2) AS bp, "
				  "'vc'::varchar AS vc, '\\x01ff'::bytea AS by, NULL::int4 AS nul, now() AS ts;"),
			OK);
	struct Case {
		const char *name;
		Variant::Type type;
		Variant value;
	};
	const Case cases[] = {
		{ "t", Variant::BOOL, Variant(true) },
		{ "f", Variant::BOOL, Variant(false) },
		{ "i2", Variant::INT, Variant(1) },
		{ "i4", Variant::INT, Variant(2) },
		{ "i8", Variant::INT, Variant(3) },
		{ "f4", Variant::REAL, Variant(1.5) },
		{ "f8", Variant::REAL, Variant(2.5) },
		{ "num", Variant::REAL, Variant(3.25) },
		{ "ch", Variant::STRING, Variant("c") },
		{ "tx", Variant::STRING, Variant("text") },
		{ "bp", Variant::STRING, Variant("bp") },
		{ "vc", Variant::STRING, Variant("vc") },
		{ "by", Variant::BYTE_ARRAY, byte_array({ 0x01, 0xFF }) },
		{ "nul", Variant::INT, Variant() }, // a NULL reads as NIL
		{ "ts", Variant::NIL, Variant() }, // a type the client does not read
	};
	ReportRecorder reports;
	// i is both the case and the column index, so the cases must stay in the order of the SELECT
	// list.
	for (int i = 0; i < int(sizeof(cases) / sizeof(cases[0])); i++) {
		const Case &c = cases[i];
		SCOPED_TRACE(c.name);
		EXPECT_EQ(utf8_of(client->cursor_get_column_name(i)), c.name);
		EXPECT_EQ(client->cursor_get_column_type(i), c.type);
		Variant value;
		ASSERT_EQ(client->cursor_get_column(i, value), OK);
		// Compared with the expected value's type rather than with c.type: column nul is INT as a
		// column but NIL as a value. The switch below relies on both sides having one type.
		ASSERT_EQ(value.get_type(), c.value.get_type());
		switch (value.get_type()) {
			case Variant::BOOL:
				EXPECT_EQ(value.get_bool(), c.value.get_bool());
				break;
			case Variant::INT:
				EXPECT_EQ(value.get_int(), c.value.get_int());
				break;
			case Variant::REAL:
				EXPECT_DOUBLE_EQ(value.get_real(), c.value.get_real());
				break;
			case Variant::STRING:
				EXPECT_EQ(utf8_of(value.get_string()), utf8_of(c.value.get_string()));
				break;
			case Variant::BYTE_ARRAY:
				EXPECT_EQ(bytes_of(value), bytes_of(c.value));
				break;
			default:
				break;
		}
	}
	EXPECT_EQ(reports.count(), 0u);

	Variant value;
	// The 15 columns are numbered 0 to 14, so 15 is the first index out of range.
	EXPECT_EQ(client->cursor_get_column(15, value), ERR_INVALID_PARAMETER);
	EXPECT_EQ(client->cursor_get_column_type(15), Variant::NIL);
	EXPECT_EQ(utf8_of(client->cursor_get_column_name(15)), "");
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{
										  "Index p_column out of size (PQnfields(this->result)).",
										  "Index p_column out of size (PQnfields(this->result)).",
										  "Index p_column out of size (PQnfields(this->result)).",
								  }));
}

TEST_F(PostgresClientTest, BooleansReadTrueOnlyForTheirTrueTexts) {
	// "t" is the server's own text; a text column is no boolean.
	EXPECT_TRUE(first_value("SELECT true;").get_bool());
	EXPECT_FALSE(first_value("SELECT false;").get_bool());
	EXPECT_EQ(first_value("SELECT 'true'::text;").get_type(), Variant::STRING);
}

TEST_F(PostgresClientTest, CursorWalksEveryRowThenHasNone) {
	ASSERT_EQ(run("SELECT generate_series(1, 3)::int4;"), OK);
	EXPECT_EQ(column_ints(client), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_FALSE(client->cursor_next());
	ReportRecorder reports;
	Variant value;
	// After the last row the result is still held, so the end-of-rows check fails; after
	// cursor_close there is no result, and an earlier check fails instead.
	EXPECT_EQ(client->cursor_get_column(0, value), ERR_UNCONFIGURED);
	client->cursor_close();
	EXPECT_EQ(client->cursor_get_column(0, value), ERR_UNCONFIGURED);
	EXPECT_EQ(client->cursor_get_column_type(0), Variant::NIL);
	EXPECT_EQ(reports.messages(), (std::vector<std::string>{
										  "Condition ' cursor_is_at_end() ' failed. returned: ERR_UNCONFIGURED",
										  "Condition ' !this->result ' failed. returned: ERR_UNCONFIGURED",
										  "Condition ' !this->result ' failed. returned: Variant::NIL",
								  }));
}

TEST_F(PostgresClientTest, FailedStatementReportsTheServerText) {
	ReportRecorder reports;
	EXPECT_EQ(run("SELEC 1;"), ERROR_QUERY_FAILED);
	EXPECT_TRUE(client->cursor_is_at_end());
	ASSERT_EQ(reports.count(), 1u);
	EXPECT_NE(reports.reports[0].message.find("syntax error"), std::string::npos) << reports.reports[0].message;
	// The connection is still good.
	EXPECT_EQ(first_value("SELECT 4::int4;").get_int(), 4);
}

TEST_F(PostgresClientTest, TextTravelsAsUtf8) {
	ASSERT_EQ(run("CREATE TABLE t (id SERIAL, name TEXT);"), OK);
	String name = String::from_utf8("/\xc3\xbc" "n\xc3\xaf");
	String escaped;
	ASSERT_EQ(client->escape_string(name, escaped), OK);
	ASSERT_EQ(client->query("INSERT INTO t (name) VALUES('" + escaped + "');"), OK);
	Variant back = first_value("SELECT name FROM t;");
	EXPECT_EQ(units_of(back.get_string()), units_of(name));
	// The name has four characters in six UTF-8 bytes. Had each byte been sent as a character of
	// its own, the server would count 6.
	EXPECT_EQ(run_sql("SELECT length(name) FROM t;"), "4");
}

TEST_F(PostgresClientTest, EscapedTextIsStoredVerbatimUnderEitherStringSetting) {
	ASSERT_EQ(run("CREATE TABLE t (id SERIAL, name TEXT);"), OK);
	String escaped;
	ASSERT_EQ(client->escape_string("O'Brien", escaped), OK);
	EXPECT_EQ(utf8_of(escaped), "O''Brien");

	const char *settings[] = { "on", "off" };
	for (const char *setting : settings) {
		ASSERT_EQ(run(std::string("SET standard_conforming_strings = ") + setting + ";"), OK);
		for (const char *text : QUOTE_BREAKING_TEXTS) {
			SCOPED_TRACE(std::string(setting) + ": " + text);
			ReportRecorder reports;
			// Escaped anew after each SET, since whether a backslash has to be doubled depends on
			// the setting the text is sent under.
			ASSERT_EQ(client->escape_string(text, escaped), OK);
			// The DELETE travels in the same query and leaves one row, so the SELECT below needs
			// no condition.
			ASSERT_EQ(client->query("DELETE FROM t; INSERT INTO t (name) VALUES('" + escaped + "');"), OK);
			EXPECT_EQ(utf8_of(first_value("SELECT name FROM t;").get_string()), text);
			EXPECT_EQ(first_value("SELECT count(*)::int4 FROM t WHERE name='" + utf8_of(escaped) + "';").get_int(), 1);
			EXPECT_EQ(reports.count(), 0u);
		}
	}
}

TEST_F(PostgresClientTest, TransactionsCommitOrRollBack) {
	ASSERT_EQ(run("CREATE TABLE t (id SERIAL, name TEXT);"), OK);
	client->transaction_begin();
	ASSERT_EQ(run("INSERT INTO t (name) VALUES('gone');"), OK);
	client->transaction_cancel();
	EXPECT_EQ(run_sql("SELECT count(*) FROM t;"), "0");
	client->transaction_begin();
	ASSERT_EQ(run("INSERT INTO t (name) VALUES('kept');"), OK);
	EXPECT_EQ(run_sql("SELECT count(*) FROM t;"), "0"); // not yet seen by others
	client->transaction_end();
	EXPECT_EQ(run_sql("SELECT count(*) FROM t;"), "1");
	// The counts made by run_sql are absent because they do not pass through this client. END is
	// PostgreSQL's other word for COMMIT.
	EXPECT_EQ(client->statements, (std::vector<std::string>{
										  "CREATE TABLE t (id SERIAL, name TEXT);",
										  "BEGIN TRANSACTION;",
										  "INSERT INTO t (name) VALUES('gone');",
										  "ROLLBACK TRANSACTION;",
										  "BEGIN TRANSACTION;",
										  "INSERT INTO t (name) VALUES('kept');",
										  "END TRANSACTION;",
								  }));
}

TEST_F(PostgresClientTest, FailedConnectionIsReportedWithoutItsInfoAndNotKept) {
	const std::string wrong_port = "host=127.0.0.1 port=" + std::to_string(ScratchPostgres::unused_port()) + " user=quindle password=s3cret dbname=game connect_timeout=5";
	// The blank ends the password, leaving a second word with no "=", so the info is refused
	// before any connection is tried.
	const std::string malformed = "host=127.0.0.1 password=s3 cret";
	struct Case {
		std::string info;
		const char *reason; // part of the first report
	};
	const Case cases[] = {
		{ wrong_port, "failed" },
		{ malformed, "PostgreSQL connection info is malformed" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reason);
		SQL_Client_Postgres bad(String::from_utf8(c.info.c_str()));
		ReportRecorder reports;
		EXPECT_EQ(bad.query("SELECT 1;"), ERR_CANT_OPEN);
		String escaped;
		EXPECT_EQ(bad.escape_string("x", escaped), ERR_CANT_OPEN);
		// Two calls with two reports each: the reason at 0 and 2, the failed check at 1 and 3. The
		// second call tries to connect again instead of using a dead connection.
		ASSERT_EQ(reports.count(), 4u);
		EXPECT_NE(reports.reports[0].message.find(c.reason), std::string::npos) << reports.reports[0].message;
		EXPECT_EQ(reports.reports[1].message, "Condition ' db == 0 ' failed. returned: ERR_CANT_OPEN");
		EXPECT_EQ(reports.reports[3].message, "Condition ' db == 0 ' failed. returned: ERR_CANT_OPEN");
		for (const Report &r : reports.reports) {
			// libpq's own message for malformed info can quote the word that lacks its "=", here
			// half of the password, so each half is searched for separately.
			EXPECT_EQ(r.message.find("s3"), std::string::npos) << r.message;
			EXPECT_EQ(r.message.find("cret"), std::string::npos) << r.message;
		}
		EXPECT_TRUE(bad.cursor_is_at_end());
	}
}

TEST_F(PostgresClientTest, ConnectionFailureIsTriedAgainByTheNextQuery) {
	// The database does not exist yet: the first query fails to connect,
	// the next one, made after the database appeared, connects.
	const std::string name = "later_" + std::to_string(getpid());
	// The process id in the name keeps test runs that share a server apart.
	SQL_Client_Postgres later(String::from_utf8((conninfo + " dbname=" + name).c_str()));
	{
		ReportRecorder reports;
		EXPECT_EQ(later.query("SELECT 1;"), ERR_CANT_OPEN);
		EXPECT_EQ(reports.count(), 2u);
	}
	ASSERT_TRUE(ScratchPostgres::admin_exec(conninfo, "CREATE DATABASE " + name));
	ReportRecorder reports;
	EXPECT_EQ(later.query("SELECT 1;"), OK);
	EXPECT_FALSE(later.cursor_is_at_end());
	EXPECT_EQ(reports.count(), 0u);
	later.cursor_close();
	// later is still connected to this database, and a plain DROP DATABASE is refused while a
	// session uses it; FORCE ends that session.
	ScratchPostgres::admin_exec(conninfo, "DROP DATABASE " + name + " WITH (FORCE)");
}

} // namespace
