// Node's reflective properties: the handlers its constructor connects to
// the layer's signals, before any subclass connects its own, so a node's
// property list starts with these seven. Of the transform only the mode and
// the local matrix carry USAGE_DATABASE: a stored node keeps its placement
// relative to its parent and comes back without a pose.
//
// A setter of a matrix path tells of the paths it changed besides its own;
// the layer then tells of the path that was set.
#include "scene/nodes/node.h"

static const char *const PROCESS_FLAGS_HINT = "Enabled in Game,Enabled in Pause,Enabled in Editor,Normal Callback,Physics Callback,Post Callback";

void Node::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "name") {
		set_name(p_value.get_string());
	} else if (p_path == "process_flags") {
		set_process_flags(p_value.get_int());
	} else if (p_path == "matrix/global_mode") {
		set_matrix_mode(p_value.get_bool() ? MATRIX_MODE_GLOBAL : MATRIX_MODE_LOCAL);
	} else if (p_path == "matrix/global") {
		set_global_matrix(p_value.get_matrix4());
		call_changed_signal("matrix/local");
		call_changed_signal("matrix/position");
	} else if (p_path == "matrix/pose") {
		set_pose_matrix(p_value.get_matrix4());
		call_changed_signal("matrix/global");
		call_changed_signal("matrix/position");
		call_changed_signal("matrix/local");
	} else if (p_path == "matrix/position") {
		Matrix4 global = get_global_matrix();
		global.set_translation(p_value.get_vector3());
		set_global_matrix(global);
		call_changed_signal("matrix/global");
		call_changed_signal("matrix/local");
	} else if (p_path == "matrix/local") {
		set_local_matrix(p_value.get_matrix4());
		call_changed_signal("matrix/global");
		call_changed_signal("matrix/position");
	}
}

void Node::_get(const String &p_path, Variant &r_value) {
	if (p_path == "name")
		r_value = get_name();
	else if (p_path == "process_flags")
		r_value = process_flags;
	else if (p_path == "matrix/global_mode")
		r_value = matrix_mode == MATRIX_MODE_GLOBAL;
	else if (p_path == "matrix/global")
		r_value = get_global_matrix();
	else if (p_path == "matrix/pose")
		r_value = pose_matrix;
	else if (p_path == "matrix/position")
		r_value = get_global_matrix().get_translation();
	else if (p_path == "matrix/local")
		r_value = get_local_matrix();
}

void Node::_get_property_list(List<PropertyInfo> *p_list) {
	const Uint32 editing = PropertyInfo::USAGE_GENERAL | PropertyInfo::USAGE_EDITING;
	p_list->push_back(PropertyInfo(Variant::STRING, "name"));
	p_list->push_back(PropertyInfo(Variant::INT, "process_flags"));
	p_list->push_back(PropertyInfo(Variant::BOOL, "matrix/global_mode"));
	p_list->push_back(PropertyInfo(Variant::MATRIX4, "matrix/global", editing));
	p_list->push_back(PropertyInfo(Variant::MATRIX4, "matrix/pose", editing));
	p_list->push_back(PropertyInfo(Variant::VECTOR3, "matrix/position", editing));
	p_list->push_back(PropertyInfo(Variant::MATRIX4, "matrix/local"));
}

void Node::_get_property_hint(const String &p_path, PropertyHint &r_hint) {
	if (p_path == "process_flags")
		r_hint = PropertyHint(PropertyHint::HINT_FLAGS, PROCESS_FLAGS_HINT);
}
