// Skeleton_GL: the OpenGL driver's skeleton, an owned array of bone matrices
// that the scene writes and the rasterizer reads when it skins vertices on
// the processor. The rasterizer reads `bones` and `bone_count` directly and
// checks every bone index of a vertex against `bone_count`.
//
// Stored as "bone_count" (a creation parameter) and one "bone[i]" property
// per bone, so a stored skeleton is made with its count and then gets its
// matrices through set. It is stored under its class name; the renderer
// registers "Skeleton" and "Skeleton_GL" with instance_func.
//
// Invariant: bones holds exactly bone_count matrices (null when 0), and
// bone_count is 0 or 1 to MAX_BONES.
#pragma once

#include "render/skeleton.h"

class Skeleton_GL : public Skeleton {
public:
	enum {
		MAX_BONES = 0xFFF,
	};

	Matrix4 *bones = nullptr; // from pool_new_array
	Sint32 bone_count = 0;

	static String get_type_static() { return "Skeleton_GL"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || Skeleton::is_type(p_type); }

	// Only "bone[i]" paths are written; others, "bone_count" included, are
	// ignored without a report.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;

	void set_bone_matrix(int p_bone_idx, const Matrix4 &p_matrix) override;
	// The identity for a bone that does not exist.
	Matrix4 get_bone_matrix(int p_bone_idx) const override;
	int get_bone_count() const override { return bone_count; }
	// 1 to MAX_BONES identity matrices; any other count is refused and the
	// skeleton kept as it was.
	void create(int p_bone_count) override;

	// The instance function of the persistent types "Skeleton" and
	// "Skeleton_GL": a skeleton of the INT "bone_count"; a null handle when
	// the parameter is missing or of another type.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	Skeleton_GL() {}
	~Skeleton_GL() override;
};
