/*
 * Tests what the shared Renderer code does for any backend: its constants, the rule of one live
 * instance, the matrix set, and the ready-made materials, cube and spheres. Most tests build a
 * RecordingRenderer, which takes the singleton place when constructed and gives it up when
 * destroyed, so one test's renderer does not get in the way of the next. Resources are then asked
 * of it, and the log of its calls shows what was created and how often. Refused calls are checked
 * through a ReportRecorder, which is compared with the exact report text.
 */
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "drivers/opengl/material_gl.h"
#include "render/renderer.h"
#include "tests/render/support/recording_renderer.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

// TEST_F uses the fixture's name as the suite's name, so the alias gives these tests a suite of
// their own on top of ResourceTest.
typedef ResourceTest RendererTest;

// The numbers are written out so that renumbering an enum fails here. The clear flags are bits:
// colour 1 and depth 2 combine to 3, and the call log further down prints such values as plain
// numbers.
TEST(RendererConstants, HaveTheirValues) {
	struct Case {
		const char *name;
		int value;
		int want;
	};
	const Case cases[] = {
		{ "MATRIX_PROJECTION", Renderer::MATRIX_PROJECTION, 0 },
		{ "MATRIX_CAMERA", Renderer::MATRIX_CAMERA, 1 },
		{ "MATRIX_WORLD", Renderer::MATRIX_WORLD, 2 },
		{ "CLEAR_COLOR", Renderer::CLEAR_COLOR, 1 },
		{ "CLEAR_DEPTH", Renderer::CLEAR_DEPTH, 2 },
		{ "CLEAR_STENCIL", Renderer::CLEAR_STENCIL, 4 },
		{ "CLEAR_COLOR_DEPTH", Renderer::CLEAR_COLOR_DEPTH, 3 },
		{ "FOG_DISABLED", Renderer::FOG_DISABLED, 0 },
		{ "FOG_LINEAR", Renderer::FOG_LINEAR, 1 },
		{ "FOG_EXP", Renderer::FOG_EXP, 2 },
		{ "FOG_EXP2", Renderer::FOG_EXP2, 3 },
		{ "FOG_DEFAULT", Renderer::FOG_DEFAULT, 1 },
		{ "SRC_FOG_COORD", Renderer::SRC_FOG_COORD, 0 },
		{ "SRC_FRAGMENT_DEPTH", Renderer::SRC_FRAGMENT_DEPTH, 1 },
		{ "SRC_FOG_DEFAULT", Renderer::SRC_FOG_DEFAULT, 0 },
		{ "DEPTH_TEST_NONE", Renderer::DEPTH_TEST_NONE, 0 },
		{ "DEPTH_TEST_NEVER", Renderer::DEPTH_TEST_NEVER, 1 },
		{ "DEPTH_TEST_LESS", Renderer::DEPTH_TEST_LESS, 2 },
		{ "DEPTH_TEST_EQUAL", Renderer::DEPTH_TEST_EQUAL, 3 },
		{ "DEPTH_TEST_LEQUAL", Renderer::DEPTH_TEST_LEQUAL, 4 },
		{ "DEPTH_TEST_GREATER", Renderer::DEPTH_TEST_GREATER, 5 },
		{ "DEPTH_TEST_NOTEQUAL", Renderer::DEPTH_TEST_NOTEQUAL, 6 },
		{ "DEPTH_TEST_GEQUAL", Renderer::DEPTH_TEST_GEQUAL, 7 },
		{ "DEPTH_TEST_ALWAYS", Renderer::DEPTH_TEST_ALWAYS, 8 },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.value, c.want) << c.name;
}

// Allocated with pool_new, so whoever gets the result from Renderer::create() must release it with
// pool_delete.
Renderer *make_recording_renderer() {
	return pool_new(RecordingRenderer);
}

// Start-up fills the hook once; a test that sets it puts it back.
struct CreateFuncGuard {
	// Read when the guard is constructed, so the guard has to be declared before the test changes
	// the hook.
	Renderer::CreateFunc previous = Renderer::create_func;
	// Runs on an early return from a failed ASSERT too, so a failing test does not leave its hook
	// behind for later ones.
	~CreateFuncGuard() { Renderer::create_func = previous; }
};

// Goes through the hook's states in order: no creator, a creator with no live renderer, a creator
// with one alive, and the place free again.
TEST_F(RendererTest, CreateNeedsACreatorAndNoLiveRenderer) {
	CreateFuncGuard guard;
	Renderer::create_func = nullptr;
	{
		ReportRecorder recorder;
		EXPECT_EQ(Renderer::create(), nullptr);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !create_func ' failed. returned: 0" });
	}

	Renderer::create_func = make_recording_renderer;
	Renderer *renderer = Renderer::create();
	// An ASSERT, because the rest of the test compares with this renderer and deletes it.
	ASSERT_NE(renderer, nullptr);
	EXPECT_EQ(Renderer::get_singleton(), renderer);
	{
		ReportRecorder recorder;
		EXPECT_EQ(Renderer::create(), nullptr);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' singleton ' failed. returned: 0" });
	}
	EXPECT_EQ(Renderer::get_singleton(), renderer);

	// Deleting the renderer also clears the singleton, and that is what lets the create() below
	// pass its check.
	pool_delete(renderer);
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
	renderer = Renderer::create();
	EXPECT_NE(renderer, nullptr) << "a renderer may be made again once the last one is gone";
	pool_delete(renderer);
}

TEST_F(RendererTest, TheFirstRendererStaysTheSingleton) {
	// Construction alone registers the renderer; create() is not involved.
	RecordingRenderer first;
	EXPECT_EQ(Renderer::get_singleton(), &first);
	{
		ReportRecorder recorder;
		// The constructor of the second finds another singleton, reports it and leaves the place
		// as it was. The object itself still exists and is destroyed at the end of this block.
		RecordingRenderer second;
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' singleton && singleton!=this ' failed." });
		EXPECT_EQ(Renderer::get_singleton(), &first);
	}
	// The refused one's end leaves the first in place.
	EXPECT_EQ(Renderer::get_singleton(), &first);
}

TEST_F(RendererTest, RecordingRendererLogsCallsAndAnswersTheMatrixSet) {
	RecordingRenderer renderer;
	Matrix4 world;
	world.set_translation(Vector3(5, 0, 0));
	const Vector3 vertices[3] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) };
	const float uvs[6] = { 0, 0, 1, 0, 0, 1 };
	// The second light is left null on purpose, to show that the log writes it as "null" beside
	// the real one.
	IRef<Light> lights[2] = { renderer.create_light(), IRef<Light>() };
	IRef<Mesh> mesh = renderer.create_mesh();
	IRef<Material> material = renderer.create_material();

	renderer.frame_begin();
	renderer.render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(80, 80, 100, 255), 1.0f);
	renderer.render_set_matrix(Renderer::MATRIX_WORLD, world);
	renderer.render_set_lights(lights, 2);
	renderer.render_mesh(mesh, IRef<Skeleton>(), material);
	renderer.render_primitive(3, vertices, nullptr, nullptr, nullptr, uvs);

	// These two reads are logged as well, which is why the list below ends with
	// render_get_matrix(2) and render_get_matrix(1). The camera matrix was not set, so it is still
	// the identity.
	EXPECT_EQ(renderer.render_get_matrix(Renderer::MATRIX_WORLD), world);
	EXPECT_EQ(renderer.render_get_matrix(Renderer::MATRIX_CAMERA), Matrix4());
	// A matrix is logged as four groups with the translation in the last, so moving by (5, 0, 0)
	// shows as "5 0 0 1". Missing arrays and null resources show as "null".
	const std::vector<std::string> want = {
		"create_light()",
		"create_mesh()",
		"create_material()",
		"frame_begin()",
		"render_clear(3, (80, 80, 100, 255), 1)",
		"render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 5 0 0 1])",
		"render_set_lights([Light_GL null], 2)",
		"render_mesh(Mesh_GL14, null, Material_GL)",
		"render_primitive(3, [(0, 0, 0) (1, 0, 0) (0, 1, 0)], null, null, null, [0 0 1 0 0 1])",
		"render_get_matrix(2)",
		"render_get_matrix(1)",
	};
	EXPECT_EQ(renderer.calls, want);

	// Comes after the comparison of the log, since this call and the read below would add entries
	// to it.
	renderer.frame_begin();
	EXPECT_EQ(renderer.render_get_matrix(Renderer::MATRIX_WORLD), Matrix4()) << "a new frame starts from the identity";
}

// The ready-made materials are built once per renderer, through its own
// create_material and the material's properties, and then shared.
TEST_F(RendererTest, ReadyMadeMaterialsAreBuiltOnceAndShared) {
	RecordingRenderer renderer;
	IRef<Material> first = renderer.get_default_material();
	IRef<Material> second = renderer.get_default_material();
	ASSERT_FALSE(first.is_null());
	EXPECT_EQ(first.ptr(), second.ptr());
	IRef<Material> gui = renderer.get_gui_material();
	IRef<Material> indicator = renderer.get_indicator_material();
	EXPECT_EQ(renderer.get_gui_material().ptr(), gui.ptr());
	// Five getter calls have been made by now, two of them repeats, and only three materials were
	// created.
	EXPECT_EQ(renderer.names(), (std::vector<std::string>{ "create_material", "create_material", "create_material" }));

	struct Case {
		IRef<Material> material;
		const char *path;
		Variant want;
	};
	// The first rows are set by the renderer for each material. The rows marked as the material's
	// own check that the indicator leaves those properties alone.
	const Case cases[] = {
		{ first, "flags/test_z", Variant(2) },
		{ first, "color/ambient", Variant(Color(50, 50, 50, 255)) },
		{ first, "color/diffuse", Variant(Color(190, 190, 190, 255)) },
		{ first, "flags/shaded", Variant(true) },
		{ first, "vars/normalmap_depth", Variant(0.5) },
		{ gui, "flags/test_z", Variant(0) },
		{ gui, "flags/double_sided", Variant(true) },
		{ gui, "flags/shaded", Variant(false) },
		{ gui, "color/diffuse", Variant(Color(255, 255, 255, 255)) },
		{ indicator, "flags/double_sided", Variant(true) },
		{ indicator, "vars/shininess", Variant(0.0) },
		{ indicator, "color/diffuse", Variant(Color(180, 180, 180, 255)) }, // the material's own
		{ indicator, "flags/test_z", Variant(2) }, // the material's own
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		Variant got = c.material->get(c.path);
		// The type is checked by itself because everything but colours is compared through
		// get_real below, where a value of another numeric type could pass.
		EXPECT_EQ(got.get_type(), c.want.get_type());
		if (c.want.get_type() == Variant::COLOR)
			EXPECT_EQ(got.get_color(), c.want.get_color());
		else
			EXPECT_DOUBLE_EQ(got.get_real(), c.want.get_real());
	}
}

TEST_F(RendererTest, TheTestCubeIsThirtySixClockwiseVertices) {
	RecordingRenderer renderer;
	IRef<Mesh> cube = renderer.get_test_cube();
	ASSERT_FALSE(cube.is_null());
	// The cube is built on the first request and shared afterwards, like the materials.
	EXPECT_EQ(renderer.get_test_cube().ptr(), cube.ptr());
	ASSERT_EQ(cube->get_surface_count(), 1);
	IRef<Surface> surface = cube->get_surface(0);
	EXPECT_EQ(surface->get_primitive_type(), Surface::PRIMITIVE_TRIANGLES);
	EXPECT_EQ(surface->get_index_array_len(), 36);
	const Variant vertices = surface->get_array(Surface::ARRAY_VERTEX);
	const Variant normals = surface->get_array(Surface::ARRAY_NORMAL);
	const Variant uvs = surface->get_array(Surface::ARRAY_TEX_UV_0);
	const Variant indices = surface->get_array(Surface::ARRAY_INDEX);
	// 36 vertices of three reals make 108 for positions and for normals; two uv reals each make
	// 72.
	EXPECT_EQ(vertices.size(), 108);
	EXPECT_EQ(normals.size(), 108);
	EXPECT_EQ(uvs.size(), 72);
	ASSERT_EQ(indices.size(), 36);
	// The face at x = 1 as two triangles, (1, 1, 1) (1, 1, -1) (1, -1, -1) and (1, -1, -1) (1, -1,
	// 1) (1, 1, 1). The shared corners are repeated rather than indexed.
	const double first_face[18] = { 1, 1, 1, 1, 1, -1, 1, -1, -1, 1, -1, -1, 1, -1, 1, 1, 1, 1 };
	for (int i = 0; i < 18; i++) {
		EXPECT_EQ(vertices.array_get_real(i), first_face[i]) << i;
		// The normal is (1, 0, 0) at all six vertices, so only the first real of each group of
		// three is 1.
		EXPECT_EQ(normals.array_get_real(i), i % 3 == 0 ? 1 : 0) << i;
	}
	for (int i = 0; i < 36; i++)
		EXPECT_EQ(indices.array_get_int(i), i);

	// Every triangle is clockwise seen from outside: its corners' cross
	// product points inwards, against the face's normal.
	for (int t = 0; t < 12; t++) {
		// A triangle takes nine reals, so corner k of triangle t starts at t * 9 + k * 3.
		Vector3 corner[3];
		for (int k = 0; k < 3; k++)
			corner[k] = Vector3(real_t(vertices.array_get_real(t * 9 + k * 3)), real_t(vertices.array_get_real(t * 9 + k * 3 + 1)), real_t(vertices.array_get_real(t * 9 + k * 3 + 2)));
		Vector3 normal(real_t(normals.array_get_real(t * 9)), real_t(normals.array_get_real(t * 9 + 1)), real_t(normals.array_get_real(t * 9 + 2)));
		// For triangle 0 the edges are (0, 0, -2) and (0, -2, -2), their cross product is (-4, 0,
		// 0), and the dot product with the normal (1, 0, 0) is -4.
		EXPECT_LT((corner[1] - corner[0]).cross(corner[2] - corner[0]).dot(normal), 0) << "triangle " << t;
	}

	IRef<Material_GL> material = IRef<Material_GL>(surface->get_material());
	ASSERT_FALSE(material.is_null());
	EXPECT_EQ(IRef<Texture>(material->diffuse_texture).ptr(), renderer.get_error_texture().ptr());
}

TEST_F(RendererTest, SpheresAreNewMeshesOfSixVerticesAStep) {
	RecordingRenderer renderer;
	struct Case {
		int lats, lons, vertices;
	};
	// The vertex counts fit ((lats + 1) * (lons + 1) - 1) * 6: for 2 and 3 that is (3 * 4 - 1) * 6
	// = 66.
	const Case cases[] = { { 1, 1, 18 }, { 2, 3, 66 }, { 4, 8, 264 } };
	IRef<Mesh> previous;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.vertices);
		// make_sphere prints its vertex count, so the output is captured around the call and
		// compared as well.
		testing::internal::CaptureStdout();
		IRef<Mesh> sphere = renderer.make_sphere(c.lats, c.lons);
		EXPECT_EQ(testing::internal::GetCapturedStdout(), "added being " + std::to_string(c.vertices) + "\n");
		ASSERT_FALSE(sphere.is_null());
		// The last sphere is still held by previous, so a new mesh cannot happen to get the same
		// address.
		EXPECT_NE(sphere.ptr(), previous.is_null() ? nullptr : previous.ptr());
		IRef<Surface> surface = sphere->get_surface(0);
		EXPECT_EQ(surface->get_array_len(), c.vertices);
		EXPECT_EQ(surface->get_index_array_len(), 0);
		EXPECT_TRUE(surface->get_material().is_null());
		const Variant positions = surface->get_array(Surface::ARRAY_VERTEX);
		// Checking starts at the seventh vertex; from there on each position must lie on the unit
		// sphere.
		for (int v = 6; v < c.vertices; v++) {
			Vector3 p(real_t(positions.array_get_real(v * 3)), real_t(positions.array_get_real(v * 3 + 1)), real_t(positions.array_get_real(v * 3 + 2)));
			EXPECT_NEAR(p.length(), 1, 1e-5) << "vertex " << v;
		}
		previous = sphere;
	}
	// Held while the next one is made, so that differing pointers really mean differing meshes.
	const IRef<Mesh> again = renderer.make_sphere(2, 3);
	EXPECT_NE(again.ptr(), renderer.make_sphere(2, 3).ptr());
}

TEST_F(RendererTest, SpheresNeedABandAndASegment) {
	RecordingRenderer renderer;
	// Each count is tried at zero with the other one valid, then both are negative.
	for (const std::pair<int, int> &bands : { std::make_pair(0, 3), std::make_pair(3, 0), std::make_pair(-1, -1) }) {
		ReportRecorder recorder;
		EXPECT_TRUE(renderer.make_sphere(bands.first, bands.second).is_null());
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' p_lats<1 || p_lons<1 ' failed. returned: IRef<Mesh>()" }));
	}
	// Past what a surface can hold: 24 bytes a vertex; the largest counts
	// would not even fit in 64 bits as vertices.
	for (const std::pair<int, int> &bands : { std::make_pair(100000, 100000), std::make_pair(INT_MAX, INT_MAX), std::make_pair(INT_MAX, 1) }) {
		// The limit of 0x7FFFFFFF bytes allows 89478485 vertices of 24 bytes. 100000 by 100000
		// asks for about 60 billion, and INT_MAX by 1 is already too many with one small count.
		ReportRecorder recorder;
		EXPECT_TRUE(renderer.make_sphere(bands.first, bands.second).is_null());
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' count*24>0x7FFFFFFF ' failed. returned: IRef<Mesh>()" }));
	}
	// Nothing was created by any of the refused calls: the counts are checked before the renderer
	// is asked for a surface or a mesh.
	EXPECT_EQ(renderer.names(), std::vector<std::string>());
}

// A renderer that makes none of a kind of resource, as one a script defines
// may: the ready-made resources built from it report and are not there,
// rather than being written through a null resource.
class RefusingRenderer : public RecordingRenderer {
public:
	// Must be set before the first resource is requested; while it is empty nothing is refused.
	std::string refused; // "texture", "material", "surface" or "mesh"

	IRef<Texture> create_texture() override { return refused == "texture" ? IRef<Texture>() : RecordingRenderer::create_texture(); }
	IRef<Material> create_material() override { return refused == "material" ? IRef<Material>() : RecordingRenderer::create_material(); }
	IRef<Surface> create_surface() override { return refused == "surface" ? IRef<Surface>() : RecordingRenderer::create_surface(); }
	IRef<Mesh> create_mesh() override { return refused == "mesh" ? IRef<Mesh>() : RecordingRenderer::create_mesh(); }
};

TEST_F(RendererTest, ReadyMadeResourcesOfARendererThatMakesNoneAreNotThere) {
	struct Case {
		const char *refused;
		const char *resource;
		std::function<bool(Renderer &)> is_null;
		// The text ends in the expression that was returned, so it also tells which check stopped
		// the call.
		const char *report;
	};
	const Case cases[] = {
		{ "material", "default material", [](Renderer &r) { return r.get_default_material().is_null(); }, "Condition ' material.is_null() ' failed. returned: material" },
		{ "material", "GUI material", [](Renderer &r) { return r.get_gui_material().is_null(); }, "Condition ' material.is_null() ' failed. returned: material" },
		{ "material", "indicator material", [](Renderer &r) { return r.get_indicator_material().is_null(); }, "Condition ' material.is_null() ' failed. returned: material" },
		{ "texture", "error texture", [](Renderer &r) { return r.get_error_texture().is_null(); }, "Condition ' texture.is_null() ' failed. returned: texture" },
		{ "surface", "test cube", [](Renderer &r) { return r.get_test_cube().is_null(); }, "Condition ' surface.is_null() ' failed. returned: test_cube" },
		{ "material", "test cube", [](Renderer &r) { return r.get_test_cube().is_null(); }, "Condition ' material.is_null() ' failed. returned: test_cube" },
		{ "mesh", "test cube", [](Renderer &r) { return r.get_test_cube().is_null(); }, "Condition ' mesh.is_null() ' failed. returned: test_cube" },
		{ "surface", "sphere", [](Renderer &r) { return r.make_sphere(2, 3).is_null(); }, "Condition ' surface.is_null() ' failed. returned: IRef<Mesh>()" },
		{ "mesh", "sphere", [](Renderer &r) { return r.make_sphere(2, 3).is_null(); }, "Condition ' mesh.is_null() ' failed. returned: mesh" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.resource) + " without a " + c.refused);
		// A new renderer for each row, since a renderer keeps the ready-made resources it has
		// built.
		RefusingRenderer renderer;
		renderer.refused = c.refused;
		ReportRecorder recorder;
		EXPECT_TRUE(c.is_null(renderer));
		// Stops the test when there are no reports, because back() on an empty vector is
		// undefined.
		ASSERT_FALSE(recorder.messages().empty());
		// Only the last report is compared, so reports from resources built earlier in the same
		// call do not matter.
		EXPECT_EQ(recorder.messages().back(), c.report);
	}
}

} // namespace
