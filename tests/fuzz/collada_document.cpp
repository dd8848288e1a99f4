// The COLLADA document reader: ColladaReader::Document::load of the input
// written as a file, then a walk through everything it offers.
//
// A loaded document keeps the reader's promises: every polygon group is a
// triangle list, every index of a group is below the element count of its
// input's source, every source
// holds its elements' values, a skin has a bind pose per joint and its
// influences name its joints, a controller instance has a node per joint,
// every material has its effect, and each node's animation samples come
// with a matrix per key time, and what the load left out is named by a
// warning. A refused document says why, and warns of nothing.
#include <string>
#include <vector>

#include "collada_reader.h"
#include "tests/fuzz/fuzz_support.h"

using namespace ColladaReader;

namespace {

void check_mesh(const Mesh *p_mesh) {
	for (size_t s = 0; s < p_mesh->get_source_count(); s++) {
		const Source *source = p_mesh->get_source(s);
		FUZZ_CHECK(source && source->get_stride() > 0);
		FUZZ_CHECK(source->get_values().size() == source->get_element_count() * source->get_stride());
	}
	for (size_t g = 0; g < p_mesh->get_polygon_group_count(); g++) {
		const PolygonGroup *group = p_mesh->get_polygon_group(g);
		FUZZ_CHECK(group && group->get_mesh() == p_mesh);
		size_t corners = 0;
		for (size_t i = 0; i < group->get_input_count(); i++) {
			const Input *input = group->get_input(i);
			FUZZ_CHECK(input && input->get_source());
			if (i == 0)
				corners = input->get_indices().size();
			FUZZ_CHECK(input->get_indices().size() == corners); // one index per corner in every input
			for (uint32_t index : input->get_indices())
				FUZZ_CHECK(index < input->get_source()->get_element_count());
		}
		FUZZ_CHECK(corners % 3 == 0);
	}
}

void check_instance(const Instance *p_instance) {
	const Geometry *geometry = p_instance->get_geometry();
	if (p_instance->get_type() == INSTANCE_CONTROLLER) {
		const Controller *controller = p_instance->get_controller();
		FUZZ_CHECK(controller);
		geometry = controller->get_base_geometry();
		const Skin *skin = controller->get_skin();
		if (skin) {
			FUZZ_CHECK(p_instance->get_joint_count() == skin->get_joint_count());
			for (size_t j = 0; j < skin->get_joint_count(); j++) {
				FUZZ_CHECK(p_instance->get_joint(j));
				skin->get_inverse_bind_pose(j);
			}
			for (size_t v = 0; v < skin->get_vertex_count(); v++) {
				for (const Influence &influence : skin->get_influences(v))
					FUZZ_CHECK(influence.joint >= -1 && influence.joint < int32_t(skin->get_joint_count()));
			}
		}
	}
	if (geometry && geometry->get_mesh())
		check_mesh(geometry->get_mesh());
	for (size_t m = 0; m < p_instance->get_material_instance_count(); m++) {
		const MaterialInstance *material = p_instance->get_material_instance(m);
		FUZZ_CHECK(material);
		if (material->get_material())
			FUZZ_CHECK(material->get_material()->get_effect());
	}
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	initialize();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	String path = write_scratch_file("input.dae", p_data, p_size);
	Document document;
	if (!document.load(path.utf8().get_data())) {
		FUZZ_CHECK(!document.get_error_text().empty());
		FUZZ_CHECK(!document.get_visual_scene_root());
		FUZZ_CHECK(document.get_warnings().empty());
		return 0;
	}
	FUZZ_CHECK(document.get_error_text().empty());
	for (const std::string &warning : document.get_warnings())
		FUZZ_CHECK(warning.find(" at line ") != std::string::npos);
	std::vector<const Node *> nodes;
	if (document.get_visual_scene_root())
		nodes.push_back(document.get_visual_scene_root());
	while (!nodes.empty()) {
		const Node *node = nodes.back();
		nodes.pop_back();
		FUZZ_CHECK(node->get_document() == &document);
		for (size_t i = 0; i < node->get_instance_count(); i++)
			check_instance(node->get_instance(i));
		std::vector<float> times;
		std::vector<Matrix> matrices;
		sample_animation(node, times, matrices);
		FUZZ_CHECK(times.size() == matrices.size());
		for (size_t c = 0; c < node->get_child_count(); c++) {
			const Node *child = node->get_child(c);
			FUZZ_CHECK(child && child->get_parent(0) == node);
			nodes.push_back(child);
		}
	}
	return 0;
}
