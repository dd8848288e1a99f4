// Test support for the SQL clients and the object database: a fresh database
// on the throwaway PostgreSQL server for each test (created in SetUp, dropped
// in TearDown, so tests may run in parallel), and value helpers.
//
// Without a server (PG_TEST_CONNINFO unset) a PostgreSQL test skips, except
// when CI is set: there it fails, so a missing server never passes silently.
#pragma once

#include <string>
#include <vector>

#include "tests/support/pool_fixture.h"
#include "tests/support/test_text.h"
#include "types/string/rstring.h"
#include "types/variant.h"

std::vector<Uint8> bytes_of(const Variant &p_value);
Variant byte_array(const std::vector<Uint8> &p_bytes);

// Texts that try to end a quoted literal early or to turn the rest of a
// statement into a comment: escaped, each must be stored as it stands.
inline const std::vector<const char *> QUOTE_BREAKING_TEXTS = {
	"it's",
	"a\\b\\'",
	"x'); DROP TABLE t; --",
	"-- not a comment",
	"';",
	"",
};

class SQL_Client;
// Runs p_sql, which must succeed, and closes the cursor: the first column of
// the first row, or NIL when there is no row.
Variant first_value(SQL_Client *p_client, const std::string &p_sql);
// Column 0 of each row from the cursor's place to its end, as integers; each
// read must succeed. The cursor is left at its end, not closed.
std::vector<int> column_ints(SQL_Client *p_client);

// Skips the test, or fails it under CI, when there is no test server.
#define REQUIRE_POSTGRES_SERVER()                                                           \
	do {                                                                                    \
		if (!ScratchPostgres::server_conninfo()) {                                          \
			if (getenv("CI"))                                                               \
				FAIL() << "PG_TEST_CONNINFO is not set: run the tests through scripts/with-postgres"; \
			GTEST_SKIP() << "no PostgreSQL test server (PG_TEST_CONNINFO unset)";           \
		}                                                                                   \
	} while (0)

// A database of its own on the test server, dropped when this goes.
class ScratchPostgres {
	std::string admin_conninfo;
	std::string name;

public:
	// Keyword-form conninfo of the database; empty until create() made it.
	std::string conninfo;

	// PG_TEST_CONNINFO, or null when unset.
	static const char *server_conninfo();
	// Creates and drops databases on the server as the administrator;
	// a failure is a test failure.
	static bool admin_exec(const std::string &p_conninfo, const std::string &p_sql);
	// A port on 127.0.0.1 where nothing listens.
	static int unused_port();

	bool create();
	// Runs p_sql on the database with a connection of its own; a failing
	// statement fails the test. The first value of the first row, or "".
	std::string run_sql(const std::string &p_sql) const;

	~ScratchPostgres();
};

class PostgresTest : public PoolTest {
protected:
	ScratchPostgres scratch;
	std::string conninfo; // the scratch database's

	std::string run_sql(const std::string &p_sql) { return scratch.run_sql(p_sql); }

	void SetUp() override;
};
