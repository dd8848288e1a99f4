// Controllers: a skin binds a source geometry to joints, with one inverse
// bind pose per joint (converted like every matrix) and the influences of
// each vertex as written, joint index -1 (the bind shape) included. Joint
// indices other than -1 are below the joint count and the influence list has
// one entry per vertex of the source geometry: both were checked at load.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "collada_geometry.h"
#include "collada_math.h"

namespace ColladaReader {

struct Influence {
	int32_t joint; // index into the skin's joints, or -1
	float weight;
};

class Skin {
	friend class Loader;

	const Geometry *source_geometry = nullptr;
	std::vector<std::string> joint_names; // the sids or ids as written
	bool joints_are_ids = false; // an IDREF_array: names are node ids, not sids
	std::vector<Matrix> inverse_bind_poses; // one per joint
	std::vector<std::vector<Influence>> influences; // one list per vertex

public:
	const Geometry *get_source_geometry() const { return source_geometry; }
	size_t get_joint_count() const { return joint_names.size(); }
	const std::string &get_joint_name(size_t p_index) const;
	// The identity for an index past the joints.
	const Matrix &get_inverse_bind_pose(size_t p_index) const;
	size_t get_vertex_count() const { return influences.size(); }
	// Empty for a vertex past the list.
	const std::vector<Influence> &get_influences(size_t p_vertex) const;
};

// A <controller>: a skin, or a morph (which offers only its base geometry).
class Controller : public Entity {
	friend class Loader;

	std::unique_ptr<Skin> skin;
	const Geometry *base_geometry = nullptr;

public:
	Controller() : Entity(ENTITY_CONTROLLER) {}
	const Skin *get_skin() const { return skin.get(); }
	// The geometry the controller deforms, through any controllers it
	// stacks on; material instances bind over its polygon groups.
	const Geometry *get_base_geometry() const { return base_geometry; }
};

} // namespace ColladaReader
