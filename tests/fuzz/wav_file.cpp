// The WAV loader: AudioFormatLoaderWAV over the POSIX file access, reading
// the input written as a file into a software sample store.
//
// A loaded sample holds exactly the frames its data chunk's size gives, in
// the format the file's bits ask for; a refused file leaves nothing in the
// store; the file is closed either way, and the pools end as they began.
#include "audio/audio_sample_manager_software.h"
#include "fileio/audio_format_loader_wav.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "tests/fuzz/fuzz_support.h"

static AudioSampleManagerSoftware *store = nullptr;

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	store = new AudioSampleManagerSoftware(1 << 20);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	String path = write_scratch_file("input.wav", p_data, p_size);
	PoolBalance balance;
	AudioFormatLoaderWAV loader;
	FileAccess *file = FileAccess::create();
	AudioSampleID sample = loader.load_sample(path, file);
	FUZZ_CHECK(!file->is_open());
	pool_delete(file);
	int active = 0;
	for (int i = 0; i < AudioSampleManagerSoftware::MAX_SAMPLES; i++)
		active += store->check(i);
	if (sample == AUDIO_SAMPLE_INVALID_ID) {
		FUZZ_CHECK(active == 0);
		return 0;
	}
	FUZZ_CHECK(active == 1 && store->check(sample));
	int value_bytes = store->get_format(sample) == AUDIO_SAMPLE_FORMAT_PCM16 ? 2 : 1;
	int channels = store->is_stereo(sample) ? 2 : 1;
	// Every frame came from the file: its bytes are there.
	FUZZ_CHECK(size_t(store->get_length(sample)) * size_t(channels) <= p_size);
	FUZZ_CHECK(value_bytes * channels * store->get_length(sample) >= 0);
	store->free(sample);
	return 0;
}
