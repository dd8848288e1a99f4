/*
 * Gives each PostgreSQL test a database of its own and turns query results into plain C++ values
 * that are easy to compare. PostgresTest::SetUp checks for a server, then has ScratchPostgres
 * create the database and copies its conninfo for the test. Administration and run_sql open a
 * libpq connection for each call, apart from the SQL_Client, so run_sql sees only what the client
 * has committed. The destructor of ScratchPostgres drops the database.
 */
#include "tests/fileio/sql_test_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include <libpq-fe.h>

#include "fileio/sql_client.h"
#include "tests/support/byte_vectors.h"

// A value of another type gives the same empty vector as an empty byte array.
std::vector<Uint8> bytes_of(const Variant &p_value) {
	if (p_value.get_type() != Variant::BYTE_ARRAY)
		return std::vector<Uint8>();
	return to_vector(p_value.get_byte_array());
}

Variant byte_array(const std::vector<Uint8> &p_bytes) {
	Variant value;
	value.set_byte_array(to_dvector(p_bytes));
	return value;
}

Variant first_value(SQL_Client *p_client, const std::string &p_sql) {
	Variant value;
	// EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
	EXPECT_EQ(p_client->query(String::from_utf8(p_sql.c_str())), OK) << p_sql;
	if (!p_client->cursor_is_at_end())
		p_client->cursor_get_column(0, value);
	p_client->cursor_close();
	return value;
}

std::vector<int> column_ints(SQL_Client *p_client) {
	std::vector<int> values;
	// Checking for the end first lets an empty result give an empty vector.
	while (!p_client->cursor_is_at_end()) {
		Variant value;
		EXPECT_EQ(p_client->cursor_get_column(0, value), OK);
		values.push_back(value.get_int());
		if (!p_client->cursor_next())
			break;
	}
	return values;
}

const char *ScratchPostgres::server_conninfo() {
	const char *base = getenv("PG_TEST_CONNINFO");
	// A variable set to an empty string counts as unset.
	return base && base[0] ? base : nullptr;
}

bool ScratchPostgres::admin_exec(const std::string &p_conninfo, const std::string &p_sql) {
	PGconn *conn = PQconnectdb(p_conninfo.c_str());
	bool ok = PQstatus(conn) == CONNECTION_OK;
	if (ok) {
		PGresult *res = PQexec(conn, p_sql.c_str());
		// Only statements without a result set pass; a SELECT would count as a failure here.
		ok = PQresultStatus(res) == PGRES_COMMAND_OK;
		if (!ok)
			ADD_FAILURE() << p_sql << ": " << PQresultErrorMessage(res);
		PQclear(res);
	} else {
		ADD_FAILURE() << "cannot reach the test server: " << PQerrorMessage(conn);
	}
	PQfinish(conn);
	return ok;
}

bool ScratchPostgres::create() {
	const char *base = server_conninfo();
	if (!base)
		return false;
	// The process id and a counter keep parallel test programs and tests apart.
	static std::atomic<int> counter{ 0 };
	// Process 4321 gets the suffix _4321_0 for its first database, then _4321_1.
	std::string made = "quindle_test_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
	admin_conninfo = base;
	if (!admin_exec(admin_conninfo, "CREATE DATABASE " + made + " ENCODING 'UTF8' TEMPLATE template0"))
		return false;
	// Set only once the database exists, because the destructor drops whatever is named here.
	name = made;
	// A keyword given twice: libpq takes the later one.
	conninfo = admin_conninfo + " dbname=" + name;
	return true;
}

std::string ScratchPostgres::run_sql(const std::string &p_sql) const {
	PGconn *conn = PQconnectdb(conninfo.c_str());
	std::string value;
	if (PQstatus(conn) != CONNECTION_OK) {
		ADD_FAILURE() << PQerrorMessage(conn);
	} else {
		PGresult *res = PQexec(conn, p_sql.c_str());
		ExecStatusType status = PQresultStatus(res);
		// A row whose first value is SQL NULL also gives "", as PQgetvalue returns an empty string
		// for it.
		if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
			ADD_FAILURE() << p_sql << ": " << PQresultErrorMessage(res);
		else if (status == PGRES_TUPLES_OK && PQntuples(res) > 0)
			value = PQgetvalue(res, 0, 0);
		PQclear(res);
	}
	PQfinish(conn);
	return value;
}

// Runs when the fixture is destroyed, after TearDown. FORCE ends sessions still open on the
// database, which would otherwise block the drop.
ScratchPostgres::~ScratchPostgres() {
	if (!name.empty())
		admin_exec(admin_conninfo, "DROP DATABASE IF EXISTS " + name + " WITH (FORCE)");
}

int ScratchPostgres::unused_port() {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in addr;
	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	// Port 0 lets the kernel pick a free port, which getsockname then reads back; the socket is
	// closed without ever listening.
	addr.sin_port = 0;
	socklen_t len = sizeof(addr);
	int port = 1;
	if (bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof(addr)) == 0 && getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
		port = ntohs(addr.sin_port);
	close(fd);
	return port;
}

void PostgresTest::SetUp() {
	PoolTest::SetUp();
	// The macro returns from SetUp when there is no server, so create() is not reached.
	REQUIRE_POSTGRES_SERVER();
	ASSERT_TRUE(scratch.create());
	conninfo = scratch.conninfo;
}
