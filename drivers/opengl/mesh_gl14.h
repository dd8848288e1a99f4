// Mesh_GL14: the OpenGL driver's mesh, a list of surface handles. Entries may
// be null (set_surface_count makes them so); one surface may sit in several
// meshes.
//
// Stored as "surface_count", one "surfaces/i" per entry and "skip_presave",
// which set takes back in that order: the count first, then each surface.
#pragma once

#include "drivers/opengl/surface_gl14.h"
#include "render/mesh.h"
#include "types/vector.h"

class Mesh_GL14 : public Mesh {
public:
	Vector<IRef<Surface_GL14>> surfaces;
	bool skip_presave = false; // only changes the answer to "needs_presave"

	static String get_type_static() { return "Mesh_GL14"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || Mesh::is_type(p_type); }
	String persist_as() const override { return Mesh::get_type_static(); }

	// Unknown paths are ignored without a report.
	void set(String p_path, const Variant &p_value) override;
	// Unknown paths yield nil without a report.
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;
	// "needs_presave": true unless skip_presave is set.
	Variant call(String p_method, const List<Variant> &p_params) override;

	// The count is not limited (its hint only advises up to 1023); what the
	// pool cannot hold is refused by the array.
	void set_surface_count(int p_count) override;
	int get_surface_count() const override { return surfaces.size(); }
	// A surface of another driver is kept as a null entry.
	void add_surface(IRef<Surface> p_surface) override;
	void set_surface(int p_index, IRef<Surface> p_surface) override;
	IRef<Surface> get_surface(int p_index) const override;

	// The instance function of the persistent type "Mesh": an empty mesh;
	// there are no creation parameters.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);
};
