// The room node: the shell it wraps around the visual nodes below it, in
// its own space wherever it stands, its bounds, and the edges it draws.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/nodes/dummy_node.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/room_node.h"
#include "tests/scene/effect_test_support.h"
#include "tests/support/report_recorder.h"
#include "types/math/math_funcs.h"

namespace {

// A node that says it is a visual node and is not one.
class PretendVisual : public Node {
public:
	bool is_type(const String &p_type) const override { return p_type == "VisualNode" || Node::is_type(p_type); }
};

// A visual node whose geometry holds faces that are no numbers or leave
// the float range once scaled, beside one ordinary face.
class StrayFaces : public VisualNode {
public:
	void draw(const SpatialRenderData &p_data) override {}
	DVector<Face3> get_visible_geometry() const override {
		const float nan = std::nanf("");
		const float inf = std::numeric_limits<float>::infinity();
		const Face3 faces[] = {
			Face3(Vector3(0, 0, 0), Vector3(0.1f, 0, 0), Vector3(0, 0.1f, 0)),
			Face3(Vector3(nan, 0, 0), Vector3(0.1f, 0, 0), Vector3(0, 0.1f, 0)),
			Face3(Vector3(0, 0, 0), Vector3(0, inf, 0), Vector3(0, 0.1f, 0)),
			Face3(Vector3(0, 0, 0), Vector3(0.1f, 0, 0), Vector3(0, 0, 3e38f)),
		};
		DVector<Face3> result;
		for (const Face3 &face : faces)
			result.push_back(face);
		return result;
	}
};

bool encloses(const Rect3 &p_outer, const Rect3 &p_inner) {
	Vector3 outer_end = p_outer.pos + p_outer.size;
	Vector3 inner_end = p_inner.pos + p_inner.size;
	return p_outer.pos.x <= p_inner.pos.x && p_outer.pos.y <= p_inner.pos.y && p_outer.pos.z <= p_inner.pos.z &&
			outer_end.x >= inner_end.x && outer_end.y >= inner_end.y && outer_end.z >= inner_end.z;
}

} // namespace

class RoomNodeTest : public EffectTest {
protected:
	IRef<RoomNode> room;

	void SetUp() override {
		EffectTest::SetUp();
		room = make<RoomNode>("room");
	}
	void TearDown() override {
		room = IRef<RoomNode>();
		EffectTest::TearDown();
	}
	// A mesh node of the renderer's test cube (-1 to 1 on every axis) at p_at.
	IRef<MeshNode> add_cube(const IRef<Node> &p_parent, const Vector3 &p_at) {
		IRef<MeshNode> cube = make<MeshNode>("cube");
		cube->set_mesh(renderer->get_test_cube());
		cube->set_local_matrix(translated(p_at));
		p_parent->add_child(cube);
		return cube;
	}
	Lines drawn() {
		renderer->calls.clear();
		room->draw(SpatialRenderData());
		return renderer->calls;
	}
	void generate() { room->call("generate_visibility", List<Variant>()); }
};

TEST_F(RoomNodeTest, TheShellWrapsTheGeometryInTheRoomsOwnSpace) {
	Matrix4 placement;
	placement.rotate_y(float(Math_PI / 2));
	placement.set_translation(Vector3(5, 0, 0));
	room->set_local_matrix(placement);
	add_cube(room, Vector3(1, 0, 0));
	renderer->get_default_material(); // made on first use

	generate();
	// The cube stands around (1, 0, 0) in the room's space; a shell made
	// with the room's inverse acting first would stand around (0, 0, -1).
	Rect3 box = room->get_local_AABB();
	EXPECT_TRUE(encloses(box, Rect3(Vector3(0, -1, -1), Vector3(2, 2, 2)))) << point_text(box.pos) << " size " << point_text(box.size);
	EXPECT_TRUE(encloses(Rect3(Vector3(-0.5f, -1.5f, -1.5f), Vector3(3, 3, 3)), box)) << "and hugs it";

	Lines calls = drawn();
	ASSERT_GT(calls.size(), 2u);
	// The room's global matrix: turned, at (5, 0, 0).
	EXPECT_EQ(calls[0].rfind("render_set_matrix(2, [-4.37114e-08 ", 0), 0u) << calls[0];
	EXPECT_EQ(calls[0].substr(calls[0].size() - 11), "| 5 0 0 1])") << calls[0];
	EXPECT_EQ(calls[1], "render_primitive_set_material(Material_GL)");
	size_t lines = calls.size() - 2;
	EXPECT_EQ(lines % 3, 0u) << "three edges a face";
	for (size_t i = 2; i < calls.size(); i++)
		EXPECT_EQ(calls[i].rfind("render_primitive(2, [", 0), 0u) << calls[i];
	EXPECT_TRUE(calls[2].find(", null, null, null, null)") != std::string::npos) << calls[2];

	// The same again; moved afterwards, the room draws the same shell at
	// its new place.
	generate();
	EXPECT_EQ(drawn(), calls);
	room->set_local_matrix(translated(Vector3(0, 3, 0)));
	Lines moved = drawn();
	EXPECT_EQ(moved[0], "render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 3 0 1])");
	EXPECT_EQ(Lines(moved.begin() + 1, moved.end()), Lines(calls.begin() + 1, calls.end()));
}

TEST_F(RoomNodeTest, EveryVisualNodeBelowCountsDepthFirst) {
	// A cube two levels down and one beside it: one shell holds both.
	IRef<Node> group = make<DummyNode>("group");
	room->add_child(group);
	IRef<Node> inner = make<DummyNode>("inner");
	group->add_child(inner);
	inner->set_local_matrix(translated(Vector3(0, 0, 6)));
	add_cube(inner, Vector3());
	add_cube(room, Vector3(-6, 0, 0));
	generate();
	Rect3 box = room->get_local_AABB();
	EXPECT_TRUE(encloses(box, Rect3(Vector3(-7, -1, -1), Vector3(8, 2, 8))));
}

TEST_F(RoomNodeTest, NothingToWrapLeavesTheBoundsAndDrawsNothing) {
	room->add_child(make<DummyNode>("empty"));
	Rect3 before = room->get_local_AABB();
	generate();
	EXPECT_TRUE(room->get_local_AABB() == before);
	EXPECT_EQ(drawn(), Lines{});

	// A shell once made is replaced by an empty one.
	IRef<MeshNode> cube = add_cube(room, Vector3());
	generate();
	EXPECT_FALSE(drawn().empty());
	room->take_child(cube);
	Rect3 bounds = room->get_local_AABB();
	generate();
	EXPECT_EQ(drawn(), Lines{});
	EXPECT_TRUE(room->get_local_AABB() == bounds);
}

TEST_F(RoomNodeTest, APretenderIsSkippedWithWhatItHolds) {
	IRef<Node> pretender = make<PretendVisual>("pretender");
	room->add_child(pretender);
	add_cube(pretender, Vector3(20, 0, 0));
	add_cube(room, Vector3());
	ReportRecorder recorder;
	generate();
	EXPECT_EQ(recorder.messages(), (Lines{ "Invalid Type Assignment (safe cast failed)", "Condition ' vnode.is_null() ' failed." }));
	Rect3 box = room->get_local_AABB();
	EXPECT_TRUE(encloses(box, Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2))));
	EXPECT_LT(box.pos.x + box.size.x, 5.0f) << "the cube under the pretender is left out";
}

TEST_F(RoomNodeTest, FacesThatAreNoNumbersAreLeftOutOfTheShell) {
	// One stray face would have bounded the wrap by NaN or infinity and left
	// the shell empty; the cube beside it is still wrapped.
	add_cube(room, Vector3());
	IRef<Node> stray = make<StrayFaces>("stray");
	Matrix4 scaled;
	scaled.scale(10, 10, 10); // 3e38 by 10 is past the float range
	stray->set_local_matrix(scaled);
	room->add_child(stray);
	ReportRecorder recorder;
	generate();
	EXPECT_EQ(recorder.messages(), Lines{ "3 faces with corners that are not finite numbers left out of the shell" });
	Rect3 box = room->get_local_AABB();
	EXPECT_TRUE(encloses(box, Rect3(Vector3(-1, -1, -1), Vector3(2, 2, 2)))) << point_text(box.pos) << " size " << point_text(box.size);
	EXPECT_TRUE(encloses(Rect3(Vector3(-1.5f, -1.5f, -1.5f), Vector3(3, 3, 3)), box)) << "and hugs it";
	EXPECT_FALSE(drawn().empty());
}

TEST_F(RoomNodeTest, TheCallIsListedAndOthersAreIgnored) {
	List<IAPI::MethodInfo> methods;
	room->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(utf8_of(methods[0].name), "generate_visibility");
	EXPECT_EQ(methods[0].parameters.size(), 0);
	add_cube(room, Vector3());
	List<Variant> params;
	params.push_back(Variant(1));
	EXPECT_EQ(room->call("generate_visibility", params).get_type(), Variant::NIL);
	EXPECT_FALSE(drawn().empty());
	EXPECT_EQ(room->call("bogus", List<Variant>()).get_type(), Variant::NIL);
	EXPECT_TRUE(room->is_type("RoomNode"));
	EXPECT_TRUE(room->is_type("VisualNode"));
	EXPECT_TRUE(room->get_visible_geometry().size() == 0) << "the room adds no faces of its own";
}
