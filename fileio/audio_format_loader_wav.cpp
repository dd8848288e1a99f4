#include "fileio/audio_format_loader_wav.h"

#include <cstdio>
#include <cstring>

#include "os/file_access.h"
#include "os/memory.h"

namespace {

// What the "fmt " chunk told; valid once `found` is set.
struct WavFormat {
	bool found = false;
	int channels = 0; // 1 or 2
	int mix_rate = 0; // Hz
	int bits = 0; // 8, 16, 24 or 32
};

bool chunk_is(const Uint8 *p_id, const char *p_name) {
	return memcmp(p_id, p_name, 4) == 0;
}

// Reads the "fmt " fields; false (after the report) for a file we cannot play.
bool read_format(FileAccess *p_file, WavFormat &r_format) {
	Uint16 format_tag = p_file->get_16();
	if (format_tag != 1) {
		REPORT("Format not supported for WAVE file (not PCM)");
		return false;
	}
	Uint16 channels = p_file->get_16();
	if (channels != 1 && channels != 2) {
		REPORT("Format not supported for WAVE file (not stereo or mono)");
		return false;
	}
	Uint32 mix_rate = p_file->get_32();
	p_file->get_32(); // byte rate: follows from the rest
	p_file->get_16(); // block alignment: likewise
	Uint16 bits = p_file->get_16();
	// Only these: 0 would divide by zero below, and past 32 the conversion
	// would shift by a negative amount.
	if (bits != 8 && bits != 16 && bits != 24 && bits != 32) {
		REPORT("Strange number of bits in sample (not 8,16,24,32)");
		return false;
	}
	r_format.found = true;
	r_format.channels = channels;
	r_format.mix_rate = int(mix_rate);
	r_format.bits = bits;
	return true;
}

// Converts p_frames frames from the file into p_to: signed bytes for 8-bit
// files, the top 16 bits of every value for wider ones.
void convert_frames(FileAccess *p_file, const WavFormat &p_format, int p_frames, Uint8 *p_to) {
	Sint8 *to8 = reinterpret_cast<Sint8 *>(p_to);
	Sint16 *to16 = reinterpret_cast<Sint16 *>(p_to);
	int bytes = p_format.bits / 8;
	int values = p_frames * p_format.channels;
	for (int i = 0; i < values; i++) {
		if (bytes == 1) {
			to8[i] = Sint8(int(p_file->get_8()) - 128);
			continue;
		}
		// Little-endian bytes, placed so the value's top bit lands on bit 31.
		Uint32 value = 0;
		for (int b = 0; b < bytes; b++)
			value |= Uint32(p_file->get_8()) << (32 - bytes * 8 + b * 8);
		to16[i] = Sint16(Uint16(value >> 16));
	}
}

// Builds the sample from a "data" chunk of p_size bytes at the file's
// position; -1 when the store refuses or the bytes run out.
AudioSampleID load_data(FileAccess *p_file, const WavFormat &p_format, Uint32 p_size) {
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	FAIL_IF_V(!store, AUDIO_SAMPLE_INVALID_ID);
	// The pools count bytes in an int.
	FAIL_IF_V(p_size>0x7FFFFFFF, AUDIO_SAMPLE_INVALID_ID);

	int frames = int(p_size / Uint32(p_format.channels) / Uint32(p_format.bits / 8));
	int format = p_format.bits > 8 ? AUDIO_SAMPLE_FORMAT_PCM16 : AUDIO_SAMPLE_FORMAT_PCM8;
	AudioSampleID sample = store->create(format, p_format.channels == 2, frames);
	if (sample == AUDIO_SAMPLE_INVALID_ID)
		return AUDIO_SAMPLE_INVALID_ID;
	// The store refuses a rate it cannot play (0, or past 24 bits) with a
	// report and keeps the record's old one: such a file is not loaded.
	store->set_mix_rate(sample, p_format.mix_rate);
	if (store->get_mix_rate(sample) != p_format.mix_rate) {
		store->free(sample);
		return AUDIO_SAMPLE_INVALID_ID;
	}

	// The converted data is never larger than the chunk: 16 bits out for 16
	// or more in, a byte for a byte.
	MID block = Memory::alloc_dynamic(int(p_size), "AudioFormatLoaderWAV::data_ptr");
	if (block.is_null()) {
		store->free(sample);
		FAIL_IF_V(block.is_null(), AUDIO_SAMPLE_INVALID_ID);
	}
	Error err = Memory::lock(block);
	if (err) {
		Memory::free_dynamic(block);
		store->free(sample);
		FAIL_IF_V(err, AUDIO_SAMPLE_INVALID_ID);
	}
	Uint8 *data = static_cast<Uint8 *>(Memory::get(block));
	convert_frames(p_file, p_format, frames, data);
	store->store(sample, data);
	Memory::unlock(block);
	Memory::free_dynamic(block);

	// The chunk was shorter than it said (the file changed under us).
	if (p_file->eof_reached()) {
		store->free(sample);
		return AUDIO_SAMPLE_INVALID_ID;
	}
	return sample;
}

} // namespace

AudioSampleID AudioFormatLoaderWAV::load_sample(String p_path, FileAccess *p_file) {
	FAIL_IF_V(!p_file, AUDIO_SAMPLE_INVALID_ID);
	if (p_file->open(p_path, FileAccess::READ) != OK)
		return AUDIO_SAMPLE_INVALID_ID;

	// Not a WAVE file: leave it to the other loaders without a word.
	Uint8 riff[4] = {};
	p_file->get_buffer(riff, 4);
	p_file->get_32(); // the RIFF size: the chunks say it again
	Uint8 wave[4] = {};
	p_file->get_buffer(wave, 4);
	if (!chunk_is(riff, "RIFF") || !chunk_is(wave, "WAVE")) {
		p_file->close();
		return AUDIO_SAMPLE_INVALID_ID;
	}

	Uint64 file_len = p_file->get_len();
	WavFormat format;
	AudioSampleID sample = AUDIO_SAMPLE_INVALID_ID;
	while (!p_file->eof_reached()) {
		Uint8 chunk_id[4] = {};
		p_file->get_buffer(chunk_id, 4);
		Uint32 chunk_size = p_file->get_32();
		Uint64 chunk_pos = p_file->get_pos();
		if (p_file->eof_reached()) {
			REPORT("EOF REACH");
			break;
		}
		Uint64 left = chunk_pos < file_len ? file_len - chunk_pos : 0;

		if (chunk_is(chunk_id, "fmt ") && !format.found) {
			if (!read_format(p_file, format))
				break;
		} else if (chunk_is(chunk_id, "data")) {
			if (!format.found) {
				REPORT("'data' chunk before 'format' chunk found.");
				break;
			}
			// Decided before anything is created: a forged size must not
			// make the store reserve memory for bytes that are not there.
			if (chunk_size > left) {
				char text[128];
				snprintf(text, sizeof(text), "WAVE 'data' chunk claims %u bytes, only %u left in the file", unsigned(chunk_size), unsigned(left));
				REPORT(text);
				break;
			}
			sample = load_data(p_file, format, chunk_size);
			break;
		}

		// Every chunk, "fmt " included, ends where its size says (fmt chunks
		// of 18 or 40 bytes exist), plus the pad byte of an odd size. Past
		// the end the next read meets it; a size must never wrap the position
		// back and make the loop read the same chunk forever.
		Uint64 next = chunk_pos + chunk_size + (chunk_size & 1);
		p_file->seek(unsigned(next < file_len ? next : file_len));
	}

	p_file->close();
	return sample;
}
