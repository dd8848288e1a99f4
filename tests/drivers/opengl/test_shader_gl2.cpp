// Shaders built by a real GL: sources set in code or loaded from files, and
// the program that exists only while both sources build.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdio>
#include <string>
#include <vector>

#include "drivers/opengl/shader_gl2.h"
#include "drivers/posix/file_access_posix.h"
#include "tests/render/support/gl_window.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_text.h"

namespace {

// Both sources ask for GLSL 1.10, whose built-ins ftransform() and gl_FragColor let each stage
// compile without any input from the test.
const char *const vertex_source = "#version 110\nvoid main() { gl_Position = ftransform(); }\n";
const char *const fragment_source = "#version 110\nvoid main() { gl_FragColor = vec4(1.0); }\n";
// The semicolon after vec4(1.0) is missing, so the source fails to compile in whichever stage it
// is given; the cases use it for both.
const char *const broken_source = "#version 110\nvoid main() { gl_FragColor = vec4(1.0) }\n";
// Compiles alone, but calls a function no stage defines: only the link fails.
const char *const unlinkable_source = "#version 110\nvec4 shade();\nvoid main() { gl_FragColor = shade(); }\n";

// The file driver is needed by the tests that call load. Its hook is a static, so it is set to
// null before the base tear-down and does not carry over into the next test.
class ShaderGL2Test : public GLTest {
protected:
	TempDir dir;

	void SetUp() override {
		GLTest::SetUp();
		FileAccessPosix::register_driver();
	}
	void TearDown() override {
		FileAccess::create_func = nullptr;
		GLTest::TearDown();
	}
};

bool is_program(Uint32 p_id) {
	return p_id != 0 && glIsProgram(p_id);
}

// Runs a list of set_code calls on one shader per case and checks the state after each call, since
// a failure in the middle must not spoil the calls that follow.
TEST_F(ShaderGL2Test, SetCodeBuildsOnceBothStagesAreThere) {
	struct Step {
		const char *code;
		int stage;
		Error result;
		bool program;
		std::string first_report; // "" for none
	};
	struct Case {
		const char *name;
		std::vector<Step> steps;
	};
	// In "mended after a failure" the vertex source is set once, the broken fragment fails, and a
	// good fragment alone then gives a program: the kept vertex source is built again. A failed
	// step expects program false, so no half-built program may stay in program_id.
	const Case cases[] = {
		{ "vertex, then fragment", { { vertex_source, 0, OK, false, "" }, { fragment_source, 1, OK, true, "" } } },
		{ "fragment, then vertex", { { fragment_source, 1, OK, false, "" }, { vertex_source, 0, OK, true, "" } } },
		{ "a fragment that does not compile", { { vertex_source, 0, OK, false, "" }, { broken_source, 1, ERR_COMPILATION_FAILED, false, "FragmentShader Compilation Failed:\n" } } },
		{ "a vertex source that does not compile", { { fragment_source, 1, OK, false, "" }, { broken_source, 0, ERR_COMPILATION_FAILED, false, "VertexShader Compilation Failed:\n" } } },
		{ "a program that does not link", { { vertex_source, 0, OK, false, "" }, { unlinkable_source, 1, ERR_LINK_FAILED, false, "Shader Program LINK FAILED:\n" } } },
		{ "mended after a failure", { { vertex_source, 0, OK, false, "" }, { broken_source, 1, ERR_COMPILATION_FAILED, false, "FragmentShader Compilation Failed:\n" }, { fragment_source, 1, OK, true, "" } } },
		{ "stage 2 relinks", { { vertex_source, 0, OK, false, "" }, { fragment_source, 1, OK, true, "" }, { "ignored", 2, OK, true, "" } } },
	};
	for (const Case &c : cases) {
		IRef<Shader_GL2> shader;
		shader.create();
		Uint32 previous = 0;
		for (const Step &step : c.steps) {
			// A recorder for each step, so that the count and the first message belong to this
			// call and not to an earlier failure.
			ReportRecorder recorder;
			EXPECT_EQ(shader->set_code(step.code, step.stage), step.result) << c.name;
			EXPECT_EQ(is_program(shader->program_id), step.program) << c.name;
			EXPECT_EQ(shader->linked, step.program) << c.name;
			if (step.first_report.empty()) {
				EXPECT_EQ(recorder.count(), 0u) << c.name;
			} else {
				// An assertion that stops the test, because the lines below index the first and
				// the last message.
				ASSERT_GE(recorder.count(), 2u) << c.name;
				// The title, then GL's own log text.
				EXPECT_EQ(recorder.messages()[0].substr(0, step.first_report.size()), step.first_report) << c.name;
				// The log text differs between GL drivers, so the test asks only that something
				// follows the title.
				EXPECT_GT(recorder.messages()[0].size(), step.first_report.size()) << c.name;
				EXPECT_EQ(recorder.messages().back(), step.result == ERR_LINK_FAILED ? "Method/Function Failed, returning: ERR_LINK_FAILED" : "Method/Function Failed, returning: ERR_COMPILATION_FAILED") << c.name;
			}
			// In "stage 2 relinks" this is what proves a new build: step three expects a program
			// again, yet the one from step two must be gone.
			if (previous) {
				EXPECT_FALSE(glIsProgram(previous)) << c.name << ": every build starts from scratch";
			}
			previous = shader->program_id;
		}
		// Picks the step that set stage 0, whichever came first. Where the vertex source does not
		// compile this is broken_source, so a source is kept even when its build fails.
		EXPECT_EQ(utf8_of(shader->get_code(0)), std::string(c.steps[0].stage == 0 ? c.steps[0].code : c.steps[1].code)) << c.name;
		EXPECT_TRUE(shader->get_code(5).empty());
		EXPECT_TRUE(take_gl_errors().empty()) << c.name;
	}
}

TEST_F(ShaderGL2Test, TheDestructorReleasesTheProgram) {
	Uint32 program = 0;
	{
		// The inner block drops the reference and with it the shader; the id is copied out first
		// because the shader cannot be asked afterwards.
		IRef<Shader_GL2> shader;
		shader.create();
		shader->set_code(vertex_source, 0);
		shader->set_code(fragment_source, 1);
		program = shader->program_id;
		// Without this the last check would also pass for an id that never named a program.
		ASSERT_TRUE(is_program(program));
	}
	EXPECT_FALSE(glIsProgram(program));
}

TEST_F(ShaderGL2Test, LoadReadsEachByteAsACharacter) {
	dir.write_file("shade.vert", vertex_source);
	// A lone 0xE9 before a newline is not valid UTF-8, so a decoding reader could not return it
	// unchanged. It sits in a GLSL comment to keep the source compilable, and the newline after it
	// puts it at length() - 2.
	dir.write_file("shade.frag", std::string(fragment_source) + "// \xe9\n");
	IRef<Shader_GL2> shader;
	shader.create();

	testing::internal::CaptureStdout();
	EXPECT_EQ(shader->load(String::from_utf8((dir / "shade.vert").c_str()), 0), OK);
	EXPECT_EQ(shader->load(String::from_utf8((dir / "shade.frag").c_str()), 1), OK);
	// Text still in the C buffer would be missing from the captured output.
	fflush(stdout);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "loading vertex: " + (dir / "shade.vert") + "\nloading fragment: " + (dir / "shade.frag") + "\n");
	EXPECT_TRUE(shader->linked);
	EXPECT_EQ(utf8_of(shader->vertex_path), dir / "shade.vert");
	EXPECT_EQ(utf8_of(shader->fragment_path), dir / "shade.frag");
	String fragment = shader->get_code(1);
	EXPECT_EQ(fragment[fragment.length() - 2], 0xe9) << "one character per byte, not decoded";

	// The text equals what was loaded, so the cleared path comes from the call itself and not from
	// a change of source.
	shader->set_code(vertex_source, 0);
	EXPECT_TRUE(shader->vertex_path.empty()) << "code set directly has no file";
}

TEST_F(ShaderGL2Test, AFileThatCannotBeOpenedChangesNothing) {
	dir.write_file("shade.frag", fragment_source);
	IRef<Shader_GL2> shader;
	shader.create();
	shader->set_code(vertex_source, 0);
	// Captured just to keep the loading message out of the test log; the text is dropped.
	testing::internal::CaptureStdout();
	shader->load(String::from_utf8((dir / "shade.frag").c_str()), 1);
	testing::internal::GetCapturedStdout();
	Uint32 program = shader->program_id;

	ReportRecorder recorder;
	EXPECT_EQ(shader->load(String::from_utf8((dir / "none.frag").c_str()), 1), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' err ' failed. returned: err" });
	EXPECT_EQ(utf8_of(shader->get_code(1)), fragment_source);
	EXPECT_EQ(utf8_of(shader->fragment_path), dir / "shade.frag");
	// Since a build starts from scratch, an unchanged id shows that the failed load did not even
	// try one.
	EXPECT_EQ(shader->program_id, program);
	EXPECT_TRUE(shader->linked);
}

// No source is set here, so the shader is used as a plain object: an unknown property reads as NIL
// and the parameter starts at 1.
TEST_F(ShaderGL2Test, AShaderHasNoPropertiesAndAParameter) {
	Shader_GL2 shader;
	List<IAPI::PropertyInfo> list;
	shader.get_property_list(&list);
	EXPECT_TRUE(list.empty());
	EXPECT_EQ(shader.get("code").get_type(), Variant::NIL);
	EXPECT_EQ(shader.get_parameter(), 1);
	shader.set_parameter(4);
	EXPECT_EQ(shader.get_parameter(), 4);
	EXPECT_EQ(utf8_of(shader.persist_as()), "Shader_GL2");
	EXPECT_TRUE(shader.is_type("Shader"));
}

} // namespace
