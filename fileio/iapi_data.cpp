#include "fileio/iapi_data.h"

#include "os/memory.h"

String IAPIData::get_type_static() {
	return "IAPIData";
}

String IAPIData::get_type() const {
	return get_type_static();
}

bool IAPIData::is_type(const String &p_type) const {
	return p_type == get_type_static() || IAPI::is_type(p_type);
}

void IAPIData::set(String p_path, const Variant &p_value) {
	data.set(p_path, p_value);
}

Variant IAPIData::get(String p_path) {
	FAIL_IF_V(!data.has(p_path), Variant());
	return data.get(p_path);
}

void IAPIData::get_property_list(List<PropertyInfo> *p_list) {
	for (const String *path = data.next(nullptr); path; path = data.next(path))
		p_list->push_back(PropertyInfo(data.get(*path).get_type(), *path, PropertyInfo::USAGE_DEFAULT));
}

IAPIRef IAPIData::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	// The handle takes the new object at once: its slot, then init. Should
	// no slot be free, the object is nobody's and goes back here.
	IAPIData *obj = pool_new(IAPIData);
	IAPIRef ref(obj);
	if (obj && ref.is_null())
		pool_delete(obj);
	return ref;
}
