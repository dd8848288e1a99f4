// ParticleSystemNode's reflective properties: "max_particles",
// "descriptors_number" and "systems/<i>/<parameter>" for each descriptor.
// The paths come from scripts and stored objects: a descriptor index is
// checked against the descriptors before anything is read or written.
#include "scene/nodes/particle_system_node.h"

#include <cmath>

typedef ParticleSystemNode::ParticleSystemDescriptor Descriptor;

static const char *const SYSTEM_PATH_PREFIX = "systems/";
static const int SYSTEM_PATH_PREFIX_LENGTH = 8;

// The parameters that are plain floats, "life" among them (whose setter
// does more). The listed ones come first, in the order the property list
// gives them; the spin parameters are read and written but never listed,
// so they are neither shown nor saved.
struct RealParameter {
	const char *name;
	float Descriptor::*field;
};

static const RealParameter REAL_PARAMETERS[] = {
	{ "life", &Descriptor::life },
	{ "spread", &Descriptor::spread },
	{ "emission_rate", &Descriptor::emission_rate },
	{ "energy_min", &Descriptor::energy_min },
	{ "energy_max", &Descriptor::energy_max },
	{ "speed_min", &Descriptor::speed_min },
	{ "speed_max", &Descriptor::speed_max },
	{ "gravity_min", &Descriptor::gravity_min },
	{ "gravity_max", &Descriptor::gravity_max },
	{ "radial_acc_min", &Descriptor::radial_acc_min },
	{ "radial_acc_max", &Descriptor::radial_acc_max },
	{ "tang_acc_min", &Descriptor::tang_acc_min },
	{ "tang_acc_max", &Descriptor::tang_acc_max },
	{ "size_start", &Descriptor::size_start },
	{ "size_end", &Descriptor::size_end },
	{ "size_var", &Descriptor::size_var },
	{ "color_var", &Descriptor::color_var },
	{ "spin_start", &Descriptor::spin_start },
	{ "spin_end", &Descriptor::spin_end },
	{ "spin_var", &Descriptor::spin_var },
};

static float Descriptor::*real_field(const String &p_name) {
	for (const RealParameter &parameter : REAL_PARAMETERS) {
		if (p_name == parameter.name)
			return parameter.field;
	}
	return nullptr;
}

// The 21 listed parameters of a descriptor, in order, with their types.
struct ListedParameter {
	const char *name;
	Variant::Type type;
};

static const ListedParameter LISTED_PARAMETERS[] = {
	{ "life", Variant::REAL },
	{ "spread", Variant::REAL },
	{ "emission_rate", Variant::REAL },
	{ "energy_min", Variant::REAL },
	{ "energy_max", Variant::REAL },
	{ "speed_min", Variant::REAL },
	{ "speed_max", Variant::REAL },
	{ "gravity_min", Variant::REAL },
	{ "gravity_max", Variant::REAL },
	{ "radial_acc_min", Variant::REAL },
	{ "radial_acc_max", Variant::REAL },
	{ "tang_acc_min", Variant::REAL },
	{ "tang_acc_max", Variant::REAL },
	{ "size_start", Variant::REAL },
	{ "size_end", Variant::REAL },
	{ "size_var", Variant::REAL },
	{ "texture", Variant::IOBJ },
	{ "color_start", Variant::COLOR },
	{ "color_end", Variant::COLOR },
	{ "color_var", Variant::REAL },
	{ "emit_when_dead", Variant::INT },
};

static bool is_system_path(const String &p_path) {
	return p_path.left(SYSTEM_PATH_PREFIX_LENGTH) == SYSTEM_PATH_PREFIX;
}

static bool path_ends_with(const String &p_path, const char *p_ending) {
	String ending = p_ending;
	int from = p_path.length() - ending.length();
	return from >= 0 && p_path.substr(from, ending.length()) == ending;
}

bool ParticleSystemNode::read_system_path(const String &p_path, int &r_descriptor, String &r_parameter) const {
	// "systems/<i>/<parameter>": the index is read up to any "."; the
	// parameter is the third piece.
	int sys = p_path.get_slice("/", 1).to_int();
	FAIL_INDEX_V(sys, this->get_descriptors_number(), false);
	r_descriptor = sys;
	r_parameter = p_path.get_slice("/", 2);
	return true;
}

void ParticleSystemNode::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "descriptors_number") {
		set_descriptors_number(p_value.get_int());
		return;
	}
	if (p_path == "max_particles") {
		set_max_particles(p_value.get_int());
		return;
	}
	int index;
	String parameter;
	if (!is_system_path(p_path) || !read_system_path(p_path, index, parameter))
		return;

	Descriptor &d = descriptors[index];
	if (float Descriptor::*field = real_field(parameter)) {
		// Read as the float it is kept in: a rate, an energy or a size that
		// is not a number, or beyond a float, would stall the slots on the
		// descriptor or keep its particles alive for good.
		float value = float(p_value.get_number_checked());
		FAIL_IF(!std::isfinite(value));
		if (parameter == "life")
			set_descriptor_life(index, value);
		else
			d.*field = value;
	} else if (parameter == "texture") {
		// Anything but a texture reports through the cast and leaves none.
		d.texture = IRef<Texture>(p_value.get_IOBJ());
	} else if (parameter == "color_start") {
		d.color_start = p_value.get_color();
	} else if (parameter == "color_end") {
		d.color_end = p_value.get_color();
	} else if (parameter == "emit_when_dead") {
		d.emit_when_dead = p_value.get_int();
	} else {
		// An unknown parameter is told by its own name.
		report_error(__FILE__, __LINE__, parameter.utf8().get_data());
	}
}

void ParticleSystemNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "descriptors_number") {
		r_value = get_descriptors_number();
		return;
	}
	if (p_path == "max_particles") {
		r_value = get_max_particles();
		return;
	}
	int index;
	String parameter;
	if (!is_system_path(p_path) || !read_system_path(p_path, index, parameter))
		return;

	const Descriptor &d = descriptors[index];
	if (float Descriptor::*field = real_field(parameter))
		r_value = double(d.*field);
	else if (parameter == "texture")
		r_value = IObjRef(d.texture);
	else if (parameter == "color_start")
		r_value = d.color_start;
	else if (parameter == "color_end")
		r_value = d.color_end;
	else if (parameter == "emit_when_dead")
		r_value = double(d.emit_when_dead); // listed as INT, read as a real
}

void ParticleSystemNode::_get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::INT, "max_particles"));
	p_list->push_back(PropertyInfo(Variant::INT, "descriptors_number"));
	for (int i = 0; i < get_descriptors_number(); i++) {
		String prefix = String(SYSTEM_PATH_PREFIX) + String::num(i) + "/";
		for (const ListedParameter &parameter : LISTED_PARAMETERS)
			p_list->push_back(PropertyInfo(parameter.type, prefix + parameter.name));
	}
}

void ParticleSystemNode::_get_property_hint(const String &p_path, PropertyHint &r_hint) {
	if (p_path == "descriptors_number")
		r_hint = PropertyHint(PropertyHint::HINT_RANGE, "0,16,1");
	else if (path_ends_with(p_path, "/texture"))
		r_hint = PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Texture");
	else if (path_ends_with(p_path, "/emit_when_dead"))
		r_hint = PropertyHint(PropertyHint::HINT_RANGE, "-1,15,1");
}
