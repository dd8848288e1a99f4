// IAPI_DB: the object database behind IAPI_Persist. It stores IAPI objects
// under an integer id (ObjID) and a unique text path, with their type name,
// the ids of the objects they depend on, their creation parameters and their
// property data. IAPI_Persist creates objects by type and has the database
// fill them; the database itself never creates an object.
//
// Implementations: IAPI_DB_File (one file per object in a directory) and the
// SQL database. Scripts derive their own, which is why the slot order below
// is fixed: save, load, get_type, get_ID, get_path, set_path,
// get_creation_params, get_listing, destructor, then load_begin and load_end.
//
// Every constructor makes the new database the singleton, so get_singleton()
// answers the one built last; a database that goes away stops being it.
#pragma once

#include "types/busy_count.h"
#include "types/iapi/iapi.h"
#include "types/list.h"
#include "types/table.h"

class IAPI_DB {
	static IAPI_DB *singleton;

	BusyCount busy; // its saves and loads running now

public:
	enum ListingMode {
		LISTING_PATH = 0, // filter on the path, ordered by path
		LISTING_TYPE = 1, // filter on the type name
	};

	// One stored object as get_listing reports it.
	struct ListingElement {
		ObjID id = OBJ_INVALID_ID;
		String path;
		String type; // the name it was stored under (persist_as)
	};

	// The database built last; null when none is alive.
	static IAPI_DB *get_singleton();

	// Stores the object under p_path: a new id when the object has none
	// (given to it with set_ID), else in place of its stored record.
	virtual Error save(IAPIRef p_obj, String p_path) = 0;
	// Fills the already created p_obj with the properties stored under p_ID
	// and gives it that id.
	virtual Error load(IAPIRef p_obj, ObjID p_ID) = 0;
	// The name the object was stored under.
	virtual Error get_type(ObjID p_ID, String &r_type) = 0;
	// OBJ_INVALID_ID when no object has that path.
	virtual ObjID get_ID(String p_path) = 0;
	// Empty when no object has that id.
	virtual String get_path(ObjID p_ID) = 0;
	virtual Error set_path(ObjID p_ID, String p_path) = 0;
	// Adds the stored creation parameters to r_params.
	virtual Error get_creation_params(ObjID p_ID, Table<String, Variant> &r_params) = 0;
	// Fills p_list (cleared first) with the objects whose path
	// (LISTING_PATH) or type (LISTING_TYPE) equals p_filter (p_exact) or
	// begins with it; every object for an empty filter.
	virtual Error get_listing(List<ListingElement> *p_list, ListingMode p_mode, String p_filter, bool p_exact) = 0;

	IAPI_DB();
	virtual ~IAPI_DB();

	// A save or load reads and writes the database's own state after the
	// object's serialize or deserialize, which may run script code; a
	// script's delete of the database meanwhile is refused while this says
	// so (the script bindings ask).
	bool is_busy() const { return busy.is_busy(); }
	// An owner that lets go of a busy database (Lua's collector) hands over
	// how to free it: p_release(p_object), once the last save or load ended.
	void set_idle_release(void *p_object, void (*p_release)(void *)) { busy.set_idle_release(p_object, p_release); }
	// Marks the database busy for the scope of one save or load (see
	// BusyCount::Scope: the first local, touched by nothing after it).
	struct BusyScope : BusyCount::Scope {
		explicit BusyScope(IAPI_DB *p_db) :
				BusyCount::Scope(p_db->busy) {}
	};

	// Bracket one load of IAPI_Persist (the type, the creation parameters,
	// the data, and the loads those lead to), so that a database may read
	// them together. They do nothing unless a database says otherwise.
	virtual void load_begin() {}
	virtual void load_end() {}
};
