// SQL_Client over an SQLite 3 database file.
//
// The connection is opened by the first query() and kept for the client's
// whole life, so that a transaction opened with transaction_begin() spans the
// statements that follow it. No lock is held between statements all the
// same: a SELECT's statement is reset when its last row has been read, by
// cursor_close() or by the next query(), and outside a transaction SQLite
// commits every statement by itself.
//
// Statements that do not begin with "select" (in any case) run in one go and
// leave no cursor; an "insert" also records the connection's last row id.
// A step that answers busy is retried for about 20 ms before giving up.
//
// Prepared statements are kept for reuse (see SQLiteStatementCache): the
// SELECTs, and the single INSERT, UPDATE, DELETE and transaction statements.
// Any other statement (one that may change the schema, or a text of several
// statements) runs from its text, and the kept ones are finalized first.
//
// Between read_begin and read_end, outside a transaction of the caller's,
// the SELECTs share one read transaction of the client's own (a BEGIN that
// no caller sees): the file is locked and checked once for all of them, and
// they read one state of it. Any other statement ends that transaction
// before it runs, so it runs exactly as it would outside the brackets.
#pragma once

#include "fileio/sql_client.h"
#include "fileio/sqlite_statement_cache.h"

struct sqlite3;
struct sqlite3_stmt;

class SQL_Client_SQLite : public SQL_Client {
	SQLiteStatementCache statements;
	sqlite3_stmt *statement = nullptr; // the open SELECT, null when none
	bool statement_kept = false; // whether `statement` belongs to `statements`
	Sint64 last_insert_id = -1; // row id of the last successful INSERT
	sqlite3 *db = nullptr; // null until the first query opens it
	String path; // the database file, already translated

	// Set by cursor_next when its step failed (an error, or busy for too
	// long) rather than reaching a row or the end: query() turns a failed
	// first step into an error instead of an empty result.
	bool step_failed = false;

	int read_depth = 0; // read_begin calls not yet ended
	bool read_open = false; // the client's own read transaction is in force

	// SQLite's reason for the last failure of the file itself that was
	// reported; empty while there was none. Statements that succeed in
	// between (a BEGIN touches no file) do not clear it.
	String file_failure;

	// Reports a failed statement: SQLite's text, or, when the file itself
	// failed (see is_file_failure), the path with SQLite's text, unless the
	// last such report gave the same reason, so that an unusable database
	// is reported once, not at every statement. False when it stayed quiet:
	// that failure has been reported already.
	bool report_failure(int p_rc, const char *p_reason);
	// Opens the connection when it is not open; false, reported, when it
	// cannot be.
	bool open_db();
	// Ends the client's own read transaction, if it is in force.
	void end_read();
	// Ends the open SELECT: gives its statement back, or finalizes it.
	void finalize();
	// Ends the open SELECT and opens the connection for the next query;
	// ERR_CANT_OPEN when the file cannot be opened.
	Error begin_query();
	// The result of a statement that is not a SELECT, SQLite's p_rc: a
	// failure reported, an INSERT's row id kept.
	Error end_statement(int p_rc, const char *p_bytes);
	// Runs a statement that is not a SELECT; SQLite's result code.
	int run(const char *p_bytes);
	// Runs p_sql through a kept statement to its end; SQLite's result code.
	int run_kept(const char *p_sql);

public:
	Error query(String p_query) override;
	// Binds the blobs' bytes as parameters of a statement prepared from the
	// pieces, instead of spelling them out as literals; otherwise as query()
	// runs such a statement, its printed size that of query()'s text.
	Error query_blobs(const String *p_parts, const DVector<Uint8> *p_blobs, int p_count) override;
	// The row id of the last INSERT; the arguments are not used.
	int get_last_insert_ID(String p_table, String p_column) override;
	bool cursor_next() override;
	String cursor_get_column_name(int p_column) override;
	Variant::Type cursor_get_column_type(int p_column) override;
	Error cursor_get_column(int p_column, Variant &r_value) override;
	bool cursor_is_at_end() override;
	void cursor_close() override;
	// "current_timestamp".
	String get_custom_string(int p_which) override;
	// x'00ABFF': two upper-case hex digits per byte.
	String make_blob(const Uint8 *p_data, int p_len) override;
	Error transaction_begin() override;
	Error transaction_end() override;
	Error transaction_cancel() override;
	// Every apostrophe doubled, as sqlite3_mprintf's %q does it.
	Error escape_string(const String &p_text, String &r_escaped) override;
	void read_begin() override;
	void read_end() override;

	// Opens p_path read-write (creating it), prints the result and closes it
	// again; true when it opened.
	static bool test(String p_path);

	// p_path may carry an engine prefix ("res://", "db://" ...).
	SQL_Client_SQLite(String p_path);
	~SQL_Client_SQLite() override;
};
