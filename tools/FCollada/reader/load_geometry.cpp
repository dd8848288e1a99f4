// Meshes: float sources, <vertices>, and the polygon groups. Every group
// is read as the triangle list it stands for: strips, fans and polygons are
// cut into triangles here, so what the reader offers is triangles alone.
// Each group's interleaved corners are then split into one list per offset
// in use, and every index is checked against the element count of each
// source that reads it. What cannot become triangles (line groups, polygons
// with holes) is left out with a warning naming it, and the rest loads.
#include "loader.h"

#include <algorithm>
#include <array>
#include <cmath>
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
// Exact for convex polygons; fewer than three corners make no triangle.
static void append_fan(const int64_t *p_polygon, size_t p_count, size_t p_stride, std::vector<int64_t> &r_corners) {
	for (size_t k = 0; k + 2 < p_count; k++) {
		for (size_t corner : { size_t(0), k + 1, k + 2 }) {
			const int64_t *first = p_polygon + corner * p_stride;
			r_corners.insert(r_corners.end(), first, first + p_stride);
		}
	}
}

namespace {

struct Point {
	double x, y;
};

// Twice the signed area of the triangle a, b, c: above 0 when it turns
// counter-clockwise.
double turn(const Point &p_a, const Point &p_b, const Point &p_c) {
	return (p_b.x - p_a.x) * (p_c.y - p_a.y) - (p_b.y - p_a.y) * (p_c.x - p_a.x);
}

} // namespace

// A polygon whose every corner turns the same way is cut as a fan, as it
// always was. One with a corner turning back (an L-shaped face, a letter)
// would get fan triangles lying outside it, so it is cut by clipping ears:
// each triangle takes a corner that turns the polygon's way with its two
// neighbours, when no other corner lies in it, and the corner leaves the
// polygon. The triangles keep the polygon's winding. Positions are read in
// the plane the polygon lies in (Newell's normal, its largest axis dropped);
// a polygon without positions to read, without area, or whose clipping
// stalls (it crosses itself) keeps the fan for what is left of it.
//
// Clipping tests every remaining corner against each candidate ear, which
// grows with the cube of the corner count: cut_budget, shared by the whole
// document, bounds those tests, and once it is spent the rest is cut as fans.
void Loader::append_polygon(const int64_t *p_polygon, size_t p_count, size_t p_stride, const PolygonShape &p_shape,
		std::vector<int64_t> &r_corners) {
	const Source *positions = p_shape.positions;
	uint64_t &budget = cut_budget;
	if (p_count <= 3 || !positions || positions->get_stride() < 3) {
		append_fan(p_polygon, p_count, p_stride, r_corners);
		return;
	}
	std::vector<std::array<double, 3>> points(p_count);
	for (size_t c = 0; c < p_count; c++) {
		int64_t index = p_polygon[c * p_stride + p_shape.offset];
		if (index < 0 || uint64_t(index) >= positions->get_element_count()) {
			append_fan(p_polygon, p_count, p_stride, r_corners); // the load fails on this index later
			return;
		}
		const float *value = positions->get_values().data() + size_t(index) * positions->get_stride();
		points[c] = { value[0], value[1], value[2] };
	}
	double normal[3] = { 0, 0, 0 };
	for (size_t c = 0; c < p_count; c++) {
		const std::array<double, 3> &a = points[c];
		const std::array<double, 3> &b = points[(c + 1) % p_count];
		normal[0] += (a[1] - b[1]) * (a[2] + b[2]);
		normal[1] += (a[2] - b[2]) * (a[0] + b[0]);
		normal[2] += (a[0] - b[0]) * (a[1] + b[1]);
	}
	int drop = 0;
	for (int axis = 1; axis < 3; axis++) {
		if (std::fabs(normal[axis]) > std::fabs(normal[drop])) {
			drop = axis;
		}
	}
	if (!(std::fabs(normal[drop]) > 0)) {
		append_fan(p_polygon, p_count, p_stride, r_corners); // no area, or not a number
		return;
	}
	// Seen from the normal's side the polygon turns counter-clockwise.
	int u = (drop + 1) % 3, v = (drop + 2) % 3;
	double facing = normal[drop] > 0 ? 1.0 : -1.0;
	std::vector<Point> flat(p_count);
	for (size_t c = 0; c < p_count; c++) {
		flat[c] = { points[c][u], points[c][v] * facing };
	}
	bool convex = true;
	for (size_t c = 0; c < p_count && convex; c++) {
		convex = turn(flat[(c + p_count - 1) % p_count], flat[c], flat[(c + 1) % p_count]) >= 0;
	}
	if (convex) {
		append_fan(p_polygon, p_count, p_stride, r_corners);
		return;
	}

	auto emit = [&](size_t p_a, size_t p_b, size_t p_c) {
		for (size_t corner : { p_a, p_b, p_c }) {
			const int64_t *first = p_polygon + corner * p_stride;
			r_corners.insert(r_corners.end(), first, first + p_stride);
		}
	};
	std::vector<size_t> left(p_count);
	for (size_t c = 0; c < p_count; c++) {
		left[c] = c;
	}
	while (left.size() > 3) {
		size_t n = left.size();
		size_t ear = n;
		for (size_t i = 0; i < n && ear == n; i++) {
			const Point &a = flat[left[(i + n - 1) % n]], &b = flat[left[i]], &c = flat[left[(i + 1) % n]];
			if (!(turn(a, b, c) > 0)) {
				continue;
			}
			if (budget < n) {
				break;
			}
			budget -= n;
			bool empty = true;
			for (size_t k = 0; k < n && empty; k++) {
				if (k == i || k == (i + n - 1) % n || k == (i + 1) % n) {
					continue;
				}
				const Point &p = flat[left[k]];
				empty = !(turn(a, b, p) >= 0 && turn(b, c, p) >= 0 && turn(c, a, p) >= 0);
			}
			if (empty) {
				ear = i;
			}
		}
		if (ear == n) {
			break; // crossing edges, or the budget spent: the fan below
		}
		emit(left[(ear + n - 1) % n], left[ear], left[(ear + 1) % n]);
		left.erase(left.begin() + std::ptrdiff_t(ear));
	}
	for (size_t k = 1; k + 1 < left.size(); k++) {
		emit(left[0], left[k], left[k + 1]);
	}
}

// Each <p> of a <tristrips> or <trifans> is one strip or fan of corners;
// they become the corners of the triangles they stand for, so the group
// reads as a triangle list. Strip triangle k takes corners k, k + 1, k + 2,
// every second one with its first two swapped so all keep the winding of
// the first; a fan gives triangle k the corners 0, k + 1, k + 2, as it is
// written.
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
bool Loader::read_polylist(const xmlNode *p_element, uint64_t p_stride, uint64_t p_count, const PolygonShape &p_shape,
		std::vector<int64_t> &r_corners) {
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
		append_polygon(polygon, size_t(size), size_t(p_stride), p_shape, r_corners);
		polygon += size_t(size) * size_t(p_stride);
	}
	return true;
}

// Each <p> of a <polygons> is one polygon, each <ph> one with holes. A fan
// over the outer ring would cover the holes, so such a polygon is left out,
// with one warning for the group.
bool Loader::read_polygons(const xmlNode *p_element, uint64_t p_stride, uint64_t p_count, const PolygonShape &p_shape,
		std::vector<int64_t> &r_corners) {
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
		append_polygon(polygon.data(), size_t(polygon.size() / p_stride), size_t(p_stride), p_shape, r_corners);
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

	// Polygons are cut by their positions: those of <vertices> through the
	// VERTEX input, or of a POSITION input of the group's own. References
	// are checked below; one that fails here only leaves the fan.
	PolygonShape shape;
	for (const RawInput &raw : raw_inputs) {
		std::string semantic = xml::attribute(raw.element, "semantic");
		if (semantic == "VERTEX") {
			for (const VertexInput &vertex : p_vertex_inputs) {
				if (vertex.semantic == "POSITION") {
					shape.positions = vertex.source;
					break;
				}
			}
		} else if (semantic == "POSITION") {
			std::string url = xml::attribute(raw.element, "source");
			const xmlNode *target = url.size() > 1 && url[0] == '#' ? find_id(url.substr(1), "source") : nullptr;
			std::unordered_map<const xmlNode *, Source *>::const_iterator found = target ? p_sources.find(target) : p_sources.end();
			shape.positions = found == p_sources.end() ? nullptr : found->second;
		}
		if (shape.positions) {
			shape.offset = raw.offset;
			break;
		}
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
		if (!read_polygons(p_element, stride, count, shape, corners)) {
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
			if (!read_polylist(p_element, stride, count, shape, corners)) {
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
