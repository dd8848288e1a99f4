// Meshes of geometry and controller instances: every polygon group that the
// instance binds a material to becomes one surface (a group without a
// triangle becomes none), built corner by corner
// with a SurfaceTool from the group's positions, normals, first texture
// coordinates and colours, and for a controller instance with the four
// strongest bone weights of each vertex.
//
// The reader checked every index against its own input's source; the mesh
// reads a group's inputs through the mesh's first source of each semantic,
// which need not be that source, so every element is checked again here.
// Anything that cannot be read stops the whole build after its report: the
// node then gets no mesh, never a part of one.
#include "tools/FCollada/collada_import.h"

#include <algorithm>
#include <array>

#include "render/renderer.h"
#include "render/surface_tool.h"

namespace ColladaImport {

namespace {

// Within each triangle the corners are taken first, third, second: the
// engine's triangles turn the other way from the document's.
size_t source_corner(size_t p_corner) {
	static const int shift[3] = { 0, 1, -1 };
	return p_corner + size_t(ptrdiff_t(shift[p_corner % 3]));
}

// The values of the element that corner p_corner of p_input names in
// p_source; null, reported, when there is no such element.
const float *corner_values(const ColladaReader::Input *p_input, const ColladaReader::Source *p_source, size_t p_corner) {
	const std::vector<uint32_t> &indices = p_input->get_indices();
	FAIL_IF_V(p_corner >= indices.size(), nullptr);
	uint32_t index = indices[p_corner];
	FAIL_IF_V(index >= p_source->get_element_count(), nullptr);
	return p_source->get_values().data() + size_t(index) * p_source->get_stride();
}

// One optional vertex attribute of a group: present when the group has an
// input of the semantic and the mesh a source of it.
struct Attribute {
	const ColladaReader::Input *input = nullptr;
	const ColladaReader::Source *source = nullptr;

	Attribute(const ColladaReader::PolygonGroup *p_group, const ColladaReader::Mesh *p_mesh, ColladaReader::Semantic p_semantic) {
		input = p_group->find_input(p_semantic);
		source = input ? p_mesh->find_source_by_semantic(p_semantic) : nullptr;
	}
	bool present() const { return source != nullptr; }
};

typedef std::array<Uint8, Surface::MAX_WEIGHT_BYTES> VertexWeights; // (bone, weight) byte pairs

struct BoneWeight {
	int bone;
	float weight; // 0..1
};

// The four strongest influences of a vertex as bytes. p_bones maps the
// instance's joint indices to bones; a joint it does not map (-1, the bind
// shape, included) is bone 0. False when the vertex has no influence.
bool weight_bytes(const std::vector<ColladaReader::Influence> &p_influences, const std::vector<int> &p_bones, VertexWeights &r_bytes) {
	std::vector<BoneWeight> pairs;
	pairs.reserve(p_influences.size());
	for (const ColladaReader::Influence &influence : p_influences) {
		int bone = influence.joint >= 0 && size_t(influence.joint) < p_bones.size() ? p_bones[influence.joint] : 0;
		float weight = influence.weight;
		weight = weight > 1.0f ? 1.0f : (weight >= 0.0f ? weight : 0.0f); // not a number counts as 0
		pairs.push_back({ bone, weight });
	}
	// Strongest first; equal weights keep their order.
	std::stable_sort(pairs.begin(), pairs.end(), [](const BoneWeight &a, const BoneWeight &b) { return a.weight > b.weight; });
	bool any = !pairs.empty();
	if (!any)
		pairs.push_back({ 0, 0.0f });

	// Down to four, dropping the weakest each time, and of equally weak
	// pairs the first in the list: sorted, those are the runs of equal
	// weights at the end, each dropped from its front.
	size_t excess = pairs.size() > Surface::MAX_WEIGHTS ? pairs.size() - Surface::MAX_WEIGHTS : 0;
	size_t end = pairs.size();
	while (excess > 0) {
		size_t start = end - 1;
		while (start > 0 && pairs[start - 1].weight == pairs[end - 1].weight)
			start--;
		if (excess >= end - start) {
			excess -= end - start;
			end = start;
			continue;
		}
		pairs.erase(pairs.begin() + ptrdiff_t(start), pairs.begin() + ptrdiff_t(start + excess));
		end -= excess;
		excess = 0;
	}
	pairs.resize(end);

	// Weights that fall short of a whole are scaled up to one; a sum above
	// one is kept.
	float sum = 0;
	for (const BoneWeight &pair : pairs)
		sum += pair.weight;
	if (sum < 0.999f && sum > 0) {
		for (BoneWeight &pair : pairs)
			pair.weight /= sum;
	}
	while (pairs.size() < Surface::MAX_WEIGHTS)
		pairs.push_back({ 0, 0.0f });
	for (size_t i = 0; i < Surface::MAX_WEIGHTS; i++) {
		float byte = pairs[i].weight * 255.0f;
		byte = byte > 255.0f ? 255.0f : (byte >= 0.0f ? byte : 0.0f);
		r_bytes[i * 2] = Uint8(pairs[i].bone & 0xFF);
		r_bytes[i * 2 + 1] = Uint8(byte);
	}
	return any;
}

class MeshBuilder {
	const ColladaReader::Instance *controller_instance; // null for a plain geometry
	const std::string &folder;
	BindPoses &poses;

	// Skinning, worked out on the first group that needs it: the bone of
	// each joint of the instance, and the bytes of each skin vertex.
	bool skin_ready = false;
	const ColladaReader::Skin *skin = nullptr; // null for a morph: no joints, no influences
	std::vector<int> bone_of_joint;
	std::vector<VertexWeights> vertex_bytes;
	std::vector<char> vertex_state; // 0 not yet worked out, 1 weighted, 2 without influences

	void prepare_skin();
	// The weights of each corner of a group (n corners, positions by p_positions).
	void corner_weights(const ColladaReader::Input *p_positions, size_t p_corners, std::vector<VertexWeights> &r_weights);

public:
	IRef<Mesh> mesh;
	bool complete = false; // the last group was read to its end; false after a report stopped the build

	// Adds the surface of one bound polygon group.
	void add_group(const ColladaReader::MaterialInstance *p_instance);

	MeshBuilder(const ColladaReader::Instance *p_controller, const std::string &p_folder, BindPoses &p_poses) :
			controller_instance(p_controller), folder(p_folder), poses(p_poses) {}
};

void MeshBuilder::prepare_skin() {
	skin_ready = true;
	const ColladaReader::Controller *controller = controller_instance->get_controller();
	skin = controller ? controller->get_skin() : nullptr;

	// A joint is the last bone of its name: bones are named after joints.
	std::vector<ColladaBone> bones = collect_bones(controller_instance, poses);
	std::unordered_map<std::string, int> bone_by_name;
	for (size_t b = 0; b < bones.size(); b++)
		bone_by_name[bones[b].name.utf8().get_data()] = int(b);
	bone_of_joint.assign(controller_instance->get_joint_count(), 0);
	for (size_t j = 0; j < bone_of_joint.size(); j++) {
		const ColladaReader::Node *joint = controller_instance->get_joint(j);
		std::unordered_map<std::string, int>::const_iterator found = joint ? bone_by_name.find(to_string(joint->get_name()).utf8().get_data()) : bone_by_name.end();
		if (found != bone_by_name.end())
			bone_of_joint[j] = found->second;
	}
	size_t vertices = skin ? skin->get_vertex_count() : 0;
	vertex_bytes.resize(vertices);
	vertex_state.assign(vertices, 0);
}

void MeshBuilder::corner_weights(const ColladaReader::Input *p_positions, size_t p_corners, std::vector<VertexWeights> &r_weights) {
	if (!skin_ready)
		prepare_skin();
	static const std::vector<ColladaReader::Influence> none;
	const std::vector<uint32_t> &indices = p_positions->get_indices();
	r_weights.assign(p_corners, VertexWeights());
	for (size_t c = 0; c < p_corners; c++) {
		size_t vertex = indices[source_corner(c)];
		bool weighted;
		if (vertex < vertex_state.size()) {
			// Each vertex's bytes are worked out once, however many
			// corners share it.
			if (!vertex_state[vertex])
				vertex_state[vertex] = weight_bytes(skin->get_influences(vertex), bone_of_joint, vertex_bytes[vertex]) ? 1 : 2;
			weighted = vertex_state[vertex] == 1;
			r_weights[c] = vertex_bytes[vertex];
		} else {
			// Past the skin's vertices, or no skin at all: no influences.
			weighted = weight_bytes(none, bone_of_joint, r_weights[c]);
		}
		if (!weighted)
			REPORT("vertex without weights\n");
	}
}

void MeshBuilder::add_group(const ColladaReader::MaterialInstance *p_instance) {
	complete = false;
	const ColladaReader::PolygonGroup *group = p_instance->get_target();
	FAIL_IF(!group);
	const ColladaReader::Mesh *source_mesh = group->get_mesh();
	FAIL_IF(!source_mesh);
	const ColladaReader::Input *positions = group->find_input(ColladaReader::SEMANTIC_POSITION);
	const ColladaReader::Source *position_source = source_mesh->find_source_by_semantic(ColladaReader::SEMANTIC_POSITION);
	FAIL_IF(!positions || !position_source);

	int format = Surface::FORMAT_ARRAY_VERTEX;
	Attribute normal(group, source_mesh, ColladaReader::SEMANTIC_NORMAL);
	if (normal.present())
		format |= Surface::FORMAT_ARRAY_NORMAL;
	Attribute uv(group, source_mesh, ColladaReader::SEMANTIC_TEXCOORD);
	if (uv.present())
		format |= Surface::FORMAT_ARRAY_TEX_UV_0;
	Attribute color(group, source_mesh, ColladaReader::SEMANTIC_COLOR);
	if (color.present())
		format |= Surface::FORMAT_ARRAY_COLOR;

	size_t corners = positions->get_indices().size();
	{
		uint32_t stride = position_source->get_stride();
		FAIL_IF(stride != 3);
	}
	// Groups are read three corners at a time: the reader hands every
	// group over as triangles, polygons already cut.
	FAIL_IF(corners % 3 != 0);
	// A group left without triangles (its polygons all had holes, or too
	// few corners) has nothing to draw: it gives no surface, and the
	// other groups their mesh.
	if (corners == 0) {
		complete = true;
		return;
	}

	std::vector<VertexWeights> weights;
	if (controller_instance) {
		corner_weights(positions, corners, weights);
		format |= Surface::FORMAT_ARRAY_WEIGHTS;
	}

	SurfaceTool tool(format);
	for (size_t c = 0; c < corners; c++) {
		size_t k = source_corner(c);
		if (normal.present()) {
			uint32_t stride = normal.source->get_stride();
			FAIL_IF(stride < 3);
			const float *v = corner_values(normal.input, normal.source, k);
			if (!v)
				return;
			tool.set_normal(Vector3(v[0], v[1], v[2]));
		}
		if (color.present()) {
			uint32_t color_stride = color.source->get_stride();
			FAIL_IF(color_stride< 3);
			const float *v = corner_values(color.input, color.source, k);
			if (!v)
				return;
			tool.set_color(Color(color_byte(v[0]), color_byte(v[1]), color_byte(v[2]), color_stride >= 4 ? color_byte(v[3]) : 255));
		}
		if (uv.present()) {
			uint32_t stride = uv.source->get_stride();
			FAIL_IF(stride < 2);
			const float *v = corner_values(uv.input, uv.source, k);
			if (!v)
				return;
			tool.set_uv(0, Vector3(v[0], 1.0f - v[1], 0));
		}
		if (!weights.empty())
			tool.set_weights(weights[c].data());
		const float *v = corner_values(positions, position_source, k);
		if (!v)
			return;
		tool.add_vertex(Vector3(v[0], v[1], v[2]));
	}

	IRef<Material> material = import_material(p_instance, folder);
	tool.index();
	IRef<Surface> surf = tool.commit();
	FAIL_IF(surf.is_null());
	surf->set_material(material);
	mesh->add_surface(surf);
	complete = true;
}

} // namespace

void build_mesh(const ColladaReader::Instance *p_geometry, const ColladaReader::Instance *p_controller, IRef<MeshNode> p_node,
		const std::string &p_folder, BindPoses &p_poses) {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	MeshBuilder builder(p_controller, p_folder, p_poses);
	builder.mesh = renderer->create_mesh();
	FAIL_IF(builder.mesh.is_null());
	for (size_t i = 0; i < p_geometry->get_material_instance_count(); i++) {
		builder.add_group(p_geometry->get_material_instance(i));
		if (!builder.complete)
			return;
	}
	p_node->set_mesh(builder.mesh);
}

} // namespace ColladaImport
