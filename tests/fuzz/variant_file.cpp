// The variable file: VariantFile::load of the input written as a file, the
// values asked for by name, then saved and loaded again, as the local map
// cache reads and rewrites its files.
//
// A file that opens always loads, and asking for a value gives what its
// bytes decode to or nil. Once a file has been written and read back, a
// second writing and reading gives the same names and values (compared by
// their byte form). The pools end as they began.
#include "game/variant_file.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_objects.h"

using Corvelle::VariantFile;

// The names the seeds and the dictionary use; a file's other names are only
// loaded and saved.
static const char *const names[] = { "", "a", "b", "id", "map", "name", "int", "list", "text" };
static const int name_count = int(sizeof(names) / sizeof(names[0]));

static IAPI_Persist *persist = nullptr;

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	persist = new IAPI_Persist(nullptr);
	register_stored_types(persist);
	return 0;
}

// Loads p_path, reads every known name into r_values (nil where absent) and
// saves it all to p_to.
static void load_and_save(const String &p_path, const String &p_to, Variant *r_values, bool *r_present) {
	VariantFile file;
	FUZZ_CHECK(file.load(p_path) == OK);
	for (int i = 0; i < name_count; i++) {
		r_present[i] = file.has_var(names[i]);
		if (r_present[i])
			r_values[i] = file.get_var(names[i]);
	}
	FUZZ_CHECK(file.save(p_to) == OK);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	String input = write_scratch_file("input.var", p_data, p_size);
	String once = scratch_path("once.var");
	String twice = scratch_path("twice.var");
	String thrice = scratch_path("thrice.var");
	PoolBalance balance;
	Variant first[name_count], second[name_count], third[name_count];
	bool had_first[name_count], had_second[name_count], had_third[name_count];
	load_and_save(input, once, first, had_first);
	load_and_save(once, twice, second, had_second);
	load_and_save(twice, thrice, third, had_third);
	for (int i = 0; i < name_count; i++) {
		// Saving keeps every name, read or not.
		FUZZ_CHECK(had_second[i] == had_first[i]);
		FUZZ_CHECK(had_third[i] == had_second[i]);
		FUZZ_CHECK(same_value(third[i], second[i]));
	}
	return 0;
}
