/*
 * Builds a linked GL program from two source strings and keeps the GL names only when every step
 * succeeded. load reads a file and passes its text to set_code, which stores it and calls link;
 * link drops the old program, compiles both stages, then attaches and links them. Failed builds
 * end in release_program, so after link program_id is nonzero exactly when linked is true. The
 * sources survive a failed build, so replacing one stage is enough to try again.
 */
#include "drivers/opengl/shader_gl2.h"

#include "os/file_access.h"

#include <GL/glew.h>

#include <cstdio>
#include <cstring>

// Reports p_title followed by GL's log of p_length bytes, as the log reads.
static void report_log(const char *p_title, GLint p_length, void (*p_read)(GLuint, GLsizei, GLsizei *, GLchar *), GLuint p_object) {
	int title = int(strlen(p_title));
	// GL's log length counts the terminating zero. A 28-character title and a length of 100 take
	// 129 bytes, and the last index, 128, gets the extra zero below.
	char *text = static_cast<char *>(Memory::alloc_static(title + int(p_length) + 1, "GL info log"));
	if (!text) {
		// Without memory for the joined text, the title alone is still reported.
		REPORT(p_title);
		return;
	}
	memcpy(text, p_title, size_t(title));
	p_read(p_object, p_length, nullptr, text + title);
	text[title + p_length] = 0;
	REPORT(text);
	Memory::free_static(text);
}

static void read_shader_log(GLuint p_shader, GLsizei p_length, GLsizei *r_written, GLchar *r_log) {
	glGetShaderInfoLog(p_shader, p_length, r_written, r_log);
}

static void read_program_log(GLuint p_program, GLsizei p_length, GLsizei *r_written, GLchar *r_log) {
	glGetProgramInfoLog(p_program, p_length, r_written, r_log);
}

// Compiles one stage into r_id; false, reported with GL's log, when it does
// not compile (a shader GL would not even create is not reported).
static bool compile_stage(const String &p_code, GLenum p_type, Uint32 &r_id) {
	GLuint id = glCreateShader(p_type);
	if (id == 0)
		return false;
	// Sources are 8-bit: each character gives back the byte it was read from.
	String::Shared source = p_code.ascii(true);
	// Points into source, which must stay alive until glShaderSource has copied the text. The null
	// length array there makes GL read up to the terminating zero.
	const GLchar *text = source.get_data();
	glShaderSource(id, 1, &text, nullptr);
	glCompileShader(id);
	GLint status = 0;
	glGetShaderiv(id, GL_COMPILE_STATUS, &status);
	if (status) {
		r_id = id;
		return true;
	}
	GLint iloglen = 0;
	glGetShaderiv(id, GL_INFO_LOG_LENGTH, &iloglen);
	// Deleted ahead of the check because the macro returns, and r_id never receives this name, so
	// no caller could delete it.
	if (iloglen <= 0)
		glDeleteShader(id);
	FAIL_IF_V(iloglen<=0, false);
	report_log(p_type == GL_VERTEX_SHADER ? "VertexShader Compilation Failed:\n" : "FragmentShader Compilation Failed:\n", iloglen, read_shader_log, id);
	glDeleteShader(id);
	return false;
}

void Shader_GL2::release_program() {
	// Shaders still attached are only marked for deletion by GL; they go when the program is
	// deleted below.
	if (vertex_id)
		glDeleteShader(vertex_id);
	if (fragment_id)
		glDeleteShader(fragment_id);
	if (program_id)
		glDeleteProgram(program_id);
	vertex_id = 0;
	fragment_id = 0;
	program_id = 0;
	linked = false;
}

Error Shader_GL2::link() {
	// Testing the program alone is enough: link leaves all three names set or all three zero.
	if (program_id != 0)
		release_program();
	// Comes before the version check, so storing a first stage succeeds even on a context without
	// GL 2.0.
	if (fragment_code.empty() || vertex_code.empty())
		return OK;
	// The entry points come from GLEW once a context exists; without them
	// there is nothing to build with.
	FAIL_IF_V(!GLEW_VERSION_2_0, ERR_UNAVAILABLE);

	program_id = glCreateProgram();
	FAIL_IF_V(program_id==0, ERR_COMPILATION_FAILED);
	if (!compile_stage(vertex_code, GL_VERTEX_SHADER, vertex_id)) {
		// Runs before the macro returns. A failed stage leaves its id at 0, so only what was
		// really made is deleted.
		release_program();
		FAIL_ALWAYS_V(ERR_COMPILATION_FAILED);
	}
	if (!compile_stage(fragment_code, GL_FRAGMENT_SHADER, fragment_id)) {
		release_program();
		FAIL_ALWAYS_V(ERR_COMPILATION_FAILED);
	}

	glAttachShader(program_id, vertex_id);
	glAttachShader(program_id, fragment_id);
	glLinkProgram(program_id);
	GLint status = 0;
	glGetProgramiv(program_id, GL_LINK_STATUS, &status);
	if (status) {
		linked = true;
		return OK;
	}

	GLint iloglen = 0;
	glGetProgramiv(program_id, GL_INFO_LOG_LENGTH, &iloglen);
	if (iloglen > 0)
		report_log("Shader Program LINK FAILED:\n", iloglen, read_program_log, program_id);
	// The log has to be read before this, since it belongs to the program deleted here.
	release_program();
	FAIL_IF_V(iloglen<=0, ERR_LINK_FAILED);
	FAIL_ALWAYS_V(ERR_LINK_FAILED);
}

Error Shader_GL2::set_code(const String &p_code, int p_stage) {
	if (p_stage == 0) {
		vertex_code = p_code;
		vertex_path = String();
	} else if (p_stage == 1) {
		fragment_code = p_code;
		fragment_path = String();
	}
	return link();
}

Error Shader_GL2::load(const String &p_path, int p_stage) {
	String code;
	{
		FileAccessHolder holder;
		FileAccess *f = holder.get();
		FAIL_IF_V(!f, ERR_UNCONFIGURED);
		Error err = f->open(p_path, FileAccess::READ);
		FAIL_IF_V(err, err);
		// One character per byte: no decoding.
		Uint8 byte = f->get_8();
		// End of file shows only after a read has gone past it, so each byte is tested before it
		// is appended and the failed read adds nothing.
		while (!f->eof_reached()) {
			code += String::CharType(byte);
			byte = f->get_8();
		}
		printf(p_stage == 1 ? "loading fragment: %s\n" : "loading vertex: %s\n", p_path.utf8().get_data());
	}

	// The path is stored after this call because set_code empties it. If the build fails, the new
	// source stays but its path remains empty.
	Error err = set_code(code, p_stage);
	FAIL_IF_V(err, err);
	if (p_stage == 0)
		vertex_path = p_path;
	else if (p_stage == 1)
		fragment_path = p_path;
	return OK;
}

String Shader_GL2::get_code(int p_stage) const {
	if (p_stage == 0)
		return vertex_code;
	if (p_stage == 1)
		return fragment_code;
	return String();
}

Shader_GL2::~Shader_GL2() {
	if (program_id)
		release_program();
}
