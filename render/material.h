// Material: the fixed-function drawing state of a surface (colours,
// switches, numeric parameters, textures, an optional shader and a further
// pass). All of it is reached through the reflective properties; the
// operations below are what the render list asks while recording.
//
// The virtual slots keep this order after the sixteen of IAPI: scripts
// derive from the class.
#pragma once

#include <initializer_list>

#include "types/iapi/iapi.h"

class Material : public IAPI {
public:
	static String get_type_static() { return "Material"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || IAPI::is_type(p_type); }

	// Elements sort by layer first, lower layers drawn first.
	virtual int get_layer() const = 0;
	// True when what the material draws must be blended.
	virtual bool has_alpha() const = 0;
	virtual bool has_scissor_enabled() const = 0;
};

// One property write of a ready-made material: the property's path and value.
struct MaterialSetting {
	const char *path;
	Variant value;
};

// Writes p_settings through p_material's properties, in order; the
// properties not named keep what they had.
inline void write_material_settings(Material *p_material, std::initializer_list<MaterialSetting> p_settings) {
	for (const MaterialSetting &setting : p_settings)
		p_material->set(setting.path, setting.value);
}
