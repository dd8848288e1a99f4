// Test support for the game module.
//
// MapRenderer: the recording renderer with a real spatial indexer (so item
// scenes can hold visual nodes), whose textures log what they are asked to
// load into the renderer's calls:
//   "create_texture()"  "load(res://textures/floor_lod.png, 22)"
//
// Meshes and materials named in `resource_names` print by that name in
// render_mesh and render_primitive_set_material lines, so a test can tell
// which one was drawn: "render_mesh(model 1, null, current floor)".
//
// MapDataTest: the pools, the object registry and the broad-phase hook of a
// scene test, with a MapRenderer made before each test (the renderer
// singleton) and deleted after it. A MapData a test leaves behind fails it.
//
// MapTest: MapDataTest with `map_data`, the MapData singleton, made before
// each test and deleted after it, and helpers for maps and items:
//   LoggedItem  an item scene that logs, into the test's `log`, every
//               property set on it and every call it hears, as
//               "a set script=\"\""  "a set script=nil"  "a call edit_mode_changed"
//   make_item   a named LoggedItem, held as the engine holds nodes
//   item_of     an Item for a scene, with its points and orientation
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "game/map.h"
#include "game/map_data.h"
#include "game/map_item_scene.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/scene/node_test_support.h"

class MapRenderer : public IndexingRenderer {
	std::string name_of(const IAPI *p_resource, const char *p_type) const;

public:
	std::map<const IAPI *, std::string> resource_names;

	IRef<Texture> create_texture() override;
	void render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material) override;
	void render_primitive_set_material(IRef<Material> p_material) override;
};

class MapDataTest : public NodeTest {
protected:
	MapRenderer *renderer = nullptr;

	void SetUp() override;
	void TearDown() override;
};

class LoggedItem : public Corvelle::MapItemScene {
	void on_set(const String &p_path, const Variant &p_value);
	void on_call(const String &p_method, const List<Variant> &p_params, Variant &r_result);

public:
	std::vector<std::string> *log = nullptr;
	std::function<void(const String &)> on_call_heard; // after logging a call

	LoggedItem();
};

// A value as the logs show it: nil, "text", or its text form.
std::string text_of(const Variant &p_value);

class MapTest : public MapDataTest {
protected:
	Corvelle::MapData *map_data = nullptr;
	std::vector<std::string> log; // what LoggedItems heard

	void SetUp() override;
	void TearDown() override;

	IRef<LoggedItem> make_item(const char *p_name);
	static Corvelle::Item item_of(const IRef<Corvelle::MapItemScene> &p_scene, int p_points = 0, int p_orientation = 0);
	// The lines of `log` so far, and an empty log.
	std::vector<std::string> take_log();
};
