// The node tree of the instantiated visual scene, its transforms, and the
// instances its nodes hold. Instances are resolved only once the whole tree
// stands, because a skin's joints may sit anywhere in it.
#include "loader.h"

#include <cstring>

#include "node_animation.h"

namespace ColladaReader {

// Falls back to the id when the name attribute is empty, so a node stays unnamed only if it has
// neither.
static std::string node_name(const xmlNode *p_element) {
	std::string name = xml::attribute(p_element, "name");
	return name.empty() ? xml::attribute(p_element, "id") : name;
}

// r_type is written only on a match. load_node passes it uninitialised, so it may be read only
// after a true return.
static bool transform_type(const xmlNode *p_element, TransformType &r_type) {
	static const struct {
		const char *element;
		TransformType type;
	} types[] = {
		{ "matrix", TRANSFORM_MATRIX },
		{ "translate", TRANSFORM_TRANSLATE },
		{ "rotate", TRANSFORM_ROTATE },
		{ "scale", TRANSFORM_SCALE },
		{ "lookat", TRANSFORM_LOOKAT },
	};
	for (const auto &t : types) {
		if (xml::is(p_element, t.element)) {
			r_type = t.type;
			return true;
		}
	}
	return false;
}

// Lights, cameras and node references share INSTANCE_OTHER because resolve_instance treats them
// alike: it accepts them without looking up their url. As in transform_type, r_type is untouched
// when the result is false.
static bool instance_type(const xmlNode *p_element, InstanceType &r_type) {
	if (xml::is(p_element, "instance_geometry")) {
		r_type = INSTANCE_GEOMETRY;
	} else if (xml::is(p_element, "instance_controller")) {
		r_type = INSTANCE_CONTROLLER;
	} else if (xml::is(p_element, "instance_light") || xml::is(p_element, "instance_camera") ||
			xml::is(p_element, "instance_node")) {
		r_type = INSTANCE_OTHER;
	} else {
		return false;
	}
	return true;
}

// Makes a root node that stands for the <visual_scene> itself and hangs the top-level nodes below
// it. It needs data.conversion as read_asset left it, because load_node converts matrices while it
// builds the tree. The root is not entered in nodes_by_id, so a <skeleton> cannot name it.
bool Loader::load_scene(const xmlNode *p_collada) {
	const xmlNode *instance = xml::child(xml::child(p_collada, "scene"), "instance_visual_scene");
	if (!instance) {
		return true; // a library-only document: no root
	}
	const xmlNode *scene = resolve_url(instance, xml::attribute(instance, "url"), "visual_scene");
	if (!scene) {
		return false;
	}
	std::unique_ptr<Node> root(new Node);
	root->id = xml::attribute(scene, "id");
	root->name = node_name(scene);
	root->document = document;
	root->conversion = &data.conversion;
	// Take the plain pointer before the move empties root. data.nodes owns the node from here on,
	// and when that vector grows it moves the unique_ptrs, not the nodes, so pointers to nodes
	// stay valid.
	data.root = root.get();
	data.nodes.push_back(std::move(root));
	for (const xmlNode *c = xml::first_element(scene); c; c = xml::next_element(c)) {
		if (xml::is(c, "node") && !load_node(c, data.root)) {
			return false;
		}
	}
	return true;
}

// The caller must set r_transform.type first: it decides how many values are demanded and how they
// become a matrix. The values stay as the document wrote them, while the matrix is stored
// converted.
bool Loader::load_transform(const xmlNode *p_element, Transform &r_transform) {
	r_transform.sid = xml::attribute(p_element, "sid");
	uint32_t count = transform_value_count(r_transform.type);
	if (!read_fixed_floats(p_element, count, r_transform.values)) {
		return false;
	}
	r_transform.matrix = data.conversion.convert_matrix(transform_matrix(r_transform.type, r_transform.values));
	return true;
}

// Works in two passes over the same children. The first gathers the node's own transforms and
// queues its instances, the second descends into child nodes, which need this node's finished
// world matrix.
bool Loader::load_node(const xmlNode *p_element, Node *p_parent) {
	// Recursion depth is bounded by libxml2's own nesting limit.
	std::unique_ptr<Node> owned(new Node);
	Node *node = owned.get();
	// Handed over before anything is read, so data.nodes owns the node even when a later step
	// fails, and a parent comes before its children there.
	data.nodes.push_back(std::move(owned));
	node->id = xml::attribute(p_element, "id");
	node->sid = xml::attribute(p_element, "sid");
	node->name = node_name(p_element);
	node->joint = xml::attribute(p_element, "type") == "JOINT";
	node->document = document;
	node->conversion = &data.conversion;
	node->parent = p_parent;
	p_parent->children.push_back(node);
	// emplace keeps the first node of a repeated id, the same choice map_ids makes for elements.
	if (!node->id.empty()) {
		nodes_by_id.emplace(node->id, node);
	}

	Matrix local = matrix_identity(); // in document terms until the end
	for (const xmlNode *c = xml::first_element(p_element); c; c = xml::next_element(c)) {
		TransformType type;
		InstanceType instance;
		if (transform_type(c, type)) {
			Transform transform;
			transform.type = type;
			if (!load_transform(c, transform)) {
				return false;
			}
			// Transforms multiply in document order: <translate> followed by <rotate> gives T * R,
			// so the rotation, written last, acts on a point first. Swapping the operands would
			// turn the offset as well.
			local = matrix_multiply(local, transform_matrix(type, transform.values));
			node->transforms.push_back(transform);
		} else if (instance_type(c, instance)) {
			if (xml::is(c, "instance_node")) {
				// Tools write repeated parts (components, linked copies) once
				// in <library_nodes> and place them by reference; what such a
				// node holds is not imported, so say so.
				warn(c, "node instance \"" + xml::attribute(c, "url") + "\" skipped: nodes placed by reference are not read");
			}
			std::unique_ptr<Instance> owned_instance(new Instance);
			owned_instance->type = instance;
			owned_instance->node = node;
			// The queued pointer must be taken before the move below. The Instance itself stays
			// where it is on the heap, so the pointer holds until resolve_instances uses it.
			pending_instances.emplace_back(owned_instance.get(), c);
			node->instances.push_back(std::move(owned_instance));
		}
	}
	// The product is converted once, as a whole; the matrix in each Transform was converted on its
	// own by load_transform.
	node->local = data.conversion.convert_matrix(local);
	node->world = matrix_multiply(p_parent->world, node->local);

	// Must follow the world matrix above: each child multiplies its own local onto it.
	for (const xmlNode *c = xml::first_element(p_element); c; c = xml::next_element(c)) {
		if (xml::is(c, "node") && !load_node(c, node)) {
			return false;
		}
	}
	return true;
}

// Runs through the queue in the order load_node filled it and stops at the first instance that
// fails, which fails the whole load.
bool Loader::resolve_instances() {
	for (const std::pair<Instance *, const xmlNode *> &pending : pending_instances) {
		if (!resolve_instance(*pending.first, pending.second)) {
			return false;
		}
	}
	return true;
}

// Geometries and controllers are fetched here, on the first instance that refers to them. A null
// target or entity only needs a false return, as resolve_url has already recorded why a reference
// failed.
bool Loader::resolve_instance(Instance &r_instance, const xmlNode *p_element) {
	if (r_instance.type == INSTANCE_GEOMETRY) {
		const xmlNode *target = resolve_url(p_element, xml::attribute(p_element, "url"), "geometry");
		Geometry *geometry = target ? get_geometry(target) : nullptr;
		if (!geometry) {
			return false;
		}
		r_instance.entity = geometry;
		return bind_materials(p_element, geometry, r_instance);
	}
	if (r_instance.type == INSTANCE_CONTROLLER) {
		const xmlNode *target = resolve_url(p_element, xml::attribute(p_element, "url"), "controller");
		Controller *controller = target ? get_controller(target) : nullptr;
		if (!controller) {
			return false;
		}
		r_instance.entity = controller;
		// A controller has no polygon groups of its own, so materials bind to those of the
		// geometry it deforms.
		if (!bind_materials(p_element, controller->get_base_geometry(), r_instance)) {
			return false;
		}
		// A morph controller has no skin, and so no joints to find.
		return !controller->get_skin() || resolve_joints(p_element, *controller->get_skin(), r_instance);
	}
	return true; // lights, cameras and node instances offer nothing more
}

// First collects the symbol and material pairs of the instance, then gives each polygon group the
// pair whose symbol matches its own. A group left over leads to a warning, but a material that
// cannot be resolved fails the load, even if no group uses its symbol.
bool Loader::bind_materials(const xmlNode *p_element, const Geometry *p_geometry, Instance &r_instance) {
	struct Binding {
		std::string symbol;
		const Material *material;
	};
	std::vector<Binding> bindings;
	const xmlNode *technique = xml::child(xml::child(p_element, "bind_material"), "technique_common");
	for (const xmlNode *c = xml::first_element(technique); c; c = xml::next_element(c)) {
		if (!xml::is(c, "instance_material")) {
			continue;
		}
		const xmlNode *target = resolve_url(c, xml::attribute(c, "target"), "material");
		const Material *material = target ? get_material(target) : nullptr;
		if (!material) {
			return false;
		}
		bindings.push_back({ xml::attribute(c, "symbol"), material });
	}
	const Mesh *mesh = p_geometry ? p_geometry->get_mesh() : nullptr;
	// Only bound groups are offered: a mesh exported without materials
	// would otherwise vanish without a word.
	size_t unbound = 0;
	for (size_t g = 0; mesh && g < mesh->get_polygon_group_count(); g++) {
		const PolygonGroup *group = mesh->get_polygon_group(g);
		bool bound = false;
		// The first binding with the symbol wins. A group with an empty symbol is never matched,
		// not even by a binding whose symbol is empty too.
		for (size_t b = 0; !bound && !group->get_material_symbol().empty() && b < bindings.size(); b++) {
			if (bindings[b].symbol == group->get_material_symbol()) {
				std::unique_ptr<MaterialInstance> instance(new MaterialInstance);
				instance->symbol = bindings[b].symbol;
				instance->target = group;
				instance->material = bindings[b].material;
				r_instance.material_instances.push_back(std::move(instance));
				bound = true;
			}
		}
		// A group without a triangle has nothing to lose.
		if (!bound && group->get_input_count() > 0 && !group->get_input(0)->get_indices().empty()) {
			unbound++;
		}
	}
	if (unbound > 0) {
		warn(p_element, std::to_string(unbound) + (unbound == 1 ? " polygon group" : " polygon groups") +
				" without a bound material skipped: only groups bound by <instance_material> are read");
	}
	return true;
}

// Depth first, starting with p_node itself and taking children in order, so of several nodes with
// the same sid the first in document order is found.
static const Node *find_sid(const Node *p_node, const std::string &p_sid) {
	if (p_node->get_sid() == p_sid) {
		return p_node;
	}
	for (size_t i = 0; i < p_node->get_child_count(); i++) {
		if (const Node *found = find_sid(p_node->get_child(i), p_sid)) {
			return found;
		}
	}
	return nullptr;
}

// Fills r_instance.joints in step with the skin's joint names: entry j is the node of joint j,
// which is the index the skin's influences carry. A joint without a node fails the load, as
// leaving it out would shift those after it.
bool Loader::resolve_joints(const xmlNode *p_element, const Skin &p_skin, Instance &r_instance) {
	std::vector<const Node *> roots;
	for (const xmlNode *c = xml::first_element(p_element); c; c = xml::next_element(c)) {
		if (!xml::is(c, "skeleton")) {
			continue;
		}
		std::string url = xml::trim(xml::text(c));
		// Looks in nodes_by_id rather than calling resolve_url, because only nodes built by
		// load_node will do: a <node> that stands only in a library has an id but no Node. The
		// size test refuses a bare "#".
		std::unordered_map<std::string, Node *>::const_iterator found = url.size() > 1 && url[0] == '#' ?
				nodes_by_id.find(url.substr(1)) :
				nodes_by_id.end();
		if (found == nodes_by_id.end()) {
			return fail(c, "\"" + url + "\" is not a node of the visual scene");
		}
		roots.push_back(found->second);
	}
	for (size_t j = 0; j < p_skin.get_joint_count(); j++) {
		const std::string &joint = p_skin.get_joint_name(j);
		const Node *node = nullptr;
		// Ids are unique across the document, so the skeleton roots play no part here.
		if (p_skin.joints_are_ids) {
			std::unordered_map<std::string, Node *>::const_iterator found = nodes_by_id.find(joint);
			node = found == nodes_by_id.end() ? nullptr : found->second;
		} else {
			// A sid may occur under several skeletons, so the roots named by the instance are
			// searched first, in their order.
			for (size_t r = 0; !node && r < roots.size(); r++) {
				node = find_sid(roots[r], joint);
			}
			// Covers an instance without <skeleton> as well as a joint that lies outside the roots
			// it names.
			if (!node) {
				node = find_sid(data.root, joint);
			}
		}
		if (!node) {
			return fail(p_element, "joint \"" + joint + "\" is not a node of the visual scene");
		}
		r_instance.joints.push_back(node);
	}
	return true;
}

} // namespace ColladaReader
