// Shader_GL2: the OpenGL driver's shader, over the GL 2.0 shader entry
// points. It holds a vertex and a fragment source and, while both are set
// and build, one linked program. Every set_code and every successful load
// rebuilds from scratch, so setting the second stage is what builds the
// program; a failed build leaves no program. The fixed-function rasterizer
// never binds it.
//
// Lifecycle: empty -> one stage set (no program) -> both set: linked, or
// failed (no program). The GL objects are released by the next link and by
// the destructor, on the thread of the context.
#pragma once

#include "render/shader.h"

class Shader_GL2 : public Shader {
public:
	String vertex_path; // the file of the vertex source; empty when set in code
	String vertex_code;
	Uint32 vertex_id = 0; // GL shader name; 0 for none
	String fragment_path;
	String fragment_code;
	Uint32 fragment_id = 0;
	Sint32 parameter = 1; // stored and reported only
	bool linked = false;
	Uint32 program_id = 0; // GL program name; 0 for none

	static String get_type_static() { return "Shader_GL2"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || Shader::is_type(p_type); }

	// No properties: nothing is listed, set does nothing, get yields nil.
	void set(String p_path, const Variant &p_value) override {}
	Variant get(String p_path) override { return Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) override {}

	int get_parameter() const override { return parameter; }
	void set_parameter(int p_parameter) override { parameter = p_parameter; }
	// Stage 0 is the vertex source, 1 the fragment source; another stage
	// changes no source but still relinks. The source's path is emptied.
	Error set_code(const String &p_code, int p_stage) override;
	// Each byte of the file becomes one character. A file that cannot be
	// opened returns the open error and changes nothing.
	Error load(const String &p_path, int p_stage) override;
	// Empty for a stage other than 0 and 1.
	String get_code(int p_stage) const override;
	// ERR_COMPILATION_FAILED or ERR_LINK_FAILED (reported with GL's log)
	// when the sources do not build; OK without building while a source is
	// missing.
	Error link() override;

	Shader_GL2() {}
	~Shader_GL2() override;

private:
	// Deletes the program and both shaders, if any.
	void release_program();
};
