// Builds a DocumentData from a COLLADA file. The flow:
//   load -> parse (libxml2) -> map every id -> read <asset> (up axis, unit)
//        -> build the node tree of <scene><instance_visual_scene>
//        -> resolve the instances (geometry, controllers, materials, joints;
//           each library element is built once, when first referenced)
//        -> attach animation channels to the nodes they drive.
// Every step checks what it reads against what is present and stops at the
// first fault with one error naming the element and its line. Nothing the
// document says is used to size an allocation before it has been checked
// against the values actually there.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "document_data.h"
#include "xml_tree.h"

namespace ColladaReader {

class Loader {
public:
	Loader(const Document *p_document, DocumentData &p_data, std::vector<std::string> &r_errors);
	~Loader();
	bool load(const std::string &p_path);

private:
	const Document *document;
	DocumentData &data;
	std::vector<std::string> &errors;
	xmlDocPtr xml_document = nullptr;

	std::unordered_map<std::string, const xmlNode *> ids;
	std::unordered_map<std::string, Node *> nodes_by_id; // of the built scene
	std::vector<std::pair<Instance *, const xmlNode *>> pending_instances; // document order
	std::unordered_map<const xmlNode *, Geometry *> geometry_cache;
	std::unordered_map<const xmlNode *, Controller *> controller_cache;
	std::unordered_set<const xmlNode *> controllers_in_progress; // guards <skin source> cycles
	std::unordered_map<const xmlNode *, Material *> material_cache;
	std::unordered_map<const xmlNode *, Effect *> effect_cache;
	std::unordered_map<const xmlNode *, Image *> image_cache;

	// Records "<element id="..."> at line N: message" and returns false.
	bool fail(const xmlNode *p_at, const std::string &p_message);
	// Records the same form as a warning: something left out of a document
	// that loads all the same.
	void warn(const xmlNode *p_at, const std::string &p_message);
	void map_ids(const xmlNode *p_root);
	bool read_asset(const xmlNode *p_collada);

	// References: "#id" names an element of this document; p_element is the
	// element name it must have (null: any). Null, with the error recorded,
	// otherwise.
	const xmlNode *resolve_url(const xmlNode *p_at, const std::string &p_url, const char *p_element);
	// A bare id, as in <init_from> of a surface or a texture's image.
	const xmlNode *find_id(const std::string &p_id, const char *p_element) const;

	// Numbers and lists. Every token must parse; p_at names the culprit.
	bool read_floats(const xmlNode *p_at, std::vector<float> &r_values);
	bool read_integers(const xmlNode *p_at, std::vector<int64_t> &r_values);
	bool read_names(const xmlNode *p_at, std::vector<std::string> &r_names);
	// An unsigned attribute; absent gives p_default unless p_required.
	bool read_count(const xmlNode *p_at, const char *p_attribute, bool p_required, uint64_t p_default, uint64_t &r_value);
	bool read_fixed_floats(const xmlNode *p_at, size_t p_count, float *r_values);

	// An accessor's count elements of stride values from offset, against
	// the p_available values of its array.
	bool check_accessor(const xmlNode *p_accessor, uint64_t p_count, uint64_t p_stride, uint64_t p_offset, size_t p_available);
	// <source> with a float_array: the accessor's count, stride and offset
	// checked against the array's values.
	bool load_float_source(const xmlNode *p_source, Source &r_source);
	// <source> with a Name_array or IDREF_array; r_idref tells which.
	bool load_name_source(const xmlNode *p_source, std::vector<std::string> &r_names, bool &r_idref);

	// Scene.
	bool load_scene(const xmlNode *p_collada);
	bool load_node(const xmlNode *p_element, Node *p_parent);
	bool load_transform(const xmlNode *p_element, Transform &r_transform);
	bool resolve_instances();
	bool resolve_instance(Instance &r_instance, const xmlNode *p_element);
	const Geometry *resolve_base_geometry(const xmlNode *p_at, const std::string &p_url);
	bool bind_materials(const xmlNode *p_element, const Geometry *p_geometry, Instance &r_instance);
	bool resolve_joints(const xmlNode *p_element, const Skin &p_skin, Instance &r_instance);

	// Geometry.
	static void take_semantic(Source &r_source, Semantic p_semantic);
	Geometry *get_geometry(const xmlNode *p_element);
	bool load_mesh(const xmlNode *p_element, Mesh &r_mesh);
	struct VertexInput {
		std::string semantic;
		Source *source;
	};
	bool load_polygon_group(const xmlNode *p_element, const xmlNode *p_vertices, const std::vector<VertexInput> &p_vertex_inputs,
			const std::unordered_map<const xmlNode *, Source *> &p_sources, Mesh &r_mesh);
	// The indices of a <p>: whole corners of p_stride indices each.
	bool read_corners(const xmlNode *p_element, uint64_t p_stride, std::vector<int64_t> &r_corners);
	// The triangle corners of a <tristrips> or <trifans>, interleaved, p_stride
	// indices each; its count must be the number of strips or fans.
	bool read_strips_or_fans(const xmlNode *p_element, uint64_t p_stride, uint64_t p_count, std::vector<int64_t> &r_corners);
	// Where the corners of a polygon find their positions: the source and
	// the offset of the position index within a corner.
	struct PolygonShape {
		const Source *positions = nullptr;
		size_t offset = 0;
	};
	// Corner tests left for cutting polygons that turn back on themselves,
	// for the whole document: a handful of crafted polygons cannot make a
	// load take minutes.
	uint64_t cut_budget = 50000000;
	// Appends the triangles of one polygon of p_count corners, p_stride
	// indices each: a fan from the first corner when it is convex, else
	// triangles that stay inside it.
	void append_polygon(const int64_t *p_polygon, size_t p_count, size_t p_stride, const PolygonShape &p_shape,
			std::vector<int64_t> &r_corners);
	// The same of a <polylist> (r_corners holds its <p> on entry) and of a
	// <polygons>, each polygon cut into triangles.
	bool read_polylist(const xmlNode *p_element, uint64_t p_stride, uint64_t p_count, const PolygonShape &p_shape,
			std::vector<int64_t> &r_corners);
	bool read_polygons(const xmlNode *p_element, uint64_t p_stride, uint64_t p_count, const PolygonShape &p_shape,
			std::vector<int64_t> &r_corners);

	// Controllers.
	Controller *get_controller(const xmlNode *p_element);
	bool load_skin(const xmlNode *p_element, Controller &r_controller);

	// Materials, effects, images.
	Material *get_material(const xmlNode *p_element);
	Effect *get_effect(const xmlNode *p_element);
	Image *get_image(const xmlNode *p_element);
	bool load_common_profile(const xmlNode *p_effect, const xmlNode *p_profile, EffectStandard &r_standard);
	bool load_color_or_texture(const xmlNode *p_effect, const xmlNode *p_profile, const xmlNode *p_element,
			int p_channel, Color *r_color, EffectStandard &r_standard);
	bool load_texture(const xmlNode *p_effect, const xmlNode *p_profile, const xmlNode *p_element, int p_channel,
			EffectStandard &r_standard);
	bool load_float_param(const xmlNode *p_effect, const xmlNode *p_profile, const xmlNode *p_element, float &r_value,
			bool &r_found);
	std::string image_file_name(const std::string &p_init_from) const;

	// Animations.
	bool load_animations(const xmlNode *p_collada);
	bool load_animation(const xmlNode *p_animation);
	bool load_channel(const xmlNode *p_channel);
};

} // namespace ColladaReader
