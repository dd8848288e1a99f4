#include "animation/animation.h"

String Animation::get_type_static() {
	return "Animation";
}

String Animation::get_type() const {
	return get_type_static();
}

bool Animation::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

void Animation::set(String p_path, const Variant &p_value) {
}

Variant Animation::get(String p_path) {
	return Variant();
}

void Animation::get_property_list(List<PropertyInfo> *p_list) {
}

Animation::~Animation() {
}
