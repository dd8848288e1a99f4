/*
 * Supplies persistence tests with a mutex that tallies its locking, a store held in memory, and a
 * fixture that owns the registry. The store answers from what add put in it, counts calls and
 * returns preset results, so a test can stage failures. The fixture turns reports made while the
 * registry is deleted into test failures.
 */
#include "tests/types/iapi/persist_test_support.h"

#include "drivers/posix/dir_access_posix.h"
#include "tests/support/report_recorder.h"

int CountingMutex::locks = 0;
int CountingMutex::unlocks = 0;

Mutex *CountingMutex::create() {
	return pool_new(CountingMutex);
}

void CountingMutex::lock() {
	mutex.lock();
	// Counted while the mutex is held; unlock counts before releasing for the same reason.
	locks++;
}

void CountingMutex::unlock() {
	unlocks++;
	mutex.unlock();
}

bool CountingMutex::try_lock() {
	if (!mutex.try_lock())
		return false;
	// A failed attempt returns before this, so the tally of locks can still match that of unlocks.
	locks++;
	return true;
}

MemoryDB::Stored &MemoryDB::add(ObjID p_ID, const char *p_type) {
	// Creates the record on first use; for a known ID only the type is replaced, and its
	// properties and params stay.
	Stored &stored = objects[p_ID];
	stored.type = p_type;
	return stored;
}

void MemoryDB::clear() {
	objects.clear();
	paths.clear();
}

Error MemoryDB::save(IAPIRef p_obj, String p_path) {
	save_calls++;
	return save_result;
}

Error MemoryDB::load(IAPIRef p_obj, ObjID p_ID) {
	load_calls++;
	auto found = objects.find(p_ID);
	if (found == objects.end())
		return ERR_FILE_NOT_FOUND;
	const Table<String, Variant> &properties = found->second.properties;
	for (const String *key = properties.next(nullptr); key; key = properties.next(key))
		p_obj->set(*key, properties.get(*key));
	// A preset failure comes after the properties are set, so the object is left filled but
	// without this ID.
	if (load_result != OK)
		return load_result;
	p_obj->set_ID(p_ID);
	return OK;
}

Error MemoryDB::get_type(ObjID p_ID, String &r_type) {
	get_type_calls++;
	// Three begins and two ends give 1, meaning the type was asked for inside an open load
	// bracket.
	open_brackets_at_get_type = load_begin_calls - load_end_calls;
	auto found = objects.find(p_ID);
	if (found == objects.end())
		return ERR_FILE_NOT_FOUND;
	r_type = found->second.type;
	return OK;
}

ObjID MemoryDB::get_ID(String p_path) {
	auto found = paths.find(utf8_of(p_path));
	return found == paths.end() ? OBJ_INVALID_ID : found->second;
}

String MemoryDB::get_path(ObjID p_ID) {
	return String();
}

Error MemoryDB::set_path(ObjID p_ID, String p_path) {
	return ERR_UNAVAILABLE;
}

Error MemoryDB::get_creation_params(ObjID p_ID, Table<String, Variant> &r_params) {
	get_creation_params_calls++;
	auto found = objects.find(p_ID);
	if (found == objects.end())
		return ERR_FILE_NOT_FOUND;
	r_params = found->second.params;
	return OK;
}

Error MemoryDB::get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter, bool p_exact) {
	return ERR_UNAVAILABLE;
}

void PersistTest::SetUp() {
	StreamTest::SetUp();
	DirAccessPosix::register_driver();
	CountingMutex::reset();
	// Set before the registry is built, so a mutex made through this hook during its construction
	// is counted too.
	Mutex::create_func = CountingMutex::create;
	persist = pool_new(IAPI_Persist(nullptr));
	persist->register_type("IAPIData", IAPIData::instance_func);
}

void PersistTest::TearDown() {
	{
		// Every object a test made has gone with its handles by now.
		ReportRecorder recorder;
		// A test that deletes the registry itself must leave persist null.
		if (persist)
			pool_delete(persist);
		for (const std::string &message : recorder.messages())
			ADD_FAILURE() << "at the registry's end: " << message;
	}
	Mutex::create_func = nullptr;
	DirAccess::create_func = nullptr;
	StreamTest::TearDown();
}

IAPIRef PersistTest::make_data(std::initializer_list<std::pair<const char *, Variant>> p_properties) {
	IAPIRef data = IAPIData::instance_func("IAPIData", Table<String, Variant>());
	for (const auto &property : p_properties)
		data->set(property.first, property.second);
	return data;
}

std::string PersistTest::array_form(const Variant &p_value) {
	SerializerArray writer;
	writer.add_variant(p_value);
	return array_bytes(writer);
}

IAPIRef PersistTest::make_chain(int p_objects) {
	IAPIRef head;
	// Built from the tail, so each object's successor already exists: for 3, n=2 is made first and
	// n=0 is returned. Zero gives a null handle.
	for (int i = p_objects - 1; i >= 0; i--) {
		IAPIRef obj = make_data({ { "n", Variant(i) } });
		if (!head.is_null())
			obj->set("next", Variant(IObjRef(head)));
		head = obj;
	}
	return head;
}

// Follows next through objects and element 0 through arrays, one level per step. An array holding
// an array holding 5 gives 2; a null handle or empty array adds nothing. The value must not lead
// back to itself, or the loop never ends.
int PersistTest::count_levels(const Variant &p_value) {
	int levels = 0;
	Variant value = p_value;
	while (true) {
		if (value.get_type() == Variant::IOBJ && !value.get_IOBJ().is_null()) {
			IAPIRef obj = value.get_IOBJ();
			value = obj->get("next");
		} else if (value.get_type() == Variant::VARIANT_ARRAY && value.size() > 0) {
			value = value.array_get(0);
		} else {
			return levels;
		}
		levels++;
	}
}
