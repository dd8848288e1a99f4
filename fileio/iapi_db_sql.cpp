#include "fileio/iapi_db_sql.h"

#include <cstdio>

#include "fileio/deserializer_buffer.h"
#include "fileio/serializer_array.h"

namespace {

// What a database whose client went talks to. The calls that begin work
// report; the ones that only tidy up after a failure stay quiet, so one
// failed call of the database reports once or twice, not once a statement.
class GoneSQLClient : public SQL_Client {
	static Error gone() {
		REPORT("the SQL client of an object database went: the call fails");
		return ERR_UNCONFIGURED;
	}

public:
	Error query(String) override { return gone(); }
	int get_last_insert_ID(String, String) override {
		gone();
		return OBJ_INVALID_ID;
	}
	bool cursor_next() override { return false; }
	String cursor_get_column_name(int) override { return String(); }
	Variant::Type cursor_get_column_type(int) override { return Variant::NIL; }
	Error cursor_get_column(int, Variant &) override { return ERR_UNCONFIGURED; }
	bool cursor_is_at_end() override { return true; }
	void cursor_close() override {}
	String get_custom_string(int) override { return String(); }
	String make_blob(const Uint8 *, int) override { return String(); }
	Error transaction_begin() override { return gone(); }
	Error transaction_end() override { return gone(); }
	Error transaction_cancel() override { return ERR_UNCONFIGURED; }
	Error escape_string(const String &, String &) override { return gone(); }
};

} // namespace

SQL_Client *IAPI_DB_SQL::get_gone_client() {
	static GoneSQLClient gone_client;
	return &gone_client;
}

static String id_text(Sint64 p_id) {
	char text[24];
	snprintf(text, sizeof(text), "%lld", (long long)p_id);
	return String(text);
}

// Holds a vector's block locked for one scope. The scope may end in a Lua
// error raised by a script's client or object, which unwinds through here:
// the lock is given back all the same.
class BytesLock {
	const DVector<Uint8> &bytes;

public:
	explicit BytesLock(const DVector<Uint8> &p_bytes) :
			bytes(p_bytes) { bytes.lock(); }
	~BytesLock() { bytes.unlock(); }
	BytesLock(const BytesLock &) = delete;
	BytesLock &operator=(const BytesLock &) = delete;
};

// The bytes written so far. A writer that dropped bytes (the pool could not
// grow it) holds no whole record: ERR_OUT_OF_MEMORY in r_err then, and the
// record must not be stored.
static DVector<Uint8> blob_bytes(const SerializerArray &p_array, Error &r_err) {
	DVector<Uint8> bytes = p_array.get_array();
	if (r_err == OK && p_array.has_failed())
		r_err = ERR_OUT_OF_MEMORY;
	return bytes;
}

// Reads a stored blob (a BYTE_ARRAY column) through p_read; ERR_FILE_CORRUPT
// when the column holds no bytes or the reader came up short.
template <class F>
static Error read_blob(const Variant &p_blob, F p_read) {
	if (p_blob.get_type() != Variant::BYTE_ARRAY)
		return ERR_FILE_CORRUPT;
	DVector<Uint8> bytes = p_blob.get_byte_array();
	BytesLock locked(bytes);
	const Uint8 *data = bytes.data();
	if (!data)
		return ERR_FILE_CORRUPT;
	DeserializerBuffer deserializer(data, bytes.size());
	Error err = p_read(deserializer);
	if (err == OK && deserializer.has_run_short())
		err = ERR_FILE_CORRUPT;
	return err;
}

Error IAPI_DB_SQL::query_value(const String &p_query, Variant &r_value, bool &r_found) {
	r_value = Variant();
	r_found = false;
	Error err = client()->query(p_query);
	if (err != OK)
		return err;
	if (client()->cursor_is_at_end())
		return OK;
	err = client()->cursor_get_column(0, r_value);
	client()->cursor_close();
	r_found = err == OK;
	return err;
}

ObjID IAPI_DB_SQL::find_path(const String &p_path, Error &r_err) {
	String path;
	r_err = client()->escape_string(p_path, path);
	if (r_err != OK)
		return OBJ_INVALID_ID;
	Variant id;
	bool found;
	r_err = query_value("SELECT \"id\" FROM \"objects\" WHERE \"path\"='" + path + "';", id, found);
	return found ? ObjID(id.get_int()) : OBJ_INVALID_ID;
}

String IAPI_DB_SQL::make_unique_path(const String &p_path, ObjID p_ID, Error &r_err) {
	String path = String::fix_path(p_path);
	// The fallback name is stored as it is: every lookup here must use it
	// unchanged, or the second unnamed object would collide with the first.
	if (path.empty())
		path = "object_" + id_text(p_ID);
	ObjID owner = find_path(path, r_err);
	if (r_err != OK)
		return String();
	if (owner == OBJ_INVALID_ID || owner == p_ID)
		return path;
	for (int retry = 1;; retry++) {
		String candidate = path + "-" + id_text(retry + 1);
		if (find_path(candidate, r_err) == OBJ_INVALID_ID)
			return r_err == OK ? candidate : String();
		FAIL_IF_V(retry>10000, "");
	}
}

Error IAPI_DB_SQL::save(IAPIRef p_obj, String p_path) {
	BusyScope busy(this);
	FAIL_IF_V(p_obj.is_null(), ERR_INVALID_PARAMETER);
	IAPI *p_iapi = p_obj.ptr();
	ObjID id = p_iapi->get_ID();
	Error err;

	if (id != OBJ_INVALID_ID) {
		err = client()->query("SELECT \"id\" FROM \"objects\" WHERE \"id\"='" + id_text(id) + "';");
		FAIL_IF_V(err!=OK, err);
		SQL_Client *sql_client = client(); // no script code runs before the cursor closes
		FAIL_IF_V(sql_client->cursor_is_at_end(), ERR_BUG);
		sql_client->cursor_close();
		if (p_path.empty())
			p_path = get_path(id);
	}

	p_path = make_unique_path(p_path, id, err);
	if (err != OK)
		return err;
	FAIL_IF_V(p_path=="", ERR_BUG);

	// Without a transaction the statements below would not be all or nothing.
	err = client()->transaction_begin();
	FAIL_IF_V(err!=OK, err);
	// The object's properties and a script's client run script code, whose
	// error unwinds through here: the transaction is taken back before the
	// error goes on, or the next save would find it still open.
	try {
		return save_in_transaction(p_iapi, p_path, id);
	} catch (...) {
		client()->transaction_cancel();
		throw;
	}
}

Error IAPI_DB_SQL::save_in_transaction(IAPI *p_iapi, const String &p_path, ObjID p_ID) {
	ObjID id = p_ID;
	Error err = OK;
	List<ObjID> dependencies;
	p_iapi->get_dependency_list(&dependencies);
	String type = p_iapi->persist_as();
	if (!p_iapi->is_type(type)) {
		client()->transaction_cancel();
		FAIL_IF_V(!p_iapi->is_type( type ), ERR_INVALID_PARAMETER);
	}

	String path, type_text;
	SerializerArray serializer;
	err = client()->escape_string(p_path, path);
	if (err == OK)
		err = client()->escape_string(type, type_text);
	if (err == OK)
		err = p_iapi->serialize_creation_params(&serializer);
	// The blobs go to the client as bytes: a driver that binds them never
	// spells a large object out as text (see SQL_Client::query_blobs).
	DVector<Uint8> blobs[2];
	blobs[0] = blob_bytes(serializer, err);
	serializer.clear();
	if (err == OK)
		err = p_iapi->serialize(&serializer, IAPI::PropertyInfo::USAGE_DATABASE);
	blobs[1] = blob_bytes(serializer, err);
	if (err != OK) {
		client()->transaction_cancel();
		FAIL_IF_V(err!=OK, err);
	}

	if (id != OBJ_INVALID_ID) {
		const String parts[3] = { "UPDATE \"objects\" SET \"path\"='" + path + "',\"type\"='" + type_text + "',\"creation_params\"=", ",\"data\"=", " WHERE \"id\"='" + id_text(id) + "';" };
		err = client()->query_blobs(parts, blobs, 2);
	} else {
		const String parts[3] = { "INSERT INTO \"objects\" (\"path\",\"type\",\"creation_params\",\"data\") VALUES('" + path + "','" + type_text + "',", ",", ");" };
		err = client()->query_blobs(parts, blobs, 2);
	}
	if (err != OK) {
		client()->transaction_cancel();
		FAIL_IF_V(err!=OK, err);
	}

	// The object gets its new id only once the save has committed, so a
	// failed save never leaves it carrying the id of a row that is not there.
	ObjID saved_id = id;
	if (id != OBJ_INVALID_ID) {
		err = client()->query("delete from dependencies where \"id\"= '" + id_text(id) + "'");
	} else {
		saved_id = client()->get_last_insert_ID("objects", "ID");
		if (saved_id == OBJ_INVALID_ID)
			err = ERROR_QUERY_FAILED;
	}
	if (err != OK) {
		client()->transaction_cancel();
		FAIL_IF_V(err!=OK, err);
	}

	for (List<ObjID>::Iterator *I = dependencies.begin(); I; I = I->next()) {
		err = client()->query("insert into \"dependencies\" (\"id\", \"depends_id\") values('" + id_text(saved_id) + "', '" + id_text(I->get()) + "')");
		if (err != OK) {
			client()->transaction_cancel();
			FAIL_IF_V(err!=OK, err);
		}
	}

	// A commit that fails (a busy or lost database) stored nothing: the
	// transaction is taken back and the object keeps its id.
	err = client()->transaction_end();
	if (err != OK) {
		client()->transaction_cancel();
		FAIL_IF_V(err!=OK, err);
	}
	p_iapi->set_ID(saved_id);
	return OK;
}

Error IAPI_DB_SQL::load(IAPIRef p_obj, ObjID p_ID) {
	BusyScope busy(this);
	FAIL_IF_V(p_obj.is_null(), ERR_INVALID_PARAMETER);
	Variant blob;
	bool found;
	Error err = query_value("SELECT \"data\" FROM \"objects\" WHERE \"id\"='" + id_text(p_ID) + "';", blob, found);
	FAIL_IF_V(err!=OK, err);
	if (!found)
		return ERR_DOES_NOT_EXIST;
	IAPI *obj = p_obj.ptr();
	err = read_blob(blob, [obj](Deserializer &p_deserializer) { return obj->deserialize(&p_deserializer); });
	FAIL_IF_V(err != OK, ERR_FILE_CORRUPT);
	obj->set_ID(p_ID);
	return OK;
}

Error IAPI_DB_SQL::get_type(ObjID p_ID, String &r_type) {
	Variant type;
	bool found;
	Error err = query_value("SELECT \"type\" FROM \"objects\" WHERE \"id\"='" + id_text(p_ID) + "';", type, found);
	FAIL_IF_V(err!=OK, err);
	if (!found)
		return ERR_DOES_NOT_EXIST;
	r_type = type.get_string();
	return OK;
}

ObjID IAPI_DB_SQL::get_ID(String p_path) {
	Error err;
	ObjID id = find_path(String::fix_path(p_path), err);
	FAIL_IF_V(err!=OK, -1);
	return id;
}

String IAPI_DB_SQL::get_path(ObjID p_ID) {
	Variant path;
	bool found;
	Error err = query_value("SELECT \"path\" FROM \"objects\" WHERE \"id\"='" + id_text(p_ID) + "';", path, found);
	FAIL_IF_V(err!=OK, "");
	return found ? path.get_string() : String();
}

Error IAPI_DB_SQL::set_path(ObjID p_ID, String p_path) {
	// No object has the ID that a free path's owner reads as.
	if (p_ID == OBJ_INVALID_ID)
		return ERR_DOES_NOT_EXIST;
	// A path that normalises to nothing ("", blanks, "/") names no object:
	// get_path's "" means "no such object", so an object moved there could
	// be found by no path, and its next save would move it on to
	// "object_<id>".
	String fixed = String::fix_path(p_path);
	FAIL_IF_V(fixed.empty(), ERR_INVALID_PARAMETER);
	Error err;
	ObjID owner = find_path(fixed, err);
	FAIL_IF_V(err!=OK, err);
	if (owner == p_ID)
		return OK;
	// One object per path: a path someone else holds is not taken over.
	FAIL_IF_V(owner != OBJ_INVALID_ID, ERR_ALREADY_EXISTS);

	Variant id;
	bool found;
	err = query_value("SELECT \"id\" FROM \"objects\" WHERE \"id\"='" + id_text(p_ID) + "';", id, found);
	FAIL_IF_V(err!=OK, err);
	if (!found)
		return ERR_DOES_NOT_EXIST;

	String path;
	err = client()->escape_string(fixed, path);
	FAIL_IF_V(err!=OK, err);
	err = client()->query("UPDATE \"objects\" SET \"path\"='" + path + "' WHERE \"id\"='" + id_text(p_ID) + "';");
	FAIL_IF_V(err != OK, err);
	return OK;
}

Error IAPI_DB_SQL::get_creation_params(ObjID p_ID, Table<String, Variant> &r_params) {
	Variant blob;
	bool found;
	Error err = query_value("SELECT \"creation_params\" FROM \"objects\" WHERE \"id\"='" + id_text(p_ID) + "';", blob, found);
	FAIL_IF_V(err!=OK, err);
	if (!found)
		return OK;
	// Read into a table of our own first: a cut record adds nothing.
	Table<String, Variant> params;
	err = read_blob(blob, [&params](Deserializer &p_deserializer) { return IAPI::deserialize_creation_params(&p_deserializer, params); });
	FAIL_IF_V(err != OK, ERR_FILE_CORRUPT);
	for (const String *name = params.next(nullptr); name; name = params.next(name))
		r_params.set(*name, params.get(*name));
	return OK;
}

Error IAPI_DB_SQL::get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter, bool p_exact) {
	FAIL_IF_V(!p_list, ERR_INVALID_PARAMETER);
	p_list->clear();
	String filter;
	Error err = client()->escape_string(p_filter, filter);
	FAIL_IF_V(err!=OK, err);

	// "%" and "_" in a prefix filter keep their LIKE meaning.
	const char *column = p_mode == LISTING_TYPE ? "\"type\"" : "\"path\"";
	String query = "SELECT \"id\",\"path\",\"type\" FROM \"objects\"";
	if (p_filter.empty())
		query += String(" ORDER BY ") + column + ";";
	else if (p_exact)
		query += String(" WHERE ") + column + "='" + filter + "' ORDER BY \"path\";";
	else
		query += String(" WHERE ") + column + " LIKE '" + filter + "%' ORDER BY \"path\";";

	err = client()->query(query);
	FAIL_IF_V(err!=OK, err);
	while (!client()->cursor_is_at_end()) {
		Variant id, path, type;
		client()->cursor_get_column(0, id);
		client()->cursor_get_column(1, path);
		client()->cursor_get_column(2, type);
		ListingElement element;
		element.id = id.get_int();
		element.path = path.get_string();
		element.type = type.get_string();
		p_list->push_back(element);
		if (!client()->cursor_next())
			break;
	}
	client()->cursor_close();
	return OK;
}

void IAPI_DB_SQL::load_begin() {
	loads_begun++;
	client()->read_begin();
}

void IAPI_DB_SQL::load_end() {
	if (loads_begun > 0)
		loads_begun--;
	client()->read_end();
}

Error IAPI_DB_SQL::create_schema(SchemaDialect p_dialect) {
	const char *sqlite[] = {
		"CREATE TABLE IF NOT EXISTS \"objects\" (\"id\" INTEGER PRIMARY KEY, \"path\" TEXT UNIQUE NOT NULL, \"type\" TEXT, \"creation_params\" BLOB, \"data\" BLOB);",
		"CREATE TABLE IF NOT EXISTS \"dependencies\" (\"id\" INTEGER, \"depends_id\" INTEGER);",
		"CREATE INDEX IF NOT EXISTS \"dependencies_id\" ON \"dependencies\" (\"id\");",
	};
	// SERIAL makes the sequence objects_id_seq, which currval('objects_ID_seq')
	// reaches: unquoted names fold to lower case.
	const char *postgres[] = {
		"CREATE TABLE IF NOT EXISTS \"objects\" (\"id\" SERIAL PRIMARY KEY, \"path\" TEXT UNIQUE NOT NULL, \"type\" TEXT, \"creation_params\" BYTEA, \"data\" BYTEA);",
		"CREATE TABLE IF NOT EXISTS \"dependencies\" (\"id\" INTEGER, \"depends_id\" INTEGER);",
		"CREATE INDEX IF NOT EXISTS \"dependencies_id\" ON \"dependencies\" (\"id\");",
	};
	const char *const *statements = p_dialect == SCHEMA_POSTGRES ? postgres : sqlite;
	for (int i = 0; i < 3; i++) {
		Error err = client()->query(statements[i]);
		FAIL_IF_V(err!=OK, err);
	}
	return OK;
}

IAPI_DB_SQL::IAPI_DB_SQL(SQL_Client *p_sql_client) :
		sql_client(p_sql_client) {
}

IAPI_DB_SQL::~IAPI_DB_SQL() {
	// Left open, the client's read would keep the file locked against
	// every other writer for as long as the client lives.
	for (; loads_begun > 0; loads_begun--)
		client()->read_end();
}
