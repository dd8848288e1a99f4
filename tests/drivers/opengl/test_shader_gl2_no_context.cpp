// A shader in a program without a GL context (the recording renderer hands
// them out anywhere): it keeps its sources, and builds nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/shader_gl2.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

namespace {

typedef ResourceTest ShaderGL2NoContextTest;

TEST_F(ShaderGL2NoContextTest, BothSourcesWithoutAContextBuildNothing) {
	IRef<Shader_GL2> shader;
	shader.create();
	EXPECT_EQ(shader->set_code("void main() {}", 0), OK);
	ReportRecorder recorder;
	EXPECT_EQ(shader->set_code("void main() {}", 1), ERR_UNAVAILABLE);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' !GLEW_VERSION_2_0 ' failed. returned: ERR_UNAVAILABLE" });
	EXPECT_EQ(shader->program_id, 0u);
	EXPECT_FALSE(shader->linked);
	EXPECT_EQ(utf8_of(shader->get_code(1)), "void main() {}");
}

} // namespace
