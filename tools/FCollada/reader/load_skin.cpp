// Controllers: skins with their joints, inverse bind poses and vertex
// weights, and morphs (kept only for the geometry they deform). A skin must
// give one influence list per vertex of the geometry it skins, so an
// importer that looks up the influences of a position index stays in range.
#include "loader.h"

#include <algorithm>
#include <cmath>

namespace ColladaReader {

// Follows a source down to the geometry at its end. For a skin over a morph over a mesh, the skin
// asks here for the morph, get_controller loads that and calls back here for the mesh, and the
// mesh's geometry is handed up through both. Null means that an error has been recorded.
const Geometry *Loader::resolve_base_geometry(const xmlNode *p_at, const std::string &p_url) {
	const xmlNode *target = resolve_url(p_at, p_url, nullptr);
	if (!target) {
		return nullptr;
	}
	if (xml::is(target, "geometry")) {
		return get_geometry(target);
	}
	if (xml::is(target, "controller")) {
		Controller *controller = get_controller(target);
		if (controller && !controller->base_geometry) {
			fail(p_at, "\"" + p_url + "\" deforms no geometry");
		}
		return controller ? controller->base_geometry : nullptr;
	}
	fail(p_at, "\"" + p_url + "\" names a <" + xml::name(target) + ">, not a <geometry> or <controller>");
	return nullptr;
}

// Loads a controller once per element, so instances that refer to the same one share a single
// Controller, owned by data.controllers.
Controller *Loader::get_controller(const xmlNode *p_element) {
	std::unordered_map<const xmlNode *, Controller *>::const_iterator cached = controller_cache.find(p_element);
	if (cached != controller_cache.end()) {
		return cached->second;
	}
	// If A deforms B and B deforms A, loading A asks for B, which asks for A again. A is not
	// cached yet but is marked here, so the recursion ends with an error instead of running on.
	if (controllers_in_progress.count(p_element)) {
		fail(p_element, "controllers that deform each other in a cycle");
		return nullptr;
	}
	controllers_in_progress.insert(p_element);
	std::unique_ptr<Controller> controller(new Controller);
	controller->id = xml::attribute(p_element, "id");
	controller->name = xml::attribute(p_element, "name");
	bool ok;
	const xmlNode *skin = xml::child(p_element, "skin");
	const xmlNode *morph = xml::child(p_element, "morph");
	// A controller that holds both is read as a skin.
	if (skin) {
		ok = load_skin(skin, *controller);
	} else if (morph) {
		controller->base_geometry = resolve_base_geometry(morph, xml::attribute(morph, "source"));
		ok = controller->base_geometry != nullptr;
	} else {
		ok = fail(p_element, "holds neither <skin> nor <morph>");
	}
	// Erased on success and failure alike, so the set holds just the controllers whose loading is
	// still under way.
	controllers_in_progress.erase(p_element);
	if (!ok) {
		return nullptr;
	}
	Controller *result = controller.get();
	data.controllers.push_back(std::move(controller));
	controller_cache.emplace(p_element, result);
	return result;
}

// The <input semantic=p_semantic> child of p_element, or null.
static const xmlNode *find_input(const xmlNode *p_element, const char *p_semantic) {
	// The first match in document order counts; load_skin tells it from later inputs of the same
	// semantic by its address.
	for (const xmlNode *c = xml::first_element(p_element); c; c = xml::next_element(c)) {
		if (xml::is(c, "input") && xml::attribute(c, "semantic") == p_semantic) {
			return c;
		}
	}
	return nullptr;
}

// Fills a Skin of its own and hands it to the controller as the last step, so a failure on the way
// leaves r_controller.skin unset. The checks run before the loops that index with the values they
// check.
bool Loader::load_skin(const xmlNode *p_element, Controller &r_controller) {
	std::unique_ptr<Skin> skin(new Skin);
	skin->source_geometry = resolve_base_geometry(p_element, xml::attribute(p_element, "source"));
	if (!skin->source_geometry) {
		return false;
	}
	r_controller.base_geometry = skin->source_geometry;

	// Read and checked, not applied: importers work from the joints alone,
	// so a bind shape that moves the mesh is named, since the skinned mesh
	// keeps its positions as written.
	const xmlNode *bind_shape = xml::child(p_element, "bind_shape_matrix");
	float bind_shape_values[16];
	if (bind_shape && !read_fixed_floats(bind_shape, 16, bind_shape_values)) {
		return false;
	}
	if (bind_shape) {
		// The identity is the same read by rows or by columns, so the sixteen values can be
		// compared as they stand.
		Matrix identity = matrix_identity();
		bool moves = false;
		for (size_t i = 0; i < 16; i++) {
			// Not a number counts as moving, as it would.
			moves = moves || !(std::fabs(bind_shape_values[i] - identity[i]) <= 1e-5f);
		}
		if (moves) {
			warn(bind_shape, "bind shape matrix skipped: the skinned mesh keeps its positions as written");
		}
	}

	const xmlNode *joints = xml::child(p_element, "joints");
	const xmlNode *joint_input = find_input(joints, "JOINT");
	const xmlNode *bind_input = find_input(joints, "INV_BIND_MATRIX");
	if (!joint_input || !bind_input) {
		return fail(joints ? joints : p_element, "no <joints> with JOINT and INV_BIND_MATRIX inputs");
	}
	const xmlNode *joint_source = resolve_url(joint_input, xml::attribute(joint_input, "source"), "source");
	if (!joint_source || !load_name_source(joint_source, skin->joint_names, skin->joints_are_ids)) {
		return false;
	}
	const xmlNode *bind_source = resolve_url(bind_input, xml::attribute(bind_input, "source"), "source");
	Source binds;
	if (!bind_source || !load_float_source(bind_source, binds)) {
		return false;
	}
	// One matrix of sixteen values for each joint name, or the loop below would pair joints with
	// the wrong poses.
	if (binds.stride != 16 || binds.element_count != skin->joint_names.size()) {
		return fail(bind_source, std::to_string(binds.element_count) + " matrices of " + std::to_string(binds.stride) +
				" values for " + std::to_string(skin->joint_names.size()) + " joints");
	}
	for (size_t j = 0; j < binds.element_count; j++) {
		// Joint j's matrix starts at value j * 16, so joint 2 reads values 32 to 47. It gets the
		// same conversion as the node transforms, which keeps the two comparable.
		skin->inverse_bind_poses.push_back(data.conversion.convert_matrix(matrix_from_rows(&binds.values[j * 16])));
	}

	const xmlNode *weights = xml::child(p_element, "vertex_weights");
	if (!weights) {
		return fail(p_element, "no <vertex_weights>");
	}
	uint64_t count = 0;
	if (!read_count(weights, "count", true, 0, count)) {
		return false;
	}
	const xmlNode *weight_joint_input = find_input(weights, "JOINT");
	const xmlNode *weight_input = find_input(weights, "WEIGHT");
	if (!weight_joint_input || !weight_input) {
		return fail(weights, "no JOINT and WEIGHT inputs");
	}
	uint64_t stride = 0; // values per influence: the largest offset + 1
	uint64_t joint_offset = 0, weight_offset = 0;
	// Inputs other than JOINT and WEIGHT count too, since their indices also take up a place in
	// <v>. With JOINT at offset 0, WEIGHT at 1 and a further input at 2, the stride is 3.
	for (const xmlNode *c = xml::first_element(weights); c; c = xml::next_element(c)) {
		uint64_t offset = 0;
		if (!xml::is(c, "input")) {
			continue;
		}
		if (!read_count(c, "offset", true, 0, offset)) {
			return false;
		}
		// Keeps offset + 1 far from wrapping round to 0, which would spoil the stride.
		if (offset >= UINT32_MAX) {
			return fail(c, "offset out of range");
		}
		if (c == weight_joint_input) {
			joint_offset = offset;
		} else if (c == weight_input) {
			weight_offset = offset;
		}
		stride = std::max(stride, offset + 1);
	}
	const xmlNode *weight_source_element = resolve_url(weight_input, xml::attribute(weight_input, "source"), "source");
	Source weight_source;
	if (!weight_source_element || !load_float_source(weight_source_element, weight_source)) {
		return false;
	}

	std::vector<int64_t> vcount, v;
	const xmlNode *vcount_element = xml::child(weights, "vcount");
	const xmlNode *v_element = xml::child(weights, "v");
	// Either element may be absent and then counts as an empty list, which passes the checks below
	// when count is 0.
	if ((vcount_element && !read_integers(vcount_element, vcount)) || (v_element && !read_integers(v_element, v))) {
		return false;
	}
	if (vcount.size() != count) {
		return fail(vcount_element ? vcount_element : weights, "holds " + std::to_string(vcount.size()) +
				" influence counts but count is " + std::to_string(count));
	}
	// Adds up the influences <vcount> asks for. The stride is at least 1 here, because the loop
	// above met both required inputs, so dividing by it is defined.
	uint64_t influences = 0;
	for (int64_t n : vcount) {
		if (n < 0) {
			return fail(vcount_element, "negative influence count " + std::to_string(n));
		}
		influences += uint64_t(n);
		if (influences > v.size() / stride) {
			break; // reported below; stopping here keeps the sum from overflowing
		}
	}
	// With a <vcount> of "2 1" and a stride of 2 there are 3 influences, so <v> must hold 6
	// values. The remainder is tested as well because 7 / 2 is also 3 and would hide the extra
	// value.
	if (v.size() % stride != 0 || influences != v.size() / stride) {
		return fail(v_element ? v_element : weights, "holds " + std::to_string(v.size()) + " values but <vcount> asks for " +
				std::to_string(stride) + " per influence");
	}

	const Mesh *mesh = skin->source_geometry->get_mesh();
	const Source *positions = mesh ? mesh->find_source_by_semantic(SEMANTIC_POSITION) : nullptr;
	// Without a mesh or a position source there is no vertex count to compare with, and the check
	// is passed over.
	if (positions && positions->get_element_count() != count) {
		return fail(weights, "count " + std::to_string(count) + " but the skinned geometry has " +
				std::to_string(positions->get_element_count()) + " vertices");
	}

	const int64_t joint_count = int64_t(skin->joint_names.size());
	size_t at = 0;
	// count now equals the number of <vcount> values really read, so a huge declared count cannot
	// reach this allocation.
	skin->influences.resize(size_t(count));
	for (size_t vertex = 0; vertex < count; vertex++) {
		// The position in <v> runs on from one vertex to the next and is not reset. With a
		// <vcount> of "2 1" and a stride of 2, vertex 0 reads at 0 and 2, vertex 1 at 4.
		for (int64_t i = 0; i < vcount[vertex]; i++, at += size_t(stride)) {
			int64_t joint = v[at + size_t(joint_offset)];
			int64_t weight = v[at + size_t(weight_offset)];
			// An index of -1 is let through, as COLLADA uses it for the bind shape instead of a
			// joint. It is stored unchanged, so code that looks up joints by influence must test
			// for it.
			if (joint < -1 || joint >= joint_count) {
				return fail(v_element, "joint index " + std::to_string(joint) + " of vertex " + std::to_string(vertex) +
						" is beyond the " + std::to_string(joint_count) + " joints");
			}
			if (weight < 0 || uint64_t(weight) >= weight_source.element_count) {
				return fail(v_element, "weight index " + std::to_string(weight) + " of vertex " + std::to_string(vertex) +
						" is beyond the " + std::to_string(weight_source.element_count) + " weights");
			}
			// The weight index counts elements, not values, so it is multiplied by the source's
			// stride, and the first value of the element is the weight.
			skin->influences[vertex].push_back({ int32_t(joint), weight_source.values[size_t(weight) * weight_source.stride] });
		}
	}
	r_controller.skin = std::move(skin);
	return true;
}

} // namespace ColladaReader
