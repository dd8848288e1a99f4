// IAPI: the reflective face of every engine object that handles, the object
// store, the databases and the scripts deal with. On top of IObj it gives a
// stored-object ID, properties addressed by a path string (set, get, list,
// describe), methods called by name, the stored objects it depends on, and a
// default serialization that walks the property list.
//
// The virtual slots keep a fixed order, because scripts derive from this
// class: the nine of IObj, then set, get, get_property_list,
// get_property_hint, call, get_method_list, get_dependency_list.
//
// Stream layout of the default serialize:
//   persist_as()  (path value)*  ""
// where each pair is a non-empty path written with add_string and its
// non-NIL value written with add_variant. The creation parameters are the
// same pairs without the leading type name.
#pragma once

#include "types/iapi/iobj.h"
#include "types/iapi/iref.h"
#include "types/list.h"
#include "types/signals/signals.h"
#include "types/table.h"
#include "types/variant.h"

class IAPI : public IObj {
	ObjID ID = OBJ_INVALID_ID; // set by the object database when stored or loaded

public:
	// One property as get_property_list lists it.
	struct PropertyInfo {
		enum {
			USAGE_GENERAL = 1,
			USAGE_DATABASE = 2,
			USAGE_EDITING = 4,
			USAGE_NETWORK = 8,
			USAGE_PERSISTENT = 16,
			USAGE_CREATION_PARAM = 32,
			USAGE_DEFAULT = USAGE_GENERAL | USAGE_DATABASE | USAGE_EDITING, // 7
			USAGE_SERIALIZE = USAGE_GENERAL | USAGE_DATABASE | USAGE_NETWORK, // 11
		};

		Variant::Type type; // of the property's value
		String path; // the address for get and set
		Uint32 usage_flags; // USAGE_ bits

		PropertyInfo(Variant::Type p_type = Variant::NIL, String p_path = String(), Uint32 p_usage_flags = USAGE_DEFAULT) :
				type(p_type), path(p_path), usage_flags(p_usage_flags) {}
	};

	// How an editor should present a property. Nothing here reads the hint
	// text; its form depends on the kind (see the HINT_ list).
	struct PropertyHint {
		enum {
			HINT_NONE = 0,
			HINT_RANGE = 1, // "min,max" or "min,max,step"
			HINT_ENUM = 2, // value names, comma-separated
			HINT_FLAGS = 3, // flag names, comma-separated
			HINT_FILE = 4, // file patterns, semicolon-separated: "*.png;*.tga"
			HINT_IOBJ_TYPE = 5,
			HINT_SCENE_PATH = 6,
		};

		Sint32 type; // a HINT_ kind
		String hint;
		String description;
		Variant default_value;

		// Mind the order: the constructor takes the default value before the
		// description, while the fields keep the description first. Scripts
		// and every class call it this way.
		PropertyHint(Sint32 p_type = HINT_NONE, String p_hint = String(), const Variant &p_default = Variant(), String p_description = String()) :
				type(p_type), hint(p_hint), description(p_description), default_value(p_default) {}
	};

	// One callable method. The same parameter records describe the creation
	// parameters of a persistent type.
	struct MethodInfo {
		struct ParamInfo {
			Variant::Type type;
			String name;
			PropertyHint hint;

			ParamInfo() :
					type(Variant::NIL) {}
			ParamInfo(Variant::Type p_type, String p_name, const PropertyHint &p_hint = PropertyHint()) :
					type(p_type), name(p_name), hint(p_hint) {}
		};

		String name;
		List<ParamInfo> parameters;
		Variant::Type return_type = Variant::NIL;

		MethodInfo(String p_name = String()) :
				name(p_name) {}
	};

	// Emitted with the path of a changed property (call_changed_signal).
	Signal<Method1<const String &>> property_changed_signal;

	static String get_type_static();

	String get_type() const override;
	// True for "IAPI" and for what IObj accepts.
	bool is_type(const String &p_type) const override;
	// Writes persist_as(), then the path and value of every property whose
	// usage meets p_usage, then "". An empty path or a NIL value is reported
	// and left out; the result is still OK.
	Error serialize(Serializer *p_serializer, unsigned int p_usage) override;
	// Skips the type name, then hands every path/value pair to set(), in
	// stream order, until the empty path. Every path the stream names is
	// set, known to the class or not. On an object whose overrides are
	// script code (see script_subclass_func), a set that raises a script
	// error first gives the properties set so far their earlier values back
	// (nil for a path the object did not list), then lets the error go on.
	Error deserialize(Deserializer *p_deserializer) override;

	// Whether an object's virtual methods may run script code that raises
	// (a script subclass of an engine class); null, or false, for plain
	// engine objects, whose properties are never read ahead of a load. The
	// script runtime installs it.
	static bool (*script_subclass_func)(IAPI *p_object);
	ObjID get_ID() const override;

	~IAPI() override;

	virtual void set(String p_path, const Variant &p_value) = 0;
	virtual Variant get(String p_path) = 0;
	// Appends one record per property to p_list.
	virtual void get_property_list(List<PropertyInfo> *p_list) = 0;
	// The empty hint unless a class says otherwise.
	virtual PropertyHint get_property_hint(String p_path);
	// Does nothing and answers NIL unless a class says otherwise.
	virtual Variant call(String p_method, const List<Variant> &p_params);
	// Adds nothing unless a class says otherwise.
	virtual void get_method_list(List<MethodInfo> *p_list);
	// Appends the IDs of the stored objects the property values refer to:
	// IOBJ values and IOBJ elements of VARIANT_ARRAY values (no deeper).
	// An unstored object contributes what it refers to instead of itself,
	// and contributes it once per walk, so objects that refer to each other
	// end the walk. A stored ID is appended once per reference.
	virtual void get_dependency_list(List<ObjID> *p_list);

	void set_ID(ObjID p_ID);
	void call_changed_signal(String p_path);
	// The path and value of every USAGE_CREATION_PARAM property, NIL values
	// included, then ""; no type name.
	Error serialize_creation_params(Serializer *p_serializer);
	// Reads the pairs serialize_creation_params wrote into p_params, which is
	// added to, not cleared. Needs no object.
	static Error deserialize_creation_params(Deserializer *p_deserializer, Table<String, Variant> &p_params);

	IAPI() {}

private:
	// One referenced object of get_dependency_list.
	void add_dependency(const IObjRef &p_obj, List<ObjID> *p_list);
};

typedef IRef<IAPI> IAPIRef;
