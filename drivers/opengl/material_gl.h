// Material_GL: the OpenGL driver's material, a plain holder of the
// fixed-function state the rasterizer applies before it draws a surface or
// a primitive. Every field is reached through a property path
// ("color/diffuse", "flags/test_z", "vars/shininess", "textures/diffuse",
// "next_pass", "shader"); the rasterizer reads the fields directly.
//
// Any next_pass chain is accepted, one that leads back to itself included:
// the rasterizer draws each material of a chain once. "shader" can be set and read but
// is not listed, so it is neither edited nor stored.
#pragma once

#include "drivers/opengl/shader_gl2.h"
#include "drivers/opengl/texture_gl.h"
#include "render/material.h"
#include "types/math/color.h"

class Material_GL : public Material {
public:
	Sint32 layer = 0;
	Color ambient = Color(40, 40, 40, 255);
	Color diffuse = Color(180, 180, 180, 255);
	Color specular = Color(40, 40, 40, 255);
	Color emission = Color(0, 0, 0, 255);
	bool visible = true;
	bool double_sided = false;
	bool invert_normals = false;
	bool shaded = true;
	bool draw_z = true;
	Sint32 test_z = 2; // a Renderer::DEPTH_TEST_ value, 0 to 8; not enforced
	bool wireframe = false;
	bool scissor_alpha = false;
	float transparency = 0.0f; // 0 opaque; the drawn diffuse alpha is 1 - this
	float shininess = 0.2f; // drawn as shininess x 255
	float line_thickness = 1.0f;
	float normalmap_depth = 0.7f;
	float scissor_alpha_treshold = 0.0f; // alpha test reference, 0..1
	IRef<Texture_GL> diffuse_texture;
	IRef<Texture_GL> reflection_texture; // a sphere map when there is no diffuse texture
	IRef<Texture_GL> specular_texture;
	IRef<Texture_GL> normalmap_texture;
	IRef<Material_GL> next_pass;
	IRef<Shader_GL2> shader;
	// The rasterizer's only: the surface batch the material was last drawn
	// in as a pass, so a next_pass chain that comes back is drawn once.
	Uint32 pass_stamp = 0;

	static String get_type_static() { return "Material_GL"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || Material::is_type(p_type); }
	String persist_as() const override { return Material::get_type_static(); }

	// Values are converted as Variant converts them; an object of another
	// class becomes a null reference. No range is enforced.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;

	int get_layer() const override { return layer; }
	// Never with scissor alpha; otherwise with transparency, or when the
	// diffuse texture has alpha.
	bool has_alpha() const override;
	bool has_scissor_enabled() const override { return scissor_alpha; }

	// The instance function of the persistent type "Material": a default
	// material; there are no creation parameters.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);
};
