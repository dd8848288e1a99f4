// Test support: PackDatabaseTest, MapTest with a throwaway SQLite object
// database in a temporary folder, where the test content pack and the node
// types of its scenes are registered (content_pack.h). store_test_pack
// stores a pack with its scenes there.
#pragma once

#include <string>

#include "tests/game/support/content_pack.h"
#include "tests/game/support/map_test_support.h"
#include "tests/support/temp_dir.h"

class SQL_Client;
class IAPI_DB_SQL;

class PackDatabaseTest : public MapTest {
protected:
	TempDir dir;
	SQL_Client *client = nullptr;
	IAPI_DB_SQL *db = nullptr;

	void SetUp() override;
	void TearDown() override;

	// Stores the pack at p_path with p_floors floor scenes and p_items item
	// scenes; true when everything was stored.
	bool store_test_pack(const char *p_path = "packs/test", int p_floors = 3, int p_items = 2);
	// The object database's path of a stored object, as UTF-8.
	std::string path_of(ObjID p_id);
};
