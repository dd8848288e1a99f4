// SQL_Client over a PostgreSQL server, through libpq.
//
// The connection is opened by the first query() (or the first escape) from
// the info text, which goes to libpq exactly as given: a deployment can keep
// the password out of the settings (PGPASSWORD, ~/.pgpass) and ask for TLS
// (sslmode=verify-full) there. The connection then stays until the client is
// destroyed. A connection that cannot be made is not kept: the next query
// tries again. The info text never appears in a report, since it may hold a
// password.
//
// Statements and text travel in UTF-8 (the client encoding is set so on
// every connection). The cursor is a row index over the whole result, which
// libpq has already fetched.
#pragma once

#include "fileio/sql_client.h"

struct pg_conn;
struct pg_result;

class SQL_Client_Postgres : public SQL_Client {
	pg_result *result = nullptr; // the last statement's result, null when none
	int row = -1; // the current row of result, -1 when there is no result or it failed
	pg_conn *db = nullptr; // null until a connection has been made
	String info; // libpq's conninfo form, keyword or URI

	void clear_result();

public:
	Error query(String p_query) override;
	// Runs "SELECT currval('" table "_" column "_seq')": the value the
	// sequence last gave on this connection, -1 when it gave none yet.
	int get_last_insert_ID(String p_table, String p_column) override;
	bool cursor_next() override;
	String cursor_get_column_name(int p_column) override;
	Variant::Type cursor_get_column_type(int p_column) override;
	Error cursor_get_column(int p_column, Variant &r_value) override;
	bool cursor_is_at_end() override;
	void cursor_close() override;
	// "now".
	String get_custom_string(int p_which) override;
	// E'\\x00ab': the hex form of bytea, which reads the same whether or
	// not the server has standard_conforming_strings on, and needs no
	// connection.
	String make_blob(const Uint8 *p_data, int p_len) override;
	Error transaction_begin() override;
	Error transaction_end() override;
	Error transaction_cancel() override;
	// PQescapeStringConn on the live connection (connecting first when
	// needed): it knows the server's quoting rules and the encoding.
	Error escape_string(const String &p_text, String &r_escaped) override;

	// Opens the connection described by the info text. On failure reports
	// libpq's reason, keeps no connection and returns ERR_CANT_OPEN.
	virtual Error connect();

	// Only stores the text; nothing connects until it is needed.
	SQL_Client_Postgres(String p_info);
	~SQL_Client_Postgres() override;
};
