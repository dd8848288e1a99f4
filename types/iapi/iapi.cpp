#include "types/iapi/iapi.h"

#include "fileio/deserializer.h"
#include "fileio/serializer.h"

bool (*IAPI::script_subclass_func)(IAPI *p_object) = nullptr;

String IAPI::get_type_static() {
	return "IAPI";
}

String IAPI::get_type() const {
	return get_type_static();
}

bool IAPI::is_type(const String &p_type) const {
	return p_type == get_type_static() || IObj::is_type(p_type);
}

ObjID IAPI::get_ID() const {
	return ID;
}

void IAPI::set_ID(ObjID p_ID) {
	ID = p_ID;
}

IAPI::~IAPI() {
}

void IAPI::call_changed_signal(String p_path) {
	property_changed_signal.call(p_path);
}

IAPI::PropertyHint IAPI::get_property_hint(String p_path) {
	return PropertyHint();
}

Variant IAPI::call(String p_method, const List<Variant> &p_params) {
	return Variant();
}

void IAPI::get_method_list(List<MethodInfo> *p_list) {
}

Error IAPI::serialize(Serializer *p_serializer, unsigned int p_usage) {
	List<PropertyInfo> list;
	get_property_list(&list);
	p_serializer->add_string(persist_as());

	for (const List<PropertyInfo>::Iterator *I = list.begin(); I; I = I->next()) {
		const String &path = I->get().path;
		// Before the usage test: an empty path is a fault of the class,
		// whatever its flags.
		CONTINUE_IF(path=="");
		if (!(I->get().usage_flags & p_usage))
			continue;
		Variant v = get(path);
		// A NIL value would read back as nothing: it is left out.
		CONTINUE_IF(v.get_type() == Variant::NIL);
		p_serializer->add_string(path);
		p_serializer->add_variant(v);
	}

	p_serializer->add_string("");
	return OK;
}

namespace {

struct StoredProperty {
	String path;
	Variant value; // as stored
	Variant before; // what the object had: nil when it did not list the property
};

} // namespace

Error IAPI::deserialize(Deserializer *p_deserializer) {
	p_deserializer->get_string(); // the type name the object was stored under
	List<StoredProperty> stored;
	String path = p_deserializer->get_string();
	while (!path.empty()) {
		StoredProperty property;
		property.path = path;
		p_deserializer->get_variant(property.value);
		FAIL_IF_V(!stored.push_back(property), ERR_OUT_OF_MEMORY);
		path = p_deserializer->get_string();
	}
	if (stored.empty())
		return OK;

	// A script subclass's set (or get) may raise a Lua error part way
	// through, which unwinds through here. Its listed properties are read
	// before anything is set and put back, in stream order, before the error
	// goes on: a load that fails in a script leaves the object as it was. A
	// path the object did not list had no value: it is put back to nil.
	// Engine objects never raise, and are not read ahead (some report a
	// property that has nothing to give yet).
	if (!script_subclass_func || !script_subclass_func(this)) {
		for (const List<StoredProperty>::Iterator *I = stored.begin(); I; I = I->next())
			set(I->get().path, I->get().value);
		return OK;
	}
	List<PropertyInfo> list;
	get_property_list(&list);
	Table<String, bool> listed;
	for (const List<PropertyInfo>::Iterator *I = list.begin(); I; I = I->next())
		listed.set(I->get().path, true);
	for (List<StoredProperty>::Iterator *I = stored.begin(); I; I = I->next()) {
		if (listed.has(I->get().path))
			I->get().before = get(I->get().path);
	}
	const List<StoredProperty>::Iterator *setting = stored.begin();
	try {
		for (; setting; setting = setting->next())
			set(setting->get().path, setting->get().value);
	} catch (...) {
		// The property whose set raised may have changed too.
		const List<StoredProperty>::Iterator *end = setting->next();
		for (const List<StoredProperty>::Iterator *I = stored.begin(); I != end; I = I->next())
			set(I->get().path, I->get().before);
		throw;
	}
	return OK;
}

Error IAPI::serialize_creation_params(Serializer *p_serializer) {
	List<PropertyInfo> list;
	get_property_list(&list);
	for (const List<PropertyInfo>::Iterator *I = list.begin(); I; I = I->next()) {
		if (!(I->get().usage_flags & PropertyInfo::USAGE_CREATION_PARAM))
			continue;
		p_serializer->add_string(I->get().path);
		p_serializer->add_variant(get(I->get().path));
	}
	p_serializer->add_string("");
	return OK;
}

Error IAPI::deserialize_creation_params(Deserializer *p_deserializer, Table<String, Variant> &p_params) {
	String path = p_deserializer->get_string();
	while (!path.empty()) {
		p_params.set(path, Variant());
		Variant *value = p_params.getptr(path);
		FAIL_IF_V(!value, ERR_OUT_OF_MEMORY);
		p_deserializer->get_variant(*value);
		path = p_deserializer->get_string();
	}
	return OK;
}

// The unstored objects the running dependency walk of this thread has
// entered; it lives on the stack of the walk's outermost call. An object
// walks the objects it refers to through their own (virtual)
// get_dependency_list, so the set cannot travel as an argument.
static thread_local Table<const IAPI *, bool> *dependency_walk = nullptr;

void IAPI::add_dependency(const IObjRef &p_obj, List<ObjID> *p_list) {
	IAPIRef obj = p_obj; // the safe cast: a non-IAPI object reports and is null
	if (obj.is_null())
		return;
	if (obj->get_ID() != OBJ_INVALID_ID) {
		p_list->push_back(obj->get_ID());
		return;
	}
	// Unstored: it stands for what it refers to, once per walk.
	if (dependency_walk->has(obj.ptr()))
		return;
	dependency_walk->set(obj.ptr(), true);
	obj->get_dependency_list(p_list);
}

// Starts the walk when none is running and ends it on every way out of the
// outermost call, a script's error included: a walk left pointing at the
// stack of a call that is gone would be entered by the next one.
class DependencyWalkScope {
	bool outermost;

public:
	DependencyWalkScope(Table<const IAPI *, bool> *p_visited, const IAPI *p_first) :
			outermost(!dependency_walk) {
		if (!outermost)
			return;
		dependency_walk = p_visited;
		dependency_walk->set(p_first, true);
	}
	~DependencyWalkScope() {
		if (outermost)
			dependency_walk = nullptr;
	}
	DependencyWalkScope(const DependencyWalkScope &) = delete;
	DependencyWalkScope &operator=(const DependencyWalkScope &) = delete;
};

void IAPI::get_dependency_list(List<ObjID> *p_list) {
	Table<const IAPI *, bool> visited;
	DependencyWalkScope walk(&visited, this);

	List<PropertyInfo> list;
	get_property_list(&list);
	for (const List<PropertyInfo>::Iterator *I = list.begin(); I; I = I->next()) {
		Variant v = get(I->get().path);
		if (v.get_type() == Variant::IOBJ) {
			add_dependency(v.get_IOBJ(), p_list);
		} else if (v.get_type() == Variant::VARIANT_ARRAY) {
			// Only the array's own elements: nested arrays are not entered.
			for (int i = 0; i < v.size(); i++) {
				Variant element = v.array_get(i);
				if (element.get_type() == Variant::IOBJ)
					add_dependency(element.get_IOBJ(), p_list);
			}
		}
	}
}
