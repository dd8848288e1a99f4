#include "fileio/iapi_db.h"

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
}
