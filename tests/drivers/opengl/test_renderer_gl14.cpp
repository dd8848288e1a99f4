// The OpenGL renderer in the test program's window: what its construction
// leaves, its ready-made resources and its recording slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/mesh_gl14.h"
#include "render/default_indexer.h"
#include "tests/drivers/opengl/renderer_fixture.h"
#include "tests/drivers/opengl/surface_arrays.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"
#include "types/iapi/iapi_persist.h"

namespace {

// Checks the renderer through its own getters, through GL queries and through the render list that
// its slots fill, mostly without looking at pixels. A frame opens with frame_begin, which drops
// the previous list and resets the world matrix; the slots then append elements, and frame_end
// replays them but leaves them in the list. The fixture's renderer is also the process-wide
// singleton, so a test that wants another working one deletes it first and stores the replacement
// in the same pointer. Refusals are checked by comparing the exact text and order of the reported
// conditions.
typedef RenderListGL::SurfaceElement SurfaceElement;

// First in the program: GL state that later tests change is read here as
// construction left it.
TEST_F(RendererGLTest, ConstructionSetsUpGLAndTheRenderer) {
	EXPECT_EQ(Renderer::get_singleton(), renderer);
	EXPECT_EQ(utf8_of(renderer->get_name()), "OpenGL");
	int width = 0, height = 0;
	renderer->get_viewport_size(width, height);
	EXPECT_EQ(width, 640);
	EXPECT_EQ(height, 480);
	EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
	// GL's own initial values are GL_LESS, GL_CCW, GL_ONE for the blend source and 4 for both
	// alignments, so none of the checks on value can pass on an untouched context.
	GLint value = 0;
	glGetIntegerv(GL_DEPTH_FUNC, &value);
	EXPECT_EQ(value, GL_LEQUAL);
	glGetIntegerv(GL_FRONT_FACE, &value);
	EXPECT_EQ(value, GL_CW);
	EXPECT_FALSE(glIsEnabled(GL_BLEND));
	glGetIntegerv(GL_BLEND_SRC, &value);
	EXPECT_EQ(value, GL_SRC_ALPHA);
	glGetIntegerv(GL_PACK_ALIGNMENT, &value);
	EXPECT_EQ(value, 1);
	glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
	EXPECT_EQ(value, 1);
	EXPECT_NE(dynamic_cast<DefaultIndexer *>(renderer->get_spatial_indexer()), nullptr);
	EXPECT_TRUE(renderer->can_render());
	EXPECT_FALSE(renderer->is_idle());
}

TEST_F(RendererGLTest, TheResourceTypesAreRegistered) {
	List<String> types;
	persist->get_registered_types(&types);
	std::vector<std::string> names;
	for (const List<String>::Iterator *e = types.begin(); e; e = e->next())
		names.push_back(utf8_of(e->get()));
	// The whole list is compared in order, so registering another type or renaming one has to be
	// matched here.
	EXPECT_EQ(names, (std::vector<std::string>{ "Light", "Light_GL", "Material", "Mesh", "Skeleton", "Skeleton_GL", "Surface", "Texture" }));

	IAPI::MethodInfo params = persist->get_creation_param_hints("Texture");
	// An assertion that stops the test, because the two references below index the list.
	ASSERT_EQ(params.parameters.size(), 2);
	const IAPI::MethodInfo::ParamInfo &file = params.parameters[0];
	const IAPI::MethodInfo::ParamInfo &flags = params.parameters[1];
	EXPECT_EQ(utf8_of(file.name), "file");
	EXPECT_EQ(file.type, Variant::STRING);
	EXPECT_EQ(file.hint.type, IAPI::PropertyHint::HINT_FILE);
	EXPECT_EQ(utf8_of(file.hint.hint), ".png;.tga");
	EXPECT_EQ(file.hint.default_value.get_type(), Variant::NIL);
	EXPECT_EQ(utf8_of(flags.name), "flags");
	EXPECT_EQ(flags.type, Variant::INT);
	EXPECT_EQ(flags.hint.type, IAPI::PropertyHint::HINT_FLAGS);
	EXPECT_EQ(utf8_of(flags.hint.hint), "Scissor, Mipmaps, Repeat, Compress, Filters, Intensity, Normalmap");
	EXPECT_EQ(flags.hint.default_value.get_int(), 22);

	// Stored lights and skeletons name their classes.
	Table<String, Variant> skeleton_params;
	skeleton_params.set("bone_count", Variant(3));
	IAPIRef skeleton = persist->instance_type("Skeleton_GL", skeleton_params);
	ASSERT_FALSE(skeleton.is_null());
	EXPECT_EQ(skeleton->get("bone_count").get_int(), 3);
	EXPECT_FALSE(persist->instance_type("Light_GL").is_null());
	// The name a type is registered under need not be the one its instance reports: asking for
	// Mesh yields a Mesh_GL14.
	EXPECT_EQ(utf8_of(persist->instance_type("Mesh")->get_type()), "Mesh_GL14");
}

// A second renderer is refused by both singletons: no GL set-up, no index,
// no registration, and the first stays.
TEST_F(RendererGLTest, ASecondRendererIsRefused) {
	ReportRecorder recorder;
	Renderer_GL14 *second = pool_new(Renderer_GL14);
	// The base class constructor runs before that of Renderer_GL14, which fixes the order of the
	// two reports.
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
			"Condition ' singleton && singleton!=this ' failed.",
			"Condition ' Renderer_GL14::singleton && Renderer_GL14::singleton!=this ' failed." }));
	EXPECT_EQ(second->get_spatial_indexer(), nullptr);
	second->frame_begin();
	second->render_clear(Renderer::CLEAR_COLOR, Color(), 1);
	second->frame_end(); // nothing to replay with
	// The refused renderer still records: the clear is its one element, and frame_end does not
	// remove it.
	EXPECT_EQ(second->get_render_list().get_element_count(), 1);
	pool_delete(second);
	// Destroying the refused renderer must not clear a singleton that points to the first.
	EXPECT_EQ(Renderer::get_singleton(), renderer);
	EXPECT_EQ(Renderer::create(), nullptr);
}

// The hook start-up fills gives a working renderer once the first is gone;
// its registrations meet the first one's.
TEST_F(RendererGLTest, TheCreatorMakesTheRendererAfterTheFirstIsGone) {
	Renderer::CreateFunc previous = Renderer::create_func;
	Renderer_GL14::register_driver();
	pool_delete(renderer);
	// Cleared at once, so that the fixture's pointer does not dangle if an assertion ends the test
	// early.
	renderer = nullptr;
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
	ReportRecorder recorder;
	Renderer *made = Renderer::create();
	// Restored before the first assertion that can return, so a failure does not leave the changed
	// hook to later tests.
	Renderer::create_func = previous;
	ASSERT_NE(dynamic_cast<Renderer_GL14 *>(made), nullptr);
	renderer = static_cast<Renderer_GL14 *>(made);
	EXPECT_NE(renderer->get_spatial_indexer(), nullptr);
	// One report for each of the eight names listed in TheResourceTypesAreRegistered: the
	// registrations outlive the deleted renderer, and the new one must report nothing else.
	EXPECT_EQ(recorder.count(), 8u);
	EXPECT_TRUE(recorder.has("Condition ' type_info_table.has(p_type) ' failed."));
}

TEST_F(RendererGLTest, TheErrorTextureIsARampUnderAGrid) {
	IRef<Texture> texture = renderer->get_error_texture();
	ASSERT_FALSE(texture.is_null());
	// A second request gives the same object, not a new texture.
	EXPECT_EQ(renderer->get_error_texture().ptr(), texture.ptr());
	EXPECT_EQ(texture->get_flags(), Texture::FLAGS_DEFAULT);
	Image image;
	testing::internal::CaptureStdout();
	ASSERT_EQ(texture->copy_area(0, 0, 256, 256, image), OK);
	testing::internal::GetCapturedStdout();
	ASSERT_EQ(image.get_width(), 256);
	struct Case {
		int x, y;
		Color want;
	};
	// Off the grid the values fit red = 255 - (x + y) / 2, green = x, blue = y: at 40, 31 the
	// halved sum is 35, giving 220, 40, 31. On the grid the same three channels are rotated: 33,
	// 100 would be 189, 33, 100 and becomes 100, 189, 33. Columns 0 and 1 of a 32-pixel cell lie
	// on a line, while 2, 2 is already off it.
	const Case cases[] = {
		{ 0, 0, Color(0, 255, 0) }, // grid
		{ 2, 2, Color(253, 2, 2) },
		{ 40, 31, Color(220, 40, 31) },
		{ 33, 100, Color(100, 189, 33) }, // grid: 33 mod 32 is 1
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
		EXPECT_EQ(image.get_pixel(c.x, c.y), c.want);
	}
}

TEST_F(RendererGLTest, TheWorldMatrixReadsBackWithinTheFrame) {
	Matrix4 m;
	m.set_translation(Vector3(1, 2, 3));
	renderer->frame_begin();
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, m);
	renderer->frame_end();
	renderer->frame_begin();
	// The matrix set in the previous frame is gone. It is frame_begin that resets it, since after
	// frame_end alone it still reads back, as RecordingDuringTheReplayIsRefused checks.
	EXPECT_EQ(renderer->render_get_matrix(Renderer::MATRIX_WORLD), Matrix4());
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, m);
	EXPECT_EQ(renderer->render_get_matrix(Renderer::MATRIX_WORLD), m);
	// An unknown matrix index gives a default Matrix4, not the world matrix just set.
	EXPECT_EQ(renderer->render_get_matrix(7), Matrix4());
}

TEST_F(RendererGLTest, AMeshRecordsOneElementPerSurface) {
	IRef<Mesh> mesh = renderer->create_mesh();
	for (int i = 0; i < 3; i++) {
		IRef<Surface> surface = renderer->create_surface();
		// The vertex array is declared but never filled: recording does not look at the data, and
		// this test never replays the list.
		surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX, 0, 3);
		mesh->add_surface(surface);
	}
	IRef<Skeleton> skeleton = renderer->create_skeleton();
	IRef<Material> material = renderer->create_material();
	renderer->frame_begin();
	renderer->render_mesh(mesh, skeleton, material);
	renderer->render_mesh(mesh, IRef<Skeleton>(), IRef<Material>());
	// Held by reference, so the count taken after the refused mesh below is the current one.
	const RenderListGL &list = renderer->get_render_list();
	ASSERT_EQ(list.get_element_count(), 6);
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(i);
		ASSERT_EQ(list.get_element(i)->type, RenderListGL::TYPE_SURFACE);
		const SurfaceElement *e = static_cast<const SurfaceElement *>(list.get_element(i));
		// Three surfaces recorded by two calls: elements 0 to 2 carry the skeleton and material, 3
		// to 5 carry null for both, and i % 3 finds the surface again in either half.
		EXPECT_EQ(e->surface, IRef<Surface_GL14>(mesh->get_surface(i % 3)).ptr());
		EXPECT_EQ(e->skeleton, i < 3 ? IRef<Skeleton_GL>(skeleton).ptr() : nullptr);
		EXPECT_EQ(e->material, i < 3 ? IRef<Material_GL>(material).ptr() : nullptr);
	}
	ReportRecorder recorder;
	renderer->render_mesh(IRef<Mesh>(), skeleton, material);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' p_other.is_null() ' failed." }));
	EXPECT_EQ(list.get_element_count(), 6);
	// Begins a new frame in place of frame_end, so the surfaces without vertices are dropped and
	// not replayed.
	renderer->frame_begin();
}

// A renderer whose default material, asked for during the replay by a
// surface without one, tries to record and to read a matrix.
class ReentrantRenderer : public Renderer_GL14 {
public:
	// What render_get_matrix returned during the replay, kept for the test to compare afterwards.
	Matrix4 read;

	// Calls nine recording slots and then reads the matrix, ten refusals in all. The null
	// arguments show that the replay check comes first: a null mesh would otherwise report its own
	// condition. The base class's material is returned at the end so that the replay can go on.
	IRef<Material> get_default_material() override {
		Matrix4 m;
		m.set_translation(Vector3(9, 9, 9));
		render_clear(Renderer::CLEAR_COLOR, Color(), 1);
		render_scene_begin();
		render_set_matrix(Renderer::MATRIX_WORLD, m);
		render_mesh(IRef<Mesh>(), IRef<Skeleton>(), IRef<Material>());
		render_set_lights(nullptr, 0);
		render_primitive_change_texture(IRef<Texture>());
		render_primitive_set_material(IRef<Material>());
		render_primitive(1, nullptr, nullptr, nullptr, nullptr, nullptr);
		render_scene_end();
		read = render_get_matrix(Renderer::MATRIX_WORLD);
		return Renderer_GL14::get_default_material();
	}
};

TEST_F(RendererGLTest, RecordingDuringTheReplayIsRefused) {
	// The old renderer has to go first, or the singletons would refuse the new one and it would
	// have nothing to replay with.
	pool_delete(renderer);
	ReentrantRenderer *reentrant = pool_new(ReentrantRenderer);
	renderer = reentrant;
	Matrix4 world;
	world.set_translation(Vector3(1, 0, 0));
	IRef<Surface> surface = renderer->create_surface();
	surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX, 0, 3);
	// The surface needs real vertices to be drawn, and neither it nor the render_mesh call names a
	// material, which is what makes the replay ask for the default one.
	surface->set_array(Surface::ARRAY_VERTEX, real_array({ 0, 0, 0, 1, 0, 0, 0, 1, 0 }));
	IRef<Mesh> mesh = renderer->create_mesh();
	mesh->add_surface(surface);
	renderer->frame_begin();
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, world);
	renderer->render_mesh(mesh, IRef<Skeleton>(), IRef<Material>());
	const int recorded = renderer->get_render_list().get_element_count();
	ReportRecorder recorder;
	renderer->frame_end();
	const std::string refused = "Condition ' rasterizer_active ' failed.";
	std::vector<std::string> want(9, refused);
	want.push_back(refused + " returned: Matrix4()");
	// The exact match also shows that the default material was asked for once; a second request
	// would add ten more reports.
	EXPECT_EQ(recorder.messages(), want);
	EXPECT_EQ(reentrant->read, Matrix4());
	EXPECT_EQ(renderer->get_render_list().get_element_count(), recorded);
	// Outside the replay the slots record again.
	EXPECT_EQ(renderer->render_get_matrix(Renderer::MATRIX_WORLD), world);
}

// The list holds the frame's resources until the next frame_begin.
TEST_F(RendererGLTest, AFrameKeepsItsResourcesUntilTheNextBegins) {
	IRef<Material> material = renderer->create_material();
	// A weak reference watches the material without keeping it alive.
	WeakRef<Material> seen(material.ptr());
	renderer->frame_begin();
	renderer->render_primitive_set_material(material);
	// Drops the test's own reference, leaving the render list to keep the material alive.
	material = IRef<Material>();
	renderer->frame_end();
	EXPECT_FALSE(seen.is_null());
	renderer->frame_begin();
	EXPECT_TRUE(seen.is_null());
}

} // namespace
