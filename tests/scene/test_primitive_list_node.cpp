// The primitive list node: the bounds of its records, what it hands the
// renderer per record, and its material property.
#include <gtest/gtest.h>

#include <sstream>

#include "scene/nodes/primitive_list_node.h"
#include "tests/scene/effect_test_support.h"
#include "tests/support/report_recorder.h"

// Builds primitive records, hands them to a list node and compares what comes back as text. The
// bounds are read directly from the node through box_text(), and the drawing through the call log
// of the test renderer, which drawn() empties first. One test goes the longer way, through a scene
// and a camera, to show that the bounds decide whether the list is drawn at all. The last one
// reaches the material by property name, where a wrong object has to be turned away.
typedef PrimitiveListNode::Primitive Primitive;

namespace {

std::string box_text(const Rect3 &p_box) {
	return point_text(p_box.pos) + " size " + point_text(p_box.size);
}

// The count follows the length of the list, so the list must fit the record's vertex array; the
// copy does not check it. Tests that need a count at odds with the vertices overwrite points
// afterwards.
Primitive primitive(std::initializer_list<Vector3> p_vertices) {
	Primitive p;
	p.points = int(p_vertices.size());
	int i = 0;
	for (const Vector3 &v : p_vertices)
		p.vertices[i++] = v;
	return p;
}

} // namespace

class PrimitiveListNodeTest : public EffectTest {
protected:
	static IRef<PrimitiveListNode> make_list() {
		IRef<PrimitiveListNode> list = pool_new(PrimitiveListNode);
		list->set_name("marks");
		return list;
	}
	// The log is emptied first because creating materials and textures, or an earlier draw, may
	// have left calls in it. The lines are returned as a copy, so a later draw does not change
	// them.
	Lines drawn(const IRef<PrimitiveListNode> &p_list) {
		renderer->calls.clear();
		p_list->draw(SpatialRenderData());
		return renderer->calls;
	}
};

TEST_F(PrimitiveListNodeTest, ANewRecordUsesNothingAndHasItsDefaults) {
	Primitive p;
	EXPECT_EQ(p.points, 0);
	EXPECT_FALSE(p.use_colors);
	EXPECT_FALSE(p.use_normals);
	for (int i = 0; i < Primitive::MAX_POINTS; i++) {
		EXPECT_EQ(point_text(p.vertices[i]), "(0, 0, 0)");
		EXPECT_EQ(point_text(p.normals[i]), "(0, 0, 0)");
		// Colours start as opaque black, with alpha 255, unlike the other arrays, which start at
		// zero.
		EXPECT_TRUE(p.colors[i] == Color(0, 0, 0, 255));
		// Texture coordinates lie flat, two floats to a vertex: vertex 1 has slots 2 and 3.
		EXPECT_EQ(p.uvs[2 * i], 0.0f);
		EXPECT_EQ(p.uvs[2 * i + 1], 0.0f);
	}
	EXPECT_TRUE(p.texture.is_null());
}

TEST_F(PrimitiveListNodeTest, TheBoundsHoldEveryVertexUsed) {
	struct Case {
		const char *what;
		std::vector<Primitive> primitives;
		const char *box;
	};
	// The count claims more vertices than the record can hold, so the bounds must stop at the four
	// real slots. Those run from (-4, 0, 0) to (3, 3, 3), which gives the size (7, 3, 3).
	Primitive seven = primitive({ Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(3, 3, 3), Vector3(-4, 0, 0) });
	seven.points = 7;
	// The vertex at 50 stays in its slot while the count says none is used. If the bounds read it,
	// the box around (2, 2, 2) would stretch to 50.
	Primitive none = primitive({ Vector3(50, 50, 50) });
	none.points = 0;
	Primitive negative = none;
	negative.points = -3;
	// The box has to start from the first used vertex, not from the origin, or the single point at
	// x 10 would get a width of 10. In the line and triangle case x runs from -1 to 1, y from 0 to
	// 5 and z from -2 to 3, hence the size (2, 5, 5).
	const Case cases[] = {
		{ "empty", {}, "(0, 0, 0) size (0, 0, 0)" },
		{ "one point", { primitive({ Vector3(10, 0, 0) }) }, "(10, 0, 0) size (0, 0, 0)" },
		{ "a line and a triangle", { primitive({ Vector3(1, 2, 3), Vector3(-1, 0, 3) }), primitive({ Vector3(0, 0, 0), Vector3(0, 5, 0), Vector3(0, 0, -2) }) }, "(-1, 0, -2) size (2, 5, 5)" },
		{ "unused slots are left out", { primitive({ Vector3(1, 0, 0) }), primitive({ Vector3(2, 0, 0), Vector3(3, 0, 0) }) }, "(1, 0, 0) size (2, 0, 0)" },
		{ "seven points read the four slots", { seven }, "(-4, 0, 0) size (7, 3, 3)" },
		{ "no points read none", { none, negative, primitive({ Vector3(2, 2, 2) }) }, "(2, 2, 2) size (0, 0, 0)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<PrimitiveListNode> list = make_list();
		for (const Primitive &p : c.primitives)
			list->add_primitive(p);
		EXPECT_EQ(box_text(list->get_local_AABB()), c.box);
	}

	// Clearing forgets every record: the next one alone makes the box.
	IRef<PrimitiveListNode> list = make_list();
	list->add_primitive(primitive({ Vector3(-8, 0, 0) }));
	list->clear_primitive_list();
	EXPECT_EQ(box_text(list->get_local_AABB()), "(0, 0, 0) size (0, 0, 0)");
	list->add_primitive(primitive({ Vector3(1, 1, 1), Vector3(2, 3, 4) }));
	EXPECT_EQ(box_text(list->get_local_AABB()), "(1, 1, 1) size (1, 2, 3)");
}

TEST_F(PrimitiveListNodeTest, EachRecordReachesTheRendererWithWhatItUses) {
	IRef<PrimitiveListNode> list = make_list();
	// The move shows up in the logged matrix as its last group, 0 0 -5 1.
	list->set_local_matrix(translated(Vector3(0, 0, -5)));
	IRef<Material> material = renderer->create_material();
	list->set_material(material);

	Primitive textured = primitive({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0) });
	textured.texture = renderer->create_texture();
	for (int i = 0; i < 6; i++)
		textured.uvs[i] = 0.5f * i;
	// The copy keeps the texture and coordinates of the first record. The log therefore shows the
	// same texture set twice: the node sets it for each textured record without comparing it to
	// the one before.
	Primitive lit = textured;
	lit.use_normals = true;
	lit.use_colors = true;
	// These arrays are sent only because the two flags above are on. The first record has the same
	// arrays with the flags off, and null is logged in their place.
	lit.normals[0] = lit.normals[1] = lit.normals[2] = Vector3(0, 0, 1);
	lit.colors[0] = lit.colors[1] = lit.colors[2] = Color(10, 20, 30, 40);
	Primitive bare = primitive({ Vector3(2, 0, 0), Vector3(3, 0, 0) });
	bare.uvs[0] = 9; // never sent without a texture
	Primitive bad = primitive({ Vector3(7, 0, 0) });
	// The node passes the count on as it is and leaves the refusal to the renderer, so the call is
	// logged with no vertices. The record added after it shows that drawing goes on.
	bad.points = 7;
	list->add_primitive(textured);
	list->add_primitive(lit);
	list->add_primitive(bare);
	list->add_primitive(bad);
	list->add_primitive(primitive({ Vector3(4, 0, 0) }));

	EXPECT_EQ(drawn(list), (Lines{
								   "render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 -5 1])",
								   "render_primitive_set_material(Material_GL)",
								   "render_primitive_change_texture(Texture_GL)",
								   "render_primitive(3, [(0, 0, 0) (1, 0, 0) (1, 1, 0)], null, null, null, [0 0.5 1 1.5 2 2.5])",
								   "render_primitive_change_texture(Texture_GL)",
								   "render_primitive(3, [(0, 0, 0) (1, 0, 0) (1, 1, 0)], [(0, 0, 1) (0, 0, 1) (0, 0, 1)], null, [(10, 20, 30, 40) (10, 20, 30, 40) (10, 20, 30, 40)], [0 0.5 1 1.5 2 2.5])",
								   // No texture: no change, no coordinates; the renderer keeps the last one.
								   "render_primitive(2, [(2, 0, 0) (3, 0, 0)], null, null, null, null)",
								   // A count the renderer refuses; the rest is still drawn.
								   "render_primitive(7, [], null, null, null, null)",
								   "render_primitive(1, [(4, 0, 0)], null, null, null, null)",
						   }));

	// An empty list still sets the matrix and the material (none here).
	list->clear_primitive_list();
	list->set_material(IRef<Material>());
	EXPECT_EQ(drawn(list), (Lines{ "render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 -5 1])", "render_primitive_set_material(null)" }));
}

TEST_F(PrimitiveListNodeTest, TheIndexerDrawsTheListWhereItsBoundsAre) {
	IRef<Node> root = make("root");
	IRef<PrimitiveListNode> list = make_list();
	root->add_child(list);
	root->set_inside_scene(true);
	IRef<CameraNode> camera = pool_new(CameraNode);

	// Bounds behind the camera are culled; moved in front, the list draws.
	list->add_primitive(primitive({ Vector3(0, 0, 10), Vector3(1, 1, 11) }));
	EXPECT_EQ(scene_calls(camera), Lines{});
	// The vertices stay as they are; only the matrix moves them, from z 10 and 11 to z -10 and -9.
	// The logged call below still carries the untransformed numbers.
	list->set_local_matrix(translated(Vector3(0, 0, -20)));
	Lines calls = scene_calls(camera);
	// One draw of one untextured record makes three calls: matrix, material, primitive. The
	// assertion also guards the index 2 below.
	ASSERT_EQ(calls.size(), 3u);
	EXPECT_EQ(calls[2], "render_primitive(2, [(0, 0, 10) (1, 1, 11)], null, null, null, null)");
}

TEST_F(PrimitiveListNodeTest, TheMaterialPropertyTakesOnlyMaterials) {
	IRef<PrimitiveListNode> list = make_list();
	IAPI::PropertyHint hint = list->get_property_hint("material");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_IOBJ_TYPE);
	EXPECT_EQ(utf8_of(hint.hint), "Material");
	List<IAPI::PropertyInfo> properties;
	list->get_property_list(&properties);
	// The material is expected as the last entry, after whatever else the node lists.
	const IAPI::PropertyInfo &last = properties[properties.size() - 1];
	EXPECT_EQ(utf8_of(last.path), "material");
	EXPECT_EQ(last.type, Variant::IOBJ);
	EXPECT_EQ(last.usage_flags, Uint32(IAPI::PropertyInfo::USAGE_DEFAULT));

	IRef<Material> material = renderer->create_material();
	list->set("material", Variant(IObjRef(material)));
	EXPECT_EQ(list->get_material().ptr(), material.ptr());
	EXPECT_EQ(list->get("material").get_IOBJ().ptr(), static_cast<IObj *>(material.ptr()));

	ReportRecorder recorder;
	// A texture is an object but no material, so the cast reports and gives null. That null
	// replaces the material set above; the old one is not kept.
	list->set("material", Variant(IObjRef(renderer->create_texture())));
	EXPECT_EQ(recorder.messages(), Lines{ "Invalid Type Assignment (safe cast failed)" });
	EXPECT_TRUE(list->get_material().is_null());
	// Even without a material the property answers with an object type, not NIL.
	EXPECT_EQ(list->get("material").get_type(), Variant::IOBJ);
	EXPECT_TRUE(list->is_type("PrimitiveListNode"));
	EXPECT_TRUE(list->is_type("VisualNode"));
}
