#include "fileio/sql_client_postgres.h"

#include <cstring>

#include <libpq-fe.h>

#include "os/memory.h"

// libpq's texts end in line feeds; the report gets the text without them.
// A fixed buffer: reporting must work whatever the pools say.
static void report_libpq_text(const char *p_file, int p_line, const char *p_text) {
	char text[1024];
	snprintf(text, sizeof(text), "%s", p_text ? p_text : "");
	size_t len = strlen(text);
	while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == ' '))
		text[--len] = 0;
	report_error(p_file, p_line, text);
}
#define REPORT_LIBPQ(m_text) report_libpq_text(__FILE__, __LINE__, m_text)

// The type identifiers of the server's built-in types this client reads.
enum {
	OID_BOOL = 16,
	OID_BYTEA = 17,
	OID_CHAR = 18,
	OID_INT8 = 20,
	OID_INT2 = 21,
	OID_INT4 = 23,
	OID_TEXT = 25,
	OID_FLOAT4 = 700,
	OID_FLOAT8 = 701,
	OID_BPCHAR = 1042,
	OID_VARCHAR = 1043,
	OID_NUMERIC = 1700,
};

static Variant::Type type_of_oid(Oid p_oid) {
	switch (p_oid) {
		case OID_BOOL:
			return Variant::BOOL;
		case OID_BYTEA:
			return Variant::BYTE_ARRAY;
		case OID_CHAR:
		case OID_TEXT:
		case OID_BPCHAR:
		case OID_VARCHAR:
			return Variant::STRING;
		case OID_INT8:
		case OID_INT2:
		case OID_INT4:
			return Variant::INT;
		case OID_FLOAT4:
		case OID_FLOAT8:
		case OID_NUMERIC:
			return Variant::REAL;
		default:
			return Variant::NIL;
	}
}

void SQL_Client_Postgres::clear_result() {
	if (result)
		PQclear(result);
	result = nullptr;
	row = -1;
}

Error SQL_Client_Postgres::connect() {
	if (db) {
		PQfinish(db);
		db = nullptr;
	}
	String::Shared conninfo = info.utf8();
	// libpq's parse errors quote pieces of the text, and a piece may be the
	// password: check the form first and say only that it is wrong.
	char *parse_error = nullptr;
	PQconninfoOption *options = PQconninfoParse(conninfo.get_data(), &parse_error);
	if (parse_error)
		PQfreemem(parse_error);
	if (!options) {
		REPORT("PostgreSQL connection info is malformed");
		return ERR_CANT_OPEN;
	}
	PQconninfoFree(options);

	db = PQconnectdb(conninfo.get_data());
	if (PQstatus(db) == CONNECTION_OK && PQsetClientEncoding(db, "UTF8") == 0)
		return OK;
	// Not kept: a connection that failed stays failed in libpq.
	REPORT_LIBPQ(PQerrorMessage(db));
	PQfinish(db);
	db = nullptr;
	return ERR_CANT_OPEN;
}

Error SQL_Client_Postgres::query(String p_query) {
	clear_result();
	if (!db)
		connect();
	FAIL_IF_V(db == 0, ERR_CANT_OPEN);

	String text = p_query.strip_edges();
	String::Shared bytes = text.utf8();
	FAIL_IF_V(!text.empty() && bytes.length() == 0, ERR_OUT_OF_MEMORY);
	result = PQexec(db, bytes.get_data());
	ExecStatusType status = PQresultStatus(result);
	if (status == PGRES_EMPTY_QUERY || status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) {
		row = 0;
		return OK;
	}
	row = -1;
	// Without a result (out of memory) the reason is on the connection.
	REPORT_LIBPQ(result ? PQresultErrorMessage(result) : PQerrorMessage(db));
	return ERROR_QUERY_FAILED;
}

int SQL_Client_Postgres::get_last_insert_ID(String p_table, String p_column) {
	Error err = query("SELECT currval('" + p_table + "_" + p_column + "_seq')");
	int id = -1;
	Variant value;
	if (err == OK && !cursor_is_at_end() && cursor_get_column(0, value) == OK && value.get_type() == Variant::INT)
		id = value.get_int();
	clear_result();
	return id;
}

bool SQL_Client_Postgres::cursor_next() {
	FAIL_IF_V(!this->db, false);
	if (!result || row < 0 || row >= PQntuples(result))
		return false;
	row++;
	return row < PQntuples(result);
}

String SQL_Client_Postgres::cursor_get_column_name(int p_column) {
	FAIL_IF_V(!this->result, "");
	FAIL_INDEX_V(p_column, PQnfields(this->result), "");
	return decode_text(PQfname(result, p_column));
}

Variant::Type SQL_Client_Postgres::cursor_get_column_type(int p_column) {
	FAIL_IF_V(!this->result, Variant::NIL);
	FAIL_INDEX_V(p_column, PQnfields(this->result), Variant::NIL);
	return type_of_oid(PQftype(result, p_column));
}

Error SQL_Client_Postgres::cursor_get_column(int p_column, Variant &r_value) {
	r_value = Variant();
	FAIL_IF_V(!this->db, ERR_UNCONFIGURED);
	FAIL_IF_V(!this->result, ERR_UNCONFIGURED);
	FAIL_INDEX_V(p_column, PQnfields(this->result), ERR_INVALID_PARAMETER);
	FAIL_IF_V(cursor_is_at_end(), ERR_UNCONFIGURED);
	// A NULL reads as NIL, as the SQLite client gives it.
	if (PQgetisnull(result, row, p_column))
		return OK;
	const char *text = PQgetvalue(result, row, p_column);

	switch (type_of_oid(PQftype(result, p_column))) {
		case Variant::BOOL:
			// The server sends "t"; "true" is what other servers say.
			r_value = Variant(strcmp(text, "t") == 0 || strcmp(text, "true") == 0);
			break;
		case Variant::BYTE_ARRAY: {
			size_t len = 0;
			unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &len);
			FAIL_IF_V(!bytes, ERR_OUT_OF_MEMORY);
			Error err = OK;
			// An empty bytea stays NIL: a Variant has no empty array.
			if (len > 0x7FFFFFF0) {
				err = ERR_OUT_OF_MEMORY;
			} else if (len > 0) {
				DVector<Uint8> array;
				err = array.resize(int(len));
				if (err == OK) {
					array.write_lock();
					Uint8 *to = array.data();
					if (to)
						memcpy(to, bytes, len);
					array.unlock();
					if (to)
						r_value.set_byte_array(array);
					else
						err = ERR_OUT_OF_MEMORY;
				}
			}
			PQfreemem(bytes);
			FAIL_IF_V(err != OK, err);
		} break;
		case Variant::STRING:
			r_value = Variant(decode_text(text));
			break;
		case Variant::INT:
			r_value = Variant(Sint32(String(text).to_int()));
			break;
		case Variant::REAL:
			r_value = Variant(String(text).to_double());
			break;
		default:
			break;
	}
	return OK;
}

bool SQL_Client_Postgres::cursor_is_at_end() {
	return !result || row < 0 || row >= PQntuples(result);
}

void SQL_Client_Postgres::cursor_close() {
	FAIL_IF(!this->db);
	clear_result();
}

String SQL_Client_Postgres::get_custom_string(int p_which) {
	if (p_which == CUSTOM_CURRENT_TIMESTAMP)
		return "now";
	return String();
}

String SQL_Client_Postgres::make_blob(const Uint8 *p_data, int p_len) {
	// In the statement: E'\\x0a1b'. The escape string turns the doubled
	// backslash into one, and bytea reads \x as its hex form.
	return "E'\\\\x" + hex_bytes(p_data, p_len, "0123456789abcdef") + "'";
}

Error SQL_Client_Postgres::transaction_begin() {
	return query("BEGIN TRANSACTION;");
}

Error SQL_Client_Postgres::transaction_end() {
	return query("END TRANSACTION;");
}

Error SQL_Client_Postgres::transaction_cancel() {
	return query("ROLLBACK TRANSACTION;");
}

Error SQL_Client_Postgres::escape_string(const String &p_text, String &r_escaped) {
	if (!db)
		connect();
	FAIL_IF_V(db == 0, ERR_CANT_OPEN);
	String::Shared bytes = p_text.utf8();
	size_t len = size_t(bytes.length());
	FAIL_IF_V(!p_text.empty() && len == 0, ERR_OUT_OF_MEMORY);
	FAIL_IF_V(len > 0x3FFFFFF0, ERR_OUT_OF_MEMORY);
	char *to = static_cast<char *>(Memory::alloc_static(int(len * 2 + 1), "PostgreSQL escaped text"));
	FAIL_IF_V(!to, ERR_OUT_OF_MEMORY);
	int error = 0;
	PQescapeStringConn(db, to, bytes.get_data(), len, &error);
	if (error)
		REPORT_LIBPQ(PQerrorMessage(db));
	String escaped;
	bool failed = error || escaped.parse_utf8(to);
	Memory::free_static(to);
	FAIL_IF_V(failed, ERR_INVALID_DATA);
	r_escaped = escaped;
	return OK;
}

SQL_Client_Postgres::SQL_Client_Postgres(String p_info) :
		info(p_info) {
}

SQL_Client_Postgres::~SQL_Client_Postgres() {
	clear_result();
	if (db)
		PQfinish(db);
}
