#include "fileio/sql_client_sqlite.h"

#include <cstdio>
#include <cstring>

#include <sqlite3.h>

#include "os/path_translator.h"

static bool begins_with_nocase(const String &p_text, const char *p_word) {
	return p_text.left(int(strlen(p_word))).compare_nocase(p_word) == 0;
}

void SQL_Client_SQLite::finalize() {
	if (!statement)
		return;
	sqlite3_finalize(statement);
	statement = nullptr;
}

Error SQL_Client_SQLite::query(String p_query) {
	finalize();
	if (!db) {
		int rc = sqlite3_open_v2(path.utf8().get_data(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
		if (rc != 0) {
			// SQLite hands out a connection even when opening fails.
			sqlite3_close(db);
			db = nullptr;
		}
		FAIL_IF_V(rc!=0, ERR_CANT_OPEN);
	}

	String text = p_query.strip_edges();
	String::Shared bytes = text.utf8();
	FAIL_IF_V(!text.empty() && bytes.length() == 0, ERR_OUT_OF_MEMORY);

	if (!begins_with_nocase(text, "select")) {
		printf("query size is %i\n", text.length());
		int rc = sqlite3_exec(db, bytes.get_data(), nullptr, nullptr, nullptr);
		if (rc != 0)
			report_error(__FILE__, __LINE__, sqlite3_errmsg(db));
		FAIL_IF_V(rc!=0, ERROR_QUERY_FAILED);
		if (begins_with_nocase(text, "insert"))
			last_insert_id = sqlite3_last_insert_rowid(db);
		return OK;
	}

	// prepare_v2 re-prepares by itself when another connection changed the
	// schema since, which matters now that the connection lives long.
	int rc = sqlite3_prepare_v2(db, bytes.get_data(), -1, &statement, nullptr);
	if (rc != 0) {
		report_error(__FILE__, __LINE__, sqlite3_errmsg(db));
		finalize();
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
	report_error(__FILE__, __LINE__, sqlite3_errmsg(db));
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
	if (db)
		sqlite3_close(db);
}
