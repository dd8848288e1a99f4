#include <gtest/gtest.h>

#include "scene/nodes/room_node.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/render/support/recording_renderer.h"
#include "tests/support/report_recorder.h"

#include <tolua++.h>

// The render resources and the renderer from scripts, drawn through the
// recording renderer (the singleton while a test runs).

class RenderScriptTest : public BootstrapTest {
protected:
	RecordingRenderer *renderer = nullptr;

	void SetUp() override {
		BootstrapTest::SetUp();
		renderer = new RecordingRenderer;
		ASSERT_EQ(run("r = Renderer:get_singleton()"), OK);
	}
	void TearDown() override {
		// Resources the script holds point back at the renderer.
		BootstrapTest::TearDown();
		delete renderer;
	}
	std::vector<std::string> primitives() const {
		std::vector<std::string> found;
		for (const std::string &c : renderer->calls) {
			if (c.compare(0, 17, "render_primitive(") == 0)
				found.push_back(c);
		}
		return found;
	}
};

TEST_F(RenderScriptTest, ScriptsDrawPrimitivesOfUpToFourPoints) {
	struct Case {
		const char *name;
		const char *call;
		std::vector<std::string> recorded;
		const char *report;
	};
	const Case cases[] = {
		{ "too many", "r:render_primitive(5, { Vector3(), Vector3(), Vector3(), Vector3(), Vector3() })", {},
				"Condition ' p_points > 4 ' failed. returned: 0" },
		{ "positions only", "r:render_primitive(3, { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) })",
				{ "render_primitive(3, [(1, 0, 0) (0, 1, 0) (0, 0, 1)], null, null, null, null)" }, nullptr },
		{ "colours", "r:render_primitive(2, { Vector3(), Vector3() }, nil, nil, { Color(1, 2, 3, 4), Color(5, 6, 7, 8) })",
				{ "render_primitive(2, [(0, 0, 0) (0, 0, 0)], null, null, [(1, 2, 3, 4) (5, 6, 7, 8)], null)" }, nullptr },
		{ "uvs and normals", "r:render_primitive(1, { Vector3(1, 2, 3) }, { Vector3(0, 1, 0) }, { Vector3() }, nil, { 0.5, 0.25 })",
				{ "render_primitive(1, [(1, 2, 3)], [(0, 1, 0)], null, null, [0.5 0.25])" }, nullptr },
		{ "short colours are left out", "r:render_primitive(2, { Vector3(), Vector3() }, nil, nil, { Color(1, 2, 3, 4) })",
				{ "render_primitive(2, [(0, 0, 0) (0, 0, 0)], null, null, null, null)" }, nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renderer->calls.clear();
		ReportRecorder recorder;
		ASSERT_EQ(run(c.call), OK);
		EXPECT_EQ(primitives(), c.recorded);
		if (c.report)
			EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		else
			EXPECT_EQ(recorder.count(), 0u);
	}
}

TEST_F(RenderScriptTest, BadPrimitiveCallsRaiseAndDrawNothing) {
	const char *not_positions = "error in function 'render_primitive'.\n     argument #3 is array of 'table'; array of 'Vector3' expected.\n";
	EXPECT_EQ(raised("r:render_primitive(3, { Vector3(), Vector3() })"), not_positions);
	EXPECT_EQ(raised("r:render_primitive(3, { Vector3(), 'x', Vector3() })"), not_positions);
	EXPECT_EQ(raised("r:render_primitive('many', {})"),
			"error in function 'render_primitive'.\n     argument #2 is 'string'; 'number' expected.\n");
	EXPECT_EQ(raised("r:render_primitive(1, { Vector3() }, nil, nil, nil, nil, 7)"),
			"error in function 'render_primitive'.\n     argument #8 is 'number'; '[no object]' expected.\n");
	EXPECT_EQ(raised("Renderer.render_primitive(nil, 1, { Vector3() })"), "invalid 'self' in function 'render_primitive'");
	EXPECT_TRUE(primitives().empty());
}

// A count below 1 copies nothing; the renderer gets it and refuses.
TEST_F(RenderScriptTest, ACountBelowOneGoesToTheRenderer) {
	ASSERT_EQ(run("r:render_primitive(0, {})"), OK);
	ASSERT_EQ(run("r:render_primitive(-3, {})"), OK);
	EXPECT_EQ(primitives().size(), 2u);
	EXPECT_EQ(primitives()[0].compare(0, 19, "render_primitive(0,"), 0);
}

TEST_F(RenderScriptTest, ResourcesAndRendererCallsReachTheEngine) {
	expect_cases({
			{ "constants", "", "Texture.FLAGS_DEFAULT .. ' ' .. Surface.FORMAT_ARRAY_INDEX .. ' ' .. Surface.PRIMITIVE_TRIANGLE_FAN", "22 1073741824 6" },
			{ "more constants", "", "Renderer.CLEAR_STENCIL .. ' ' .. Light.MODE_POINT .. ' ' .. Surface.NO_INDEX_ARRAY", "4 2 -1" },
			{ "name", "", "r:get_name() ~= ''", "true" },
			{ "viewport", "", "table.concat({ r:get_viewport_size(0, 0) }, 'x')", "640x480" },
			{ "light", "l = r:create_light() l:set_mode(Light.MODE_SPOT) l:set_range(5)", "l:get_mode() .. ' ' .. l:get_range()", "1 5" },
			{ "skeleton", "s = r:create_skeleton() s:create(3)", "s:get_bone_count()", "3" },
			{ "surface", "sf = r:create_surface() sf:create(Surface.PRIMITIVE_TRIANGLES, Surface.FORMAT_ARRAY_VERTEX, 0, 3)",
					"sf:get_array_len() .. ' ' .. sf:get_primitive_type() .. ' ' .. sf:get_index_array_len()", "3 4 0" },
			{ "mesh", "m = r:create_mesh() m:add_surface(r:create_surface())", "m:get_surface_count() .. ' ' .. tolua.type(m:get_surface(0))", "1 Surface" },
			{ "material", "mt = r:create_material()", "tolua.type(mt) .. ' ' .. mt:get_layer()", "Material 0" },
			{ "lock", "k = RenderLock:new() k:delete() k = RenderLock()", "tolua.type(k)", "RenderLock" },
	});
	renderer->calls.clear();
	ASSERT_EQ(run("r:render_clear(Renderer.CLEAR_COLOR_DEPTH)\n"
				  "r:render_clear(Renderer.CLEAR_DEPTH, Color(1, 2, 3, 4), 0.5)\n"
				  "r:render_mesh(r:create_mesh())\n"
				  "m = Matrix4() m:set_translation(Vector3(5, 0, 0)) r:render_set_matrix(Renderer.MATRIX_WORLD, m)\n"
				  "x = r:render_get_matrix(Renderer.MATRIX_WORLD):get_translation().x\n"),
			OK);
	EXPECT_EQ(eval("x"), "5");
	ASSERT_GE(renderer->calls.size(), 3u);
	EXPECT_EQ(renderer->calls[0], "render_clear(3, (0, 0, 0, 255), 1)");
	EXPECT_EQ(renderer->calls[1], "render_clear(2, (1, 2, 3, 4), 0.5)");
	ASSERT_GE(renderer->calls.size(), 4u);
	EXPECT_EQ(renderer->calls[2], "create_mesh()");
	EXPECT_EQ(renderer->calls[3], "render_mesh(Mesh_GL14, null, null)");
}

// A texture's storage mode, a light's kind, a surface's primitive type, a
// render matrix and the fog's mode and source take only their constants: a
// texture of storage mode 9 listed no property and was stored as nothing, a
// light of kind 7 was stored with a kind its load ignores, a surface of
// primitive 9 was reported by the driver at every draw, a matrix of mode 5
// was recorded and never used, fog of mode 4 drew as linear fog; nothing
// told the script where it went wrong.
TEST_F(RenderScriptTest, ModesOutOfTheirRangeRaiseAndRecordNothing) {
	ASSERT_EQ(run("t = r:create_texture() l = r:create_light() l:set_mode(Light.MODE_POINT) c = Color(1, 2, 3, 4) sf = r:create_surface()"), OK);
	renderer->calls.clear();
	const std::pair<const char *, const char *> cases[] = {
		{ "t:set_storage_mode(9)", "error in function 'set_storage_mode'.\n     argument #2 is 'number'; 'Texture::StorageMode' expected.\n" },
		{ "t:set_storage_mode(-1)", "error in function 'set_storage_mode'.\n     argument #2 is 'number'; 'Texture::StorageMode' expected.\n" },
		{ "l:set_mode(3)", "error in function 'set_mode'.\n     argument #2 is 'number'; 'Light::Mode' expected.\n" },
		{ "sf:create(7, Surface.FORMAT_ARRAY_VERTEX, 0, 3)", "error in function 'create'.\n     argument #2 is 'number'; 'Surface::PrimitiveType' expected.\n" },
		{ "r:render_set_matrix(5, Matrix4())", "error in function 'render_set_matrix'.\n     argument #2 is 'number'; 'Renderer::MatrixMode' expected.\n" },
		{ "r:render_get_matrix(-1)", "error in function 'render_get_matrix'.\n     argument #2 is 'number'; 'Renderer::MatrixMode' expected.\n" },
		{ "r:render_set_fog(4, 1, 0, 10, 0, c, Renderer.SRC_FOG_COORD)", "error in function 'render_set_fog'.\n     argument #2 is 'number'; 'Renderer::FogMode' expected.\n" },
		{ "r:render_set_fog(Renderer.FOG_EXP, 1, 0, 10, 0, c, 2)", "error in function 'render_set_fog'.\n     argument #8 is 'number'; 'Renderer::FogSource' expected.\n" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		EXPECT_EQ(raised(c.first), c.second);
	}
	EXPECT_EQ(eval("t:get_storage_mode() .. l:get_mode() .. sf:get_array_len()"), "020");
	EXPECT_TRUE(renderer->calls.empty()) << ::testing::PrintToString(renderer->calls);

	ASSERT_EQ(run("t:set_storage_mode(Texture.STORAGE_BUILT_IN) l:set_mode(Light.MODE_SPOT)\n"
				  "r:render_set_fog(Renderer.FOG_EXP2, 1, 0, 10, 0, c, Renderer.SRC_FRAGMENT_DEPTH)\n"),
			OK);
	EXPECT_EQ(eval("t:get_storage_mode() .. l:get_mode()"), "11");
	ASSERT_EQ(renderer->calls.size(), 1u);
	EXPECT_EQ(renderer->calls[0].compare(0, 17, "render_set_fog(3,"), 0) << renderer->calls[0];
}

// A spatial object's callbacks are the engine's methods: one handed over by
// the engine is called when its object is drawn; a script's own function
// is refused.
TEST_F(BootstrapTest, ASpatialObjectTakesTheEnginesCallbacks) {
	IndexingRenderer *renderer = new IndexingRenderer;
	struct Watcher : public SignalTarget {
		int drawn = 0;
		void draw(const SpatialRenderData &) { drawn++; }
	} watcher;
	Method1<const SpatialRenderData &> callback(&watcher, &Watcher::draw);
	tolua_pushusertype(L, &callback, "Method1<const SpatialRenderData&>");
	lua_setglobal(L, "cb");
	ASSERT_EQ(run("indexer = Renderer:get_singleton():get_spatial_indexer()\n"
				  "so = indexer:create_spatial_object()\n"
				  "so:set_draw_callback(cb)\n"
				  "so:set_AABB(Rect3(Vector3(-1, -1, -11), Vector3(2, 2, 2)))\n"
				  "projection = Matrix4() projection:set_projection(60, 1, 0.1, 100)\n"
				  "Renderer:get_singleton():render_set_matrix(Renderer.MATRIX_PROJECTION, projection)\n"
				  "indexer:render()\n"),
			OK);
	EXPECT_EQ(watcher.drawn, 1);
	EXPECT_EQ(raised("so:set_visible_callback(function() end)"),
			"error in function 'set_visible_callback'.\n     argument #2 is 'function'; 'Method1<const SpatialRenderData&>' expected.\n");
	ASSERT_EQ(run("indexer:remove_spatial_object(so)"), OK);
	lua_close(L);
	L = nullptr;
	delete renderer;
}

// A renderer written in Lua: engine code draws through its overrides, and
// what it leaves out raises into the script that calls it.
class LuaRendererTest : public BootstrapTest {
protected:
	void SetUp() override {
		BootstrapTest::SetUp();
		ASSERT_EQ(run("class('Canvas', Lua__Renderer)\n"
					  "function Canvas:render_primitive(n, v, normals, bt, colors, uvs)\n"
					  "	drawn = n .. ' ' .. v.x .. ' ' .. tostring(normals) .. ' ' .. colors.g .. ' ' .. tostring(uvs)\n"
					  "end\n"
					  "function Canvas:render_set_lights(light, count) lit = tolua.type(light) .. ' ' .. count end\n"
					  "function Canvas:get_name() return 'canvas' end\n"
					  "canvas = Canvas:new()\n"),
				OK);
	}
	void TearDown() override {
		EXPECT_EQ(run("canvas:delete()"), OK);
		BootstrapTest::TearDown();
	}
};

TEST_F(LuaRendererTest, EngineCallsReachTheOverrides) {
	Renderer *renderer = Renderer::get_singleton();
	ASSERT_NE(renderer, nullptr);
	EXPECT_EQ(utf8_of(renderer->get_name()), "canvas");
	const Vector3 vertices[3] = { Vector3(4, 0, 0), Vector3(), Vector3() };
	const Color colors[3] = { Color(1, 2, 3, 4), Color(), Color() };
	renderer->render_primitive(3, vertices, nullptr, nullptr, colors, nullptr);
	EXPECT_EQ(eval("drawn"), "3 4 nil 2 nil");

	// A handle array stands for its first handle, when it has one.
	renderer->render_set_lights(nullptr, 0);
	EXPECT_EQ(eval("lit"), "nil 0");
	ASSERT_EQ(run("light = Lua__Light:new()"), OK);
	IRef<Light> lights[1] = { IRef<Light>(static_cast<Light *>(nullptr)) };
	renderer->render_set_lights(lights, 1);
	EXPECT_EQ(eval("lit"), "nil 1");
	ASSERT_EQ(run("light:delete()"), OK);
}

TEST_F(LuaRendererTest, WhatTheClassLeavesOutRaises) {
	EXPECT_EQ(raised("canvas:frame_begin()"), "pure-virtual method Renderer::frame_begin not implemented.");
	EXPECT_EQ(raised("return canvas:get_spatial_indexer()"), "pure-virtual method Renderer::get_spatial_indexer not implemented.");
	EXPECT_EQ(raised("canvas:Renderer__make_sphere('x', 2)"),
			"error in function 'Renderer__make_sphere'.\n     argument #2 is 'string'; 'number' expected.\n");
}

// The objects of the renderer's own indexer, as a script that draws
// without a node gets them: `idx` is the indexer, `so` one of its objects.
class IndexerScriptTest : public BootstrapTest {
protected:
	IndexingRenderer *renderer = nullptr;

	void SetUp() override {
		BootstrapTest::SetUp();
		renderer = new IndexingRenderer;
		ASSERT_EQ(run("r = Renderer:get_singleton()\n"
					  "idx = r:get_spatial_indexer()\n"
					  "so = idx:create_spatial_object()\n"
					  "box = Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2))\n"),
				OK);
	}
	// The renderer goes after the state, whose values use its indexer, and
	// before the test's pool, which holds the indexer.
	void TearDown() override {
		lua_close(L);
		L = nullptr;
		delete renderer;
		BootstrapTest::TearDown();
	}
	SpatialObject *object_of(const char *p_global) {
		lua_getglobal(L, p_global);
		SpatialObject *object = static_cast<SpatialObject *>(tolua_tousertype(L, -1, nullptr));
		lua_pop(L, 1);
		return object;
	}
};

// Its indexer made it and frees it: neither the script's delete nor Lua's
// collector may, and the object stays in use.
TEST_F(IndexerScriptTest, AScriptNeverFreesASpatialObject) {
	{
		ReportRecorder recorder;
		ASSERT_EQ(run("so:delete()"), OK);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "delete of a spatial object: its indexer frees it on remove_spatial_object" });
	}
	ASSERT_EQ(run("so:set_AABB(box)"), OK);

	SpatialObject *object = object_of("so");
	ASSERT_EQ(run("tolua.takeownership(so) so = nil"), OK);
	ASSERT_EQ(run("collectgarbage('collect')"), OK);
	// Still the indexer's: its removal frees it.
	object->set_AABB(Rect3(Vector3(), Vector3(3, 3, 3)));
	renderer->indexer->remove_spatial_object(object);
}

// The renderer and its indexer are the engine's: a script that deletes
// either is refused, and the next frame draws as before.
TEST_F(IndexerScriptTest, TheEnginesRendererAndIndexerRefuseDelete) {
	ReportRecorder recorder;
	ASSERT_EQ(run("idx:delete() r:delete()"), OK);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "delete of a renderer's spatial indexer: it goes with the renderer",
										   "delete of the engine's renderer: the renderer stays" }));
	EXPECT_EQ(eval("rawequal(Renderer:get_singleton(), r) and rawequal(r:get_spatial_indexer(), idx)"), "true");
	ASSERT_EQ(run("so:set_AABB(box) idx:render() idx:remove_spatial_object(so)"), OK);
}

// The indexer's fog takes the renderer's fog modes and sources only.
TEST_F(IndexerScriptTest, TheIndexersFogTakesOnlyTheRenderersConstants) {
	ASSERT_EQ(run("c = Color(1, 2, 3, 4)"), OK);
	EXPECT_EQ(raised("idx:set_fog(7, 1, 0, 10, 0, c, Renderer.SRC_FOG_COORD)"), "error in function 'set_fog'.\n     argument #2 is 'number'; 'Renderer::FogMode' expected.\n");
	EXPECT_EQ(raised("idx:set_fog(Renderer.FOG_LINEAR, 1, 0, 10, 0, c, 5)"), "error in function 'set_fog'.\n     argument #8 is 'number'; 'Renderer::FogSource' expected.\n");
	EXPECT_EQ(run("idx:set_fog(Renderer.FOG_EXP, 1, 0, 10, 0, c, Renderer.SRC_FRAGMENT_DEPTH) idx:remove_spatial_object(so)"), OK);
}

// Removal frees the object: what the script still holds of it is dead.
TEST_F(IndexerScriptTest, ARemovedSpatialObjectIsDead) {
	ASSERT_EQ(run("idx:remove_spatial_object(so)"), OK);
	EXPECT_EQ(raised("so:set_AABB(box)"), "attempt to use 'set_AABB' of a deleted object (SpatialObject)");
	EXPECT_EQ(raised("idx:remove_spatial_object(so)"),
			"error in function 'remove_spatial_object'.\n     argument #2 is 'SpatialObject (deleted object)'; 'SpatialObject' expected.\n");
}

// A visual node takes its object out of the indexer as it is destroyed,
// through a Lua renderer's Lua indexer here. The indexer's
// remove_spatial_object may raise: the error is printed, the program goes
// on, and the node is gone all the same. The Lua indexer keeps its objects
// in an engine indexer, as one wrapping another renderer's indexer would.
// The node's last handle is the test's, so it goes at a known point, as a
// node a script lets go of goes when it is collected.
TEST_F(BootstrapTest, ALuaIndexerThatRaisesOnRemovalLetsTheNodeGo) {
	struct Case {
		const char *name;
		const char *remove;
		bool printed;
	};
	const Case cases[] = {
		{ "raising", "function Idx:remove_spatial_object(so) removed = removed + 1 inner:remove_spatial_object(so) error('cannot remove') end\n", true },
		{ "quiet", "function Idx:remove_spatial_object(so) removed = removed + 1 inner:remove_spatial_object(so) end\n", false },
	};
	DefaultIndexer *inner = pool_new(DefaultIndexer);
	tolua_pushusertype(L, inner, "SpatialIndexer");
	lua_setglobal(L, "inner");
	ASSERT_EQ(run("class('Idx', Lua__SpatialIndexer)\n"
				  "function Idx:create_spatial_object() made = made + 1 return inner:create_spatial_object() end\n"
				  "idx = Idx:new()\n"
				  "class('Canvas', Lua__Renderer)\n"
				  "function Canvas:get_spatial_indexer() return idx end\n"
				  "canvas = Canvas:new()\n"),
			OK);
	ASSERT_NE(Renderer::get_singleton(), nullptr);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_EQ(run(std::string(c.remove) + "made, removed = 0, 0\n"), OK);
		IRef<Node> room = IRef<Node>(pool_new(RoomNode));
		ASSERT_EQ(eval("made"), "1");
		ReportRecorder recorder;
		testing::internal::CaptureStdout();
		room = IRef<Node>();
		std::string output = testing::internal::GetCapturedStdout();
		EXPECT_EQ(eval("removed"), "1");
		EXPECT_EQ(output.find("cannot remove") != std::string::npos, c.printed) << output;
		EXPECT_EQ(output.find("stack traceback:") != std::string::npos, c.printed) << output;
		EXPECT_TRUE(recorder.messages().empty()) << ::testing::PrintToString(recorder.messages());
	}
	ASSERT_EQ(run("canvas:delete() idx:delete()"), OK);
	lua_close(L);
	L = nullptr;
	pool_delete(inner);
}

// Image.Format is declared with Image: a texture's create, in another
// package, takes only its constants all the same.
TEST_F(BootstrapTest, ATextureIsCreatedOnlyInAnImageFormat) {
	ASSERT_EQ(run("class('Sheet', Lua__Texture)\n"
				  "function Sheet:create(w, h, format, flags) got = format return OK end\n"
				  "sheet = Sheet:new()"),
			OK);
	for (const char *format : { "99", "-1", "6" }) {
		SCOPED_TRACE(format);
		EXPECT_EQ(raised(std::string("Texture.create(sheet, 4, 4, ") + format + ")"),
				"error in function 'create'.\n     argument #4 is 'number'; 'Image::Format' expected.\n");
	}
	EXPECT_TRUE(global_nil("got"));
	ASSERT_EQ(run("Texture.create(sheet, 4, 4, Image.FORMAT_RGB)"), OK);
	EXPECT_EQ(eval("got"), "2");
	ASSERT_EQ(run("sheet:delete()"), OK);
}

// A storage mode reaches a Lua class's override through the engine's
// wrapper only when it is one of the constants, for a texture as for a
// script; the override still hears the engine's own calls.
TEST_F(BootstrapTest, ALuaClassHearsOnlyStorageModesThatAreConstants) {
	ASSERT_EQ(run("class('Sheet', Lua__Texture)\n"
				  "function Sheet:set_storage_mode(mode) got = mode end\n"
				  "class('Text', Lua__Script)\n"
				  "function Text:set_storage_mode(mode) text_got = mode end\n"
				  "sheet = Sheet:new() text = Text:new()\n"),
			OK);
	EXPECT_EQ(raised("Texture.set_storage_mode(sheet, 2)"), "error in function 'set_storage_mode'.\n     argument #2 is 'number'; 'Texture::StorageMode' expected.\n");
	EXPECT_EQ(raised("Script.set_storage_mode(text, 2)"), "error in function 'set_storage_mode'.\n     argument #2 is 'number'; 'Script::StorageMode' expected.\n");
	EXPECT_TRUE(global_nil("got"));
	EXPECT_TRUE(global_nil("text_got"));
	ASSERT_EQ(run("Texture.set_storage_mode(sheet, Texture.STORAGE_BUILT_IN) Script.set_storage_mode(text, Script.STORAGE_BUILT_IN)"), OK);
	EXPECT_EQ(eval("got .. text_got"), "11");
	// The script's own call reaches its own method, whatever it passes.
	ASSERT_EQ(run("sheet:set_storage_mode(5)"), OK);
	EXPECT_EQ(eval("got"), "5");
	ASSERT_EQ(run("sheet:delete() text:delete()"), OK);
}

// The texture's two loads are one Lua method, which tells them apart by
// what it is given. (A script calling the method on its object reaches its
// Lua method directly; the class's wrappers reach it as engine code does.)
TEST_F(BootstrapTest, ALuaTextureTakesBothLoads) {
	ASSERT_EQ(run("class('Sheet', Lua__Texture)\n"
				  "function Sheet:load(what, flags) got = (type(what) == 'string' and what or tolua.type(what)) .. ' ' .. flags return OK end\n"
				  "function Sheet:get_width() return 64 end\n"
				  "sheet = Sheet:new()\n"
				  "a = Texture.load(sheet, 'grass.png')\n"
				  "first = got\n"
				  "b = Texture.load(sheet, Image(), 2)\n"
				  "width = Texture.get_width(sheet)\n"
				  "sheet:delete()\n"),
			OK);
	EXPECT_EQ(eval("first"), "grass.png 22");
	EXPECT_EQ(eval("got"), "Image 2");
	EXPECT_EQ(eval("a .. ' ' .. b .. ' ' .. width"), "0 0 64");
}

// A misspelled material property is reported with the script line that
// named it, after each of the material's own reports.
TEST_F(RenderScriptTest, AMisspelledMaterialPropertyNamesTheScriptLine) {
	ReportRecorder recorder;
	ASSERT_EQ(run("mt = r:create_material()\n"
				  "mt:set('colour/difuse', Variant(1))\n"
				  "local v = mt:get('colour/difuse')\n"),
			OK);
	ASSERT_EQ(recorder.count(), 4u) << ::testing::PrintToString(recorder.messages());
	EXPECT_EQ(recorder.reports[0].message, "Path: colour/difuse not found");
	EXPECT_EQ(recorder.reports[1].message, "Method/Function Failed.");
	EXPECT_EQ(recorder.reports[2].message, "Unexisting property colour/difuse");
	const char *lines[] = { "  called from chunk:2", "  called from chunk:2", "  called from chunk:3", "  called from chunk:3" };
	for (size_t i = 0; i < 4; i++)
		EXPECT_EQ(recorder.reports[i].origin, lines[i]);
}
