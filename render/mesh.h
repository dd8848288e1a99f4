// Mesh: an ordered list of surfaces drawn and stored as one object, as mesh
// nodes, the renderer's render_mesh and scripts see it. The bounding box of
// all surfaces and the list of all their triangles are computed here, through
// the virtual operations, so they serve every driver.
//
// The virtual slots keep this order after the sixteen of IAPI: scripts
// derive from the class.
#pragma once

#include "render/surface.h"
#include "types/dvector.h"
#include "types/math/face3.h"

class Mesh : public IAPI {
public:
	static String get_type_static() { return "Mesh"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || IAPI::is_type(p_type); }

	// New entries are null, removed ones released.
	virtual void set_surface_count(int p_count) = 0;
	virtual int get_surface_count() const = 0;
	virtual void add_surface(IRef<Surface> p_surface) = 0;
	virtual void set_surface(int p_index, IRef<Surface> p_surface) = 0;
	virtual IRef<Surface> get_surface(int p_index) const = 0;
	// The union of the surfaces' boxes; the zero box without surfaces.
	// Null entries are skipped.
	virtual Rect3 get_AABB() const;

	// Every triangle of the PRIMITIVE_TRIANGLES surfaces, in surface order,
	// for building collision shapes; prints its progress. Null entries are
	// skipped.
	DVector<Face3> get_faces() const;
};
