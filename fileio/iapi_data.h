// IAPIData: the plain property bag. Its properties are whatever paths have
// been set on it, each listed with the usage USAGE_DEFAULT, so the default
// serialization stores and restores all of them. Registered as the
// persistent type "IAPIData". Entries are never removed; a NIL value is
// not written by the default serialization and so does not come back.
#pragma once

#include "types/iapi/iapi.h"
#include "types/table.h"

class IAPIData : public IAPI {
	Table<String, Variant> data; // property values by path

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Creates the entry or replaces its value; emits no signal.
	void set(String p_path, const Variant &p_value) override;
	// A copy of the value; NIL (reported) for a path never set.
	Variant get(String p_path) override;
	// One record per entry, in the table's order.
	void get_property_list(List<PropertyInfo> *p_list) override;

	// The instance function of "IAPIData" (an IAPI_InstanceFunc): a new,
	// managed IAPIData; the type name and parameters are not used.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	IAPIData() {}
};
