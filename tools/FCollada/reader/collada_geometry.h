// Geometry as the reader hands it over: a geometry entity owns one mesh, the
// mesh owns its float sources and its polygon groups, and each group lists
// its inputs with one flat index list per input. Every index in those lists
// was checked at load time against the element count of the input's source,
// so a reader of these objects never needs to bound-check them again.
// Positions and normals are already Y up and in metres; texture coordinates
// and colours are as written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ColladaReader {

class Loader;
class Mesh;

// Numbers the importer compares; the gaps are deliberate.
enum Semantic {
	SEMANTIC_OTHER = -1, // any semantic the importer does not read (tangents, ...)
	SEMANTIC_POSITION = 0,
	SEMANTIC_NORMAL = 2,
	SEMANTIC_TEXCOORD = 5,
	SEMANTIC_COLOR = 9,
};

enum EntityType {
	ENTITY_GEOMETRY = 8,
	ENTITY_CONTROLLER = 9,
};

// A library element that an instance refers to.
class Entity {
	friend class Loader;

protected:
	EntityType type;
	std::string id;
	std::string name;
	explicit Entity(EntityType p_type) : type(p_type) {}

public:
	virtual ~Entity();
	EntityType get_type() const { return type; }
	const std::string &get_id() const { return id; }
	const std::string &get_name() const { return name; }
};

// A <source> of floats: element i is values[i * stride .. i * stride + stride).
class Source {
	friend class Loader;

	std::string id;
	Semantic semantic = SEMANTIC_OTHER; // of the first input that reads it
	bool semantic_taken = false;
	uint32_t stride = 1;
	size_t element_count = 0;
	std::vector<float> values; // element_count * stride values

public:
	const std::string &get_id() const { return id; }
	Semantic get_semantic() const { return semantic; }
	uint32_t get_stride() const { return stride; }
	size_t get_element_count() const { return element_count; }
	const std::vector<float> &get_values() const { return values; }
};

// One input of a polygon group. Inputs at one offset share one index list;
// a VERTEX input stands for the inputs of <vertices>, each of which gets the
// VERTEX offset's list.
class Input {
	friend class Loader;

	Semantic semantic = SEMANTIC_OTHER;
	std::string semantic_name; // as written, e.g. "TEXCOORD"
	const Source *source = nullptr;
	uint32_t offset = 0;
	int set = -1; // the set attribute, -1 when absent
	const std::vector<uint32_t> *indices = nullptr;

public:
	Semantic get_semantic() const { return semantic; }
	const std::string &get_semantic_name() const { return semantic_name; }
	const Source *get_source() const { return source; }
	uint32_t get_offset() const { return offset; }
	int get_set() const { return set; }
	// One index per corner, each below get_source()->get_element_count().
	const std::vector<uint32_t> &get_indices() const { return *indices; }
};

// A <triangles>, <polylist>, <polygons>, <tristrips> or <trifans> element,
// read as the triangle list it stands for: its index lists hold three
// corners per triangle, each polygon cut into triangles that lie inside it
// and turn as it does (a convex one into a fan from its first corner), and
// strips turned so that every triangle keeps the winding of the first.
class PolygonGroup {
	friend class Loader;

	const Mesh *mesh = nullptr;
	std::string material_symbol;
	std::vector<std::unique_ptr<Input>> inputs;
	std::vector<std::unique_ptr<std::vector<uint32_t>>> index_lists; // one per offset in use

public:
	const Mesh *get_mesh() const { return mesh; }
	const std::string &get_material_symbol() const { return material_symbol; }
	size_t get_input_count() const { return inputs.size(); }
	const Input *get_input(size_t p_index) const;
	// The first input with that semantic, or null.
	const Input *find_input(Semantic p_semantic) const;
};

class Geometry;

class Mesh {
	friend class Loader;

	const Geometry *geometry = nullptr;
	std::vector<std::unique_ptr<Source>> sources; // document order
	std::vector<std::unique_ptr<PolygonGroup>> groups;

public:
	const Geometry *get_geometry() const { return geometry; }
	size_t get_source_count() const { return sources.size(); }
	const Source *get_source(size_t p_index) const;
	// The first source, in document order, whose semantic is p_semantic.
	const Source *find_source_by_semantic(Semantic p_semantic) const;
	size_t get_polygon_group_count() const { return groups.size(); }
	const PolygonGroup *get_polygon_group(size_t p_index) const;
};

class Geometry : public Entity {
	friend class Loader;

	std::unique_ptr<Mesh> mesh; // null for splines and other non-mesh geometry

public:
	Geometry() : Entity(ENTITY_GEOMETRY) {}
	const Mesh *get_mesh() const { return mesh.get(); }
};

} // namespace ColladaReader
