/*
 * Offers a sound file to the registered loaders in turn over one shared file access, and returns
 * the first valid sample ID.
 */
#include "fileio/audio_loader.h"

#include "os/file_access.h"

AudioFormatLoader *AudioLoader::loader[AudioLoader::MAX_LOADERS] = {};
int AudioLoader::loader_count = 0;

AudioSampleID AudioLoader::load_sample(String p_path, FileAccess *p_file) {
	// Without a hook, create() reports and the loaders get no file access.
	FileAccessHolder file(p_file);
	FileAccess *f = file.get();

	AudioSampleID sample = AUDIO_SAMPLE_INVALID_ID;
	for (int i = 0; i < loader_count; i++) {
		sample = loader[i]->load_sample(p_path, f);
		if (sample != AUDIO_SAMPLE_INVALID_ID)
			break;
	}
	// Still the invalid ID when no loader is registered, or when the last one asked has refused
	// too.
	return sample;
}

void AudioLoader::add_audio_format_loader(AudioFormatLoader *p_loader) {
	FAIL_IF(loader_count==MAX_LOADERS);
	loader[loader_count++] = p_loader;
}

void AudioLoader::reset_for_tests() {
	for (int i = 0; i < MAX_LOADERS; i++)
		loader[i] = nullptr;
	loader_count = 0;
}
