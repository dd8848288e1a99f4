// The folder-of-files object database: object files ("CXID" ...) read by
// the scan of IAPI_DB_File, by its get_type, get_creation_params and load,
// and loaded through IAPI_Persist, references between objects included.
//
// The input is cut before every "CXID" after its start into up to eight
// files, named 0, 1, 2 ... in a scratch folder, so objects can refer to
// each other and to themselves. Each input gets a fresh database and
// registry; when they go, no object may be left alive (the registry's
// "*CRITICAL*" report), and the pools end as they began. Eight files can
// never fill the registry's slots: a load makes one object per stored id.
#include <string>

#include "fileio/iapi_db_file.h"
#include "os/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_objects.h"

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	fail_on_report("*CRITICAL*");
	fail_on_report("No more iapi slots left.");
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	std::string input(reinterpret_cast<const char *>(p_data), p_size);
	clear_scratch_dir();
	int files = 0;
	for (size_t from = 0; from < input.size() && files < 8; files++) {
		size_t next = input.find("CXID", from + 1);
		if (next == std::string::npos || files == 7)
			next = input.size();
		write_scratch_file(std::to_string(files), p_data + from, next - from);
		from = next;
	}

	PoolBalance balance;
	IAPI_DB_File *db = pool_new(IAPI_DB_File(String::from_utf8(scratch_dir().get_path().c_str())));
	IAPI_Persist *persist = pool_new(IAPI_Persist(db));
	register_stored_types(persist);
	for (ObjID id = 0; id < files; id++) {
		String type;
		db->get_type(id, type);
		Table<String, Variant> params;
		db->get_creation_params(id, params);
		IAPIRef object = persist->load(id);
		FUZZ_CHECK(object.is_null() || object->get_ID() == id);
		// A shared type's object comes back as the same object, by its
		// path too (when no higher id claims that path).
		if (!object.is_null() && type == "SharedData" && db->get_ID(db->get_path(id)) == id)
			FUZZ_CHECK(persist->load(db->get_path(id)).ptr() == object.ptr());
	}
	pool_delete(persist);
	pool_delete(db);
	return 0;
}
