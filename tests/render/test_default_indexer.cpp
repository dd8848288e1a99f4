#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "render/default_indexer.h"
#include "tests/render/support/indexing_renderer.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/render/support/scene_stand_ins.h"
#include "tests/support/report_recorder.h"
#include "types/math/math_funcs.h"

namespace {

// A receiver for visible callbacks and the scene signal.
class Listener : public SignalTarget {
public:
	std::function<void(const SpatialRenderData &)> on_visible;
	std::function<void()> on_scene;

	void visible(const SpatialRenderData &p_data) { on_visible(p_data); }
	void scene() { on_scene(); }
};

typedef Method1<const SpatialRenderData &> RenderCallback;

Matrix4 placed_at(const Vector3 &p_at) {
	Matrix4 m;
	m.set_translation(p_at);
	return m;
}

class IndexerTest : public ResourceTest {
protected:
	IndexingRenderer *renderer = nullptr;
	CameraStandIn camera; // at the origin, looking down -z, depth 1 to 100
	std::vector<IRef<VisualNodeStandIn>> nodes;
	std::vector<Listener *> listeners;

	void SetUp() override {
		ResourceTest::SetUp();
		renderer = pool_new(IndexingRenderer);
		camera.projection.set_projection(90, 1, 1, 100);
	}
	void TearDown() override {
		nodes.clear();
		for (Listener *listener : listeners)
			delete listener;
		if (renderer)
			pool_delete(renderer);
		// Moving an object times itself in the metrics' static tables.
		PerformanceMetrics::reset_for_tests();
		ResourceTest::TearDown();
	}

	DefaultIndexer *indexer() { return renderer->indexer; }

	// A unit-box node in the scene at p_at.
	IRef<VisualNodeStandIn> add_node(const std::string &p_name, const Vector3 &p_at) {
		IRef<VisualNodeStandIn> node;
		node.create();
		node->name = p_name;
		node->log = &renderer->calls;
		node->enter_scene();
		node->set_global_transform(placed_at(p_at));
		nodes.push_back(node);
		return node;
	}

	// p_node's visible callback runs p_then after logging "visible <name>".
	void watch_visible(const IRef<VisualNodeStandIn> &p_node, std::function<void()> p_then = nullptr) {
		Listener *listener = new Listener;
		listeners.push_back(listener);
		std::vector<std::string> *log = &renderer->calls;
		std::string name = p_node->name;
		listener->on_visible = [log, name, p_then](const SpatialRenderData &) {
			log->push_back("visible " + name);
			if (p_then)
				p_then();
		};
		p_node->get_spatial_object()->set_visible_callback(RenderCallback(listener, &Listener::visible));
	}

	IRef<Light> make_light(const Vector3 &p_at, float p_range) {
		IRef<Light> light = renderer->create_light();
		light->set_matrix(placed_at(p_at));
		light->set_range(p_range);
		return light;
	}

	// The calls of one camera step, from after its two matrix writes and
	// the indexer lookup.
	std::vector<std::string> render_calls() {
		renderer->calls.clear();
		renderer->light_sets.clear();
		camera.render();
		std::vector<std::string> names = renderer->names();
		EXPECT_GE(names.size(), 3u);
		EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3), (std::vector<std::string>{ "render_set_matrix", "render_set_matrix", "get_spatial_indexer" }));
		return std::vector<std::string>(renderer->calls.begin() + 3, renderer->calls.end());
	}

	// The names drawn by one camera step, in order.
	std::vector<std::string> drawn() {
		std::vector<std::string> names;
		for (const std::string &call : render_calls()) {
			if (call.compare(0, 5, "draw ") == 0)
				names.push_back(call.substr(5));
		}
		return names;
	}
};

TEST_F(IndexerTest, ARenderCallsBackInItsOrder) {
	IRef<VisualNodeStandIn> a = add_node("A", Vector3(0, 0, -10));
	IRef<VisualNodeStandIn> b = add_node("B", Vector3(3, 0, -20));
	watch_visible(a);
	watch_visible(b);
	indexer()->set_fog(Renderer::FOG_EXP, 0.5f, 1, 50, 2, Color(10, 20, 30, 255), Renderer::SRC_FRAGMENT_DEPTH);
	Listener scene;
	std::vector<std::string> *log = &renderer->calls;
	scene.on_scene = [log]() { log->push_back("render_scene_signal"); };
	indexer()->render_scene_signal.connect(Method(&scene, &Listener::scene));

	std::vector<std::string> calls = render_calls();
	ASSERT_EQ(calls.size(), 13u);
	// The visible callbacks come in the octree's order; the draws follow it.
	std::string first = calls[2].substr(8), second = calls[3].substr(8);
	std::vector<std::string> both = { first, second };
	std::sort(both.begin(), both.end());
	EXPECT_EQ(both, (std::vector<std::string>{ "A", "B" }));
	EXPECT_EQ(calls, (std::vector<std::string>{
							 "render_get_matrix(1)",
							 "render_get_matrix(0)",
							 "visible " + first,
							 "visible " + second,
							 "render_set_fog(2, 0.5, 1, 50, 2, (10, 20, 30, 255), 1)",
							 "render_scene_begin()",
							 "render_scene_signal",
							 "render_set_lights([], 0)",
							 "draw " + first,
							 "render_set_lights([], 0)",
							 "draw " + second,
							 "render_scene_end()",
							 "render_set_fog(0, 0.5, 1, 50, 2, (10, 20, 30, 255), 1)",
					 }));
}

TEST_F(IndexerTest, NothingInViewCallsNothingButTheMatrixReads) {
	IRef<VisualNodeStandIn> behind = add_node("behind", Vector3(0, 0, 10));
	watch_visible(behind);
	int scenes = 0;
	Listener scene;
	scene.on_scene = [&scenes]() { scenes++; };
	indexer()->render_scene_signal.connect(Method(&scene, &Listener::scene));
	indexer()->set_fog(Renderer::FOG_LINEAR, 1, 0, 1, 0, Color(), 0);

	EXPECT_EQ(render_calls(), (std::vector<std::string>{ "render_get_matrix(1)", "render_get_matrix(0)" }));
	EXPECT_EQ(scenes, 0);
	// An empty index does no more.
	nodes.clear();
	EXPECT_EQ(render_calls(), (std::vector<std::string>{ "render_get_matrix(1)", "render_get_matrix(0)" }));
}

TEST_F(IndexerTest, WithoutARendererNothingRenders) {
	pool_delete(renderer);
	renderer = nullptr;
	DefaultIndexer *alone = pool_new(DefaultIndexer);
	ReportRecorder recorder;
	alone->render();
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !r ' failed." });
	pool_delete(alone);
}

TEST_F(IndexerTest, TheFrustumFollowsTheCamera) {
	add_node("front", Vector3(0, 0, -10));
	add_node("back", Vector3(0, 0, 10));
	IRef<VisualNodeStandIn> hidden = add_node("hidden", Vector3(0, 0, -10));
	hidden->set_visible(false);
	add_node("beyond", Vector3(0, 0, -150));
	add_node("aside", Vector3(30, 0, -10));

	Matrix4 turned;
	turned.rotate_y(Math_PI);
	struct Case {
		const char *name;
		Matrix4 camera;
		std::vector<std::string> drawn;
	};
	const Case cases[] = {
		{ "looking down -z", Matrix4(), { "front" } },
		{ "turned about y", turned, { "back" } },
		{ "moved to look at the far one", placed_at(Vector3(0, 0, -100)), { "beyond" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		camera.global_transform = c.camera;
		EXPECT_EQ(drawn(), c.drawn);
	}
	// Shown again it is drawn; hidden, never.
	camera.global_transform = Matrix4();
	hidden->set_visible(true);
	std::vector<std::string> names = drawn();
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "front", "hidden" }));
}

// Boxes the index cannot file are reported once and never drawn; a good box
// afterwards is.
TEST_F(IndexerTest, BadBoxesAreNeverDrawn) {
	IRef<VisualNodeStandIn> node = add_node("node", Vector3(0, 0, -10));
	SpatialObject *so = node->get_spatial_object();
	struct Case {
		const char *name;
		Rect3 box;
		std::vector<std::string> reports;
	};
	const Case cases[] = {
		{ "negative size", Rect3(Vector3(0, 0, -10), Vector3(1, -1, 1)), {} },
		{ "not a number", Rect3(Vector3(0, NAN, -10), Vector3(1, 1, 1)), { "Condition ' !is_finite(p_aabb) ' failed." } },
		{ "infinite", Rect3(Vector3(0, 0, -10), Vector3(1, INFINITY, 1)), { "Condition ' !is_finite(p_aabb) ' failed." } },
		{ "too far to reach", Rect3(Vector3(0, 0, -3e38f), Vector3(1, 1, 1)), { "Condition ' !is_finite(grown_root) ' failed." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		so->set_AABB(c.box);
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(drawn(), std::vector<std::string>());
		so->set_AABB(Rect3(Vector3(0, 0, -10), Vector3(1, 1, 1)));
		EXPECT_EQ(drawn(), std::vector<std::string>{ "node" });
	}
}

// A mesh flat on one or two axes (a floor quad, a wall, a line) has a box of
// no thickness there, and is drawn like any other.
TEST_F(IndexerTest, FlatBoxesAreDrawn) {
	IRef<VisualNodeStandIn> node = add_node("node", Vector3(0, 0, -10));
	SpatialObject *so = node->get_spatial_object();
	const Rect3 boxes[] = {
		Rect3(Vector3(0, 0, -10), Vector3(1, 0, 1)),
		Rect3(Vector3(0, 0, -10), Vector3(0, 1, 1)),
		Rect3(Vector3(0, 0, -10), Vector3(0, 0, 1)),
	};
	for (const Rect3 &box : boxes) {
		ReportRecorder recorder;
		so->set_AABB(box);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>());
		EXPECT_EQ(drawn(), std::vector<std::string>{ "node" });
	}
	// The box of no size at all still hides it.
	so->set_AABB(Rect3());
	EXPECT_EQ(drawn(), std::vector<std::string>());
}

TEST_F(IndexerTest, ObjectsGetTheGlobalLightsThenTheirOwn) {
	// A's three lights reach A's box and not B's.
	IRef<VisualNodeStandIn> a = add_node("A", Vector3(0, 0, -10));
	IRef<VisualNodeStandIn> b = add_node("B", Vector3(5, 0, -10));
	struct Case {
		const char *name;
		int globals;
		int own; // added from A's visible callback
		size_t lit; // lights A gets
	};
	const Case cases[] = {
		{ "one global, three own", 1, 3, 4 },
		{ "two global, seven own", 2, 7, 8 },
		{ "none", 0, 0, 0 },
		{ "nine own", 0, 9, 8 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<IRef<Light>> globals, own;
		for (int i = 0; i < c.globals; i++) {
			globals.push_back(make_light(Vector3(100, 100, 100), 1));
			indexer()->add_global_light(globals.back());
		}
		for (int i = 0; i < c.own; i++)
			own.push_back(make_light(Vector3(0, 0, -10), 1));
		DefaultIndexer *index = indexer();
		watch_visible(a, [index, own]() {
			for (const IRef<Light> &light : own)
				index->add_light(light);
		});
		// Before the render: ignored by it.
		indexer()->add_light(make_light(Vector3(5, 0, -10), 1));

		std::vector<std::string> order = drawn();
		ASSERT_EQ(renderer->light_sets.size(), 2u);
		int at_a = order[0] == "A" ? 0 : 1;
		std::vector<Light *> want_a, want_b;
		for (const IRef<Light> &light : globals) {
			want_a.push_back(light.ptr());
			want_b.push_back(light.ptr());
		}
		for (const IRef<Light> &light : own)
			want_a.push_back(light.ptr());
		want_a.resize(c.lit);
		EXPECT_EQ(renderer->light_sets[at_a], want_a);
		EXPECT_EQ(renderer->light_sets[1 - at_a], want_b);

		// Lights added in one render are gone in the next.
		watch_visible(a);
		drawn();
		EXPECT_EQ(renderer->light_sets[at_a], want_b);
		for (const IRef<Light> &light : globals)
			indexer()->remove_global_light(light);
	}
}

TEST_F(IndexerTest, GlobalLightsFillTheFirstFreeSlotOnce) {
	add_node("A", Vector3(0, 0, -10));
	std::vector<IRef<Light>> lights;
	for (int i = 0; i < 9; i++)
		lights.push_back(make_light(Vector3(), 1));
	auto globals = [this]() {
		drawn();
		return renderer->light_sets.at(0);
	};
	auto ptrs = [&lights](std::vector<int> p_which) {
		std::vector<Light *> result;
		for (int i : p_which)
			result.push_back(lights[i].ptr());
		return result;
	};

	ReportRecorder recorder;
	for (int i = 0; i < 8; i++)
		indexer()->add_global_light(lights[i]);
	IRef<Light> again = lights[3]; // another handle on a present light
	indexer()->add_global_light(again);
	indexer()->add_global_light(lights[8]); // a ninth
	indexer()->add_global_light(IRef<Light>());
	EXPECT_EQ(globals(), ptrs({ 0, 1, 2, 3, 4, 5, 6, 7 }));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	// A null light lights nothing (and has no place to be read from).
	indexer()->add_light(IRef<Light>());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_light.is_null() ' failed." });
	recorder.clear();

	indexer()->remove_global_light(again);
	indexer()->remove_global_light(IRef<Light>());
	EXPECT_EQ(globals(), ptrs({ 0, 1, 2, 4, 5, 6, 7 }));
	indexer()->add_global_light(lights[8]);
	EXPECT_EQ(globals(), ptrs({ 0, 1, 2, 8, 4, 5, 6, 7 }));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());
	for (const IRef<Light> &light : lights)
		indexer()->remove_global_light(light);
}

// Each object receives its own box signal: were the indexer the receiver of
// every object's, each new connection would walk the list of all the others
// (creating a scene would cost the square of its size).
TEST_F(IndexerTest, EachObjectReceivesItsOwnBoxes) {
	std::vector<SpatialObject *> objects;
	for (int i = 0; i < 3; i++)
		objects.push_back(indexer()->create_spatial_object());
	EXPECT_EQ(indexer()->get_signal_count(), 0);
	for (SpatialObject *object : objects) {
		DefaultObject *o = static_cast<DefaultObject *>(object);
		EXPECT_EQ(o->get_connection_count(&o->aabb_signal), 1);
		indexer()->remove_spatial_object(object);
	}
}

TEST_F(IndexerTest, ASecondVisibleCallbackReplacesTheFirst) {
	IRef<VisualNodeStandIn> a = add_node("A", Vector3(0, 0, -10));
	int first = 0, second = 0;
	Listener one, two;
	one.on_visible = [&first](const SpatialRenderData &) { first++; };
	two.on_visible = [&second](const SpatialRenderData &) { second++; };
	a->get_spatial_object()->set_visible_callback(RenderCallback(&one, &Listener::visible));
	a->get_spatial_object()->set_visible_callback(RenderCallback(&two, &Listener::visible));
	drawn();
	EXPECT_EQ(first, 0);
	EXPECT_EQ(second, 1);
}

TEST_F(IndexerTest, CallbacksSeeTheCameraOfTheirRender) {
	IRef<VisualNodeStandIn> a = add_node("A", Vector3(0, 0, -10));
	camera.global_transform = placed_at(Vector3(0, 0, 5));
	std::vector<Matrix4> seen;
	int planes = 0;
	a->on_draw = [&](const SpatialRenderData &p_data) {
		seen.push_back(p_data.inv_camera_matrix);
		planes = p_data.frustum_planes.size();
	};
	drawn();
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_TRUE(seen[0] == placed_at(Vector3(0, 0, -5)));
	EXPECT_EQ(planes, 6);
}

TEST_F(IndexerTest, SegmentsGiveTheOwnersAfterWhatTheListHeld) {
	IRef<VisualNodeStandIn> a = add_node("A", Vector3(0, 0, -10));
	add_node("B", Vector3(0, 5, -10));
	// An object whose owner is gone.
	SpatialObject *orphan = indexer()->create_spatial_object();
	{
		IRef<VisualNodeStandIn> owner;
		owner.create();
		orphan->set_owner(IRef<IAPI>(owner));
	}
	orphan->set_AABB(Rect3(Vector3(-0.5f, -0.5f, -20.5f), Vector3(1, 1, 1)));

	List<IAPIRef> objects;
	objects.push_back(IAPIRef(a));
	indexer()->get_objects_in_segment(Vector3(0, 0, 0), Vector3(0, 0, -30), &objects);
	ASSERT_EQ(objects.size(), 3);
	EXPECT_EQ(objects[0].ptr(), a.ptr());
	// The two crossed, in either order: A and the orphan's null.
	std::vector<IAPI *> found = { objects[1].is_null() ? nullptr : objects[1].ptr(), objects[2].is_null() ? nullptr : objects[2].ptr() };
	std::sort(found.begin(), found.end());
	EXPECT_EQ(found, (std::vector<IAPI *>{ nullptr, a.ptr() }));

	ReportRecorder recorder;
	indexer()->get_objects_in_segment(Vector3(), Vector3(0, 0, -30), nullptr);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !objects ' failed." });
	indexer()->remove_spatial_object(orphan);
}

// A segment query shares the render's result buffer: asked during a render
// it is refused, and so is a render inside a render; the outer render goes
// on unharmed.
TEST_F(IndexerTest, QueriesAndRendersInsideARenderAreRefused) {
	IRef<VisualNodeStandIn> a = add_node("A", Vector3(0, 0, -10));
	add_node("B", Vector3(0, 5, -20));
	List<IAPIRef> objects;
	DefaultIndexer *index = indexer();
	a->on_draw = [index, &objects](const SpatialRenderData &) {
		index->get_objects_in_segment(Vector3(), Vector3(0, 0, -30), &objects);
		index->render();
	};
	ReportRecorder recorder;
	std::vector<std::string> names = drawn();
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "A", "B" }));
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' rendering ' failed.", "Condition ' rendering ' failed." }));
	EXPECT_EQ(objects.size(), 0);
	// After the render the query works again.
	index->get_objects_in_segment(Vector3(), Vector3(0, 0, -30), &objects);
	EXPECT_EQ(objects.size(), 1);
}

// An object removed by a callback of the render in progress gets no further
// callback and no lights in it, leaves the index at once and is freed when
// the render returns.
TEST_F(IndexerTest, ObjectsRemovedDuringARenderGoWhenItEnds) {
	IRef<VisualNodeStandIn> a = add_node("A", Vector3(0, 0, -10));
	IRef<VisualNodeStandIn> b = add_node("B", Vector3(0, 5, -20));
	watch_visible(a);
	watch_visible(b);
	std::vector<std::string> order = drawn();
	ASSERT_EQ(order.size(), 2u);
	IRef<VisualNodeStandIn> first = order[0] == "A" ? a : b;
	IRef<VisualNodeStandIn> second = order[0] == "A" ? b : a;

	struct Case {
		const char *name;
		bool from_visible; // else from the first one's draw callback
	};
	for (const Case &c : { Case{ "from a visible callback", true }, Case{ "from a draw callback", false } }) {
		SCOPED_TRACE(c.name);
		// The first removes itself and the second.
		auto remove_both = [first, second]() {
			second->exit_scene();
			first->exit_scene();
		};
		if (c.from_visible)
			watch_visible(first, remove_both);
		else
			first->on_draw = [remove_both](const SpatialRenderData &) { remove_both(); };
		int blocks_before = static_pool->get_block_count();

		ReportRecorder recorder;
		std::vector<std::string> calls = render_calls();
		std::vector<std::string> want = { "render_get_matrix(1)", "render_get_matrix(0)", "visible " + first->name };
		if (!c.from_visible)
			want.push_back("visible " + second->name);
		want.insert(want.end(), { "render_set_fog(0, 1, 0, 1, 0, (0, 0, 0, 255), 0)", "render_scene_begin()" });
		if (!c.from_visible)
			want.insert(want.end(), { "render_set_lights([], 0)", "draw " + first->name });
		want.insert(want.end(), { "render_scene_end()", "render_set_fog(0, 1, 0, 1, 0, (0, 0, 0, 255), 0)" });
		EXPECT_EQ(calls, want);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>());
		EXPECT_LT(static_pool->get_block_count(), blocks_before);
		EXPECT_EQ(render_calls(), (std::vector<std::string>{ "render_get_matrix(1)", "render_get_matrix(0)" }));

		// Back for the next case.
		first->on_draw = nullptr;
		first->enter_scene();
		second->enter_scene();
		first->set_global_transform(placed_at(first->name == "A" ? Vector3(0, 0, -10) : Vector3(0, 5, -20)));
		second->set_global_transform(placed_at(second->name == "A" ? Vector3(0, 0, -10) : Vector3(0, 5, -20)));
		watch_visible(first);
		watch_visible(second);
	}
}

// A draw that raises (a script's draw whose Lua error the script that asked
// for the render catches) ends the render as a return would: what the
// callbacks removed is freed, and the next render draws.
TEST_F(IndexerTest, ARenderThatADrawRaisesThroughLeavesTheIndexerSound) {
	IRef<VisualNodeStandIn> a = add_node("A", Vector3(0, 0, -10));
	IRef<VisualNodeStandIn> b = add_node("B", Vector3(0, 5, -20));
	a->on_draw = [b](const SpatialRenderData &) {
		b->exit_scene();
		throw std::runtime_error("raised by a draw");
	};
	int blocks_before = static_pool->get_block_count();
	ReportRecorder recorder;
	EXPECT_THROW(camera.render(), std::runtime_error);
	EXPECT_LT(static_pool->get_block_count(), blocks_before);
	a->on_draw = nullptr;
	EXPECT_EQ(drawn(), std::vector<std::string>{ "A" });
	EXPECT_EQ(recorder.messages(), std::vector<std::string>());
}

// An indexer that gives no object, for the node's side of that.
class EmptyIndexer : public SpatialIndexer {
public:
	SpatialObject *create_spatial_object() override { return nullptr; }
	void remove_spatial_object(SpatialObject *p_object) override {}
	void render() override {}
	void add_light(IRef<Light> p_light) override {}
	void add_global_light(IRef<Light> p_light) override {}
	void remove_global_light(IRef<Light> p_light) override {}
	void set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source) override {}
	void get_objects_in_segment(const Vector3 &p_from, const Vector3 &p_to, List<IAPIRef> *p_objects) override {}
};

class EmptyIndexingRenderer : public RecordingRenderer {
public:
	EmptyIndexer indexer;
	SpatialIndexer *get_spatial_indexer() override { return &indexer; }
};

TEST_F(IndexerTest, ANodeWithoutAnObjectReports) {
	pool_delete(renderer);
	renderer = nullptr;
	EmptyIndexingRenderer *empty = pool_new(EmptyIndexingRenderer);
	{
		IRef<VisualNodeStandIn> node;
		node.create();
		ReportRecorder recorder;
		node->enter_scene();
		node->set_visible(false);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !so ' failed." });
	}
	pool_delete(empty);
}

} // namespace
