// Configuration files: ConfigFile::load of the input written as a file,
// with a listener on every signal, then GlobalVars::load_from_file of the
// same file, whose values then go through the path checks that content
// paths meet.
//
// The reader emits at most one section or entry per line and "read
// finished" once; a settings table takes every entry; the pools end as
// they began.
#include <algorithm>
#include <string>

#include "fileio/config_file.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "types/global_vars.h"
#include "types/signals/signal_target.h"

namespace {

class Listener : public SignalTarget {
public:
	int entries = 0;
	int sections_begun = 0;
	int sections_ended = 0;
	int finished = 0;

	void entry(String p_section, String p_key, String p_value) {
		FUZZ_CHECK(!p_key.empty());
		entries++;
	}
	void section_begin(String p_section) { sections_begun++; }
	void section_end(String p_section) { sections_ended++; }
	void finish() { finished++; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	String path = write_scratch_file("game.cfg", p_data, p_size);
	int lines = int(std::count(p_data, p_data + p_size, '\n'));
	PoolBalance balance;
	{
		FileAccess *file = FileAccess::create();
		Listener listener;
		{
			ConfigFile config(file);
			config.set_path(path);
			config.read_entry_signal.connect(Method3<String, String, String>(&listener, &Listener::entry));
			config.read_section_begin_signal.connect(Method1<String>(&listener, &Listener::section_begin));
			config.read_section_end_signal.connect(Method1<String>(&listener, &Listener::section_end));
			config.read_finished_signal.connect(Method(&listener, &Listener::finish));
			FUZZ_CHECK(config.load() == OK);
		}
		FUZZ_CHECK(!file->is_open());
		pool_delete(file);
		FUZZ_CHECK(listener.finished == 1);
		FUZZ_CHECK(listener.entries + listener.sections_begun <= lines);
		FUZZ_CHECK(listener.sections_ended <= std::max(0, listener.sections_begun - 1));
	}
	{
		GlobalVars *vars = pool_new(GlobalVars);
		FUZZ_CHECK(vars->load_from_file(path) == OK);
		List<IAPI::PropertyInfo> properties;
		vars->get_property_list(&properties);
		for (const List<IAPI::PropertyInfo>::Iterator *I = properties.begin(); I; I = I->next()) {
			Variant value = vars->get(I->get().path);
			if (value.get_type() == Variant::STRING)
				vars->translate_content_path(value.get_string());
		}
		pool_delete(vars);
	}
	return 0;
}
