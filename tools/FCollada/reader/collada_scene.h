// The visual scene as a tree of nodes. The root stands for the
// <visual_scene> itself: it carries the scene's name, an identity world
// transform, no transforms, no instances and no parent. Every other node has
// exactly one parent (top-level nodes have the root), its direct <node>
// children in document order, its instances in document order, and its
// transform elements in document order. All matrices are converted to Y up
// and metres; a node's world transform is its parent's world transform times
// its local one.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "collada_geometry.h"
#include "collada_material.h"
#include "collada_math.h"
#include "collada_skin.h"

namespace ColladaReader {

class Document;
class Node;
struct AnimationChannel;
struct UnitConversion;

// Numbers the importer compares: lights, cameras and <instance_node> are
// all INSTANCE_OTHER.
enum InstanceType {
	INSTANCE_OTHER = 0,
	INSTANCE_GEOMETRY = 1,
	INSTANCE_CONTROLLER = 2,
};

enum TransformType {
	TRANSFORM_MATRIX,
	TRANSFORM_TRANSLATE,
	TRANSFORM_ROTATE,
	TRANSFORM_SCALE,
	TRANSFORM_LOOKAT,
};

// One <matrix>, <translate>, <rotate>, <scale> or <lookat> of a node.
class Transform {
	friend class Loader;
	friend void sample_animation(const Node *, std::vector<float> &, std::vector<Matrix> &);

	TransformType type = TRANSFORM_MATRIX;
	std::string sid;
	float values[16] = {}; // as written: 16 (matrix, row after row), 3, 4 or 9
	Matrix matrix; // this element alone, converted

public:
	TransformType get_type() const { return type; }
	const std::string &get_sid() const { return sid; }
	const Matrix &get_matrix() const { return matrix; }
};

// A material bound to one polygon group of an instance's geometry.
class MaterialInstance {
	friend class Loader;

	std::string symbol;
	const PolygonGroup *target = nullptr;
	const Material *material = nullptr;

public:
	const std::string &get_symbol() const { return symbol; }
	const PolygonGroup *get_target() const { return target; }
	const Material *get_material() const { return material; }
};

class Instance {
	friend class Loader;

	InstanceType type = INSTANCE_OTHER;
	const Node *node = nullptr;
	const Entity *entity = nullptr; // the Geometry or Controller; null for others
	std::vector<std::unique_ptr<MaterialInstance>> material_instances;
	std::vector<const Node *> joints; // controller instances: one per skin joint

public:
	InstanceType get_type() const { return type; }
	const Node *get_node() const { return node; }
	const Entity *get_entity() const { return entity; }
	const Geometry *get_geometry() const; // geometry instances only
	const Controller *get_controller() const; // controller instances only
	// One per polygon group whose material symbol the instance binds, in
	// the order of the groups (a controller instance binds over the
	// geometry its skin deforms).
	size_t get_material_instance_count() const { return material_instances.size(); }
	const MaterialInstance *get_material_instance(size_t p_index) const;
	// Joint i is the node of the skin's joint i: the counts are equal.
	size_t get_joint_count() const { return joints.size(); }
	const Node *get_joint(size_t p_index) const;
};

class Node {
	friend class Loader;
	friend void sample_animation(const Node *, std::vector<float> &, std::vector<Matrix> &);

	std::string id;
	std::string sid;
	std::string name; // the name attribute, else the id, else empty
	bool joint = false;
	const Document *document = nullptr;
	const UnitConversion *conversion = nullptr;
	const Node *parent = nullptr;
	std::vector<const Node *> children;
	std::vector<std::unique_ptr<Instance>> instances;
	std::vector<Transform> transforms;
	Matrix local;
	Matrix world;
	std::vector<std::unique_ptr<AnimationChannel>> channels;

public:
	Node();
	~Node();
	const std::string &get_id() const { return id; }
	const std::string &get_sid() const { return sid; }
	const std::string &get_name() const { return name; }
	bool is_joint() const { return joint; } // type="JOINT"
	const Document *get_document() const { return document; }
	const Matrix &get_local_transform() const { return local; }
	const Matrix &get_world_transform() const { return world; }
	size_t get_parent_count() const { return parent ? 1 : 0; }
	const Node *get_parent(size_t p_index) const { return p_index == 0 ? parent : nullptr; }
	size_t get_child_count() const { return children.size(); }
	const Node *get_child(size_t p_index) const;
	size_t get_instance_count() const { return instances.size(); }
	const Instance *get_instance(size_t p_index) const;
	size_t get_transform_count() const { return transforms.size(); }
	const Transform *get_transform(size_t p_index) const;
};

// The animation of p_node's transforms, sampled: r_times gets the sorted
// union of the key times of every channel that targets them, r_matrices the
// node's converted local matrix at each time. An unanimated node gets none.
void sample_animation(const Node *p_node, std::vector<float> &r_times, std::vector<Matrix> &r_matrices);

} // namespace ColladaReader
