// Test support for the map-service client and the local cache.
//
// MapServerTest: PackDatabaseTest (pools, registry, renderer, the MapData
// singleton, a throwaway object database for the test content pack) with
// the client over the POSIX TCP driver and a resolver that answers IP
// literals in the call, the settings with "http_base_path" "/svc", a fake
// map service (fake_map_service.h) and `server`, a MapServer for it with
// the user "user" and the password "pass". make_filled_map gives a map
// built from the test pack, the kind a player uploads or keeps.
//
// MapCacheTest: MapServerTest with the POSIX file and directory drivers and
// "path/resources" at a fresh folder holding an empty "local/".
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "game/map.h"
#include "game/map_server.h"
#include "tests/game/fake_map_service.h"
#include "tests/game/support/test_content_pack.h"
#include "tests/support/temp_dir.h"

class GlobalVars;
class Resolver;

class MapServerTest : public PackDatabaseTest {
protected:
	enum {
		POLL_LIMIT = 5000, // polls of 1 ms at most: every wait is bounded
	};

	Resolver *resolver = nullptr;
	GlobalVars *vars = nullptr;
	FakeMapService service;
	Corvelle::MapServer *server = nullptr;

	void SetUp() override;
	void TearDown() override;

	// A client of the service (or of p_port) as "user" with p_password.
	Corvelle::MapServer *make_server(const char *p_password, int p_port = 0);
	// Polls until the request is no longer in progress, or a poll answers
	// ERR_UNAUTHORIZED; the last poll's result.
	Error poll_settled(Corvelle::MapServer *p_server = nullptr);
	// Polls `server` until p_done holds (bounded); whether it came to hold.
	bool poll_until(const std::function<bool()> &p_done);
	// The body of a GET of p_path, served with p_body; the request is
	// READY afterwards.
	std::string fetch(const std::string &p_path, const std::string &p_body);
	// A map of two floors of 3 x 4 cells with the id 9: floor models of the
	// test pack (stored and registered on the first call) on a few cells,
	// one of its items, under the item parent `items`, a name, a
	// description and a song.
	IRef<Corvelle::Map> make_filled_map();
	// An empty map of the same size, cleared, with its items under `items`:
	// what a map is loaded into.
	IRef<Corvelle::Map> make_target_map();

	IRef<Node> items; // the item parent of the maps above
	IRef<IAPI> pack; // the test pack, once make_filled_map loaded it
};

class MapCacheTest : public MapServerTest {
protected:
	TempDir resources;

	// The engine path of p_name in the cache folder.
	String cache_path(const std::string &p_name) const;

	void SetUp() override;
	void TearDown() override;
};

IRef<Corvelle::Map> make_map(int p_floors = 1, int p_columns = 3, int p_rows = 4);
// The map's bytes as an upload or the cache carries them.
std::string map_bytes(const IRef<Corvelle::Map> &p_map);
// A map's byte stream that names no property: its type and the end.
std::string no_property_bytes();
// Every property of the map as "path=value", in its list's order.
std::vector<std::string> property_text(const IRef<Corvelle::Map> &p_map);
// Text of the given character codes.
String units_text(std::initializer_list<unsigned> p_units);
