// Meshes: float sources, <vertices>, and the polygon groups. Every group
// is read as the triangle list it stands for: strips, fans and polygons are
// cut into triangles here, so what the reader offers is triangles alone.
// Each group's interleaved corners are then split into one list per offset
// in use, and every index is checked against the element count of each
// source that reads it. What cannot become triangles (line groups, polygons
// with holes) is left out with a warning naming it, and the rest loads.
#include "loader.h"

#include <algorithm>
#include <map>

namespace ColladaReader {

static Semantic semantic_from_name(const std::string &p_name) {
	if (p_name == "POSITION") {
		return SEMANTIC_POSITION;
	}
	if (p_name == "NORMAL") {
		return SEMANTIC_NORMAL;
	}
	if (p_name == "TEXCOORD") {
		return SEMANTIC_TEXCOORD;
	}
	if (p_name == "COLOR") {
		return SEMANTIC_COLOR;
	}
	return SEMANTIC_OTHER;
}

// A source takes the semantic of the first input that reads it.
void Loader::take_semantic(Source &r_source, Semantic p_semantic) {
	if (!r_source.semantic_taken) {
		r_source.semantic = p_semantic;
		r_source.semantic_taken = true;
	}
}

Geometry *Loader::get_geometry(const xmlNode *p_element) {
	std::unordered_map<const xmlNode *, Geometry *>::const_iterator cached = geometry_cache.find(p_element);
	if (cached != geometry_cache.end()) {
		return cached->second;
	}
	std::unique_ptr<Geometry> geometry(new Geometry);
	geometry->id = xml::attribute(p_element, "id");
	geometry->name = xml::attribute(p_element, "name");
	const xmlNode *mesh = xml::child(p_element, "mesh");
	if (mesh) {
		geometry->mesh.reset(new Mesh);
		geometry->mesh->geometry = geometry.get();
		if (!load_mesh(mesh, *geometry->mesh)) {
			return nullptr;
		}
	}
	Geometry *result = geometry.get();
	data.geometries.push_back(std::move(geometry));
	geometry_cache.emplace(p_element, result);
	return result;
}

bool Loader::load_mesh(const xmlNode *p_element, Mesh &r_mesh) {
	std::unordered_map<const xmlNode *, Source *> sources;
	for (const xmlNode *c = xml::first_element(p_element); c; c = xml::next_element(c)) {
		if (!xml::is(c, "source") || !xml::child(c, "float_array")) {
			continue;
		}
		std::unique_ptr<Source> source(new Source);
		if (!load_float_source(c, *source)) {
			return false;
		}
		sources.emplace(c, source.get());
		r_mesh.sources.push_back(std::move(source));
	}

	const xmlNode *vertices = xml::child(p_element, "vertices");
	std::vector<VertexInput> vertex_inputs;
	for (const xmlNode *c = xml::first_element(vertices); c; c = xml::next_element(c)) {
		if (!xml::is(c, "input")) {
			continue;
		}
		const xmlNode *target = resolve_url(c, xml::attribute(c, "source"), "source");
		if (!target) {
			return false;
		}
		std::unordered_map<const xmlNode *, Source *>::const_iterator found = sources.find(target);
		if (found == sources.end()) {
			return fail(c, "\"" + xml::attribute(c, "source") + "\" is not a float source of this mesh");
		}
		VertexInput input = { xml::attribute(c, "semantic"), found->second };
		take_semantic(*input.source, semantic_from_name(input.semantic));
		vertex_inputs.push_back(input);
	}

	for (const xmlNode *c = xml::first_element(p_element); c; c = xml::next_element(c)) {
		if (xml::is(c, "triangles") || xml::is(c, "polylist") || xml::is(c, "polygons") || xml::is(c, "tristrips") ||
				xml::is(c, "trifans")) {
			if (!load_polygon_group(c, vertices, vertex_inputs, sources, r_mesh)) {
				return false;
			}
		} else if (xml::is(c, "lines") || xml::is(c, "linestrips")) {
			// Exporters write helper lines beside the faces; they have no
			// surface to draw.
			warn(c, "line group skipped: a mesh is made of triangles, polygons, strips and fans");
		}
	}

	// Positions and normals to Y up and metres; sources of other
	// semantics (texture coordinates, colours) stay as written.
	for (const std::unique_ptr<Source> &source : r_mesh.sources) {
		if (source->stride < 3 || (source->semantic != SEMANTIC_POSITION && source->semantic != SEMANTIC_NORMAL)) {
			continue;
		}
		for (size_t e = 0; e < source->element_count; e++) {
			float *value = &source->values[e * source->stride];
			if (source->semantic == SEMANTIC_POSITION) {
				data.conversion.convert_position(value);
			} else {
				data.conversion.convert_direction(value);
			}
		}
	}
	return true;
}

bool Loader::read_corners(const xmlNode *p_element, uint64_t p_stride, std::vector<int64_t> &r_corners) {
	if (!read_integers(p_element, r_corners)) {
		return false;
	}
	if (r_corners.size() % p_stride != 0) {
		return fail(p_element, "holds " + std::to_string(r_corners.size()) + " indices, not a multiple of the " +
				std::to_string(p_stride) + " per corner");
	}
	return true;
}

// Appends the triangles of one polygon of p_count corners (p_stride indices
// each, interleaved) as a fan from its first corner: triangle k takes corners
// 0, k + 1, k + 2, each with all its indices, and turns as the polygon does.
// Exact for the convex polygons exporters write; fewer than three corners
// make no triangle.
static void append_fan(const int64_t *p_polygon, size_t p_count, size_t p_stride, std::vector<int64_t> &r_corners) {
	for (size_t k = 0; k + 2 < p_count; k++) {
		for (size_t corner : { size_t(0), k + 1, k + 2 }) {
			const int64_t *first = p_polygon + corner * p_stride;
			r_corners.insert(r_corners.end(), first, first + p_stride);
		}
	}
}

// Each <p> of a <tristrips> or <trifans> is one strip or fan of corners;
// they become the corners of the triangles they stand for, so the group
// reads as a triangle list. Strip triangle k takes corners k, k + 1, k + 2,
// every second one with its first two swapped so all keep the winding of
// the first; fans are cut as polygons are.
bool Loader::read_strips_or_fans(const xmlNode *p_element, uint64_t p_stride, uint64_t p_count, std::vector<int64_t> &r_corners) {
	bool strip = xml::is(p_element, "tristrips");
	uint64_t present = 0;
	std::vector<int64_t> list;
	for (const xmlNode *p = xml::first_element(p_element); p; p = xml::next_element(p)) {
		if (!xml::is(p, "p")) {
			continue;
		}
		if (!read_corners(p, p_stride, list)) {
			return false;
		}
		size_t corner_count = size_t(list.size() / p_stride);
		if (!strip) {
			append_fan(list.data(), corner_count, size_t(p_stride), r_corners);
		} else {
			for (size_t k = 0; k + 2 < corner_count; k++) {
				size_t triangle[3] = { k, k + 1, k + 2 };
				if (k % 2 == 1) {
					std::swap(triangle[0], triangle[1]);
				}
				for (size_t corner : triangle) {
					std::vector<int64_t>::const_iterator first = list.begin() + std::ptrdiff_t(corner * p_stride);
					r_corners.insert(r_corners.end(), first, first + std::ptrdiff_t(p_stride));
				}
			}
		}
		present++;
	}
	if (present != p_count) {
		return fail(p_element, "count " + std::to_string(p_count) + " but " + std::to_string(present) + (strip ? " strips" : " fans") +
				" present");
	}
	return true;
}

// The <p> of a <polylist> holds its polygons one after the other, <vcount>
// their corner counts, which must add up to the corners present.
bool Loader::read_polylist(const xmlNode *p_element, uint64_t p_stride, uint64_t p_count, std::vector<int64_t> &r_corners) {
	const xmlNode *vcount = xml::child(p_element, "vcount");
	std::vector<int64_t> sizes;
	if (vcount && !read_integers(vcount, sizes)) {
		return false;
	}
	if (sizes.size() != p_count) {
		return fail(vcount ? vcount : p_element, "holds " + std::to_string(sizes.size()) + " polygon sizes but count is " +
				std::to_string(p_count));
	}
	uint64_t present = r_corners.size() / p_stride;
	uint64_t expected = 0;
	for (int64_t size : sizes) {
		if (size < 0) {
			return fail(vcount, "negative polygon size " + std::to_string(size));
		}
		// Stopping as soon as the sum passes the corners present also keeps
		// it from overflowing.
		expected += uint64_t(size);
		if (expected > present) {
			return fail(vcount, "polygon sizes add up to more than the " + std::to_string(present) + " corners present");
		}
	}
	if (present != expected) {
		const xmlNode *p = xml::child(p_element, "p");
		return fail(p ? p : p_element, "holds " + std::to_string(present) + " corners but " + std::to_string(expected) +
				" are declared");
	}
	std::vector<int64_t> polygons;
	polygons.swap(r_corners);
	const int64_t *polygon = polygons.data();
	for (int64_t size : sizes) {
		append_fan(polygon, size_t(size), size_t(p_stride), r_corners);
		polygon += size_t(size) * size_t(p_stride);
	}
	return true;
}

// Each <p> of a <polygons> is one polygon, each <ph> one with holes. A fan
// over the outer ring would cover the holes, so such a polygon is left out,
// with one warning for the group.
bool Loader::read_polygons(const xmlNode *p_element, uint64_t p_stride, uint64_t p_count, std::vector<int64_t> &r_corners) {
	uint64_t present = 0, with_holes = 0;
	std::vector<int64_t> polygon;
	for (const xmlNode *c = xml::first_element(p_element); c; c = xml::next_element(c)) {
		if (xml::is(c, "ph")) {
			with_holes++;
			present++;
			continue;
		}
		if (!xml::is(c, "p")) {
			continue;
		}
		if (!read_corners(c, p_stride, polygon)) {
			return false;
		}
		append_fan(polygon.data(), size_t(polygon.size() / p_stride), size_t(p_stride), r_corners);
		present++;
	}
	if (present != p_count) {
		return fail(p_element, "count " + std::to_string(p_count) + " but " + std::to_string(present) + " polygons present");
	}
	if (with_holes) {
		warn(p_element, std::to_string(with_holes) + (with_holes == 1 ? " polygon" : " polygons") +
				" with holes skipped: the rest of the group is read");
	}
	return true;
}

bool Loader::load_polygon_group(const xmlNode *p_element, const xmlNode *p_vertices, const std::vector<VertexInput> &p_vertex_inputs,
		const std::unordered_map<const xmlNode *, Source *> &p_sources, Mesh &r_mesh) {
	std::unique_ptr<PolygonGroup> group(new PolygonGroup);
	group->mesh = &r_mesh;
	group->material_symbol = xml::attribute(p_element, "material");
	uint64_t count = 0;
	if (!read_count(p_element, "count", true, 0, count)) {
		return false;
	}

	struct RawInput {
		const xmlNode *element;
		uint32_t offset;
		int set;
	};
	std::vector<RawInput> raw_inputs;
	uint64_t stride = 0; // values per corner: the largest offset + 1
	for (const xmlNode *c = xml::first_element(p_element); c; c = xml::next_element(c)) {
		if (!xml::is(c, "input")) {
			continue;
		}
		uint64_t offset = 0, set = 0;
		if (!read_count(c, "offset", true, 0, offset) || !read_count(c, "set", false, 0, set)) {
			return false;
		}
		if (offset >= UINT32_MAX || set > INT32_MAX) {
			return fail(c, "offset or set out of range");
		}
		raw_inputs.push_back({ c, uint32_t(offset), xml::has_attribute(c, "set") ? int(set) : -1 });
		stride = std::max(stride, offset + 1);
	}
	if (raw_inputs.empty()) {
		return fail(p_element, "no <input>");
	}

	// The corners of the group's triangles, interleaved, checked against
	// what the count promises.
	std::vector<int64_t> corners;
	const xmlNode *index_element = p_element;
	if (xml::is(p_element, "tristrips") || xml::is(p_element, "trifans")) {
		if (!read_strips_or_fans(p_element, stride, count, corners)) {
			return false;
		}
	} else if (xml::is(p_element, "polygons")) {
		if (!read_polygons(p_element, stride, count, corners)) {
			return false;
		}
	} else {
		const xmlNode *p = xml::child(p_element, "p");
		if (p) {
			index_element = p;
			if (!read_corners(p, stride, corners)) {
				return false;
			}
		}
		if (xml::is(p_element, "polylist")) {
			if (!read_polylist(p_element, stride, count, corners)) {
				return false;
			}
		} else if (count > UINT64_MAX / 3) {
			return fail(p_element, "count " + std::to_string(count) + " is out of range");
		} else if (corners.size() / stride != count * 3) {
			return fail(index_element, "holds " + std::to_string(corners.size() / stride) + " corners but " +
					std::to_string(count * 3) + " are declared");
		}
	}
	size_t corner_count = size_t(corners.size() / stride);

	// One index list per offset in use, shared by the inputs at that offset.
	std::map<uint32_t, std::vector<uint32_t> *> lists;
	for (const RawInput &raw : raw_inputs) {
		if (!lists.count(raw.offset)) {
			group->index_lists.emplace_back(new std::vector<uint32_t>);
			lists[raw.offset] = group->index_lists.back().get();
		}
	}
	for (const std::pair<const uint32_t, std::vector<uint32_t> *> &list : lists) {
		list.second->reserve(corner_count);
		for (size_t c = 0; c < corner_count; c++) {
			int64_t index = corners[c * size_t(stride) + list.first];
			if (index < 0 || index > int64_t(UINT32_MAX)) {
				return fail(index_element, "index " + std::to_string(index) + " is out of range");
			}
			list.second->push_back(uint32_t(index));
		}
	}

	for (const RawInput &raw : raw_inputs) {
		std::string semantic = xml::attribute(raw.element, "semantic");
		std::string url = xml::attribute(raw.element, "source");
		std::vector<std::pair<std::string, Source *>> expanded;
		if (semantic == "VERTEX") {
			const xmlNode *target = resolve_url(raw.element, url, "vertices");
			if (!target) {
				return false;
			}
			if (target != p_vertices) {
				return fail(raw.element, "\"" + url + "\" is not the <vertices> of this mesh");
			}
			for (const VertexInput &vertex : p_vertex_inputs) {
				expanded.emplace_back(vertex.semantic, vertex.source);
			}
		} else {
			const xmlNode *target = resolve_url(raw.element, url, "source");
			if (!target) {
				return false;
			}
			std::unordered_map<const xmlNode *, Source *>::const_iterator found = p_sources.find(target);
			if (found == p_sources.end()) {
				return fail(raw.element, "\"" + url + "\" is not a float source of this mesh");
			}
			expanded.emplace_back(semantic, found->second);
		}
		const std::vector<uint32_t> *indices = lists[raw.offset];
		for (const std::pair<std::string, Source *> &e : expanded) {
			for (uint32_t index : *indices) {
				if (index >= e.second->element_count) {
					return fail(raw.element, "index " + std::to_string(index) + " is beyond the " +
							std::to_string(e.second->element_count) + " elements of source \"" + e.second->id + "\"");
				}
			}
			std::unique_ptr<Input> input(new Input);
			input->semantic = semantic_from_name(e.first);
			input->semantic_name = e.first;
			input->source = e.second;
			input->offset = raw.offset;
			input->set = raw.set;
			input->indices = indices;
			take_semantic(*e.second, input->semantic);
			group->inputs.push_back(std::move(input));
		}
	}
	r_mesh.groups.push_back(std::move(group));
	return true;
}

} // namespace ColladaReader
