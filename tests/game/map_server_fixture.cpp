/*
 * Runs a map client against a fake service, drives it by polling, and builds the maps that tests
 * send, keep and compare. SetUp goes from the process-wide pieces (TCP driver, timeout, resolver,
 * settings) to the client itself, and TearDown takes the client away before the rest. The waiting
 * helpers alternate a poll with a sleep of one millisecond up to a fixed count, so a request that
 * hangs ends in a failed check. The free functions turn maps into bytes or text, so two maps can
 * be compared by value.
 */
#include "tests/game/map_server_fixture.h"

#include <chrono>
#include <filesystem>
#include <thread>

#include "drivers/posix/dir_access_posix.h"
#include "drivers/posix/file_access_posix.h"
#include "drivers/posix/tcp_client_posix.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/serializer_array.h"
#include "os/dir_access.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "os/resolver.h"
#include "os/tcp_client.h"
#include "tests/support/byte_vectors.h"
#include "tests/support/test_text.h"
#include "types/global_vars.h"

using Corvelle::Map;
using Corvelle::MapServer;

// The client comes last because it is given the service's port, which is checked just before:
// ASSERT_NE leaves the method when the port is 0, and no client is made.
void MapServerTest::SetUp() {
	PackDatabaseTest::SetUp();
	TcpClientPosix::register_driver();
	// This limit is static, so it holds for TCP clients outside this fixture too until TearDown
	// puts the default back.
	TCP_Client::block_timeout_msec = FakeMapService::WAIT_MSEC;
	resolver = pool_new(Resolver);
	vars = pool_new(GlobalVars);
	vars->set("http_base_path", "/svc");
	ASSERT_NE(service.get_port(), 0);
	server = make_server("pass");
}

// Deletes the client before the service, the settings and the resolver go, so nothing it may use
// disappears under it. create_func and the timeout are static and would otherwise carry over into
// later tests. The pack and the item parent are released while the base fixture, with its pools
// and database, still stands.
void MapServerTest::TearDown() {
	pool_delete(server);
	service.stop();
	pool_delete(vars);
	pool_delete(resolver);
	TCP_Client::create_func = nullptr;
	TCP_Client::block_timeout_msec = TCP_Client::BLOCK_TIMEOUT_MSEC_DEFAULT;
	pack = IRef<IAPI>();
	items = IRef<Node>();
	PackDatabaseTest::TearDown();
}

// The client comes from pool_new and the fixture does not track it, so whoever asks for one frees
// it with pool_delete, as TearDown does for `server`.
MapServer *MapServerTest::make_server(const char *p_password, int p_port) {
	return pool_new(MapServer("127.0.0.1", p_port ? p_port : service.get_port(), "user", p_password));
}

// A null p_server means `server`. OK alone does not prove that the request finished, since the
// loop also gives up after POLL_LIMIT polls; callers check the status as well, as fetch does. With
// no request in progress on entry nothing is polled and the result is OK.
Error MapServerTest::poll_settled(MapServer *p_server) {
	MapServer *polled = p_server ? p_server : server;
	Error last = OK;
	for (int i = 0; i < POLL_LIMIT && polled->get_status() == MapServer::STATUS_IN_PROGRESS; i++) {
		last = polled->poll();
		// Leaves even while the status still reads in progress, so that a later poll cannot
		// overwrite this result.
		if (last == ERR_UNAUTHORIZED)
			break;
		// The status is read again after the poll, so a request that has just settled returns
		// without one more sleep.
		if (polled->get_status() == MapServer::STATUS_IN_PROGRESS)
			std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return last;
}

bool MapServerTest::poll_until(const std::function<bool()> &p_done) {
	for (int i = 0; i < POLL_LIMIT; i++) {
		if (p_done())
			return true;
		server->poll();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	// The loop tests before it polls, so the effect of its last poll is seen only by this extra
	// test.
	return p_done();
}

// The resource is set before the request goes out, so the service has it when asked. EXPECT checks
// do not leave the method: after a failed request it still returns whatever response the client
// holds. The string is built from the whole byte range, so zero bytes in a body survive.
std::string MapServerTest::fetch(const std::string &p_path, const std::string &p_body) {
	service.set_resource(p_path, p_body);
	EXPECT_EQ(server->request_get(String::from_utf8(p_path.c_str())), OK);
	EXPECT_EQ(poll_settled(), OK);
	EXPECT_EQ(server->get_status(), MapServer::STATUS_READY);
	std::vector<Uint8> got = to_vector(server->get_request_response_vector());
	return std::string(got.begin(), got.end());
}

IRef<Map> MapServerTest::make_filled_map() {
	if (pack.is_null()) {
		EXPECT_TRUE(store_test_pack("packs/test", 3, 2));
		pack = persist->load(String("packs/test"));
		EXPECT_FALSE(pack.is_null());
		// Registers the pack's floor models with map_data; the get_pack_index calls below depend
		// on that.
		if (!pack.is_null())
			pack->call("load_map_data", List<Variant>());
	}
	if (items.is_null())
		items = make("items");
	IRef<Map> map = make_map(2, 3, 4);
	map->set_item_parent(items);
	Corvelle::Cell cell;
	cell.floor_flags = 5;
	cell.floor_orientation = 3;
	// The pack's index serves as the slot of its first floor model. The pack has three, so + 2
	// picks the last: with a first slot of 4 the theme is 6.
	cell.floor_theme = Uint16(map_data->get_pack_index(pack) + 2);
	map->get_floor(0)->set_cell(1, 2, &cell);
	cell.floor_flags = 0;
	cell.floor_orientation = 0;
	cell.floor_theme = Uint16(map_data->get_pack_index(pack));
	map->get_floor(1)->set_cell(0, 0, &cell);

	IRef<Corvelle::MapItemScene> scene = pool_new(Corvelle::MapItemScene);
	// Loads the stored scene into the object made above, so the node is a MapItemScene although
	// the pack's items are stored as SceneNode.
	EXPECT_FALSE(persist->load(db->get_ID("packs/test/items/1"), scene).is_null());
	Corvelle::Item item;
	item.node = scene;
	item.content_pack = pack;
	// Item 1 of the test pack costs 10 x (1 + 1) = 20 points.
	item.points = pack->get("items/1/points").get_int();
	item.orientation = 1;
	map->add_item(1, 2, 3, item);
	map->set("name", Variant("Filled"));
	map->set("description", Variant("Two floors"));
	map->set("song", Variant("res://songs/filled.xm"));
	map->set_id(9);
	return map;
}

IRef<Map> MapServerTest::make_target_map() {
	if (items.is_null())
		items = make("items");
	IRef<Map> map = make_map(2, 3, 4);
	map->set_item_parent(items);
	map->clear();
	return map;
}

// The settings object is made by the base SetUp, so "path/resources" can be set only after it.
void MapCacheTest::SetUp() {
	MapServerTest::SetUp();
	FileAccessPosix::register_driver();
	DirAccessPosix::register_driver();
	std::filesystem::create_directory(resources / "local");
	vars->set("path/resources", String::from_utf8(resources.get_path().c_str()));
}

void MapCacheTest::TearDown() {
	MapServerTest::TearDown();
	FileAccess::create_func = nullptr;
	DirAccess::create_func = nullptr;
}

String MapCacheTest::cache_path(const std::string &p_name) const {
	return String::from_utf8((resources / ("local/" + p_name)).c_str());
}

// The two leading 2s are the floor height and the cell size; the counts follow.
IRef<Map> make_map(int p_floors, int p_columns, int p_rows) {
	return IRef<Map>(pool_new(Map(2, 2, p_floors, p_columns, p_rows)));
}

std::string map_bytes(const IRef<Map> &p_map) {
	SerializerArray serializer;
	p_map->serialize(&serializer, IAPI::PropertyInfo::USAGE_SERIALIZE);
	std::vector<Uint8> bytes = to_vector(serializer.get_array());
	return std::string(bytes.begin(), bytes.end());
}

std::string no_property_bytes() {
	SerializerArray serializer;
	serializer.add_string(Map::get_type_static());
	serializer.add_string("");
	std::vector<Uint8> bytes = to_vector(serializer.get_array());
	return std::string(bytes.begin(), bytes.end());
}

// Values are compared through their text form, so a difference in type alone does not show here.
std::vector<std::string> property_text(const IRef<Map> &p_map) {
	List<IAPI::PropertyInfo> list;
	p_map->get_property_list(&list);
	std::vector<std::string> out;
	for (const List<IAPI::PropertyInfo>::Iterator *e = list.begin(); e; e = e->next())
		out.push_back(utf8_of(e->get().path) + "=" + utf8_of(p_map->get(e->get().path).get_string()));
	return out;
}

String units_text(std::initializer_list<unsigned> p_units) {
	String text;
	for (unsigned unit : p_units)
		text += String::CharType(unit);
	return text;
}
