#include "types/iapi/iapi_persist.h"

#include "fileio/iapi_db.h"
#include "os/memory.h"
#include "os/mutex.h"

IAPI_Persist *IAPI_Persist::singleton = nullptr;

namespace {
// Holds the mutex for a scope, so that every early return of a check
// unlocks. A null mutex (no driver installed) locks nothing.
class Locked {
	Mutex *mutex;

public:
	explicit Locked(Mutex *p_mutex) :
			mutex(p_mutex) {
		if (mutex)
			mutex->lock();
	}
	~Locked() {
		if (mutex)
			mutex->unlock();
	}
	Locked(const Locked &) = delete;
	Locked &operator=(const Locked &) = delete;
};

// Weak handles compare check numbers, so only the change matters; the
// count wraps in 32 bits instead of overflowing.
void raise_check(IObjShared *p_slot) {
	p_slot->check = Sint32(Uint32(p_slot->check) + 1u);
}
} // namespace

IAPI_Persist *IAPI_Persist::get_singleton() {
	return singleton;
}

String IAPI_Persist::cache_string(const String &p_type, ObjID p_ID) {
	return p_type + ":" + String::num(p_ID);
}

void IAPI_Persist::lock() {
	if (mutex)
		mutex->lock();
}

void IAPI_Persist::unlock() {
	if (mutex)
		mutex->unlock();
}

/* Slots */

IObjShared *IAPI_Persist::register_object(IObj *p_iobj) {
	FAIL_IF_V(!p_iobj->is_type("IAPI"), 0);
	Locked locked(mutex);
	// From the slot taken last, upward, wrapping: constant time while the
	// table is sparsely used.
	for (int i = 0; i < MAX_IAPIREFS; i++) {
		int index = (last_slot + i) & (MAX_IAPIREFS - 1);
		IObjShared *slot = &iapi_refs[index];
		if (slot->iobj)
			continue;
		raise_check(slot);
		slot->iobj = p_iobj;
		slot->refcount = 0; // the handle that asked sets it
		last_slot = index;
		return slot;
	}
	REPORT("No more iapi slots left.");
	return 0;
}

void IAPI_Persist::unregister_object(IObjShared *p_iobj) {
	FAIL_IF(p_iobj<&iapi_refs[0] || p_iobj>&iapi_refs[MAX_IAPIREFS-1]);
	FAIL_IF(p_iobj->refcount != 0);
	Locked locked(mutex);
	IObj *obj = p_iobj->iobj;
	if (obj && obj->get_ID() != OBJ_INVALID_ID) {
		// Only the entry that names this very slot: an object loaded into a
		// given instance may carry the id of a cached one, and its end must
		// not make the cache forget the live shared object.
		String cache_str = cache_string(obj->persist_as(), obj->get_ID());
		IObjShared **cached = singleton_cache.getptr(cache_str);
		if (cached && *cached == p_iobj)
			singleton_cache.erase(cache_str);
	}
	p_iobj->iobj = nullptr;
	raise_check(p_iobj);
}

/* Registry */

void IAPI_Persist::register_type(String p_type, IAPI_InstanceFunc p_instance_func, bool p_singleton, const IAPI::MethodInfo &p_creation_param_hints, String p_supplies) {
	Locked locked(mutex);
	FAIL_IF(type_info_table.has(p_type));
	TypeInfo &info = type_info_table[p_type];
	info.singleton = p_singleton;
	info.instance_func = p_instance_func;
	info.creation_param_hints = p_creation_param_hints;
	info.supplies = p_supplies;
}

IAPIRef IAPI_Persist::instance_type(String p_type, const Table<String, Variant> &p_params) {
	Locked locked(mutex);
	FAIL_IF_V(!type_info_table.has(p_type), IAPIRef());
	IAPI_InstanceFunc func = type_info_table.get(p_type).instance_func;
	FAIL_IF_V(!func, IAPIRef());
	return func(p_type, p_params);
}

IAPI::MethodInfo IAPI_Persist::get_creation_param_hints(String p_type) {
	Locked locked(mutex);
	FAIL_IF_V(!type_info_table.has(p_type), IAPI::MethodInfo());
	return type_info_table.get(p_type).creation_param_hints;
}

void IAPI_Persist::get_registered_types(List<String> *p_list) {
	p_list->clear();
	for (const String *key = type_info_table.next(nullptr); key; key = type_info_table.next(key))
		p_list->push_back(*key);
	p_list->sort();
}

void IAPI_Persist::get_suppliers(String p_type, List<String> *p_list) {
	p_list->clear();
	for (const String *key = type_info_table.next(nullptr); key; key = type_info_table.next(key)) {
		if (*key == p_type || type_info_table.get(*key).supplies == p_type)
			p_list->push_back(*key);
	}
}

/* The database */

// Counts a load in; at the end of the outermost one, forgets what the loads
// met (the objects no one else holds go then, after the record is empty).
// The database is told where the outermost load begins and ends, so that it
// may read everything in between together: the same database both times,
// unless it went meanwhile, whatever the scripts set in between.
class LoadScope {
	IAPI_Persist *persist;

public:
	explicit LoadScope(IAPI_Persist *p_persist) :
			persist(p_persist) {
		if (persist->load_depth++ == 0) {
			persist->load_db = persist->db;
			persist->load_db->load_begin();
		}
	}
	~LoadScope() {
		if (--persist->load_depth > 0)
			return;
		IAPI_DB *began = persist->load_db;
		persist->load_db = nullptr;
		if (began)
			began->load_end();
		Table<ObjID, IAPI_Persist::LoadRecord> met;
		for (const ObjID *id = persist->loads.next(nullptr); id; id = persist->loads.next(id))
			met.set(*id, persist->loads.get(*id));
		persist->loads.clear();
	}
	LoadScope(const LoadScope &) = delete;
	LoadScope &operator=(const LoadScope &) = delete;
};

IAPIRef IAPI_Persist::load(ObjID p_ID, IAPIRef p_instance) {
	FAIL_IF_V(!db, IAPIRef());
	Locked locked(mutex);
	LoadScope scope(this);
	// A load into a given instance always reads the stored data into it;
	// it is still recorded, so that a reference back to it is seen.
	const LoadRecord *met = loads.getptr(p_ID);
	if (met && p_instance.is_null()) {
		if (!met->done) {
			String text = "stored object " + String::num(p_ID) + " refers to itself through the objects it holds: the reference back is read as null";
			report_error(__FILE__, __LINE__, text.utf8().get_data());
		}
		return met->object;
	}
	loads.set(p_ID, LoadRecord());
	LoadRecord record;
	record.object = load_object(p_ID, p_instance);
	record.done = true;
	loads.set(p_ID, record);
	return record.object;
}

// Every database call may run script code (a script's database, the object's
// instance function and its properties), which may delete the database:
// each call is preceded by a look at whether there still is one.
IAPIRef IAPI_Persist::load_object(ObjID p_ID, IAPIRef p_instance) {
	IAPIRef res;
	String type;

	Error err = db->get_type(p_ID, type);
	FAIL_IF_V(err!=OK, res);
	FAIL_IF_V(!type_info_table.has(type), res);
	// Copied out: an instance function may register types while it runs.
	TypeInfo info = type_info_table.get(type);

	bool shared = false;
	if (!p_instance.is_null()) {
		FAIL_IF_V(!p_instance->is_type(type), IAPIRef());
		res = p_instance;
	} else {
		shared = info.singleton;
		if (shared) {
			String cache_str = cache_string(type, p_ID);
			IObjShared **cached = singleton_cache.getptr(cache_str);
			if (cached) {
				// The entry stands while its slot holds that stored object.
				// A load into it as a given instance made it another record
				// (its end then forgets the other id's entry, not this one),
				// and a slot left that way is taken by whatever comes next:
				// such an entry is dropped and the object loaded anew.
				IObj *live = (*cached)->iobj;
				if (live && live->get_ID() == p_ID && live->persist_as() == type)
					return IAPIRef(IObjRef(live));
				singleton_cache.erase(cache_str);
			}
		}
		Table<String, Variant> params;
		FAIL_IF_V(!db, res);
		err = db->get_creation_params(p_ID, params);
		FAIL_IF_V(err!=OK, res);
		FAIL_IF_V(!info.instance_func, res);
		res = info.instance_func(type, params);
		FAIL_IF_V(res.is_null(), IAPIRef());
	}

	// A new object that fails here goes with its last handle, res.
	FAIL_IF_V(!db, IAPIRef());
	err = db->load(res, p_ID);
	FAIL_IF_V(err!=OK, IAPIRef());

	if (shared) {
		String cache_str = cache_string(type, p_ID);
		FAIL_IF_V(singleton_cache.has(cache_str), IAPIRef());
		singleton_cache.set(cache_str, res.get_shared());
	}
	return res;
}

IAPIRef IAPI_Persist::load(String p_path, IAPIRef p_instance) {
	FAIL_IF_V(!db, IAPIRef());
	// Held across both calls, so the id cannot go to another object in
	// between; the mutex lets this thread lock it again inside.
	Locked locked(mutex);
	ObjID id = db->get_ID(p_path);
	FAIL_IF_V(!db, IAPIRef());
	return load(id, p_instance);
}

Error IAPI_Persist::save(String p_path, IAPIRef p_obj) {
	FAIL_IF_V(!db, ERR_UNCONFIGURED);
	return db->save(p_obj, p_path);
}

void IAPI_Persist::forget_db(IAPI_DB *p_db) {
	Locked locked(mutex);
	if (db == p_db)
		db = nullptr;
	if (load_db == p_db)
		load_db = nullptr;
}

/* Lifecycle */

IAPI_Persist::IAPI_Persist(IAPI_DB *p_database) {
	mutex = Mutex::create();
	if (!mutex)
		REPORT("THREAD_SAFE defined, but no default mutex type");
	// Only one may run the handles: a second one keeps no database and
	// never becomes the singleton.
	FAIL_IF(IAPI_Persist::singleton && IAPI_Persist::singleton!=this);
	db = p_database;
	for (int i = 0; i < MAX_IAPIREFS; i++)
		iapi_refs[i] = IObjShared();
	last_slot = 0;
	singleton = this;
}

IAPI_Persist::~IAPI_Persist() {
	bool alive = false;
	for (int i = 0; i < MAX_IAPIREFS; i++) {
		IObj *obj = iapi_refs[i].iobj;
		if (!obj)
			continue;
		String text = "IAPIRef still alive: " + obj->get_type() + ":" + String::num(obj->get_ID()) + "\n";
		report_error(__FILE__, __LINE__, text.utf8().get_data());
		alive = true;
	}
	if (alive)
		REPORT("*CRITICAL* IAPI_Persist uninitialized before all IAPIRefs were destroyed! *CRITICAL*");
	singleton_cache.clear();
	type_info_table.clear();
	if (mutex)
		pool_delete(mutex);
	if (singleton == this)
		singleton = nullptr;
}
