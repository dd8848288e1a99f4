/*
 * Holds a mesh's surface references and offers them twice: through typed calls for drawing code
 * and through property paths for storage. Both ways work on the same list. Setting a "surfaces/i"
 * path only replaces an existing entry and never lengthens the list, so the count has to be set
 * before the surfaces.
 */
#include "drivers/opengl/mesh_gl14.h"

#include <cstdio>

// The entry index of a "surfaces/i" path.
static int surface_index_of(const String &p_path) {
	// "surfaces/12" gives 12. The range is not checked here; both callers do that against the
	// current size.
	return p_path.get_slice("/", 1).to_int();
}

void Mesh_GL14::set(String p_path, const Variant &p_value) {
	if (p_path == "surface_count") {
		set_surface_count(p_value.get_int());
	} else if (p_path.find("surfaces/") == 0) {
		int idx = surface_index_of(p_path);
		FAIL_INDEX(idx, surfaces.size());
		surfaces.set(idx, IRef<Surface_GL14>(p_value.get_IOBJ()));
	} else if (p_path == "skip_presave") {
		skip_presave = p_value.get_bool();
	}
}

Variant Mesh_GL14::get(String p_path) {
	if (p_path == "surface_count")
		return Variant(surfaces.size());
	if (p_path.find("surfaces/") == 0) {
		int idx = surface_index_of(p_path);
		FAIL_INDEX_V(idx, surfaces.size(), Variant());
		return Variant(IObjRef(surfaces.get(idx)));
	}
	if (p_path == "skip_presave")
		return Variant(skip_presave);
	return Variant();
}

void Mesh_GL14::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::INT, "surface_count"));
	for (int i = 0; i < surfaces.size(); i++) {
		// Room enough: "surfaces/" takes 9 characters, an int index at most 10 digits, and the
		// terminator 1.
		char path[32];
		snprintf(path, sizeof(path), "surfaces/%i", i);
		p_list->push_back(PropertyInfo(Variant::IOBJ, path));
	}
	p_list->push_back(PropertyInfo(Variant::BOOL, "skip_presave"));
}

IAPI::PropertyHint Mesh_GL14::get_property_hint(String p_path) {
	if (p_path == "surface_count")
		return PropertyHint(PropertyHint::HINT_RANGE, "0,1023,1");
	// "surface_count" does not match this prefix, as it has an underscore where the "s" would be.
	if (p_path.find("surfaces") == 0)
		return PropertyHint(PropertyHint::HINT_IOBJ_TYPE, "Surface");
	return PropertyHint();
}

Variant Mesh_GL14::call(String p_method, const List<Variant> &p_params) {
	if (p_method == "needs_presave")
		return Variant(!skip_presave);
	// Any other method name yields nil without a report.
	return Variant();
}

void Mesh_GL14::set_surface_count(int p_count) {
	// A smaller count drops the references past the new end.
	surfaces.resize(p_count);
}

void Mesh_GL14::add_surface(IRef<Surface> p_surface) {
	surfaces.push_back(IRef<Surface_GL14>(p_surface));
}

void Mesh_GL14::set_surface(int p_index, IRef<Surface> p_surface) {
	FAIL_INDEX(p_index, surfaces.size());
	surfaces.set(p_index, IRef<Surface_GL14>(p_surface));
}

// A null result has two meanings: the index is out of range, or the entry itself is null. Compare
// with get_surface_count() to tell them apart.
IRef<Surface> Mesh_GL14::get_surface(int p_index) const {
	FAIL_INDEX_V(p_index, surfaces.size(), IRef<Surface>());
	return IRef<Surface>(surfaces.get(p_index));
}

IAPIRef Mesh_GL14::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<Mesh_GL14> mesh;
	mesh.create();
	return mesh;
}
