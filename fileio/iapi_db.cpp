#include "fileio/iapi_db.h"

#include "types/iapi/iapi_persist.h"

IAPI_DB *IAPI_DB::singleton = nullptr;

IAPI_DB *IAPI_DB::get_singleton() {
	return singleton;
}

IAPI_DB::IAPI_DB() {
	singleton = this;
}

IAPI_DB::~IAPI_DB() {
	// Only the current one: an older database going away leaves the newer
	// one in place, and the pointer never outlives what it names.
	if (singleton == this)
		singleton = nullptr;
	// The front keeps a plain pointer to the database it was given.
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	if (persist)
		persist->forget_db(this);
}
