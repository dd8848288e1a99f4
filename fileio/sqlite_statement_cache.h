// The prepared statements of one SQLite connection, kept for the next
// statement of the same shape.
//
// The engine's statements carry their values as literals ('text', x'blob'),
// so a hundred object loads send a hundred different texts. A statement is
// therefore filed under its text with those literals taken out and replaced
// by parameters, which are bound from the literals each time it runs: every
// load shares one prepared statement. A literal and the parameter bound from
// it are the same value to SQLite (neither has an affinity), so the results
// are the same. Where a parameter cannot stand for a literal (a literal as a
// name or alias, a result column named by its text, a text holding
// parameters of its own), preparing the shape fails or differs from the text
// as written; that shape is then remembered as one to prepare from its text
// each time.
//
// A statement handed out is stepped by the caller and given back with
// release() (reset, bindings cleared: it holds no lock afterwards). clear()
// finalizes every kept statement; the client calls it when the schema may
// have changed and before it closes the connection.
#pragma once

#include "types/typedefs.h"

struct sqlite3;
struct sqlite3_stmt;

class SQLiteStatementCache {
public:
	enum { SLOTS = 16, MAX_LITERALS = 16 };

	// The statement for the first statement of p_sql (UTF-8), its literals
	// bound, ready to step; null when SQLite refuses it (its message is then
	// the connection's). *r_kept tells whether it belongs to the cache (give
	// it back with release) or to the caller (finalize it); *r_single
	// whether nothing but blanks and semicolons follows the first statement.
	sqlite3_stmt *take(sqlite3 *p_db, const char *p_sql, bool *r_kept, bool *r_single);
	void release(sqlite3_stmt *p_statement);
	void clear();

	SQLiteStatementCache() {}
	~SQLiteStatementCache();
	SQLiteStatementCache(const SQLiteStatementCache &) = delete;
	SQLiteStatementCache &operator=(const SQLiteStatementCache &) = delete;

private:
	struct Literal {
		int at; // first byte of the value in the text (past the quote)
		int len; // bytes up to the closing quote
		bool blob; // x'..': hex digits; else text with '' for each '
	};

	// The text with its literals taken out.
	struct Shape {
		char *text = nullptr; // `room`, or a static-pool block; null when the text is used as it is
		Literal literals[MAX_LITERALS];
		int count = 0;
		char room[256]; // the text of a short statement
		~Shape();
	};

	struct Slot {
		char *key = nullptr; // the shape's text, from the static pool
		Uint32 hash = 0;
		sqlite3_stmt *statement = nullptr; // null: this shape is prepared from its text each time
		bool single = false; // see take()
		Uint32 last_use = 0;
	};

	Slot slots[SLOTS];
	Uint32 uses = 0; // counts take(): the least recently used slot goes first

	static void make_shape(const char *p_sql, Shape &r_shape);
	static bool bind(sqlite3_stmt *p_statement, const char *p_sql, const Shape &p_shape);
	static bool same_columns(sqlite3_stmt *p_a, sqlite3_stmt *p_b);
	Slot *find(const char *p_key, Uint32 p_hash);
	Slot *make_slot(const char *p_key, Uint32 p_hash, sqlite3_stmt *p_statement, bool p_single);
};
