// IAPI_DB_SQL: the object database over an SQL client, SQLite or PostgreSQL.
// Objects live in two tables:
//   "objects"      ("id", "path", "type", "creation_params", "data")
//   "dependencies" ("id", "depends_id"), one row per dependency
// The blobs are the byte stream: the creation parameters, and the properties
// serialized with USAGE_DATABASE.
//
// Every value that comes from a caller or from content (paths, type names,
// listing filters) reaches SQL only through the client's escape_string, so a
// value can never end its literal; for a value without an apostrophe the
// statements read exactly as they always have. A save runs in one
// transaction: either the object row and all its dependency rows change, or,
// on any failure, none of them do.
//
// Paths are normalised (String::fix_path) before use, except the fallback
// "object_<id>" given to an object saved without a path, which is stored and
// looked up as it is.
//
// The client is not owned. When it is destroyed first (a script deleted it,
// or Lua collected it), even in the middle of a save, every later call into
// it reports and fails with ERR_UNCONFIGURED (a lookup answers
// OBJ_INVALID_ID or an empty path): the database never calls freed memory
// and never takes a lost client for a stored save.
#pragma once

#include "fileio/iapi_db.h"
#include "fileio/sql_client.h"

class IAPI_DB_SQL : public IAPI_DB {
	GoneWatch<SQL_Client> sql_client; // not owned; null once the client went
	int loads_begun = 0; // load_begin calls whose load_end has not come yet

	// The client every call goes through: sql_client, or, once it went, a
	// stand-in whose every operation fails.
	static SQL_Client *get_gone_client();
	SQL_Client *client() {
		SQL_Client *c = sql_client;
		return c ? c : get_gone_client();
	}

	// The id of the row whose path is exactly p_path (no normalisation),
	// OBJ_INVALID_ID when there is none; r_err gets the query's result.
	ObjID find_path(const String &p_path, Error &r_err);
	// A path no other object holds: p_path normalised (or "object_<id>"
	// when that is empty), with "-2", "-3" ... appended while it is taken.
	// Empty when none was found or a lookup failed (r_err then says why).
	String make_unique_path(const String &p_path, ObjID p_ID, Error &r_err);
	// The statement's result and its first row's column 0; OK with NIL
	// when there is no row. The cursor is left closed.
	Error query_value(const String &p_query, Variant &r_value, bool &r_found);
	// The statements of a save, inside the transaction save() began; every
	// failure it returns has cancelled the transaction, but not a script's
	// error raised through it (save() cancels then).
	Error save_in_transaction(IAPI *p_iapi, const String &p_path, ObjID p_ID);

public:
	enum SchemaDialect {
		SCHEMA_SQLITE,
		SCHEMA_POSTGRES,
	};

	Error save(IAPIRef p_obj, String p_path) override;
	// ERR_DOES_NOT_EXIST without a row; ERR_FILE_CORRUPT (reported) when
	// the stored data cannot be read whole.
	Error load(IAPIRef p_obj, ObjID p_ID) override;
	Error get_type(ObjID p_ID, String &r_type) override;
	ObjID get_ID(String p_path) override;
	String get_path(ObjID p_ID) override;
	// OK when the path is now the object's; ERR_ALREADY_EXISTS (reported,
	// nothing changed) when another object holds it; ERR_DOES_NOT_EXIST when
	// no object has the id; ERR_INVALID_PARAMETER (reported, nothing sent)
	// for a path that normalises to "".
	Error set_path(ObjID p_ID, String p_path) override;
	// OK with r_params unchanged when the id has no row.
	Error get_creation_params(ObjID p_ID, Table<String, Variant> &r_params) override;
	// A prefix filter (p_exact false) is a LIKE pattern: "%" and "_" keep
	// their meaning there, and so does the backslash on PostgreSQL, where it
	// is LIKE's escape character. The query's error is passed on.
	Error get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter, bool p_exact) override;
	// The client's read brackets: a load's SELECTs read together.
	void load_begin() override;
	void load_end() override;

	// Creates the two tables and the dependency index when they are missing.
	// Start-up calls it once before the database is used; no other
	// operation creates anything.
	Error create_schema(SchemaDialect p_dialect);

	IAPI_DB_SQL(SQL_Client *p_sql_client);
	// Ends the client's reads of the loads it began: one freed in the
	// middle of a load (by the script code the load runs) is told no
	// load_end.
	~IAPI_DB_SQL() override;
};
