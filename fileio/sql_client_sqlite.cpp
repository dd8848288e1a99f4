#include "fileio/sql_client_sqlite.h"

#include <cstdio>
#include <cstring>

#include <sqlite3.h>

#include "os/path_translator.h"

// Whether the statement's UTF-8 bytes begin with p_word (lower case), the
// letters compared without case as String::compare_nocase compares them.
static bool begins_with_nocase(const char *p_bytes, const char *p_word) {
	for (; *p_word; p_bytes++, p_word++) {
		char c = *p_bytes >= 'A' && *p_bytes <= 'Z' ? char(*p_bytes - 'A' + 'a') : *p_bytes;
		if (c != *p_word)
			return false;
	}
	return true;
}

void SQL_Client_SQLite::finalize() {
	if (!statement)
		return;
	if (statement_kept)
		statements.release(statement);
	else
		sqlite3_finalize(statement);
	statement = nullptr;
	statement_kept = false;
}

int SQL_Client_SQLite::run(const char *p_bytes) {
	static const char *const kept[] = { "insert", "update", "delete", "replace", "begin", "end", "commit", "rollback" };
	bool keepable = false;
	for (const char *word : kept)
		keepable = keepable || begins_with_nocase(p_bytes, word);
	if (!keepable)
		statements.clear(); // it may change the schema the kept statements were made for
	return keepable ? run_kept(p_bytes) : sqlite3_exec(db, p_bytes, nullptr, nullptr, nullptr);
}

int SQL_Client_SQLite::run_kept(const char *p_sql) {
	bool is_kept, single;
	sqlite3_stmt *prepared = statements.take(db, p_sql, &is_kept, &single);
	if (!prepared)
		return sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errcode(db) : SQLITE_ERROR;
	int rc = SQLITE_DONE;
	if (single) {
		do
			rc = sqlite3_step(prepared);
		while (rc == SQLITE_ROW);
	}
	if (is_kept)
		statements.release(prepared);
	else
		sqlite3_finalize(prepared);
	// A text of several statements runs as SQLite runs such texts.
	if (!single)
		return sqlite3_exec(db, p_sql, nullptr, nullptr, nullptr);
	return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Failures of the file rather than of a statement: it cannot be opened, is
// no database, is damaged, or cannot be written. Every statement would
// fail the same way until something outside the game changes.
static bool is_file_failure(int p_rc) {
	switch (p_rc & 0xff) {
		case SQLITE_CANTOPEN:
		case SQLITE_NOTADB:
		case SQLITE_CORRUPT:
		case SQLITE_PERM:
		case SQLITE_READONLY:
		case SQLITE_IOERR:
		case SQLITE_FULL:
			return true;
		default:
			return false;
	}
}

bool SQL_Client_SQLite::report_failure(int p_rc, const char *p_reason) {
	if (!is_file_failure(p_rc)) {
		report_error(__FILE__, __LINE__, p_reason);
		return true;
	}
	String reason = decode_text(p_reason);
	if (reason == file_failure)
		return false;
	file_failure = reason;
	String text = "SQLite database cannot be used: " + path + ": " + reason;
	report_error(__FILE__, __LINE__, text.utf8().get_data());
	return true;
}

bool SQL_Client_SQLite::open_db() {
	if (db)
		return true;
	int rc = sqlite3_open_v2(path.utf8().get_data(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
	if (rc == SQLITE_OK)
		return true;
	// SQLite hands out a connection even when opening fails, and it holds
	// the reason; the system's own says what "unable to open" cannot.
	String reason = decode_text(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
	int system_error = db ? sqlite3_system_errno(db) : 0;
	if (system_error != 0)
		reason += String(" (") + decode_text(strerror(system_error)) + ")";
	report_failure(SQLITE_CANTOPEN, reason.utf8().get_data());
	sqlite3_close(db);
	db = nullptr;
	return false;
}

void SQL_Client_SQLite::read_begin() {
	// Inside a transaction of the caller's the reads share it already.
	if (read_depth++ > 0 || !open_db() || !sqlite3_get_autocommit(db))
		return;
	read_open = run_kept("BEGIN") == SQLITE_OK;
}

void SQL_Client_SQLite::read_end() {
	if (read_depth == 0 || --read_depth > 0)
		return;
	end_read();
}

void SQL_Client_SQLite::end_read() {
	if (!read_open)
		return;
	read_open = false;
	// A transaction that only read has nothing to lose: should the commit
	// fail, the rollback still lets the file go.
	if (run_kept("COMMIT") != SQLITE_OK)
		run_kept("ROLLBACK");
}

Error SQL_Client_SQLite::begin_query() {
	finalize();
	// A file that keeps failing the same way was reported by its first
	// failure: the later ones answer their error without a word.
	String failure_before = file_failure;
	int rc = open_db() ? SQLITE_OK : SQLITE_CANTOPEN;
	if (rc != 0 && file_failure == failure_before)
		return ERR_CANT_OPEN;
	FAIL_IF_V(rc!=0, ERR_CANT_OPEN);
	return OK;
}

Error SQL_Client_SQLite::end_statement(int p_rc, const char *p_bytes) {
	int rc = p_rc;
	if (rc != 0 && !report_failure(rc, sqlite3_errmsg(db)))
		return ERROR_QUERY_FAILED;
	FAIL_IF_V(rc!=0, ERROR_QUERY_FAILED);
	if (begins_with_nocase(p_bytes, "insert"))
		last_insert_id = sqlite3_last_insert_rowid(db);
	return OK;
}

Error SQL_Client_SQLite::query(String p_query) {
	Error err = begin_query();
	if (err != OK)
		return err;

	String text = p_query.strip_edges();
	String::Shared bytes = text.utf8();
	FAIL_IF_V(!text.empty() && bytes.length() == 0, ERR_OUT_OF_MEMORY);

	if (!begins_with_nocase(bytes.get_data(), "select")) {
		printf("query size is %i\n", text.length());
		end_read();
		return end_statement(run(bytes.get_data()), bytes.get_data());
	}

	// prepare_v2 re-prepares by itself when another connection changed the
	// schema since, which matters now that the connection and its kept
	// statements live long.
	bool single;
	statement = statements.take(db, bytes.get_data(), &statement_kept, &single);
	int rc = statement ? SQLITE_OK : sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errcode(db) : SQLITE_ERROR;
	if (rc != 0) {
		bool reported = report_failure(rc, sqlite3_errmsg(db));
		finalize();
		if (!reported)
			return ERROR_QUERY_FAILED;
	}
	FAIL_IF_V(rc!=0, ERROR_QUERY_FAILED);
	// The first row, if any, becomes current; a failed first step is an
	// error, never an empty or a blank result.
	cursor_next();
	if (step_failed) {
		finalize();
		return ERROR_QUERY_FAILED;
	}
	return OK;
}

Error SQL_Client_SQLite::query_blobs(const String *p_parts, const DVector<Uint8> *p_blobs, int p_count) {
	FAIL_IF_V(p_count < 0, ERR_INVALID_PARAMETER);
	Error err = begin_query();
	if (err != OK)
		return err;

	// The pieces are short (names and escaped values); each blob is one
	// parameter, numbered in the order the blobs come.
	String text = p_parts[0];
	int literal_chars = 0; // what make_blob's literals would have added
	for (int i = 0; i < p_count; i++) {
		text += "?";
		text += p_parts[i + 1];
		literal_chars += 2 * p_blobs[i].size() + 3 - 1;
	}
	text = text.strip_edges();
	String::Shared bytes = text.utf8();
	FAIL_IF_V(!text.empty() && bytes.length() == 0, ERR_OUT_OF_MEMORY);
	FAIL_IF_V(begins_with_nocase(bytes.get_data(), "select"), ERR_INVALID_PARAMETER);
	printf("query size is %i\n", text.length() + literal_chars);
	end_read();

	sqlite3_stmt *prepared = nullptr;
	int rc = sqlite3_prepare_v2(db, bytes.get_data(), -1, &prepared, nullptr);
	if (rc == SQLITE_OK && !prepared)
		rc = SQLITE_ERROR; // nothing but blanks
	if (rc == SQLITE_OK) {
		// SQLite reads the bytes in place while the statement steps: they
		// stay locked until it is done. Nothing here runs script code.
		for (int i = 0; i < p_count; i++)
			p_blobs[i].lock();
		for (int i = 0; i < p_count && rc == SQLITE_OK; i++) {
			const Uint8 *data = p_blobs[i].data();
			// An empty blob stays an empty blob (x''), never NULL.
			rc = data ? sqlite3_bind_blob(prepared, i + 1, data, p_blobs[i].size(), SQLITE_STATIC) : sqlite3_bind_zeroblob(prepared, i + 1, 0);
		}
		if (rc == SQLITE_OK) {
			do
				rc = sqlite3_step(prepared);
			while (rc == SQLITE_ROW);
			if (rc == SQLITE_DONE)
				rc = SQLITE_OK;
		}
		sqlite3_finalize(prepared);
		for (int i = 0; i < p_count; i++)
			p_blobs[i].unlock();
	}
	return end_statement(rc, bytes.get_data());
}

int SQL_Client_SQLite::get_last_insert_ID(String p_table, String p_column) {
	return int(last_insert_id);
}

bool SQL_Client_SQLite::cursor_next() {
	step_failed = false;
	FAIL_IF_V(!db, false);
	if (!statement)
		return false;

	step_failed = true;
	sqlite3_vfs *vfs = sqlite3_vfs_find(nullptr);
	int max_attempts = 20; // steps in all while another process holds the file
	int rc = sqlite3_step(statement);
	while (rc == SQLITE_BUSY && --max_attempts > 0) {
		if (vfs)
			vfs->xSleep(vfs, 1000);
		rc = sqlite3_step(statement);
	}
	FAIL_IF_V(max_attempts==0, false);

	if (rc == SQLITE_ROW) {
		step_failed = false;
		return true;
	}
	if (rc == SQLITE_DONE) {
		step_failed = false;
		finalize();
		return false;
	}
	report_failure(rc, sqlite3_errmsg(db));
	finalize();
	return false;
}

String SQL_Client_SQLite::cursor_get_column_name(int p_column) {
	FAIL_IF_V(!statement, "");
	FAIL_INDEX_V(p_column, sqlite3_column_count(statement), "");
	return decode_text(sqlite3_column_name(statement, p_column));
}

static Variant::Type type_of_storage(int p_storage) {
	switch (p_storage) {
		case SQLITE_INTEGER:
			return Variant::INT;
		case SQLITE_FLOAT:
			return Variant::REAL;
		case SQLITE_TEXT:
			return Variant::STRING;
		case SQLITE_BLOB:
			return Variant::BYTE_ARRAY;
		default:
			return Variant::NIL;
	}
}

Variant::Type SQL_Client_SQLite::cursor_get_column_type(int p_column) {
	FAIL_IF_V(!statement, Variant::NIL);
	FAIL_INDEX_V(p_column, sqlite3_column_count(statement), Variant::NIL);
	return type_of_storage(sqlite3_column_type(statement, p_column));
}

Error SQL_Client_SQLite::cursor_get_column(int p_column, Variant &r_value) {
	r_value = Variant();
	FAIL_IF_V(!db, ERR_UNCONFIGURED);
	FAIL_IF_V(!statement, ERR_UNCONFIGURED);
	FAIL_INDEX_V(p_column, sqlite3_column_count(statement), ERR_INVALID_PARAMETER);

	switch (sqlite3_column_type(statement, p_column)) {
		case SQLITE_INTEGER:
			r_value = Variant(Sint32(sqlite3_column_int(statement, p_column)));
			break;
		case SQLITE_FLOAT:
			r_value = Variant(sqlite3_column_double(statement, p_column));
			break;
		case SQLITE_TEXT:
			r_value = Variant(decode_text(reinterpret_cast<const char *>(sqlite3_column_text(statement, p_column))));
			break;
		case SQLITE_BLOB: {
			// blob before bytes: the order SQLite asks for.
			const void *blob = sqlite3_column_blob(statement, p_column);
			int len = sqlite3_column_bytes(statement, p_column);
			// An empty blob stays NIL: a Variant has no empty array.
			if (!blob || len <= 0)
				break;
			DVector<Uint8> bytes;
			FAIL_IF_V(bytes.resize(len) != OK, ERR_OUT_OF_MEMORY);
			bytes.write_lock();
			Uint8 *to = bytes.data();
			if (to)
				memcpy(to, blob, size_t(len));
			bytes.unlock();
			FAIL_IF_V(!to, ERR_OUT_OF_MEMORY);
			r_value.set_byte_array(bytes);
		} break;
		default:
			break;
	}
	return OK;
}

bool SQL_Client_SQLite::cursor_is_at_end() {
	return !statement;
}

void SQL_Client_SQLite::cursor_close() {
	FAIL_IF(!db);
	finalize();
}

String SQL_Client_SQLite::get_custom_string(int p_which) {
	if (p_which == CUSTOM_CURRENT_TIMESTAMP)
		return "current_timestamp";
	return String();
}

String SQL_Client_SQLite::make_blob(const Uint8 *p_data, int p_len) {
	return "x'" + hex_bytes(p_data, p_len, "0123456789ABCDEF") + "'";
}

Error SQL_Client_SQLite::transaction_begin() {
	return query("BEGIN TRANSACTION;");
}

Error SQL_Client_SQLite::transaction_end() {
	return query("END TRANSACTION;");
}

Error SQL_Client_SQLite::transaction_cancel() {
	return query("ROLLBACK TRANSACTION;");
}

Error SQL_Client_SQLite::escape_string(const String &p_text, String &r_escaped) {
	String::Shared bytes = p_text.utf8();
	FAIL_IF_V(!p_text.empty() && bytes.length() == 0, ERR_OUT_OF_MEMORY);
	char *quoted = sqlite3_mprintf("%q", bytes.get_data());
	FAIL_IF_V(!quoted, ERR_OUT_OF_MEMORY);
	String escaped;
	bool failed = escaped.parse_utf8(quoted);
	sqlite3_free(quoted);
	// Text whose UTF-8 form does not decode again (a lone surrogate unit)
	// cannot be sent as it is.
	FAIL_IF_V(failed, ERR_INVALID_DATA);
	r_escaped = escaped;
	return OK;
}

bool SQL_Client_SQLite::test(String p_path) {
	String::Shared bytes = p_path.utf8();
	sqlite3 *handle = nullptr;
	int rc = sqlite3_open_v2(bytes.get_data(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
	printf("opening db %s, result %i\n", bytes.get_data(), rc);
	// A failed open still hands out a connection to close.
	sqlite3_close(handle);
	return rc == SQLITE_OK;
}

SQL_Client_SQLite::SQL_Client_SQLite(String p_path) :
		path(translate_os_path(p_path)) {
}

SQL_Client_SQLite::~SQL_Client_SQLite() {
	finalize();
	end_read();
	// A connection with statements left unfinalized would not close.
	statements.clear();
	if (db)
		sqlite3_close(db);
}
