// The render list over the OpenGL driver's resource classes, without a GL
// context: surfaces keep their arrays in memory, textures stay inactive.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drivers/opengl/render_list_gl.h"
#include "tests/drivers/opengl/surface_arrays.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

typedef RenderListGL::Element Element;
typedef RenderListGL::Visual Visual;
typedef RenderListGL::SurfaceElement SurfaceElement;
typedef RenderListGL::PrimitiveElement PrimitiveElement;

// This is the report of a command that checks for a full list before it does anything else. Tests
// whose command gets past that check expect the allocation's own report instead.
const char *const FULL = "Condition ' is_render_list_full() ' failed.";

// The settings the list reads, for the length of a test.
class RenderListTest : public ResourceTest {
protected:
	// RenderListGL reads its settings from here when it is made, so the object must exist before a
	// test builds a list. Lists are locals of the test bodies and are gone before TearDown deletes
	// it.
	GlobalVars *vars = nullptr;

	void SetUp() override {
		// The base comes first because pool_new needs the pools it sets up; TearDown runs the
		// other way round. Its base call fails the test if a surface, material or light is still
		// alive by then, so a list that kept a reference too long shows up there.
		ResourceTest::SetUp();
		vars = pool_new(GlobalVars);
	}
	void TearDown() override {
		pool_delete(vars);
		ResourceTest::TearDown();
	}
};

// A triangle surface whose box is centred on p_center, with a material of
// its own when p_alpha or p_layer asks for one.
IRef<Surface_GL14> surface_at(const Vector3 &p_center, bool p_alpha = false, int p_layer = 0) {
	IRef<Surface_GL14> surface;
	surface.create();
	surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX, 0, 3);
	const Vector3 &c = p_center;
	// The corners span c.x-1 to c.x+1 and c.y-1 to c.y+1 with no thickness in z, so the box's
	// centre is exactly p_center. For (0, 0, -5) the box runs from (-1, -1, -5) to (1, 1, -5),
	// which gives depth 5 to a camera at the origin.
	surface->set_array(Surface::ARRAY_VERTEX, real_array({ c.x - 1, c.y - 1, c.z, c.x + 1, c.y - 1, c.z, c.x, c.y + 1, c.z }));
	// With neither asked for, the surface has no material at all, and the sorting test relies on
	// the list treating that as opaque and in layer 0.
	if (p_alpha || p_layer) {
		IRef<Material_GL> material;
		material.create();
		material->transparency = p_alpha ? 0.5f : 0.0f;
		material->layer = p_layer;
		surface->set_material(IRef<Material>(material));
	}
	return surface;
}

// A null pointer counts as aligned, so callers can pass optional members, such as a matrix that
// was not set, without testing them first.
bool aligned(const void *p_pointer) {
	return reinterpret_cast<uintptr_t>(p_pointer) % 16 == 0;
}

// The order is that of get_element, which scene_end may have sorted. The expected lists in the
// tests spell the types as numbers: 2 is a matrix, 3 a material, 6 the scene's begin, 9 a
// primitive and 10 a surface.
std::vector<int> types_of(const RenderListGL &p_list) {
	std::vector<int> types;
	for (int i = 0; i < p_list.get_element_count(); i++)
		types.push_back(p_list.get_element(i)->type);
	return types;
}

// The surfaces of the surface elements, in replay order.
std::vector<Surface_GL14 *> surfaces_of(const RenderListGL &p_list) {
	std::vector<Surface_GL14 *> surfaces;
	for (int i = 0; i < p_list.get_element_count(); i++) {
		const Element *e = p_list.get_element(i);
		// The type must be tested before the cast: static_cast does no check of its own, and an
		// element of another type has no surface to read.
		if (e->type == RenderListGL::TYPE_SURFACE)
			surfaces.push_back(static_cast<const SurfaceElement *>(e)->surface);
	}
	return surfaces;
}

} // namespace

TEST_F(RenderListTest, IsSizedFromTheSettingsWhenMade) {
	{
		RenderListGL list;
		// 2097152 is 2048 * 1024, so without a setting the buffer is 2048 KB. The second half sets
		// 4 KB and expects 4 * 1024 = 4096.
		EXPECT_EQ(list.get_buffer_size(), 2097152);
		EXPECT_EQ(list.get_max_elements(), 32768);
	}
	vars->set("render/render_list_size_kb", Variant(4));
	vars->set("render/render_list_elements", Variant(10));
	RenderListGL list;
	vars->set("render/render_list_elements", Variant(20)); // read once, when made
	EXPECT_EQ(list.get_buffer_size(), 4096);
	EXPECT_EQ(list.get_max_elements(), 10);
}

TEST_F(RenderListTest, SettingsOutOfRangeGiveAListThatRefusesEverything) {
	vars->set("render/render_list_size_kb", Variant(-1));
	ReportRecorder recorder;
	// The recorder already runs while the list is made, so it may hold further reports. That is
	// why the checks below look for single messages with has() and don't compare the whole list.
	RenderListGL list;
	EXPECT_EQ(list.get_buffer_size(), 0);
	list.clear(Renderer::CLEAR_COLOR, 1, Color());
	// Fog makes no check for a full list, so it reaches the allocator. There the room left is 0
	// minus the guard, a negative number that must count as too little; taken as unsigned it would
	// look huge and the element would be written outside the buffer.
	list.set_fog(Renderer::FOG_LINEAR, 1, 0, 1, 0, Color(), 0);
	EXPECT_EQ(list.get_element_count(), 0);
	EXPECT_TRUE(recorder.has(FULL));
	EXPECT_TRUE(recorder.has("Condition ' sizeof(T)>(BUFFER_SIZE-buffer_pos-GUARD_SIZE) ' failed. returned: 0"));
}

// Element number MAX_ELEMENTS would land one past the table.
TEST_F(RenderListTest, AFullTableRefusesTheNextElement) {
	vars->set("render/render_list_elements", Variant(4));
	RenderListGL list;
	for (int i = 0; i < 4; i++)
		list.clear(Renderer::CLEAR_COLOR, 1, Color());
	ReportRecorder recorder;
	list.clear(Renderer::CLEAR_DEPTH, 1, Color());
	// One refusal gives two reports: the allocator reports and returns null, then the command
	// reports the null it got and returns without touching it.
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' element_count>MAX_ELEMENTS ' failed. returned: 0", "Condition ' !clear ' failed." }));
	EXPECT_EQ(list.get_element_count(), 4);
	list.reset();
	list.clear(Renderer::CLEAR_DEPTH, 1, Color());
	EXPECT_EQ(list.get_element_count(), 1);
}

TEST_F(RenderListTest, EveryAllocationStartsAtAMultipleOf16) {
	RenderListGL list;
	IRef<Surface_GL14> surface = surface_at(Vector3(0, 0, -5));
	IRef<Material_GL> material;
	material.create();
	IRef<Light_GL> light;
	light.create();
	// The null in the middle checks that an empty handle can stand in a light table between real
	// ones.
	IRef<Light> lights[3] = { IRef<Light>(light), IRef<Light>(), IRef<Light>(light) };
	const Vector3 vertices[3] = { Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) };
	const Vector3 normals[3] = { Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1) };
	const Color colors[3];
	const float uvs[6] = { 0, 0, 1, 0, 0, 1 };

	list.set_lights(lights, 3);
	list.set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	list.scene_begin();
	for (int points = 1; points <= 3; points++) {
		// Odd sizes: 3 normal bytes a point, 12-byte vertices.
		list.add_primitive(points, vertices, normals, colors, uvs);
		list.add_surface(surface, IRef<Skeleton_GL>(), material);
		list.set_lights(lights, points);
		list.set_matrix(Renderer::MATRIX_WORLD, Matrix4());
	}
	list.scene_end();
	// Ten elements: the lights and the camera matrix set before the scene, its begin, three
	// primitives, three surfaces and its end. Lights and world matrices set inside the scene add
	// no element; they only change what later elements point to.
	ASSERT_EQ(list.get_element_count(), 10);

	for (int i = 0; i < list.get_element_count(); i++) {
		const Element *e = list.get_element(i);
		SCOPED_TRACE(e->type);
		EXPECT_TRUE(aligned(e));
		if (e->type == RenderListGL::TYPE_PRIMITIVE || e->type == RenderListGL::TYPE_SURFACE) {
			const Visual *v = static_cast<const Visual *>(e);
			// The first primitive and surface are recorded before a world matrix is set, so their
			// matrix is null and passes.
			EXPECT_TRUE(aligned(v->matrix));
			EXPECT_TRUE(aligned(v->lights));
		}
		if (e->type == RenderListGL::TYPE_PRIMITIVE) {
			const PrimitiveElement *p = static_cast<const PrimitiveElement *>(e);
			EXPECT_TRUE(aligned(p->vertices) && aligned(p->normals) && aligned(p->colors) && aligned(p->uvs));
		}
		if (e->type == RenderListGL::TYPE_SURFACE) {
			EXPECT_TRUE(aligned(static_cast<const SurfaceElement *>(e)->aabb));
		}
	}
	int records = 0;
	for (const RenderListGL::IRefCache *record = list.get_cache_head(); record; record = record->next, records++)
		EXPECT_TRUE(aligned(record));
	// Only three different objects were handed over, so more than ten records means that each use
	// is recorded anew. The non-null handles are 2 lights before the scene, 1 + 1 + 2 inside it, 3
	// surfaces and 3 materials, 12 in all.
	EXPECT_GT(records, 10);
	EXPECT_EQ(list.get_buffer_pos() % 16, 0);
}

// Elements stop short of the guard; data may use it, and then the list is
// full: every command but set_fog is refused until the next frame.
TEST_F(RenderListTest, AFullBufferRefusesCommandsUntilReset) {
	vars->set("render/render_list_size_kb", Variant(2));
	RenderListGL list;
	const int clear_bytes = int(sizeof(RenderListGL::Clear));
	const int room = list.get_buffer_size() - RenderListGL::GUARD_SIZE;
	// Here `used` follows the list's position only while a Clear takes up exactly its sizeof,
	// which therefore has to be a multiple of 16. The loop stops when less than one Clear is left
	// before the guard, and the list does not yet count as full.
	for (int used = 0; used + clear_bytes <= room; used += clear_bytes)
		list.clear(Renderer::CLEAR_COLOR, 1, Color());
	ASSERT_FALSE(list.is_render_list_full());
	const int recorded = list.get_element_count();
	{
		// The matrix is copied into the guard; its element does not fit.
		ReportRecorder recorder;
		list.set_matrix(Renderer::MATRIX_PROJECTION, Matrix4());
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' sizeof(T)>(BUFFER_SIZE-buffer_pos-GUARD_SIZE) ' failed. returned: 0", "Condition ' !set_matrix ' failed." }));
	}
	// The copied matrix stays in the buffer although its element was refused, and it moved the
	// position past the start of the guard. That is what makes the list full.
	ASSERT_TRUE(list.is_render_list_full());

	ReportRecorder recorder;
	list.scene_begin();
	list.set_matrix(Renderer::MATRIX_PROJECTION, Matrix4());
	list.add_surface(surface_at(Vector3()), IRef<Skeleton_GL>(), IRef<Material_GL>());
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ FULL, FULL, FULL }));
	EXPECT_EQ(list.get_element_count(), recorded);
	// The copy made before the refusal must not come into force: a matrix becomes current only
	// once its element is recorded.
	EXPECT_EQ(list.get_current_matrix(Renderer::MATRIX_PROJECTION), nullptr);

	list.reset();
	list.scene_begin();
	EXPECT_EQ(list.get_element_count(), 1);
}

// Data may use the guard; an element may not. The fit test must hold also
// once data has pushed the position into the guard.
TEST_F(RenderListTest, NoElementIsWrittenIntoTheGuard) {
	vars->set("render/render_list_size_kb", Variant(2));
	RenderListGL list;
	Vector3 vertices[4];
	const Vector3 normals[4];
	const Color colors[4];
	const float uvs[8] = {};
	// Each pass places an element before the guard and then its four arrays, until the arrays end
	// inside the guard. From there the room for elements is negative.
	while (!list.is_render_list_full())
		list.add_primitive(4, vertices, normals, colors, uvs);
	ASSERT_GT(list.get_buffer_pos(), list.get_buffer_size() - RenderListGL::GUARD_SIZE);
	const int recorded = list.get_element_count();
	ReportRecorder recorder;
	// Fog is used because it does not check for a full list, so the allocator's fit test alone has
	// to stop it.
	list.set_fog(Renderer::FOG_LINEAR, 1, 0, 1, 0, Color(), 0);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' sizeof(T)>(BUFFER_SIZE-buffer_pos-GUARD_SIZE) ' failed. returned: 0", "Condition ' !csetfog ' failed." }));
	EXPECT_EQ(list.get_element_count(), recorded);
	EXPECT_LE(list.get_buffer_pos(), list.get_buffer_size());
}

// A light table may be larger than the guard: it is refused when it does
// not fit, and the lights in force stay.
TEST_F(RenderListTest, ALightTableThatDoesNotFitIsRefused) {
	vars->set("render/render_list_size_kb", Variant(2));
	RenderListGL list;
	// 255 is the largest count set_lights accepts. At 8 bytes an entry the table takes 2040 bytes,
	// which no longer fit in 2048 once the first call has used some. Null handles will do, since
	// only the table's size matters.
	std::vector<IRef<Light>> lights(255);
	list.set_lights(lights.data(), 1);
	ASSERT_FALSE(list.is_render_list_full());
	ReportRecorder recorder;
	list.set_lights(lights.data(), 255);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' to_alloc>(BUFFER_SIZE-buffer_pos) ' failed. returned: 0", "Condition ' !lights ' failed." }));
	EXPECT_EQ(list.get_element_count(), 1);
}

// Camera at the origin looking down -z: depth is -z.
TEST_F(RenderListTest, ScenesSortByLayerThenOpaqueNearFirstThenAlphaFarFirst) {
	RenderListGL list;
	IRef<Surface_GL14> opaque_far = surface_at(Vector3(0, 0, -5));
	IRef<Surface_GL14> opaque_near = surface_at(Vector3(0, 0, -2));
	IRef<Surface_GL14> alpha_far = surface_at(Vector3(0, 0, -5), true);
	IRef<Surface_GL14> alpha_near = surface_at(Vector3(0, 0, -2), true);
	IRef<Surface_GL14> layer_1_near = surface_at(Vector3(0, 0, -1), false, 1);
	// Two different recording orders must replay alike, so the result cannot come from the order
	// of the calls.
	const std::vector<IRef<Surface_GL14>> recorded[] = {
		{ layer_1_near, alpha_near, opaque_far, alpha_far, opaque_near },
		{ opaque_near, alpha_far, layer_1_near, opaque_far, alpha_near },
	};
	// Layer 0 goes before layer 1, although the layer 1 surface is nearest at depth 1. Within
	// layer 0 come the opaque ones at depths 2 and 5, then the transparent ones at 5 and 2, so
	// that each blends over what lies behind it.
	const std::vector<Surface_GL14 *> replayed = { opaque_near.ptr(), opaque_far.ptr(), alpha_far.ptr(), alpha_near.ptr(), layer_1_near.ptr() };
	for (const std::vector<IRef<Surface_GL14>> &order : recorded) {
		list.reset();
		list.set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
		list.scene_begin();
		for (const IRef<Surface_GL14> &surface : order)
			list.add_surface(surface, IRef<Skeleton_GL>(), IRef<Material_GL>());
		list.scene_end();
		EXPECT_EQ(surfaces_of(list), replayed);
		// Elements 0 and 1 are the matrix and the scene's begin, 2 to 6 the surfaces and 7 the
		// scene's end: the sort moves only what lies between begin and end.
		const SurfaceElement *nearest = static_cast<const SurfaceElement *>(list.get_element(2));
		EXPECT_FLOAT_EQ(nearest->depth, 2);
		EXPECT_EQ(list.get_element(0)->type, RenderListGL::TYPE_SET_MATRIX);
		EXPECT_EQ(list.get_element(1)->type, RenderListGL::TYPE_SCENE_BEGIN);
		EXPECT_EQ(list.get_element(7)->type, RenderListGL::TYPE_SCENE_END);
	}
	list.reset();
}

// The depth follows the world matrix in force and the camera's placement.
TEST_F(RenderListTest, InsideASceneOnlyTheWorldMatrixChangesAndOnlyLaterElements) {
	RenderListGL list;
	IRef<Surface_GL14> surface = surface_at(Vector3());
	Matrix4 camera;
	camera.set_translation(Vector3(0, 0, 10));
	Matrix4 world;
	world.set_translation(Vector3(0, 0, -4));
	list.set_matrix(Renderer::MATRIX_CAMERA, camera);
	list.scene_begin();
	list.add_surface(surface, IRef<Skeleton_GL>(), IRef<Material_GL>());
	{
		ReportRecorder recorder;
		// Depths within a scene are compared with each other, so they must all be measured from
		// one camera.
		list.set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' inside_scene && p_matrix_mode!=Renderer::MATRIX_WORLD ' failed." }));
	}
	list.set_matrix(Renderer::MATRIX_WORLD, world);
	list.add_surface(surface, IRef<Skeleton_GL>(), IRef<Material_GL>());
	EXPECT_EQ(types_of(list), (std::vector<int>{ 2, 6, 10, 10 }));
	const SurfaceElement *before = static_cast<const SurfaceElement *>(list.get_element(2));
	const SurfaceElement *after = static_cast<const SurfaceElement *>(list.get_element(3));
	// No world matrix was set yet, which counts as no movement: the surface at the origin is 10
	// from the camera at z = 10. The later one is moved to z = -4 and is 14 away. Setting the
	// matrix between them leaves the earlier element as it was.
	EXPECT_EQ(before->matrix, nullptr);
	EXPECT_FLOAT_EQ(before->depth, 10);
	ASSERT_NE(after->matrix, nullptr);
	EXPECT_EQ(*after->matrix, world);
	EXPECT_FLOAT_EQ(after->depth, 14);
	EXPECT_EQ(*list.get_current_matrix(Renderer::MATRIX_CAMERA), camera);
	list.reset();
}

TEST_F(RenderListTest, ANullMaterialKeepsThePreviousOne) {
	RenderListGL list;
	IRef<Material_GL> material;
	material.create();
	const Vector3 vertices[1];
	list.set_material(material);
	list.set_material(IRef<Material_GL>());
	list.add_primitive(1, vertices, nullptr, nullptr, nullptr);
	// Only one material element is recorded: the null one adds nothing. A null texture, by
	// contrast, is refused with a report.
	EXPECT_EQ(types_of(list), (std::vector<int>{ 3, 9 }));
	EXPECT_EQ(static_cast<const PrimitiveElement *>(list.get_element(1))->material, material.ptr());
	list.reset();
}

TEST_F(RenderListTest, RefusedCommandsRecordNothing) {
	RenderListGL list;
	IRef<Texture_GL> texture;
	texture.create();
	const Vector3 vertices[5];
	std::vector<IRef<Light>> lights(300);
	struct Case {
		const char *name;
		std::function<void()> record;
		bool in_scene;
		const char *message;
	};
	const Case cases[] = {
		{ "fog", [&] { list.set_fog(Renderer::FOG_LINEAR, 1, 0, 1, 0, Color(), 0); }, true, "Condition ' inside_scene ' failed." },
		{ "copy", [&] { list.copy_screen_to_texture(texture); }, true, "Condition ' inside_scene ' failed." },
		{ "begin", [&] { list.scene_begin(); }, true, "Condition ' inside_scene ' failed." },
		{ "end", [&] { list.scene_end(); }, false, "Condition ' !inside_scene ' failed." },
		{ "texture", [&] { list.set_texture(IRef<Texture_GL>()); }, false, "Condition ' p_texture.is_null() ' failed." },
		{ "copy null", [&] { list.copy_screen_to_texture(IRef<Texture_GL>()); }, false, "Condition ' p_texture.is_null() ' failed." },
		{ "no points", [&] { list.add_primitive(0, vertices, nullptr, nullptr, nullptr); }, false, "Condition ' p_points<1 || p_points>4 ' failed." },
		{ "five points", [&] { list.add_primitive(5, vertices, nullptr, nullptr, nullptr); }, true, "Condition ' p_points<1 || p_points>4 ' failed." },
		{ "no vertices", [&] { list.add_primitive(3, nullptr, nullptr, nullptr, nullptr); }, false, "Condition ' !p_vertices ' failed." },
		{ "negative lights", [&] { list.set_lights(lights.data(), -1); }, true, "Condition ' p_count<0 || p_count>255 ' failed." },
		{ "300 lights", [&] { list.set_lights(lights.data(), 300); }, false, "Condition ' p_count<0 || p_count>255 ' failed." },
		{ "matrix mode", [&] { list.set_matrix(3, Matrix4()); }, false, "Index p_matrix_mode out of size (3)." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Each case starts from an empty list outside a scene, so a scene opened for one case
		// cannot decide the next.
		list.reset();
		if (c.in_scene)
			list.scene_begin();
		const int elements = list.get_element_count();
		const int pos = list.get_buffer_pos();
		ReportRecorder recorder;
		c.record();
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ c.message }));
		EXPECT_EQ(list.get_element_count(), elements);
		// These checks come before any allocation, so a refused command leaves no stray data in
		// the buffer, unlike a matrix whose element did not fit.
		EXPECT_EQ(list.get_buffer_pos(), pos);
		EXPECT_EQ(list.is_inside_scene(), c.in_scene);
	}
	list.reset();
}

// Its elements then replay in recording order.
TEST_F(RenderListTest, AClearInsideASceneLeavesItUnsorted) {
	RenderListGL list;
	IRef<Surface_GL14> far = surface_at(Vector3(0, 0, -5));
	IRef<Surface_GL14> near = surface_at(Vector3(0, 0, -2));
	list.set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	list.scene_begin();
	list.add_surface(far, IRef<Skeleton_GL>(), IRef<Material_GL>());
	list.clear(Renderer::CLEAR_DEPTH, 1, Color());
	list.add_surface(far, IRef<Skeleton_GL>(), IRef<Material_GL>());
	list.add_surface(near, IRef<Skeleton_GL>(), IRef<Material_GL>());
	ReportRecorder recorder;
	list.scene_end();
	// The clear itself is accepted; scene_end then reports and skips the sort but still closes the
	// scene. Sorting by depth would put the near surface first and so move it to the other side of
	// the clear.
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !render_list_valid ' failed." }));
	EXPECT_EQ(surfaces_of(list), (std::vector<Surface_GL14 *>{ far.ptr(), far.ptr(), near.ptr() }));
	EXPECT_FALSE(list.is_inside_scene());
	list.reset();
}

TEST_F(RenderListTest, ResetReleasesWhatOnlyTheFrameHeld) {
	RenderListGL list;
	IRef<Material_GL> material;
	material.create();
	IRef<Light_GL> light;
	light.create();
	// Weak references watch the objects without keeping them alive. Once the three handles below
	// are dropped, the list is the only holder, and it must hold on until reset because its
	// elements keep plain pointers.
	WeakRef<Material_GL> material_seen(material.ptr());
	WeakRef<Light_GL> light_seen(light.ptr());
	list.set_material(material);
	IRef<Light> lights[1] = { IRef<Light>(light) };
	list.set_lights(lights, 1);
	lights[0] = IRef<Light>();
	material = IRef<Material_GL>();
	light = IRef<Light_GL>();
	EXPECT_FALSE(material_seen.is_null());
	EXPECT_FALSE(light_seen.is_null());
	list.reset();
	EXPECT_TRUE(material_seen.is_null());
	EXPECT_TRUE(light_seen.is_null());
	EXPECT_EQ(list.get_cache_head(), nullptr);
}

TEST_F(RenderListTest, PrimitivesPackTheirNormalsAndTakeTheTexture) {
	RenderListGL list;
	IRef<Texture_GL> texture;
	texture.create();
	const Vector3 vertices[2];
	const Vector3 normals[2] = { Vector3(1.0f, -1.0f, 0.999f), Vector3(-0.999f, 2.0f, -3.0f) };
	const Color colors[2] = { Color(1, 2, 3, 255), Color(4, 5, 6, 128) };
	const float uvs[4] = { 0, 1, 2, 3 };
	list.set_texture(texture);
	list.scene_begin();
	list.add_primitive(2, vertices, normals, colors, uvs);
	list.add_primitive(1, vertices, nullptr, colors, nullptr); // no coordinates: the texture goes
	list.add_primitive(2, vertices, nullptr, nullptr, uvs);
	ASSERT_EQ(list.get_element_count(), 5);
	const PrimitiveElement *first = static_cast<const PrimitiveElement *>(list.get_element(2));
	// The lowest part is the number of points minus one, here 1 for two points. Then 4 stands for
	// normals, 16 for colours and 32 for texture coordinates, as the next two primitives show by
	// leaving some out.
	EXPECT_EQ(first->flags, 1 | 4 | 16 | 32);
	// Components are clamped to -1 to 1, multiplied by 127 and cut toward zero: 0.999 gives 126.87
	// and is stored as 126, while 2 and -3 become 127 and -127.
	EXPECT_EQ(std::vector<int>(first->normals, first->normals + 6), (std::vector<int>{ 127, -127, 126, -126, 127, -127 }));
	EXPECT_TRUE(first->has_alpha);
	EXPECT_EQ(first->texture, texture.ptr());
	const PrimitiveElement *second = static_cast<const PrimitiveElement *>(list.get_element(3));
	EXPECT_EQ(second->flags, 0 | 16);
	// Only the first colour, with alpha 255, belongs to this one-point primitive; the 128 of the
	// second must not be read.
	EXPECT_FALSE(second->has_alpha);
	EXPECT_EQ(second->texture, nullptr);
	const PrimitiveElement *third = static_cast<const PrimitiveElement *>(list.get_element(4));
	EXPECT_EQ(third->flags, 1 | 32);
	// The texture was dropped by the primitive before, so coordinates alone do not bring it back;
	// it has to be set again.
	EXPECT_EQ(third->texture, nullptr);
	list.reset();
}

TEST_F(RenderListTest, ANullSurfaceInASceneIsRecordedWithNeutralValues) {
	RenderListGL list;
	IRef<Light> lights[1];
	list.set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	list.scene_begin();
	list.set_lights(lights, 1);
	{
		ReportRecorder recorder;
		list.add_surface(IRef<Surface_GL14>(), IRef<Skeleton_GL>(), IRef<Material_GL>());
		EXPECT_EQ(recorder.count(), 0u);
	}
	list.scene_end();
	ASSERT_EQ(list.get_element_count(), 4);
	const SurfaceElement *e = static_cast<const SurfaceElement *>(list.get_element(2));
	EXPECT_EQ(e->surface, nullptr);
	EXPECT_FALSE(e->has_alpha);
	EXPECT_EQ(e->layer, 0);
	EXPECT_EQ(e->aabb, nullptr);
	EXPECT_EQ(e->depth, 0);
	// The count includes null handles, so one light is recorded although it is empty.
	EXPECT_EQ(e->light_count, 1);
	list.reset();
}

// The scene sort compares depths: one that is not a number would break its
// ordering, so it sorts as if at the camera. Normals that are not numbers
// are stored as 0.
TEST_F(RenderListTest, NonNumbersGiveDepthAndNormalsOfZero) {
	RenderListGL list;
	const float nan = std::nanf("");
	Matrix4 broken;
	broken.set_translation(Vector3(nan, 0, 0));
	const Vector3 vertices[1];
	const Vector3 normals[1] = { Vector3(nan, 1, nan) };
	list.set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	list.scene_begin();
	list.set_matrix(Renderer::MATRIX_WORLD, broken);
	list.add_surface(surface_at(Vector3(0, 0, -3)), IRef<Skeleton_GL>(), IRef<Material_GL>());
	list.add_primitive(1, vertices, normals, nullptr, nullptr);
	const SurfaceElement *surface = static_cast<const SurfaceElement *>(list.get_element(2));
	const PrimitiveElement *primitive = static_cast<const PrimitiveElement *>(list.get_element(3));
	// With a sound matrix the surface would lie at depth 3, so the 0 can only come from the
	// replacement.
	EXPECT_EQ(surface->depth, 0);
	EXPECT_EQ(primitive->depth, 0);
	// Each component is replaced by itself: the 1 between the two non-numbers is still packed as
	// 127. Converting a non-number to an integer is undefined in C++, so it has to be caught
	// before the conversion.
	EXPECT_EQ(std::vector<int>(primitive->normals, primitive->normals + 3), (std::vector<int>{ 0, 127, 0 }));
	list.scene_end();
	list.reset();
}
