// Visual nodes in the renderer's spatial index: the boxes they send, their
// draw inside the indexer's render, their two properties, a renderer that
// comes late or goes early; and the dummy node.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "scene/nodes/camera_node.h"
#include "scene/nodes/dummy_node.h"
#include "scene/nodes/visual_node.h"
#include "tests/scene/node_test_support.h"
#include "tests/support/report_recorder.h"

typedef std::vector<std::string> Lines;

namespace {

std::string text_of(const Rect3 &p_box) {
	std::ostringstream text;
	text << "(" << p_box.pos.x << ", " << p_box.pos.y << ", " << p_box.pos.z << ") size (" << p_box.size.x << ", " << p_box.size.y << ", " << p_box.size.z << ")";
	return text.str();
}

// A visual node of a box, whose draw notes itself among the renderer's
// calls, and which keeps every box its spatial object was sent.
class BoxNode : public VisualNode {
	void on_box(Rect3 &p_box) { boxes.push_back(text_of(p_box)); }

public:
	std::vector<std::string> *calls = nullptr;
	Lines boxes;
	std::function<void()> on_draw;

	void draw(const SpatialRenderData &p_data) override {
		if (calls)
			calls->push_back("draw " + utf8_of(get_name()));
		if (on_draw)
			on_draw();
	}
	void set_box(const Rect3 &p_box) { set_local_AABB(p_box); }
	// Listens to what reaches the indexer's object from now on.
	bool watch_boxes() {
		DefaultObject *object = static_cast<DefaultObject *>(get_spatial_object());
		return object && object->aabb_signal.connect(Method1<Rect3 &>(this, &BoxNode::on_box)) >= 0;
	}
	using VisualNode::get_spatial_object;
};

const Rect3 unit_box(Vector3(-1, -1, -1), Vector3(2, 2, 2));
const char *const zero_box = "(0, 0, 0) size (0, 0, 0)";

} // namespace

class VisualNodeTest : public DrawingTest {
protected:
	IRef<BoxNode> make_box(const char *p_name) {
		IRef<BoxNode> box = pool_new(BoxNode);
		box->set_name(p_name);
		box->calls = renderer ? &renderer->calls : nullptr;
		return box;
	}
};

TEST_F(VisualNodeTest, TheIndexerGetsThePlacedBoxWhileVisibleAndInside) {
	IRef<Node> root = make("root");
	IRef<Node> parent = add(root, "parent");
	parent->set_local_matrix(translated(Vector3(10, 0, 0)));
	IRef<BoxNode> box = make_box("box");
	ASSERT_NE(box->get_spatial_object(), nullptr) << "made with the first handle";
	ASSERT_TRUE(box->watch_boxes());
	box->set_box(unit_box);
	EXPECT_EQ(box->boxes, Lines{ zero_box }) << "outside the scene";
	parent->add_child(box);
	root->set_inside_scene(true);
	EXPECT_EQ(box->boxes.back(), "(9, -1, -1) size (2, 2, 2)");

	box->boxes.clear();
	root->set_local_matrix(translated(Vector3(0, 5, 0)));
	EXPECT_EQ(box->boxes, Lines{ "(9, 4, -1) size (2, 2, 2)" }) << "an ancestor moved";

	box->boxes.clear();
	box->set_visible(false);
	box->set_local_matrix(translated(Vector3(1, 0, 0)));
	EXPECT_EQ(box->boxes, (Lines{ zero_box, zero_box }));
	box->set("visible", Variant(true));
	EXPECT_EQ(box->boxes.back(), "(10, 4, -1) size (2, 2, 2)");
	EXPECT_TRUE(box->is_visible());

	box->boxes.clear();
	root->set_inside_scene(false);
	EXPECT_EQ(box->boxes, Lines{ zero_box }) << "out of the scene";
}

TEST_F(VisualNodeTest, DrawRunsInsideTheIndexersRender) {
	IRef<Node> root = make("root");
	IRef<BoxNode> box = make_box("box");
	box->set_box(unit_box);
	box->set_local_matrix(translated(Vector3(0, 0, -10)));
	root->add_child(box);
	root->set_inside_scene(true);
	IRef<CameraNode> camera = pool_new(CameraNode);

	renderer->calls.clear();
	camera->render();
	Lines names = renderer->names();
	auto at = [&](const std::string &p_name) { return std::find(names.begin(), names.end(), p_name) - names.begin(); };
	ASSERT_LT(at("draw box"), long(names.size()));
	EXPECT_LT(at("render_scene_begin"), at("draw box"));
	EXPECT_LT(at("draw box"), at("render_scene_end"));

	// Hidden, it is culled.
	box->set_visible(false);
	renderer->calls.clear();
	camera->render();
	names = renderer->names();
	EXPECT_EQ(at("draw box"), long(names.size()));
}

TEST_F(VisualNodeTest, PropertiesFollowNodes) {
	IRef<BoxNode> box = make_box("box");
	List<IAPI::PropertyInfo> list;
	box->get_property_list(&list);
	Lines listed;
	for (const List<IAPI::PropertyInfo>::Iterator *info = list.begin(); info; info = info->next())
		listed.push_back(utf8_of(info->get().path) + " " + std::to_string(info->get().type) + " " + std::to_string(info->get().usage_flags));
	EXPECT_EQ(listed, (Lines{ "name 4 7", "process_flags 2 7", "matrix/global_mode 1 7", "matrix/global 41 5", "matrix/pose 41 5", "matrix/position 40 5", "matrix/local 41 7", "visible 1 7", "extra_material 100 7" }));
	IAPI::PropertyHint hint = box->get_property_hint("extra_material");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(utf8_of(hint.hint), "Material");
	EXPECT_EQ(box->get_property_hint("process_flags").type, IAPI::PropertyHint::HINT_FLAGS);

	IRef<Material> material = renderer->create_material();
	box->set("extra_material", Variant(IObjRef(material)));
	EXPECT_EQ(box->get_extra_material().ptr(), static_cast<IAPI *>(material.ptr()));
	EXPECT_EQ(box->get("extra_material").get_IOBJ().ptr(), static_cast<IObj *>(material.ptr()));

	ReportRecorder recorder;
	box->set("extra_material", Variant(4));
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' _type!=IOBJ ' failed. returned: IObjRef()" });
	EXPECT_TRUE(box->get_extra_material().is_null());
	EXPECT_EQ(box->get("extra_material").get_type(), Variant::IOBJ);
	EXPECT_TRUE(box->get("extra_material").get_IOBJ().is_null());
	EXPECT_EQ(box->get("visible").get_type(), Variant::BOOL);
	EXPECT_TRUE(box->is_type("VisualNode"));
	EXPECT_TRUE(box->is_type("Node"));
	EXPECT_EQ(utf8_of(box->get_type()), "VisualNode");
	EXPECT_EQ(box->get_visible_geometry().size(), 0);
}

TEST_F(VisualNodeTest, ADummyNodeIsAPlainNode) {
	IRef<Node> dummy = pool_new(DummyNode);
	EXPECT_EQ(utf8_of(dummy->get_type()), "DummyNode");
	EXPECT_TRUE(dummy->is_type("DummyNode"));
	EXPECT_TRUE(dummy->is_type("Node"));
	EXPECT_TRUE(dummy->is_type("IAPI"));
	EXPECT_FALSE(dummy->is_type("VisualNode"));
	List<IAPI::PropertyInfo> list;
	dummy->get_property_list(&list);
	EXPECT_EQ(list.size(), 7);
}

// Only a node that a handle holds can own an object in the index: one that
// never got a handle makes none, whatever happens to it.
TEST_F(VisualNodeTest, ANodeNoHandleHoldsMakesNoObject) {
	BoxNode *bare = pool_new(BoxNode);
	bare->set_box(unit_box);
	bare->set_visible(true);
	bare->set_local_matrix(translated(Vector3(1, 0, 0)));
	bare->set_inside_scene(true);
	EXPECT_EQ(bare->get_spatial_object(), nullptr);
	pool_delete(bare);
}

// Without a renderer nothing breaks, and the object is made at the first
// bounds update after a renderer came; a renderer that goes takes the
// object with it, and the next one gets a new one.
TEST_F(VisualNodeTest, TheObjectFollowsTheRenderer) {
	pool_delete(renderer);
	renderer = nullptr;

	IRef<Node> root = make("root");
	IRef<BoxNode> box = make_box("box");
	box->set_box(unit_box);
	root->add_child(box);
	root->set_inside_scene(true);
	EXPECT_EQ(box->get_spatial_object(), nullptr);

	renderer = pool_new(IndexingRenderer);
	box->calls = &renderer->calls;
	EXPECT_EQ(box->get_spatial_object(), nullptr);
	root->set_inside_scene(false);
	root->set_inside_scene(true); // entering the scene is a bounds update
	ASSERT_NE(box->get_spatial_object(), nullptr);
	IRef<CameraNode> camera = pool_new(CameraNode);
	box->set_local_matrix(translated(Vector3(0, 0, -5)));
	renderer->calls.clear();
	camera->render();
	EXPECT_NE(std::find(renderer->calls.begin(), renderer->calls.end(), "draw box"), renderer->calls.end());

	// The first renderer's indexer goes, and the node lets go of its object.
	// (The indexer would leak what is left in it; the test frees it first,
	// so that any later touch of it is a use after free.)
	IRef<BoxNode> late = make_box("late");
	late->set_box(unit_box);
	root->add_child(late);
	late->set_local_matrix(translated(Vector3(0, 0, -5)));
	root->remove_child(box);
	box.unref(); // handed back while its indexer lives
	SpatialObject *old_object = late->get_spatial_object();
	ASSERT_NE(old_object, nullptr);
	// The node knows its indexer by address: the next one is made first, so
	// that it cannot take the address of the one that goes.
	DefaultIndexer *next = pool_new(DefaultIndexer);
	renderer->indexer->remove_spatial_object(old_object);
	pool_delete(renderer->indexer);
	renderer->indexer = next;
	late->set_local_matrix(translated(Vector3(0, 0, -6)));
	ASSERT_NE(late->get_spatial_object(), nullptr);
	renderer->calls.clear();
	camera->render();
	EXPECT_NE(std::find(renderer->calls.begin(), renderer->calls.end(), "draw late"), renderer->calls.end());
	late.unref();
	root.unref();
}

// A draw that drops its node's last handle finishes on a live node, and the
// node's object leaves the index when the render ends.
TEST_F(VisualNodeTest, ADrawMayDropItsOwnNode) {
	IRef<Node> root = make("root");
	root->set_inside_scene(true);
	IRef<BoxNode> box = make_box("box");
	box->set_box(unit_box);
	box->set_local_matrix(translated(Vector3(0, 0, -10)));
	root->add_child(box);
	BoxNode *raw = box.ptr();
	box.unref();
	raw->on_draw = [&]() { root->remove_child(root->get_child("box")); };
	IRef<CameraNode> camera = pool_new(CameraNode);
	ReportRecorder recorder;
	camera->render();
	EXPECT_EQ(root->get_child_count(), 0);
	EXPECT_EQ(recorder.count(), 0u);
	renderer->calls.clear();
	camera->render();
	EXPECT_EQ(std::find(renderer->calls.begin(), renderer->calls.end(), "draw box"), renderer->calls.end());
}
