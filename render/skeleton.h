// Skeleton: the bone matrices with which skinned surfaces are deformed. The
// scene writes the posed matrices each frame; the renderer reads them.
//
// The virtual slots keep this order after the sixteen of IAPI: scripts
// derive from the class.
#pragma once

#include "types/iapi/iapi.h"
#include "types/math/matrix4.h"

class Skeleton : public IAPI {
public:
	static String get_type_static() { return "Skeleton"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || IAPI::is_type(p_type); }

	virtual void set_bone_matrix(int p_bone_idx, const Matrix4 &p_matrix) = 0;
	virtual Matrix4 get_bone_matrix(int p_bone_idx) const = 0;
	virtual int get_bone_count() const = 0;
	// Replaces every bone by p_bone_count identity matrices.
	virtual void create(int p_bone_count) = 0;
};
