// IAPI_Layer: an IAPI whose reflective operations are answered by signals.
// Each property and method operation, and init and predelete, emits a signal
// of its own; a class built in layers (the scene nodes) lets every layer of
// its chain connect handlers for the properties and methods it adds, instead
// of one large set/get.
//
// A handler that does not know the path or method leaves the result alone;
// one that knows it fills the result or appends to the list. All handlers run
// in the signal's order on the same result, so when two layers answer the
// same path the one that runs last wins. With no handler, get and call give
// NIL, get_property_hint the empty hint, the lists stay as they were, and set
// only emits property_changed_signal.
#pragma once

#include "types/iapi/iapi.h"

class IAPI_Layer : public IAPI {
public:
	Signal<Method2<const String &, const Variant &>> set_signal; // path, value
	Signal<Method2<const String &, Variant &>> get_signal; // path, result to fill
	Signal<Method1<List<IAPI::PropertyInfo> *>> get_property_list_signal; // list to append to
	Signal<Method2<const String &, IAPI::PropertyHint &>> get_property_hint_signal; // path, hint to fill
	Signal<Method3<const String &, const List<Variant> &, Variant &>> call_signal; // method, parameters, result to fill
	Signal<Method1<List<IAPI::MethodInfo> *>> get_method_list_signal; // list to append to
	Signal<Method> init_signal;
	Signal<Method> predelete_signal;

	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	void init() override;
	void predelete() override;
	// Emits set_signal, then property_changed_signal with the path, whether
	// or not a handler knew it.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) override;

	IAPI_Layer() {}
};
