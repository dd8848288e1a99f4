#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/renderer.h"
#include "tests/render/support/recording_renderer.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

typedef ResourceTest RendererTest;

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

Renderer *make_recording_renderer() {
	return pool_new(RecordingRenderer);
}

// Start-up fills the hook once; a test that sets it puts it back.
struct CreateFuncGuard {
	Renderer::CreateFunc previous = Renderer::create_func;
	~CreateFuncGuard() { Renderer::create_func = previous; }
};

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
	ASSERT_NE(renderer, nullptr);
	EXPECT_EQ(Renderer::get_singleton(), renderer);
	{
		ReportRecorder recorder;
		EXPECT_EQ(Renderer::create(), nullptr);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' singleton ' failed. returned: 0" });
	}
	EXPECT_EQ(Renderer::get_singleton(), renderer);

	pool_delete(renderer);
	EXPECT_EQ(Renderer::get_singleton(), nullptr);
	renderer = Renderer::create();
	EXPECT_NE(renderer, nullptr) << "a renderer may be made again once the last one is gone";
	pool_delete(renderer);
}

TEST_F(RendererTest, TheFirstRendererStaysTheSingleton) {
	RecordingRenderer first;
	EXPECT_EQ(Renderer::get_singleton(), &first);
	{
		ReportRecorder recorder;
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
	IRef<Light> lights[2] = { renderer.create_light(), IRef<Light>() };
	IRef<Mesh> mesh = renderer.create_mesh();
	IRef<Material> material = renderer.create_material();

	renderer.frame_begin();
	renderer.render_clear(Renderer::CLEAR_COLOR_DEPTH, Color(80, 80, 100, 255), 1.0f);
	renderer.render_set_matrix(Renderer::MATRIX_WORLD, world);
	renderer.render_set_lights(lights, 2);
	renderer.render_mesh(mesh, IRef<Skeleton>(), material);
	renderer.render_primitive(3, vertices, nullptr, nullptr, nullptr, uvs);

	EXPECT_EQ(renderer.render_get_matrix(Renderer::MATRIX_WORLD), world);
	EXPECT_EQ(renderer.render_get_matrix(Renderer::MATRIX_CAMERA), Matrix4());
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

	renderer.frame_begin();
	EXPECT_EQ(renderer.render_get_matrix(Renderer::MATRIX_WORLD), Matrix4()) << "a new frame starts from the identity";
}

} // namespace
