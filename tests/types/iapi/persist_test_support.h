// Test support for the object registry and the object databases: a mutex
// that counts what it is asked, an object database held in memory that
// counts its calls, and a fixture with the file drivers, the mutex hook and
// an IAPI_Persist (no database) that knows "IAPIData". The fixture's end
// fails a test that left an object alive.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

#include "fileio/iapi_data.h"
#include "fileio/iapi_db.h"
#include "os/mutex.h"
#include "tests/fileio/stream_test_support.h"
#include "tests/support/test_text.h"
#include "types/iapi/iapi_persist.h"

// A re-entrant lock that keeps class-wide tallies.
class CountingMutex : public Mutex {
	std::recursive_mutex mutex;

public:
	static int locks; // lock() calls since reset
	static int unlocks;
	static void reset() { locks = unlocks = 0; }
	static Mutex *create();

	void lock() override;
	void unlock() override;
	bool try_lock() override;
};

// Stored objects as tables; load copies the stored properties in with set().
class MemoryDB : public IAPI_DB {
public:
	struct Stored {
		String type;
		Table<String, Variant> params;
		Table<String, Variant> properties;
	};
	std::map<ObjID, Stored> objects;
	std::map<std::string, ObjID> paths;

	int get_type_calls = 0;
	int get_creation_params_calls = 0;
	int load_calls = 0;
	int save_calls = 0;
	int load_begin_calls = 0;
	int load_end_calls = 0;
	int open_brackets_at_get_type = -1; // load_begin calls not yet ended, at the last get_type
	Error save_result = OK;
	Error load_result = OK; // given by load after it has copied the properties

	Stored &add(ObjID p_ID, const char *p_type);
	// Drops every stored object: a fixture's database must let go of its
	// engine values before the pools end.
	void clear();

	Error save(IAPIRef p_obj, String p_path) override;
	Error load(IAPIRef p_obj, ObjID p_ID) override;
	Error get_type(ObjID p_ID, String &r_type) override;
	ObjID get_ID(String p_path) override;
	String get_path(ObjID p_ID) override;
	Error set_path(ObjID p_ID, String p_path) override;
	Error get_creation_params(ObjID p_ID, Table<String, Variant> &r_params) override;
	Error get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter, bool p_exact) override;
	void load_begin() override { load_begin_calls++; }
	void load_end() override { load_end_calls++; }
};

class PersistTest : public StreamTest {
protected:
	IAPI_Persist *persist = nullptr;

	void SetUp() override;
	void TearDown() override;

	// A new managed IAPIData with the given properties.
	static IAPIRef make_data(std::initializer_list<std::pair<const char *, Variant>> p_properties = {});
	// What p_value writes through a SerializerArray: the form two values
	// are compared in.
	static std::string array_form(const Variant &p_value);
	// p_objects new objects, each holding the next in "next" and its place
	// (from 0) in "n"; the first is returned.
	static IAPIRef make_chain(int p_objects);
	// How many holders lead from p_value down to a value that holds
	// nothing: objects through their "next", arrays through their first
	// element.
	static int count_levels(const Variant &p_value);
};
