// Support of the fuzz targets that read stored objects and values: the
// stored types they know, and how two values read back are compared.
#pragma once

#include <string>

#include "fileio/iapi_data.h"
#include "types/iapi/iapi_persist.h"

// The stored types the object targets load: "IAPIData", the plain property
// bag, and "SharedData", a property bag of a shared type (one live object
// per stored one).
class SharedData : public IAPIData {
public:
	String get_type() const override { return "SharedData"; }
	bool is_type(const String &p_type) const override { return p_type == "SharedData" || IAPIData::is_type(p_type); }
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);
};
void register_stored_types(IAPI_Persist *p_persist);

// The byte form of p_value as a SerializerArray writes it.
std::string byte_form(const Variant &p_value);
// Whether two values hold the same: the same byte form, except that two
// objects are the same when they hold the same properties, whatever order
// their tables list them in (an object read back lists them in another).
bool same_value(const Variant &p_a, const Variant &p_b);
