/*
 * Turns each reflective call into a signal emission, with answers coming back through a local
 * result or the caller's list, which handlers fill in place.
 */
#include "types/iapi/iapi_layer.h"

String IAPI_Layer::get_type_static() {
	return "IAPI_Layer";
}

String IAPI_Layer::get_type() const {
	return get_type_static();
}

bool IAPI_Layer::is_type(const String &p_type) const {
	// "IObj" fails the name comparison here and is accepted further up, through IAPI::is_type.
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

void IAPI_Layer::init() {
	init_signal.call();
}

void IAPI_Layer::predelete() {
	predelete_signal.call();
}

void IAPI_Layer::set(String p_path, const Variant &p_value) {
	set_signal.call(p_path, p_value);
	// Comes after the handlers have run, so a listener that calls get() reads what they stored.
	call_changed_signal(p_path);
}

Variant IAPI_Layer::get(String p_path) {
	Variant result;
	get_signal.call(p_path, result);
	return result;
}

void IAPI_Layer::get_property_list(List<PropertyInfo> *p_list) {
	get_property_list_signal.call(p_list);
}

IAPI::PropertyHint IAPI_Layer::get_property_hint(String p_path) {
	PropertyHint hint;
	get_property_hint_signal.call(p_path, hint);
	return hint;
}

Variant IAPI_Layer::call(String p_method, const List<Variant> &p_params) {
	// Local to each call, so no answer carries over from an earlier one.
	Variant result;
	call_signal.call(p_method, p_params, result);
	return result;
}

void IAPI_Layer::get_method_list(List<MethodInfo> *p_list) {
	get_method_list_signal.call(p_list);
}
