// SQL_Client: the small SQL connection the object database speaks through.
// One statement at a time, one forward-only cursor over its result, values
// delivered as Variants, plus the few dialect differences the database needs
// (blob literals, a timestamp keyword, the last inserted id, the quoting of
// text inside a literal).
//
// Cursor contract: after a successful query() the first row, if any, is
// current; cursor_is_at_end() is true when no row is current; cursor_next()
// advances and answers whether a row is current again. The next query()
// discards whatever the previous one left open.
//
// The virtual slots keep a fixed order, because scripts reach clients through
// them: the thirteen operations, the destructor, then escape_string,
// read_begin and read_end.
//
// A holder that does not own the client (the object database) keeps it
// through a GoneWatch, which turns null when the client is destroyed.
#pragma once

#include "types/dvector.h"
#include "types/gone_notice.h"
#include "types/string/rstring.h"
#include "types/variant.h"

class SQL_Client {
	GoneWatchList gone_watches; // holders that do not own the client (a database)

protected:
	// A text column's zero-terminated bytes as the engine's text: decoded as
	// UTF-8, or, when they are not valid UTF-8, each byte widened to the unit
	// of the same value (0-255), so that no stored text is lost on the way in.
	static String decode_text(const char *p_bytes);
	// Two hex digits per byte from p_digits ("0123456789ABCDEF" or lower case).
	static String hex_bytes(const Uint8 *p_data, int p_len, const char *p_digits);

public:
	enum {
		CUSTOM_CURRENT_TIMESTAMP = 0,
	};

	virtual Error query(String p_query) = 0;
	virtual int get_last_insert_ID(String p_table, String p_column) = 0;
	virtual bool cursor_next() = 0;
	virtual String cursor_get_column_name(int p_column) = 0;
	virtual Variant::Type cursor_get_column_type(int p_column) = 0;
	virtual Error cursor_get_column(int p_column, Variant &r_value) = 0;
	virtual bool cursor_is_at_end() = 0;
	virtual void cursor_close() = 0;
	// The dialect's spelling of a keyword; "" for an unknown code.
	virtual String get_custom_string(int p_which) = 0;
	// A literal for the bytes that can stand in a statement.
	virtual String make_blob(const Uint8 *p_data, int p_len) = 0;
	// Each answers its statement's result, so a failed BEGIN or COMMIT is
	// never taken for a stored save.
	virtual Error transaction_begin() = 0;
	virtual Error transaction_end() = 0;
	virtual Error transaction_cancel() = 0;
	virtual ~SQL_Client() { gone_watches.end(); }

	GoneWatchList &get_gone_watches() { return gone_watches; }

	// p_text made safe to stand between two apostrophes of a statement, by
	// the driver's own quoting rules. Every value that comes from a caller
	// or from content goes through here before it is pasted into SQL. On an
	// error r_escaped is left as it was and the statement must not be sent.
	// This form doubles every apostrophe, the SQL standard's own rule, for a
	// client that knows no other (one a script writes); drivers put their
	// server's rules in its place.
	virtual Error escape_string(const String &p_text, String &r_escaped);

	// Bracket statements that only read and belong together (the reads of
	// one object load), so that a client may run them in one read
	// transaction. Brackets nest; a statement that writes, or a transaction
	// of the caller's, ends the shared read first. Nothing by default.
	virtual void read_begin() {}
	virtual void read_end() {}

	// Runs one statement that is not a SELECT and whose blob values are
	// given apart from its text: p_parts holds p_count + 1 pieces of text,
	// and blob i stands between piece i and piece i + 1. It is the statement
	// query() would run with make_blob's literals in those places, and this
	// form builds exactly that and runs it (so a script's client sees no
	// difference); a driver that can bind bytes binds them instead, so that
	// a large blob is never spelled out as text.
	virtual Error query_blobs(const String *p_parts, const DVector<Uint8> *p_blobs, int p_count);
};
