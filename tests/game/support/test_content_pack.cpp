/*
 * Gives a test an SQLite database with its schema in place and hooks it into `persist`, so that
 * packs can be stored and looked up.
 */
#include "tests/game/support/test_content_pack.h"

#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "types/iapi/iapi_persist.h"

void PackDatabaseTest::SetUp() {
	MapTest::SetUp();
	register_test_pack_types(persist);
	client = new SQL_Client_SQLite(String::from_utf8((dir / "objects.db").c_str()));
	db = new IAPI_DB_SQL(client);
	ASSERT_EQ(db->create_schema(IAPI_DB_SQL::SCHEMA_SQLITE), OK);
	persist->set_db(db);
}

void PackDatabaseTest::TearDown() {
	// Unhooked first, so `persist` keeps no pointer to a deleted database.
	persist->set_db(nullptr);
	delete db;
	delete client;
	MapTest::TearDown();
}

bool PackDatabaseTest::store_test_pack(const char *p_path, int p_floors, int p_items) {
	return ::store_test_pack(persist, db, p_path, p_floors, p_items);
}

std::string PackDatabaseTest::path_of(ObjID p_id) {
	return utf8_of(db->get_path(p_id));
}
