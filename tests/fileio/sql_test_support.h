// Test support for the SQL clients and the object database: a fresh database
// on the throwaway PostgreSQL server for each test (created in SetUp, dropped
// in TearDown, so tests may run in parallel), and text helpers.
//
// Without a server (PG_TEST_CONNINFO unset) a PostgreSQL test skips, except
// when CI is set: there it fails, so a missing server never passes silently.
#pragma once

#include <string>
#include <vector>

#include "tests/support/pool_fixture.h"
#include "types/string/rstring.h"
#include "types/variant.h"

std::string utf8_of(const String &p_text);
// The units of p_text, for comparing text that is not valid UTF-8.
std::vector<unsigned> units_of(const String &p_text);
std::vector<Uint8> bytes_of(const Variant &p_value);
Variant byte_array(const std::vector<Uint8> &p_bytes);

class PostgresTest : public PoolTest {
	std::string admin_conninfo;
	std::string database;

protected:
	// Keyword-form conninfo of this test's own database.
	std::string conninfo;

	// Runs p_sql on this test's database with a connection of its own;
	// fails the test when the statement fails. Returns the first value of
	// the first row, or "" when there is none.
	std::string run_sql(const std::string &p_sql);

	void SetUp() override;
	void TearDown() override;

public:
	// A port on 127.0.0.1 where nothing listens.
	static int unused_port();
	// Creates and drops databases on the server as the administrator.
	static bool admin_exec(const std::string &p_conninfo, const std::string &p_sql);
};
