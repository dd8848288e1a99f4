// IAPI_Persist: the one object that knows every persistent type and every
// managed object. It is three things at once:
//  - the slot owner of the handles: a fixed table of MAX_IAPIREFS slots,
//    given to IAPI objects as their first handle takes them;
//  - the type registry: type name -> instance function, creation-parameter
//    hints, shared flag and the name of a type it can stand in for;
//  - the front of the object database (IAPI_DB): loads by id and by path,
//    saves, and a cache that gives one live object per stored object of a
//    shared type ("Type:id" -> its slot, while the object lives).
//
// One exists at a time, built by start-up and reached through
// get_singleton(). A second one reports and is never put in charge.
//
// Locking: one re-entrant mutex. Type registration, creation by type name
// and loads hold it for their whole run, database calls and instance
// functions included (these may run script code, and a load by path locks
// again inside); taking and freeing a slot hold it around the slot search
// and the release, so two threads creating objects never get the same slot.
// Saves and the type listings take no lock, and neither do handle copies and
// releases.
//
// Loads nest: an object's property data may refer to other stored objects,
// which load inside its load. Within one outermost load each stored id is
// loaded at most once: a reference met again gets the object (or the
// failure) of the first load, and a reference to an object whose load is
// still running (a cycle) is read as a null handle, with a report. So a
// stored object's load costs time linear in its references and makes one
// object per id, however its files refer to each other.
//
// Invariants: a slot's object is null exactly while the slot is free; every
// cache entry names the slot of a live object that was loaded under that
// entry's type and id; the registry only grows; the record of loads is
// empty outside a load.
#pragma once

#include "types/iapi/iapi.h"
#include "types/list.h"
#include "types/table.h"

class IAPI_DB;
class Mutex;

// Creates a new object of a registered type from its creation parameters;
// a null handle when it cannot.
typedef IAPIRef (*IAPI_InstanceFunc)(const String &p_type, const Table<String, Variant> &p_params);

class IAPI_Persist : public IObjOwner {
public:
	enum {
		MAX_IAPIREFS = 32768 // a power of two: the slot search wraps with a mask
	};

	struct TypeInfo {
		String supplies; // a type this one can stand in for; empty when none
		bool singleton = false; // shared: a stored object loads at most once while it lives
		IAPI::MethodInfo creation_param_hints; // empty name when none were given
		IAPI_InstanceFunc instance_func = nullptr;
	};

private:
	static IAPI_Persist *singleton;

	Mutex *mutex = nullptr; // owned; null when no mutex driver was installed
	IObjShared iapi_refs[MAX_IAPIREFS];
	Table<String, TypeInfo> type_info_table;
	Table<String, IObjShared *> singleton_cache; // "Type:id" -> slot
	IAPI_DB *db = nullptr; // not owned; a database that goes clears it (forget_db)
	IAPI_DB *load_db = nullptr; // the one told load_begin by the outermost load running, else null
	int last_slot = 0; // the slot most recently taken: the next search starts there

	// What the outermost load running now has met, by stored id: the
	// object (null for a failed load) once its load is done.
	struct LoadRecord {
		IAPIRef object;
		bool done = false;
	};
	Table<ObjID, LoadRecord> loads;
	int load_depth = 0; // loads running, the outermost included
	friend class LoadScope;

	// The load itself, for load(): through the cache or the database.
	IAPIRef load_object(ObjID p_ID, IAPIRef p_instance);

	// "Texture:12".
	static String cache_string(const String &p_type, ObjID p_ID);

public:
	static IAPI_Persist *get_singleton();

	// The owner's lock, for callers outside this class; nothing here needs
	// them, since every locking operation takes the mutex itself.
	void lock() override;
	void unlock() override;
	// A free slot for an IAPI object, or null (reported) when p_iobj is not
	// an IAPI or all MAX_IAPIREFS slots are taken.
	IObjShared *register_object(IObj *p_iobj) override;
	// Frees the slot; drops the object's cache entry when it is the one.
	void unregister_object(IObjShared *p_iobj) override;

	// A name registered before keeps its first registration (reported).
	void register_type(String p_type, IAPI_InstanceFunc p_instance_func, bool p_singleton = false, const IAPI::MethodInfo &p_creation_param_hints = IAPI::MethodInfo(), String p_supplies = String());
	// A new object through the type's instance function; null (reported)
	// for a type that is not registered.
	IAPIRef instance_type(String p_type, const Table<String, Variant> &p_params = Table<String, Variant>());
	IAPI::MethodInfo get_creation_param_hints(String p_type);
	// Every registered name, sorted.
	void get_registered_types(List<String> *p_list);
	// The registered types named p_type or supplying it, unsorted.
	void get_suppliers(String p_type, List<String> *p_list);

	// The stored object p_ID: read into p_instance when one is given (the
	// cache is then neither read nor filled), else created by its type's
	// instance function, or the live one for a shared type. Null (reported)
	// on any failure.
	IAPIRef load(ObjID p_ID, IAPIRef p_instance = IAPIRef());
	// The same through the database's id for the path.
	IAPIRef load(String p_path, IAPIRef p_instance = IAPIRef());
	// The database's save, unchanged; ERR_UNCONFIGURED without a database.
	Error save(String p_path, IAPIRef p_obj);

	void set_db(IAPI_DB *p_db) { db = p_db; }
	IAPI_DB *get_db() const { return db; }
	// Called by a database as it goes (a script may delete or collect the
	// one it set): it is no longer the database, and a load running on it
	// does not call it again, so nothing is left pointing at freed memory.
	void forget_db(IAPI_DB *p_db);

	explicit IAPI_Persist(IAPI_DB *p_database);
	// Reports every object still alive; the objects are not touched.
	~IAPI_Persist() override;
};
