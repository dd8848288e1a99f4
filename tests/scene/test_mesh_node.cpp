// The mesh node: its properties and bounds, drawing through the renderer
// (post matrix, skeleton, extra material), the skeleton binding, and the
// five editing calls on meshes built with the surface tool.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "collision/volume.h"
#include "render/surface_tool.h"
#include "scene/nodes/camera_node.h"
#include "scene/nodes/collision_node.h"
#include "scene/nodes/mesh_node.h"
#include "scene/nodes/scene_node.h"
#include "scene/nodes/skeleton_node.h"
#include "tests/scene/node_test_support.h"
#include "tests/support/report_recorder.h"

// Checks a mesh node against a renderer that writes its calls down as text, so drawing is compared
// as strings. Helper functions build faces, turn them into surfaces and meshes, and read vertex
// arrays back as plain vectors. The fixtures build on one another: MeshNodeTest calls the node's
// methods by name, MeshDrawTest adds a scene with a drawn node, and MeshCollisionTest adds an
// owned node with two boxes. Edits run on meshes whose numbers can be worked out by hand. Reports
// and printed text are captured around the step under test, so a recorder must exist before that
// step and silence can be asserted as well as messages.
typedef std::vector<std::string> Lines;

namespace {

// Normals are included so that the flipping and baking tests can see what happens to them as well
// as to the positions.
const int POSITIONS = Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL;

// The twelve triangles of the box of half size p_half around p_center,
// clockwise seen from outside.
std::vector<Face3> box_faces(const Vector3 &p_center, real_t p_half) {
	// The order of the normals fixes the order of the triangles: two for each side, 12 in all,
	// which is the count the bounds and collision tests expect.
	const Vector3 normals[6] = { Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(0, 0, -1) };
	std::vector<Face3> faces;
	for (const Vector3 &n : normals) {
		// u must be perpendicular to n, so the y axis serves for the sides and the x axis for top
		// and bottom. For n = (0,1,0), u is (1,0,0) and v is (0,0,1).
		Vector3 u = n.y != 0 ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
		Vector3 v = u.cross(n);
		// Corners of the side in a box reaching from -1 to 1. For the top they run (-1,1,-1),
		// (1,1,-1), (1,1,1), (-1,1,1), clockwise from above; swapping u and v in the cross product
		// would turn the whole box inside out.
		Vector3 c[4] = { n - u - v, n + u - v, n + u + v, n - u + v };
		for (Vector3 &corner : c)
			corner = p_center + corner * p_half;
		// Both triangles share the diagonal from c[0] to c[2] and keep the corner order, so the
		// two wind the same way.
		faces.push_back(Face3(c[0], c[1], c[2]));
		faces.push_back(Face3(c[0], c[2], c[3]));
	}
	return faces;
}

// A closed L-shaped prism: connected, and not convex. Every triangle is
// turned to face out, as box_faces' are, so shared edges run both ways.
std::vector<Face3> l_faces() {
	// The L in the floor, counter-clockwise seen from above, and each edge's
	// outward direction.
	const Vector3 floor[6] = { Vector3(0, 0, 0), Vector3(0, 0, 2), Vector3(1, 0, 2), Vector3(1, 0, 1), Vector3(2, 0, 1), Vector3(2, 0, 0) };
	// Entry i belongs to the edge from floor[i] to the next corner, so both tables must be changed
	// together. Edge 3, for instance, runs from (1,0,1) to (2,0,1) and faces +z.
	const Vector3 out[6] = { Vector3(-1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 0, -1) };
	const Vector3 up(0, 1, 0);
	std::vector<Face3> faces;
	// Callers need not care about winding: a face whose normal points against p_outward has two
	// vertices exchanged, which reverses it. The face is taken by value, so the swap touches a
	// copy.
	auto add = [&](Face3 p_face, const Vector3 &p_outward) {
		if (p_face.get_plane().normal.dot(p_outward) < 0)
			std::swap(p_face.vertex[1], p_face.vertex[2]);
		faces.push_back(p_face);
	};
	// Both caps as fans around the inner corner (vertex 3).
	for (int i : { 4, 5, 0, 1 }) {
		// The starts 2 and 3 are left out because those edges touch the centre of the fan and
		// would give triangles without area. The remaining four cover the L, since the inner
		// corner sees all of it.
		add(Face3(floor[3], floor[i], floor[(i + 1) % 6]), -up);
		add(Face3(floor[3] + up, floor[i] + up, floor[(i + 1) % 6] + up), up);
	}
	// Two triangles for each of the six walls make 12; with four on each cap the prism has 20
	// faces, the number the collision test expects.
	for (int i = 0; i < 6; i++) {
		Vector3 a = floor[i], b = floor[(i + 1) % 6];
		add(Face3(a, b, b + up), out[i]);
		add(Face3(a, b + up, a + up), out[i]);
	}
	return faces;
}

// Within 1e-3 per coordinate: the surface tool keeps positions on a grid
// of 0.0001.
::testing::AssertionResult close(const Vector3 &p_got, const Vector3 &p_want) {
	// The length of the difference is compared, which is stricter than each coordinate alone:
	// three coordinates off by 0.0006 give about 0.00104 and fail.
	if ((p_got - p_want).length() < 1e-3f)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "got (" << p_got.x << ", " << p_got.y << ", " << p_got.z << ")";
}

// A non-indexed triangle surface of the faces, with a normal per face.
IRef<Surface> surface_of(const std::vector<Face3> &p_faces) {
	// The tool keeps the normal last set and gives it to the vertices that follow, so set_normal
	// has to come before the three add_vertex calls of its face.
	SurfaceTool tool(POSITIONS);
	for (const Face3 &face : p_faces) {
		tool.set_normal(face.get_plane().normal);
		for (const Vector3 &v : face.vertex)
			tool.add_vertex(v);
	}
	return tool.commit();
}

// The order of p_surfaces becomes the surface index in the mesh; the merge tests rely on it when
// they look surfaces up by number.
IRef<Mesh> mesh_of(const std::vector<IRef<Surface>> &p_surfaces) {
	IRef<Mesh> mesh = Renderer::get_singleton()->create_mesh();
	for (const IRef<Surface> &surface : p_surfaces)
		mesh->add_surface(surface);
	return mesh;
}

// The result is flat: a position or normal takes three entries and a texture coordinate two, so
// tests step through it by that width.
std::vector<double> reals(const Variant &p_array) {
	std::vector<double> values;
	for (int i = 0; i < p_array.size(); i++)
		values.push_back(p_array.array_get_real(i));
	return values;
}

std::vector<int> ints(const Variant &p_array) {
	std::vector<int> values;
	for (int i = 0; i < p_array.size(); i++)
		values.push_back(p_array.array_get_int(i));
	return values;
}

// The array gets its full length when it is constructed, then its entries are written by index.
// real_array works the same way.
Variant int_array(const std::vector<int> &p_values) {
	Variant array(Variant::INT_ARRAY, int(p_values.size()));
	for (size_t i = 0; i < p_values.size(); i++)
		array.array_set_int(int(i), p_values[i]);
	return array;
}

Variant real_array(const std::vector<double> &p_values) {
	Variant array(Variant::REAL_ARRAY, int(p_values.size()));
	for (size_t i = 0; i < p_values.size(); i++)
		array.array_set_real(int(i), p_values[i]);
	return array;
}

// A surface written array by array, as a stored one is loaded.
IRef<Surface> stored_surface(int p_format, const std::vector<double> &p_positions, const std::vector<int> &p_indices) {
	IRef<Surface> surface = Renderer::get_singleton()->create_surface();
	// An empty list means a surface without indices, which create() is told by the special
	// constant and not by a length of 0. Callers keep p_format in step by including
	// FORMAT_ARRAY_INDEX when they pass indices.
	int index_len = p_indices.empty() ? Surface::NO_INDEX_ARRAY : int(p_indices.size());
	// Three numbers make one vertex, so the 12 numbers of a square give a length of 4.
	surface->create(Surface::PRIMITIVE_TRIANGLES, p_format, 0, int(p_positions.size() / 3), index_len);
	// Positions and indices go in unchecked by this helper, which lets the merge test hand in
	// indices such as -1 or 3 for a triangle.
	surface->set_array(Surface::ARRAY_VERTEX, real_array(p_positions));
	if (!p_indices.empty())
		surface->set_array(Surface::ARRAY_INDEX, int_array(p_indices));
	return surface;
}

// Everything one call printed on standard output, line by line, that
// begins with one of p_prefixes.
Lines printed(const std::string &p_output, const Lines &p_prefixes) {
	Lines lines;
	size_t at = 0;
	while (at < p_output.size()) {
		size_t end = p_output.find('\n', at);
		// Text after the last newline still counts as a line.
		if (end == std::string::npos)
			end = p_output.size();
		std::string line = p_output.substr(at, end - at);
		for (const std::string &prefix : p_prefixes) {
			// A line shorter than the prefix compares as different, so no length check is needed.
			if (line.compare(0, prefix.size(), prefix) == 0) {
				lines.push_back(line);
				// Stops at the first match so that a line fitting two prefixes is listed once.
				break;
			}
		}
		// Steps over the newline. After an unterminated last line this lies past the end, and the
		// loop condition stops there.
		at = end + 1;
	}
	return lines;
}

} // namespace

class MeshNodeTest : public DrawingTest {
protected:
	// Goes through the call by name with no arguments, so the tests cover the method lookup along
	// with the method itself. It is static because the static run() of the collision fixture uses
	// it.
	static Variant call(const IRef<MeshNode> &p_node, const char *p_method) {
		return p_node->call(p_method, List<Variant>());
	}
};

TEST_F(MeshNodeTest, PropertiesAndCallsAreListed) {
	IRef<MeshNode> node = make<MeshNode>("m");
	List<IAPI::PropertyInfo> list;
	node->get_property_list(&list);
	Lines paths;
	std::vector<Uint32> usage;
	for (const List<IAPI::PropertyInfo>::Iterator *info = list.begin(); info; info = info->next()) {
		paths.push_back(utf8_of(info->get().path));
		usage.push_back(info->get().usage_flags);
	}
	// Must stop the test when it fails: the ranges below step back three places from the end and
	// would otherwise start before the beginning.
	ASSERT_GE(paths.size(), 3u);
	// Just the tail is compared, so properties listed ahead of these three may change without
	// breaking this test.
	EXPECT_EQ(Lines(paths.end() - 3, paths.end()), (Lines{ "mesh", "skeleton", "use_skeleton_node" }));
	EXPECT_EQ(std::vector<Uint32>(usage.end() - 3, usage.end()), (std::vector<Uint32>{ 7, 4, 7 }));
	EXPECT_EQ(utf8_of(node->get_property_hint("mesh").hint), "Mesh");
	EXPECT_EQ(utf8_of(node->get_property_hint("skeleton").hint), "Skeleton");
	EXPECT_EQ(node->get_property_hint("skeleton").type, IAPI::PropertyHint::HINT_IOBJ_TYPE);

	List<IAPI::MethodInfo> methods;
	node->get_method_list(&methods);
	Lines names;
	for (const List<IAPI::MethodInfo>::Iterator *info = methods.begin(); info; info = info->next())
		names.push_back(utf8_of(info->get().name));
	// Here the whole list is compared, so a new method or a changed order has to be entered here
	// too.
	EXPECT_EQ(names, (Lines{ "make_collision_nodes", "apply_global_matrix", "force_make_trimesh_node", "flip_faces", "merge_surfaces" }));
}

TEST_F(MeshNodeTest, WithoutAMeshTheCallsDoNothing) {
	IRef<Node> root = pool_new(SceneNode);
	IRef<MeshNode> node = make<MeshNode>("m");
	root->add_child(node);
	node->set_owner(root);
	// A place other than the identity, so that a bake running without a mesh would show as a moved
	// node.
	node->set_global_matrix(translated(Vector3(1, 2, 3)));
	ReportRecorder recorder;
	testing::internal::CaptureStdout();
	// The last name belongs to no method: an unknown call must give nil and stay as quiet as the
	// five real ones.
	for (const char *method : { "make_collision_nodes", "apply_global_matrix", "force_make_trimesh_node", "flip_faces", "merge_surfaces", "unknown" })
		EXPECT_EQ(call(node, method).get_type(), Variant::NIL) << method;
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(node->get_child_count(), 0);
	EXPECT_TRUE(near(node->get_global_matrix(), translated(Vector3(1, 2, 3))));
	EXPECT_EQ(node->get_visible_geometry().size(), 0);
	EXPECT_TRUE(near(node->get_local_AABB().pos, Vector3()));
	EXPECT_TRUE(near(node->get_local_AABB().size, Vector3()));
}

TEST_F(MeshNodeTest, TheBoundsAreTheMeshsBox) {
	IRef<MeshNode> node = make<MeshNode>("m");
	// Centre (1.5, 2.5, 3.5) with half size 0.5 spans (1,2,3) to (2,3,4), which gives the position
	// and size expected below.
	IRef<Mesh> mesh = mesh_of({ surface_of(box_faces(Vector3(1.5f, 2.5f, 3.5f), 0.5f)) });
	node->set("mesh", IObjRef(mesh));
	EXPECT_EQ(node->get_mesh().ptr(), mesh.ptr());
	EXPECT_TRUE(near(node->get_local_AABB().pos, Vector3(1, 2, 3)));
	EXPECT_TRUE(near(node->get_local_AABB().size, Vector3(1, 1, 1)));
	// Captures anything the geometry call prints and drops it; only the face count matters here.
	testing::internal::CaptureStdout();
	EXPECT_EQ(node->get_visible_geometry().size(), 12);
	testing::internal::GetCapturedStdout();

	// An object of another type: the cast reports, and the mesh goes.
	ReportRecorder recorder;
	// A surface is a reference-counted object but no mesh. The failed cast leaves a null
	// reference, which replaces the old mesh instead of keeping it.
	node->set("mesh", IObjRef(node->get_mesh()->get_surface(0)));
	EXPECT_EQ(recorder.messages(), Lines{ "Invalid Type Assignment (safe cast failed)" });
	EXPECT_TRUE(node->get_mesh().is_null());
	EXPECT_TRUE(near(node->get_local_AABB().size, Vector3()));
}

/* Drawing */

namespace {

// Logs the node's about_to_draw_signal into the renderer's calls.
class DrawMarker : public SignalTarget {
public:
	// Points at the renderer's own list, so the marker lands between the render calls and shows
	// the order. It must be set before the signal can fire.
	std::vector<std::string> *calls = nullptr;
	void on_draw() { calls->push_back("about_to_draw"); }
};

} // namespace

class MeshDrawTest : public MeshNodeTest {
protected:
	IRef<Node> root;
	IRef<MeshNode> node;
	DrawMarker marker;

	void SetUp() override {
		MeshNodeTest::SetUp();
		root = make("root");
		// The root is declared inside the scene by hand, so a child added to it enters the scene
		// at once.
		root->set_inside_scene(true);
		node = make<MeshNode>("m");
		root->add_child(node);
		node->set_mesh(mesh_of({ surface_of(box_faces(Vector3(), 0.5f)) }));
		// Scaled by 2 and moved in front of the camera.
		Matrix4 global = translated(Vector3(0, 0, -5));
		Matrix4 scale;
		scale.load_scale(2, 2, 2);
		// The scale acts first and the move second, so the node sits at z = -5 and not at -10.
		node->set_global_matrix(global * scale);
		marker.calls = &renderer->calls;
		node->about_to_draw_signal.connect(Method(&marker, &DrawMarker::on_draw));
	}

	void TearDown() override {
		// Fixture members are destroyed only after TearDown, so the references are dropped here;
		// otherwise the nodes would outlive what the base class tears down.
		node.unref();
		root.unref();
		MeshNodeTest::TearDown();
	}

	// What a camera's render drew of the node.
	Lines drawn() {
		// Clears the log first, so the result holds the calls of this one render.
		renderer->calls.clear();
		IRef<CameraNode> camera = pool_new(CameraNode);
		camera->render();
		Lines lines;
		for (const std::string &call : renderer->calls) {
			// The lengths 20 and 12 are those of the two prefixes and must change with them.
			// Matrix calls whose first argument is not 2 are filtered out.
			if (call == "about_to_draw" || call.compare(0, 20, "render_set_matrix(2,") == 0 || call.compare(0, 12, "render_mesh(") == 0)
				lines.push_back(call);
		}
		return lines;
	}
};

TEST_F(MeshDrawTest, TheMeshIsDrawnAtTheGlobalMatrixAfterThePostMatrix) {
	// The four groups are the matrix columns: three axes of length 2, then the origin (0,0,-5).
	const std::string at_global = "render_set_matrix(2, [2 0 0 0 | 0 2 0 0 | 0 0 2 0 | 0 0 -5 1])";
	EXPECT_EQ(drawn(), (Lines{ "about_to_draw", at_global, "render_mesh(Mesh_GL14, null, null)" }));

	// The identity on a fresh node changes nothing.
	node->set_post_matrix(Matrix4());
	EXPECT_EQ(drawn(), (Lines{ "about_to_draw", at_global, "render_mesh(Mesh_GL14, null, null)" }));

	// A post matrix acts first: its move is scaled by the global matrix.
	node->set_post_matrix(translated(Vector3(1, 0, 0)));
	// The origin becomes the global matrix applied to (1,0,0): 2 * 1 in x, with z still at -5.
	// Multiplied the other way round, x would be 1.
	EXPECT_EQ(drawn(), (Lines{ "about_to_draw", "render_set_matrix(2, [2 0 0 0 | 0 2 0 0 | 0 0 2 0 | 2 0 -5 1])", "render_mesh(Mesh_GL14, null, null)" }));

	// The identity afterwards leaves it on, and draws as without.
	node->set_post_matrix(Matrix4());
	EXPECT_EQ(drawn(), (Lines{ "about_to_draw", at_global, "render_mesh(Mesh_GL14, null, null)" }));
}

namespace {

// Takes the node's mesh away when the node is about to draw.
class MeshTaker : public SignalTarget {
public:
	// A bare pointer: the handler does not keep the node alive, so the test has to hold its own
	// reference.
	MeshNode *node = nullptr;
	void on_draw() { node->set_mesh(IRef<Mesh>()); }
};

} // namespace

// The mesh disappears in the middle of the draw, after the signal has gone out, so the node must
// look at its mesh again after the handlers return.
TEST_F(MeshDrawTest, AHandlerThatTakesTheMeshAwayLeavesNothingToDraw) {
	MeshTaker taker;
	taker.node = node.ptr();
	node->about_to_draw_signal.connect(Method(&taker, &MeshTaker::on_draw));
	ReportRecorder recorder;
	// Neither a matrix nor a mesh call follows the signal.
	EXPECT_EQ(drawn(), (Lines{ "about_to_draw" }));
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_TRUE(node->get_mesh().is_null());
}

TEST_F(MeshDrawTest, TheExtraMaterialAndTheOwnSkeletonGoToTheRenderer) {
	node->set_skeleton(renderer->create_skeleton());
	node->set("extra_material", IObjRef(renderer->create_material()));
	// The arguments are mesh, skeleton and extra material in that order, and the mesh call is the
	// last thing drawn() keeps.
	EXPECT_EQ(drawn().back(), "render_mesh(Mesh_GL14, Skeleton_GL, Material_GL)");

	// An extra object that is no material is left out, silently.
	node->set("extra_material", IObjRef(renderer->create_light()));
	// Created after the property is set, so the silence asserted here is that of drawing.
	ReportRecorder recorder;
	EXPECT_EQ(drawn().back(), "render_mesh(Mesh_GL14, Skeleton_GL, null)");
	EXPECT_EQ(recorder.messages(), Lines{});
}

TEST_F(MeshDrawTest, ASkeletonNodeAncestorSkinsTheMeshWhileItLives) {
	IRef<SkeletonNode> skeleton = pool_new(SkeletonNode);
	// A bone is added before the skeleton is asked for; the assertion below makes sure there is
	// one to bind to.
	skeleton->set_bone_count(1);
	ASSERT_FALSE(skeleton->get_skeleton().is_null());
	// The node moves two levels below the skeleton node, so the search has to go past the direct
	// parent.
	root->take_child(node);
	IRef<Node> middle = make("middle");
	skeleton->add_child(middle);
	middle->add_child(node);
	// The branch is complete before it is hung in, so the node enters the scene with its ancestor
	// already above it.
	root->add_child(skeleton);

	// Set inside the scene: bound at once to the ancestor.
	ReportRecorder recorder;
	node->set_use_skeleton_node(true);
	EXPECT_TRUE(node->get("use_skeleton_node").get_bool());
	EXPECT_EQ(drawn().back(), "render_mesh(Mesh_GL14, Skeleton_GL, null)");

	// Once the ancestor is gone, the node's own skeleton (none) is used.
	middle->take_child(node);
	root->take_child(skeleton);
	skeleton.unref();
	middle.unref();
	root->add_child(node); // no skeleton node above: the flag goes off here
	EXPECT_FALSE(node->get("use_skeleton_node").get_bool());
	// The recorder has run since before the successful binding, so this single report comes from
	// the failed search on re-entry.
	EXPECT_EQ(recorder.messages(), Lines{ "Method/Function Failed." });
	EXPECT_EQ(drawn().back(), "render_mesh(Mesh_GL14, null, null)");
}

TEST_F(MeshDrawTest, ABindingOutlivesItsSkeletonNode) {
	// The flag set outside the scene binds when the node enters it.
	IRef<SkeletonNode> skeleton = pool_new(SkeletonNode);
	skeleton->set_bone_count(1);
	root->take_child(node);
	// No search can succeed yet, so the flag is just kept; entering the scene with the branch two
	// lines below does the binding.
	node->set("use_skeleton_node", true);
	skeleton->add_child(node);
	root->add_child(skeleton);
	EXPECT_EQ(drawn().back(), "render_mesh(Mesh_GL14, Skeleton_GL, null)");

	// The skeleton node dies while the node draws on, bound to it.
	skeleton->take_child(node);
	root->take_child(skeleton);
	skeleton.unref();
	ReportRecorder recorder;
	// The node is in no scene now, so it is drawn directly and not through a camera. Since it
	// never entered a scene again, the flag was not looked at anew: the binding itself must notice
	// that the skeleton node is gone.
	node->draw(SpatialRenderData());
	EXPECT_EQ(renderer->calls.back(), "render_mesh(Mesh_GL14, null, null)");
	EXPECT_EQ(recorder.messages(), Lines{});
}

TEST_F(MeshNodeTest, WithoutASkeletonNodeAboveTheFlagTurnsOff) {
	IRef<Node> root = make("root");
	root->set_inside_scene(true);
	IRef<MeshNode> node = make<MeshNode>("m");
	root->add_child(node);
	ChangeLog changes;
	changes.watch(node.ptr());
	ReportRecorder recorder;
	// The node is already inside the scene, so the search runs during this call and the flag is
	// off again when it returns.
	node->set_use_skeleton_node(true);
	EXPECT_FALSE(node->get("use_skeleton_node").get_bool());
	// One change is announced, though the caller asked for on and the result is off; whoever shows
	// the property learns that it must be read again.
	EXPECT_EQ(changes.paths, Lines{ "use_skeleton_node" });
	EXPECT_EQ(recorder.messages(), Lines{ "Method/Function Failed." });

	// Outside the scene the flag waits for the node to enter.
	root->take_child(node);
	// Drops the earlier failure so that the next check sees what setting the flag outside the
	// scene reports.
	recorder.clear();
	node->set_use_skeleton_node(true);
	EXPECT_TRUE(node->get("use_skeleton_node").get_bool());
	EXPECT_EQ(recorder.messages(), Lines{});
	root->set_inside_scene(false);
}

/* Collision nodes */

class MeshCollisionTest : public MeshNodeTest {
protected:
	// The progress lines the builders print.
	static Lines progress(const std::string &p_output) {
		// The prefixes must match the printed text letter for letter, "makeing" included. Anything
		// else printed is ignored.
		return printed(p_output, { "makeing nodes", "faces ", "objects ", "added collision node" });
	}

	// Two separate closed boxes, 24 triangles.
	static IRef<Mesh> two_boxes() {
		// The boxes span x from -4 to -2 and from 2 to 4. They share no vertex, so splitting the
		// faces into connected parts gives two.
		std::vector<Face3> faces = box_faces(Vector3(-3, 0, 0), 1);
		std::vector<Face3> second = box_faces(Vector3(3, 0, 0), 1);
		faces.insert(faces.end(), second.begin(), second.end());
		return mesh_of({ surface_of(faces) });
	}

	// Looks a child up by name and casts it; the tests assert that the result is not null before
	// using it.
	static IRef<CollisionNode> collision_child(const IRef<MeshNode> &p_node, const char *p_name) {
		return IRef<CollisionNode>(p_node->get_child(p_name));
	}

	// Runs the call; its progress lines.
	static Lines run(const IRef<MeshNode> &p_node, const char *p_method) {
		// The capture has to open before the call and be read right after it. The call's own
		// return value is not looked at.
		testing::internal::CaptureStdout();
		call(p_node, p_method);
		return progress(testing::internal::GetCapturedStdout());
	}

	// "Crate", owned by a scene node, with the mesh of two boxes.
	IRef<Node> scene;
	IRef<MeshNode> crate;

	void SetUp() override {
		MeshNodeTest::SetUp();
		scene = make<SceneNode>("scene");
		crate = make<MeshNode>("Crate");
		scene->add_child(crate);
		// The owner set here is what new collision nodes and their bodies are expected to take
		// over, so it must be in place before a builder runs.
		crate->set_owner(scene);
		crate->set_mesh(two_boxes());
	}

	void TearDown() override {
		crate.unref();
		scene.unref();
		MeshNodeTest::TearDown();
	}
};

TEST_F(MeshCollisionTest, EachSeparatePartBecomesACollisionNode) {
	IRef<MeshNode> node = crate;
	ReportRecorder recorder;
	// Two boxes of 12 triangles give 24 faces, and one line is printed for each node added.
	EXPECT_EQ(run(node, "make_collision_nodes"), (Lines{ "makeing nodes", "faces 24", "objects 2", "added collision node", "added collision node" }));
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(tree(node), "Crate(Crate_col_0,Crate_col_1)");
	for (const char *name : { "Crate_col_0", "Crate_col_1" }) {
		SCOPED_TRACE(name);
		IRef<CollisionNode> child = collision_child(node, name);
		ASSERT_FALSE(child.is_null());
		EXPECT_EQ(utf8_of(child->get_volume()->get_type()), "ConvexPolygonVolume");
		EXPECT_EQ(child->get_owner().ptr(), scene.ptr());
		// The body hands out its owner as an IAPI pointer, so the scene is converted to the same
		// base before the addresses are compared.
		EXPECT_EQ(child->get_static_body()->get_owner().ptr(), static_cast<IAPI *>(scene.ptr()));
		EXPECT_EQ(child->get_friction(), 1.0f);
		EXPECT_FALSE(child->get("display").get_bool());
		// The child sits at the identity because its volume already holds the mesh's own
		// coordinates; an offset here would count the place twice.
		EXPECT_TRUE(near(child->get_local_matrix(), Matrix4()));
	}
	// Each volume is its own part, in the mesh's coordinates.
	EXPECT_TRUE(close(collision_child(node, "Crate_col_0")->get_volume()->compute_AABB(Matrix4()).pos, Vector3(-4, -1, -1)));
	// The second box has its centre at x = 3 and half size 1, so its low corner is at 2; the first
	// starts at -3 - 1 = -4.
	EXPECT_TRUE(close(collision_child(node, "Crate_col_1")->get_volume()->compute_AABB(Matrix4()).pos, Vector3(2, -1, -1)));
}

TEST_F(MeshCollisionTest, ANonConvexPartGetsATriangleMesh) {
	// A fresh node outside the fixture's scene, so that it has no owner.
	IRef<MeshNode> node = make<MeshNode>("Crate");
	node->set_mesh(mesh_of({ surface_of(l_faces()) }));
	ReportRecorder recorder;
	// Eight cap and twelve wall triangles, all connected through shared edges: one object.
	EXPECT_EQ(run(node, "make_collision_nodes"), (Lines{ "makeing nodes", "faces 20", "objects 1", "added collision node" }));
	IRef<CollisionNode> child = collision_child(node, "Crate_col_0");
	ASSERT_FALSE(child.is_null());
	EXPECT_EQ(utf8_of(child->get_volume()->get_type()), "TriangleMeshVolume");
	// Without an owner the new node and its body have none, and nothing is
	// reported.
	EXPECT_TRUE(child->get_owner().is_null());
	EXPECT_TRUE(child->get_static_body()->get_owner().is_null());
	EXPECT_EQ(recorder.messages(), Lines{});
}

TEST_F(MeshCollisionTest, APartWithoutVolumeIsSkippedAndTheNextKeepsItsNumber) {
	// Two triangles back to back: closed, flat, "convex", and no volume.
	Face3 front(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
	// The same three corners in the opposite order, so the edges are shared in both directions and
	// the pair counts as closed.
	Face3 back(front.vertex[0], front.vertex[2], front.vertex[1]);
	std::vector<Face3> faces = { front, back };
	std::vector<Face3> box = box_faces(Vector3(5, 0, 0), 1);
	faces.insert(faces.end(), box.begin(), box.end());
	IRef<MeshNode> node = make<MeshNode>("Crate");
	node->set_mesh(mesh_of({ surface_of(faces) }));
	ReportRecorder recorder;
	// 2 + 12 faces in two parts, yet a single node is added.
	EXPECT_EQ(run(node, "make_collision_nodes"), (Lines{ "makeing nodes", "faces 14", "objects 2", "added collision node" }));
	// The number is the part's place among the parts, not a count of nodes made: the flat part
	// used up 0.
	EXPECT_EQ(tree(node), "Crate(Crate_col_1)");
	// The convex builder's own word on the flat part; the node adds none.
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' valid_vertices.size()==0 ' failed." });
}

TEST_F(MeshCollisionTest, ATriangleMeshNodeTakesAllTheFacesAndIsShown) {
	IRef<MeshNode> node = crate;
	ReportRecorder recorder;
	// No "objects" line appears, because the faces are not split into parts on this path.
	EXPECT_EQ(run(node, "force_make_trimesh_node"), (Lines{ "makeing nodes", "faces 24", "added collision node" }));
	EXPECT_EQ(recorder.messages(), Lines{});
	IRef<CollisionNode> child = collision_child(node, "Crate_trimesh_col");
	ASSERT_FALSE(child.is_null());
	EXPECT_EQ(utf8_of(child->get_volume()->get_type()), "TriangleMeshVolume");
	// Unlike the nodes from make_collision_nodes, this one has its display switched on.
	EXPECT_TRUE(child->get("display").get_bool());
	EXPECT_EQ(child->get_owner().ptr(), scene.ptr());
	EXPECT_TRUE(close(child->get_volume()->compute_AABB(Matrix4()).pos, Vector3(-4, -1, -1)));
	// One volume spans both boxes: x from -4 to 4 gives 8, while y and z stay at 2.
	EXPECT_TRUE(close(child->get_volume()->compute_AABB(Matrix4()).size, Vector3(8, 2, 2)));
}

/* Mesh edits */

TEST_F(MeshNodeTest, FlippingTurnsTheWindingOfEveryTriangle) {
	IRef<MeshNode> node = make<MeshNode>("m");
	const std::vector<double> square = { 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0 };
	IRef<Surface> indexed = stored_surface(Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX, square, { 0, 1, 2, 2, 3, 0 });

	SurfaceTool tool(POSITIONS);
	Face3 face(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
	// Three different normals, so that any reordering of them would be visible after the flip.
	const Vector3 normals[3] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) };
	for (int i = 0; i < 3; i++) {
		tool.set_normal(normals[i]);
		tool.add_vertex(face.vertex[i]);
	}
	IRef<Surface> plain = tool.commit();
	node->set_mesh(mesh_of({ indexed, plain }));

	call(node, "flip_faces");
	// The first two indices of a triangle trade places: 0,1,2 becomes 1,0,2 and 2,3,0 becomes
	// 3,2,0. The shared vertices stay untouched.
	EXPECT_EQ(ints(indexed->get_array(Surface::ARRAY_INDEX)), (std::vector<int>{ 1, 0, 2, 3, 2, 0 }));
	EXPECT_EQ(reals(indexed->get_array(Surface::ARRAY_VERTEX)), square);
	// Without indices the positions themselves trade places, (0,0,0) with (1,0,0), while the
	// normals below keep their slots.
	EXPECT_EQ(reals(plain->get_array(Surface::ARRAY_VERTEX)), (std::vector<double>{ 1, 0, 0, 0, 0, 0, 0, 1, 0 }));
	EXPECT_EQ(reals(plain->get_array(Surface::ARRAY_NORMAL)), (std::vector<double>{ 1, 0, 0, 0, 1, 0, 0, 0, 1 }));
}

TEST_F(MeshNodeTest, TheGlobalMatrixIsBakedIntoTheVertices) {
	IRef<Node> parent = make("parent");
	// The parent is moved so that global and local matrix differ; a bake that used the local one
	// would give other numbers.
	parent->set_local_matrix(translated(Vector3(4, 0, 0)));
	IRef<MeshNode> node = make<MeshNode>("m");
	parent->add_child(node);
	SurfaceTool tool(POSITIONS);
	tool.set_normal(Vector3(0, 1, 0));
	tool.add_vertex(Vector3(1, 0, 0));
	tool.add_vertex(Vector3(0, 0, 1));
	tool.add_vertex(Vector3(0, 0, 0));
	IRef<Surface> surface = tool.commit();
	node->set_mesh(mesh_of({ surface }));
	Matrix4 scale;
	scale.load_scale(2, 2, 2);
	node->set_global_matrix(translated(Vector3(10, 0, 0)) * scale);

	call(node, "apply_global_matrix");
	// The vertex (1,0,0) is doubled and moved by 10 to (12,0,0); (0,0,1) becomes (10,0,2).
	EXPECT_EQ(reals(surface->get_array(Surface::ARRAY_VERTEX)), (std::vector<double>{ 12, 0, 0, 10, 0, 2, 10, 0, 0 }));
	// Normals take the scale but not the move, and are not brought back to unit length: (0,1,0)
	// becomes (0,2,0).
	EXPECT_EQ(reals(surface->get_array(Surface::ARRAY_NORMAL)), (std::vector<double>{ 0, 2, 0, 0, 2, 0, 0, 2, 0 }));
	// It is the global matrix that ends at the identity, despite the parent's move of 4, so the
	// baked vertices stay where the mesh was seen before.
	EXPECT_TRUE(near(node->get_global_matrix(), Matrix4()));
	EXPECT_TRUE(near(node->get_local_AABB().pos, Vector3(10, 0, 0)));
	EXPECT_TRUE(near(node->get_local_AABB().size, Vector3(2, 0, 2)));
}

namespace {

// Takes the node's mesh away, or gives it another, when the node hears
// that its matrix changed.
class MeshSwapper : public SignalTarget {
public:
	MeshNode *node = nullptr;
	// Left empty, it takes the mesh away.
	IRef<Mesh> replacement;
	void on_event(Node::EventType p_event) {
		if (p_event == Node::EVENT_MATRIX_CHANGED)
			node->set_mesh(replacement);
	}
};

} // namespace

// Baking moves the node to the identity, and its handlers of that move may
// change its mesh: the baked mesh is done with, and the bounds are those of
// the mesh the node has afterwards.
TEST_F(MeshNodeTest, AHandlerOfTheBakingMoveMayChangeTheMesh) {
	IRef<Mesh> other = mesh_of({ surface_of(box_faces(Vector3(5, 5, 5), 1)) });
	for (bool replaced : { false, true }) {
		SCOPED_TRACE(replaced ? "another mesh" : "no mesh");
		IRef<MeshNode> node = make<MeshNode>("m");
		IRef<Surface> surface = surface_of(box_faces(Vector3(), 1));
		node->set_mesh(mesh_of({ surface }));
		node->set_global_matrix(translated(Vector3(10, 0, 0)));
		MeshSwapper swapper;
		swapper.node = node.ptr();
		if (replaced)
			swapper.replacement = other;
		// Connected after the node was moved into place, so the first matrix change the handler
		// hears is the one made by baking.
		node->event_signal.connect(Method1<Node::EventType>(&swapper, &MeshSwapper::on_event));

		ReportRecorder recorder;
		call(node, "apply_global_matrix");
		EXPECT_EQ(recorder.messages(), Lines{});
		EXPECT_EQ(node->get_mesh().ptr(), replaced ? other.ptr() : nullptr);
		EXPECT_TRUE(near(node->get_global_matrix(), Matrix4()));
		// The replacement has its centre at 5 and half size 1, hence 4 and a size of 2. Without a
		// mesh the bounds fall back to zero.
		EXPECT_TRUE(near(node->get_local_AABB().pos, replaced ? Vector3(4, 4, 4) : Vector3()));
		EXPECT_TRUE(near(node->get_local_AABB().size, replaced ? Vector3(2, 2, 2) : Vector3()));
		// The mesh that was baked has the node's old place in its vertices.
		std::vector<double> baked = reals(surface->get_array(Surface::ARRAY_VERTEX));
		ASSERT_FALSE(baked.empty());
		// Looks at every third value, the x coordinates. The box reached from -1 to 1 and moved by
		// 10, so its lowest x must be 9.
		double low_x = baked[0];
		for (size_t i = 0; i < baked.size(); i += 3)
			low_x = std::min(low_x, baked[i]);
		EXPECT_NEAR(low_x, 9, 1e-3) << "the surface tool keeps positions on a grid of 0.0001";
		// The swapper is local to this turn of the loop and is destroyed before the node, so it is
		// taken off the signal first.
		node->event_signal.disconnect(Method1<Node::EventType>(&swapper, &MeshSwapper::on_event));
	}
}

TEST_F(MeshNodeTest, SurfacesOfOneFormatMergeIntoOne) {
	const int format = Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_COLOR | Surface::FORMAT_ARRAY_TEX_UV_0 | Surface::FORMAT_ARRAY_INDEX;
	const Color color(0x0A, 0x14, 0x1E, 0xFF); // 0xFF0A141E
	// A square (4 vertices, 6 indices) and a triangle (3 and 3).
	auto build = [&](const std::vector<Vector3> &p_corners, const std::vector<int> &p_order, real_t p_u) {
		SurfaceTool tool(format & ~Surface::FORMAT_ARRAY_INDEX); // index() adds it
		tool.set_color(color);
		tool.set_normal(Vector3(0, 0, 1));
		for (int i : p_order) {
			tool.set_uv(0, Vector3(p_u + i, 0.5f, 0));
			tool.add_vertex(p_corners[i]);
		}
		// Joins equal vertices: the square's six become four, since corners 0 and 2 are added
		// twice with the same values.
		tool.index();
		return tool.commit();
	};
	IRef<Surface> square = build({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0) }, { 0, 1, 2, 2, 3, 0 }, 0);
	IRef<Surface> triangle = build({ Vector3(5, 0, 0), Vector3(6, 0, 0), Vector3(5, 1, 0) }, { 0, 1, 2 }, 10);
	ASSERT_EQ(square->get_index_array_len(), 6);
	ASSERT_EQ(square->get_array_len(), 4);
	IRef<Material> material = renderer->create_material();
	square->set_material(material);
	// A different material from the square's, so the test can tell that the merged surface takes
	// that of the first one.
	triangle->set_material(renderer->create_material());
	IRef<Mesh> mesh = mesh_of({ square, triangle });
	IRef<MeshNode> node = make<MeshNode>("m");
	node->set_mesh(mesh);

	ReportRecorder recorder;
	call(node, "merge_surfaces");
	EXPECT_EQ(recorder.messages(), Lines{});
	ASSERT_EQ(mesh->get_surface_count(), 1);
	IRef<Surface> merged = mesh->get_surface(0);
	// Merging writes the indices out: 6 + 3 indices become nine plain vertices, and the index flag
	// leaves the format.
	EXPECT_EQ(merged->get_format(), format & ~Surface::FORMAT_ARRAY_INDEX);
	EXPECT_EQ(merged->get_primitive_type(), Surface::PRIMITIVE_TRIANGLES);
	EXPECT_EQ(merged->get_array_len(), 9);
	EXPECT_EQ(merged->get_material().ptr(), material.ptr());
	EXPECT_EQ(reals(merged->get_array(Surface::ARRAY_VERTEX)),
			(std::vector<double>{ 0, 0, 0, 1, 0, 0, 1, 1, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0, 5, 0, 0, 6, 0, 0, 5, 1, 0 }));
	std::vector<double> uvs = reals(merged->get_array(Surface::ARRAY_TEX_UV_0));
	EXPECT_EQ(std::vector<double>(uvs.begin(), uvs.begin() + 6), (std::vector<double>{ 0, 0.5, 1, 0.5, 2, 0.5 }));
	// The triangle's last corner is number 2 with a base of 10, so u is 12; its values follow the
	// square's.
	EXPECT_EQ(std::vector<double>(uvs.end() - 2, uvs.end()), (std::vector<double>{ 12, 0.5 }));
	// The arrays hold signed integers, so the packed colour is converted the same way before
	// comparing.
	EXPECT_EQ(ints(merged->get_array(Surface::ARRAY_COLOR)), std::vector<int>(9, int(0xFF0A141E)));
	std::vector<double> normals = reals(merged->get_array(Surface::ARRAY_NORMAL));
	EXPECT_EQ(std::vector<double>(normals.end() - 3, normals.end()), (std::vector<double>{ 0, 0, 1 }));
}

TEST_F(MeshNodeTest, SurfacesThatCannotMergeAreLeftAsTheyWere) {
	const std::vector<double> triangle = { 0, 0, 0, 1, 0, 0, 0, 1, 0 };
	const int indexed = Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_INDEX;
	struct Case {
		const char *what;
		std::vector<IRef<Surface>> surfaces;
		Lines reports;
	};
	// With three vertices the valid indices are 0 to 2, so 3 is the first one past the end.
	// Reports name the surface by its index in the mesh; differing formats are turned down without
	// a report.
	const Case cases[] = {
		{ "two formats", { stored_surface(indexed, triangle, { 0, 1, 2 }), stored_surface(Surface::FORMAT_ARRAY_VERTEX, triangle, {}) }, {} },
		{ "an index past the vertices", { stored_surface(indexed, triangle, { 0, 1, 2 }), stored_surface(indexed, triangle, { 0, 1, 3 }) },
				{ "merge_surfaces: surface 1 has inconsistent arrays" } },
		{ "a negative index", { stored_surface(indexed, triangle, { -1, 1, 2 }) }, { "merge_surfaces: surface 0 has inconsistent arrays" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<Mesh> mesh = mesh_of(c.surfaces);
		IRef<MeshNode> node = make<MeshNode>("m");
		node->set_mesh(mesh);
		ReportRecorder recorder;
		call(node, "merge_surfaces");
		EXPECT_EQ(recorder.messages(), c.reports);
		// Both the count and the objects themselves must be unchanged, so a refused merge may not
		// leave a partly built surface or a copy behind.
		ASSERT_EQ(mesh->get_surface_count(), int(c.surfaces.size()));
		for (size_t i = 0; i < c.surfaces.size(); i++)
			EXPECT_EQ(mesh->get_surface(int(i)).ptr(), c.surfaces[i].ptr());
	}

	// Another primitive type is not merged either.
	IRef<Surface> lines = Renderer::get_singleton()->create_surface();
	// Has the same format as the triangle beside it, so the primitive type is the one reason left
	// for not merging.
	lines->create(Surface::PRIMITIVE_LINES, Surface::FORMAT_ARRAY_VERTEX, 0, 2);
	lines->set_array(Surface::ARRAY_VERTEX, real_array({ 0, 0, 0, 1, 0, 0 }));
	IRef<Mesh> mesh = mesh_of({ stored_surface(Surface::FORMAT_ARRAY_VERTEX, triangle, {}), lines });
	IRef<MeshNode> node = make<MeshNode>("m");
	node->set_mesh(mesh);
	call(node, "merge_surfaces");
	EXPECT_EQ(mesh->get_surface_count(), 2);
}
