// Cameras: the projection, the loop's current camera, and rendering through
// the renderer's indexer, from the camera itself and from the loop's draw;
// with no loop, after the loop went, and after the camera went.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene/nodes/camera_node.h"
#include "tests/scene/node_test_support.h"
#include "tests/support/report_recorder.h"

typedef std::vector<std::string> Lines;

namespace {

// A loop whose draw_user notes itself among the renderer's calls.
class DrawingLoop : public SceneMainLoop {
public:
	std::vector<std::string> *calls = nullptr;
	void draw_user() override { calls->push_back("draw_user()"); }
};

// The renderer's calls up to the indexer's: what the loop and camera sent.
Lines before_the_indexer(const Lines &p_calls) {
	Lines lines;
	for (const std::string &call : p_calls) {
		lines.push_back(call);
		if (call == "get_spatial_indexer()")
			break;
	}
	return lines;
}

} // namespace

class CameraNodeTest : public DrawingTest {
protected:
	static std::string matrix_call(int p_which, const Matrix4 &p_matrix) {
		RecordingRenderer recorder; // not the singleton: only its text
		recorder.render_set_matrix(p_which, p_matrix);
		return recorder.calls[0];
	}
};

TEST_F(CameraNodeTest, ANewCameraHasTheDefaultPerspective) {
	IRef<CameraNode> camera = pool_new(CameraNode);
	Matrix4 want;
	want.set_projection(60, 1.3333334f, 0.1f, 100);
	EXPECT_TRUE(camera->get_projection_matrix() == want);
	const Matrix4 p = camera->get_projection_matrix();
	EXPECT_NEAR(p.get(0, 0), 1.2990381f, 1e-6);
	EXPECT_NEAR(p.get(1, 1), 1.7320508f, 1e-6);
	EXPECT_NEAR(p.get(2, 2), -1.002002f, 1e-6);
	EXPECT_EQ(p.get(2, 3), -1.0f);
	EXPECT_NEAR(p.get(3, 2), -0.2002002f, 1e-6);
	EXPECT_EQ(p.get(3, 3), 0.0f);
	EXPECT_EQ(camera->get_process_flags(), 0);
	EXPECT_EQ(utf8_of(camera->get_type()), "CameraNode");
	EXPECT_TRUE(camera->is_type("Node"));
}

TEST_F(CameraNodeTest, TheProjectionIsAProperty) {
	IRef<CameraNode> camera = pool_new(CameraNode);
	List<IAPI::PropertyInfo> properties;
	camera->get_property_list(&properties);
	ASSERT_EQ(properties.size(), 8);
	EXPECT_EQ(utf8_of(properties[7].path), "projection_matrix");
	EXPECT_EQ(properties[7].type, Variant::MATRIX4);
	EXPECT_EQ(properties[7].usage_flags, Uint32(IAPI::PropertyInfo::USAGE_DEFAULT));
	List<IAPI::MethodInfo> methods;
	camera->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(utf8_of(methods[0].name), "set_as_current");
	EXPECT_EQ(methods[0].parameters.size(), 0);

	Matrix4 m = translated(Vector3(1, 2, 3));
	m.set(0, 3, 0.5f);
	camera->set("projection_matrix", Variant(m));
	EXPECT_TRUE(camera->get("projection_matrix").get_matrix4() == m);

	ReportRecorder recorder;
	camera->set("projection_matrix", Variant(7));
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' _type!=MATRIX4 ' failed. returned: Matrix4()" });
	EXPECT_TRUE(camera->get_projection_matrix().is_identity());
}

TEST_F(CameraNodeTest, TheLastCameraMadeCurrentIsDrawn) {
	DrawingLoop loop;
	loop.calls = &renderer->calls;
	IRef<CameraNode> first = pool_new(CameraNode);
	IRef<CameraNode> second = pool_new(CameraNode);
	first->call("set_as_current", List<Variant>());
	EXPECT_EQ(loop.get_current_camera().ptr(), first.ptr());
	second->set_as_current();
	EXPECT_EQ(loop.get_current_camera().ptr(), second.ptr());
	second->call("set_as_current", List<Variant>());
	first->set_as_current();
	EXPECT_EQ(loop.get_current_camera().ptr(), first.ptr());

	// The camera renders where it is: its placement goes as it is, after the
	// projection, then the indexer renders.
	IRef<Node> parent = make("parent");
	parent->set_local_matrix(translated(Vector3(0, 0, 5)));
	parent->add_child(first);
	first->set_local_matrix(translated(Vector3(1, 0, 0)));
	first->set_projection_matrix(translated(Vector3(0, 0, 9)));
	renderer->calls.clear();
	first->render();
	EXPECT_EQ(before_the_indexer(renderer->calls), (Lines{ matrix_call(0, translated(Vector3(0, 0, 9))), matrix_call(1, translated(Vector3(1, 0, 5))), "get_spatial_indexer()" }));
	// The indexer reads both back, and with nothing in view does no more.
	EXPECT_EQ(renderer->names(), (Lines{ "render_set_matrix", "render_set_matrix", "get_spatial_indexer", "render_get_matrix", "render_get_matrix" }));

	renderer->calls.clear();
	loop.draw();
	EXPECT_EQ(renderer->calls.front(), "render_clear(3, (80, 80, 100, 255), 1)");
	EXPECT_EQ(renderer->calls.back(), "draw_user()");
	Lines between(renderer->calls.begin() + 1, renderer->calls.end() - 1);
	EXPECT_EQ(before_the_indexer(between), (Lines{ matrix_call(0, translated(Vector3(0, 0, 9))), matrix_call(1, translated(Vector3(1, 0, 5))), "get_spatial_indexer()" }));
	EXPECT_EQ(between.size(), 5u);

	// A camera that goes leaves the loop without one.
	parent.unref();
	first.unref();
	EXPECT_TRUE(loop.get_current_camera().is_null());
	renderer->calls.clear();
	loop.draw();
	EXPECT_EQ(renderer->calls, (Lines{ "render_clear(3, (80, 80, 100, 255), 1)", "draw_user()" }));

	ReportRecorder recorder;
	second->set_as_current();
	loop.set_current_camera(IRef<CameraNode>());
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !shared ' failed. returned: 0" });
	EXPECT_TRUE(loop.get_current_camera().is_null());
}

// With no loop, after the loop went, and for a camera no handle holds,
// making a camera current is refused with a report and changes nothing.
TEST_F(CameraNodeTest, CurrentNeedsALoopAndAHeldCamera) {
	IRef<CameraNode> camera = pool_new(CameraNode);
	ReportRecorder recorder;
	camera->set_as_current();
	camera->call("set_as_current", List<Variant>());
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' !SceneMainLoop::get_singleton() ' failed.", "Condition ' !SceneMainLoop::get_singleton() ' failed." }));

	{
		SceneMainLoop loop;
		camera->set_as_current();
		EXPECT_EQ(loop.get_current_camera().ptr(), camera.ptr());

		recorder.clear();
		CameraNode *bare = pool_new(CameraNode);
		bare->set_as_current();
		EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !shared ' failed." });
		EXPECT_EQ(loop.get_current_camera().ptr(), camera.ptr());
		pool_delete(bare);
	}
	recorder.clear();
	camera->set_as_current();
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !SceneMainLoop::get_singleton() ' failed." });

	// Rendering needs no loop.
	renderer->calls.clear();
	camera->render();
	EXPECT_EQ(renderer->names().size(), 5u);
}
