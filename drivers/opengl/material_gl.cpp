/*
 * Gives a material's fields their property paths through one static table, which setting, reading
 * and listing all share, so a path cannot differ between them. A lookup yields a row, and the
 * member pointer set in that row selects both the field and the Variant conversion. The two
 * references "shader" and "next_pass" are matched by name before any lookup. Hints are chosen by
 * path alone, apart from the table, and has_alpha() sums up the fields that make a material blend.
 */
#include "drivers/opengl/material_gl.h"

namespace {

// One listed property: its path, its type and the one field it reaches (the
// other member pointers stay null). "next_pass" reaches no field here: it is
// the one material reference.
struct Field {
	const char *path;
	Variant::Type type;
	// Whichever of these pointers is set decides the conversion in set() and get(); type only goes
	// into the listing, so a row's type and pointer have to agree.
	Sint32 Material_GL::*integer;
	Color Material_GL::*color;
	bool Material_GL::*flag;
	float Material_GL::*real;
	IRef<Texture_GL> Material_GL::*texture;
};

} // namespace

// In listing order, which is also the order a stored material is rebuilt in.
static const Field fields[] = {
	{ "layer", Variant::INT, &Material_GL::layer, nullptr, nullptr, nullptr, nullptr },
	{ "color/ambient", Variant::COLOR, nullptr, &Material_GL::ambient, nullptr, nullptr, nullptr },
	{ "color/diffuse", Variant::COLOR, nullptr, &Material_GL::diffuse, nullptr, nullptr, nullptr },
	{ "color/specular", Variant::COLOR, nullptr, &Material_GL::specular, nullptr, nullptr, nullptr },
	{ "color/emission", Variant::COLOR, nullptr, &Material_GL::emission, nullptr, nullptr, nullptr },
	{ "flags/visible", Variant::BOOL, nullptr, nullptr, &Material_GL::visible, nullptr, nullptr },
	{ "flags/double_sided", Variant::BOOL, nullptr, nullptr, &Material_GL::double_sided, nullptr, nullptr },
	{ "flags/invert_normals", Variant::BOOL, nullptr, nullptr, &Material_GL::invert_normals, nullptr, nullptr },
	{ "flags/shaded", Variant::BOOL, nullptr, nullptr, &Material_GL::shaded, nullptr, nullptr },
	{ "flags/draw_z", Variant::BOOL, nullptr, nullptr, &Material_GL::draw_z, nullptr, nullptr },
	{ "flags/test_z", Variant::INT, &Material_GL::test_z, nullptr, nullptr, nullptr, nullptr },
	{ "flags/wireframe", Variant::BOOL, nullptr, nullptr, &Material_GL::wireframe, nullptr, nullptr },
	{ "flags/scissor_alpha", Variant::BOOL, nullptr, nullptr, &Material_GL::scissor_alpha, nullptr, nullptr },
	{ "vars/transparency", Variant::REAL, nullptr, nullptr, nullptr, &Material_GL::transparency, nullptr },
	{ "vars/shininess", Variant::REAL, nullptr, nullptr, nullptr, &Material_GL::shininess, nullptr },
	{ "vars/line_thickness", Variant::REAL, nullptr, nullptr, nullptr, &Material_GL::line_thickness, nullptr },
	{ "vars/normalmap_depth", Variant::REAL, nullptr, nullptr, nullptr, &Material_GL::normalmap_depth, nullptr },
	{ "vars/scissor_alpha_treshold", Variant::REAL, nullptr, nullptr, nullptr, &Material_GL::scissor_alpha_treshold, nullptr },
	{ "textures/diffuse", Variant::IOBJ, nullptr, nullptr, nullptr, nullptr, &Material_GL::diffuse_texture },
	{ "textures/reflection", Variant::IOBJ, nullptr, nullptr, nullptr, nullptr, &Material_GL::reflection_texture },
	{ "textures/specular", Variant::IOBJ, nullptr, nullptr, nullptr, nullptr, &Material_GL::specular_texture },
	{ "textures/normalmap", Variant::IOBJ, nullptr, nullptr, nullptr, nullptr, &Material_GL::normalmap_texture },
	{ "next_pass", Variant::IOBJ, nullptr, nullptr, nullptr, nullptr, nullptr },
};

// An exact match by linear search. The result points into the static table and stays valid; null
// means no such row, which is also the answer for "shader".
static const Field *find_field(const String &p_path) {
	for (const Field &field : fields) {
		if (p_path == field.path)
			return &field;
	}
	return nullptr;
}

void Material_GL::set(String p_path, const Variant &p_value) {
	if (p_path == "shader") {
		shader = IRef<Shader_GL2>(p_value.get_IOBJ());
		return;
	}
	// This has to come before the lookup: the row of "next_pass" has no member pointer, so the
	// value would pass every branch below and be dropped.
	if (p_path == "next_pass") {
		next_pass = IRef<Material_GL>(p_value.get_IOBJ());
		return;
	}
	const Field *field = find_field(p_path);
	// An unknown path changes nothing. The function has to end here, since field is dereferenced
	// below.
	if (!field) {
		REPORT((String("Path: ") + p_path + " not found").utf8().get_data());
		FAIL_ALWAYS();
	}
	// For "color/diffuse" only the color pointer is set, so the value goes through get_color()
	// into diffuse. A null member pointer tests false, while one to the first field of the class
	// still tests true.
	if (field->integer)
		this->*field->integer = p_value.get_int();
	else if (field->color)
		this->*field->color = p_value.get_color();
	else if (field->flag)
		this->*field->flag = p_value.get_bool();
	else if (field->real)
		this->*field->real = float(p_value.get_real());
	else if (field->texture)
		this->*field->texture = IRef<Texture_GL>(p_value.get_IOBJ());
}

Variant Material_GL::get(String p_path) {
	if (p_path == "shader")
		return Variant(IObjRef(shader));
	// Handled before the lookup because the last line of this function would otherwise go through
	// the null texture pointer of this row.
	if (p_path == "next_pass")
		return Variant(IObjRef(next_pass));
	const Field *field = find_field(p_path);
	if (!field) {
		REPORT((String("Unexisting property ") + p_path).utf8().get_data());
		FAIL_ALWAYS_V(Variant());
	}
	if (field->integer)
		return Variant(this->*field->integer);
	if (field->color)
		return Variant(this->*field->color);
	if (field->flag)
		return Variant(this->*field->flag);
	// Widening shows the float's rounding: a stored 0.2f reads back as about 0.200000003.
	if (field->real)
		return Variant(double(this->*field->real));
	// Only texture rows get this far, which holds as long as every row but "next_pass" sets one
	// pointer.
	return Variant(IObjRef(this->*field->texture));
}

void Material_GL::get_property_list(List<PropertyInfo> *p_list) {
	for (const Field &field : fields)
		p_list->push_back(PropertyInfo(field.type, field.path, PropertyInfo::USAGE_DEFAULT));
}

// Hints describe the expected values to whoever asks; set() does not consult them, so a layer of
// 5000 is stored as given.
IAPI::PropertyHint Material_GL::get_property_hint(String p_path) {
	if (p_path == "layer")
		return PropertyHint(PropertyHint::HINT_RANGE, "-1000,1000,1");
	// A prefix test: a new "vars/" row gets this range without a change here.
	if (p_path.find("vars/") == 0)
		return PropertyHint(PropertyHint::HINT_RANGE, "0,1,0.0001");
	if (p_path.find("textures/") == 0)
		return PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Texture");
	if (p_path == "next_pass")
		return PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Material");
	// The names stand in the order of the stored values, counted from 0: the default test_z of 2
	// is "Less".
	if (p_path == "flags/test_z")
		return PropertyHint(PropertyHint::HINT_ENUM, "None,Never,Less,Equal,Less or equal,Greater,Not equal,Greater or equal,Always");
	return PropertyHint();
}

// The order of the tests matters. Scissor alpha wins over everything, so a material with
// transparency 0.5 and scissor_alpha set still answers false, and the rasterizer then keeps depth
// writes on when it applies the material.
bool Material_GL::has_alpha() const {
	if (scissor_alpha)
		return false;
	if (transparency > 0)
		return true;
	// Only the diffuse texture counts; alpha in the reflection, specular or normal map textures
	// does not change the answer.
	if (!diffuse_texture.is_null())
		return diffuse_texture->has_alpha();
	return false;
}

IAPIRef Material_GL::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<Material_GL> material;
	material.create();
	return material;
}
