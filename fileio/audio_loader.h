// The sound-file registry: up to MAX_LOADERS format loaders, asked in the
// order they were registered until one turns the file into a sample of the
// audio sample store. Loaders are not owned: whoever registers one keeps it
// for the whole run, and none is ever removed.
#pragma once

#include "audio/audio_sample_manager.h"
#include "types/string/rstring.h"

class FileAccess;

class AudioFormatLoader {
public:
	// Opens p_path on p_file itself and closes it before returning. Returns
	// the new sample, or -1 when the file is not one this loader reads or
	// cannot be loaded: -1 is all a caller may rely on to mean "refused".
	virtual AudioSampleID load_sample(String p_path, FileAccess *p_file) = 0;
	virtual ~AudioFormatLoader() {}
};

class AudioLoader {
public:
	enum { MAX_LOADERS = 8 };

private:
	static AudioFormatLoader *loader[MAX_LOADERS];
	static int loader_count;

public:
	// Without p_file a FileAccess is made through its creator hook for the
	// call and freed before returning. -1, without a report of its own, when
	// no loader takes the file.
	static AudioSampleID load_sample(String p_path, FileAccess *p_file = nullptr);
	static void add_audio_format_loader(AudioFormatLoader *p_loader);

	// Forgets every loader. Tests only: the engine never unregisters one.
	static void reset_for_tests();
};
