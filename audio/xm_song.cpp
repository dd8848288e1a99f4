#include "audio/xm_song.h"

#include "audio/xm_pattern.h"
#include "audio/xm_periods.h"
#include "os/file_access.h"
#include "os/memory.h"

#include <cstdio>
#include <cstring>

// The file, in order (little-endian):
//
//   offset 0   17 identification bytes, 20 name bytes, 0x1A, 20 tracker
//              bytes, version (16)
//   offset 60  header size (32, counted from here), song length, restart,
//              channels, patterns, instruments, flags, tempo, BPM (16
//              each), 256 order bytes
//   patterns   header length (32), packing type (8), rows (16), data size
//              (16); the data follows the header
//   instruments header size (32), 22 name bytes, type (8), sample count
//              (16); with samples: sample header size (32), 96 key-map
//              bytes, two envelopes of 12 points (x, y: 16 each), point
//              counts, sustain and loop points, envelope types, vibrato,
//              fadeout (16), reserved (16); then, from the header's end,
//              one 40-byte header per sample, then each sample's
//              delta-coded data

namespace {

enum {
	HEADER_SIZE_OFFSET = 60,
	MARK = 0x1A,
	PACKED_FOR_PLAYER = 1, // a pattern's packing type: the block is already the player's form
	EMPTY_PATTERN_ROWS = 64,
	INSTRUMENT_MIN_BYTES = 29, // header size, name, type, sample count
	SAMPLE_HEADER_BYTES = 40,
	SAMPLE_16_BIT = 0x10, // of a sample's type
	SAMPLE_LOOP_MASK = 0x03,
	ENVELOPE_TYPE_ON = 0x01,
	ENVELOPE_TYPE_SUSTAIN = 0x02,
	ENVELOPE_TYPE_LOOP = 0x04,
};

// Reads a module's fields through its file and never past its end. The
// first read that would pass it fails the reader: that read and every later
// one give zeros and move nothing, so a caller checks once after a group of
// fields rather than after each.
class ModuleReader {
	FileAccess *file;
	Uint32 length;
	Uint32 pos = 0;
	bool failed = false;

	bool take(Uint32 p_bytes) {
		if (failed || p_bytes > length - pos) {
			failed = true;
			return false;
		}
		pos += p_bytes;
		return true;
	}

public:
	explicit ModuleReader(FileAccess *p_file) :
			file(p_file), length(p_file->get_len()) {}

	bool is_failed() const { return failed; }
	Uint32 get_pos() const { return pos; }
	Uint32 get_length() const { return length; }
	Uint32 get_left() const { return failed ? 0 : length - pos; }

	Uint8 get_8() { return take(1) ? file->get_8() : 0; }
	Uint16 get_16() { return take(2) ? file->get_16() : 0; }
	Uint32 get_32() { return take(4) ? file->get_32() : 0; }
	void get_bytes(Uint8 *r_bytes, Uint32 p_count) {
		if (take(p_count))
			file->get_buffer(r_bytes, int(p_count));
	}
	// To p_pos, forward or back; past the end fails.
	void seek(Uint64 p_pos) {
		if (failed || p_pos > length) {
			failed = true;
			return;
		}
		pos = Uint32(p_pos);
		file->seek(pos);
	}
	// To p_pos unless the reader is already past it: a header that claims
	// to end before its own fields never sends the reader back over them.
	void seek_forward(Uint64 p_pos) {
		if (p_pos > pos)
			seek(p_pos);
	}
	void skip(Uint32 p_bytes) { seek(Uint64(pos) + p_bytes); }
};

Error corrupt(const char *p_what, const String &p_path) {
	char text[256];
	snprintf(text, sizeof(text), "XM module corrupt (%s): %s", p_path.utf8().get_data(), p_what);
	REPORT(text);
	return ERR_FILE_CORRUPT;
}

Error cut_short(const ModuleReader &p_reader, const String &p_path) {
	char text[96];
	snprintf(text, sizeof(text), "cut short: %u bytes", unsigned(p_reader.get_length()));
	return corrupt(text, p_path);
}

Uint8 *alloc_bytes(Uint32 p_bytes) {
	return static_cast<Uint8 *>(Memory::alloc_static(int(p_bytes), "XM module data"));
}

// Reads one pattern's header and data; the block goes to r_pattern when
// p_keep (a null block for a pattern without data).
Error load_pattern(ModuleReader &p_reader, const String &p_path, int p_channels, bool p_keep, XM_Pattern &r_pattern) {
	Uint32 start = p_reader.get_pos();
	Uint32 header_length = p_reader.get_32();
	Uint8 packing = p_reader.get_8();
	int rows = p_reader.get_16();
	Uint32 data_size = p_reader.get_16();
	p_reader.seek_forward(Uint64(start) + header_length);
	if (p_reader.is_failed() || data_size > p_reader.get_left())
		return cut_short(p_reader, p_path);
	Uint32 data_start = p_reader.get_pos();

	if (p_keep && data_size > 0) {
		if (packing == PACKED_FOR_PLAYER) {
			r_pattern.data = alloc_bytes(data_size);
			FAIL_IF_V(!r_pattern.data, ERR_OUT_OF_MEMORY);
			r_pattern.size = data_size;
			p_reader.get_bytes(r_pattern.data, data_size);
		} else {
			// The player's form has room for 1..256 rows in its first byte.
			rows = rows < 1 ? 1 : rows > XM_MAX_ROWS ? XM_MAX_ROWS : rows;
			Uint8 *data = alloc_bytes(data_size);
			FAIL_IF_V(!data, ERR_OUT_OF_MEMORY);
			p_reader.get_bytes(data, data_size);
			Uint32 stream = convert_pattern(data, data_size, rows, p_channels, nullptr);
			r_pattern.data = alloc_bytes(stream + 1);
			if (r_pattern.data) {
				r_pattern.size = stream + 1;
				r_pattern.data[0] = Uint8(rows - 1);
				convert_pattern(data, data_size, rows, p_channels, r_pattern.data + 1);
			}
			Memory::free_static(data);
			FAIL_IF_V(!r_pattern.data, ERR_OUT_OF_MEMORY);
		}
	}
	p_reader.seek(Uint64(data_start) + data_size);
	return OK;
}

void read_envelope_points(ModuleReader &p_reader, XM_Envelope &r_envelope) {
	for (int i = 0; i < XM_ENVELOPE_POINTS; i++) {
		int x = p_reader.get_16() & 0x1FF;
		int y = p_reader.get_16() & 0x7F;
		r_envelope.points[i] = Uint16(x | y << 9);
	}
}

void set_envelope_flags(XM_Envelope &r_envelope, int p_point_count, int p_type) {
	// Only the file's points are there to walk.
	int count = p_point_count > XM_ENVELOPE_POINTS ? int(XM_ENVELOPE_POINTS) : p_point_count;
	r_envelope.flags = Uint8(count);
	if (p_type & ENVELOPE_TYPE_ON)
		r_envelope.flags |= XM_Envelope::ENVELOPE_ON;
	if (p_type & ENVELOPE_TYPE_SUSTAIN)
		r_envelope.flags |= XM_Envelope::SUSTAIN_ON;
	if (p_type & ENVELOPE_TYPE_LOOP)
		r_envelope.flags |= XM_Envelope::LOOP_ON;
}

struct SampleHeader {
	Uint32 length, loop_start, loop_length; // bytes
	Uint8 volume, type, panning;
	Sint8 finetune, relative_note;

	bool is_16_bit() const { return type & SAMPLE_16_BIT; }
	// 0 for a sample without data (a 16-bit one of a single byte too).
	Uint32 get_frames() const { return is_16_bit() ? length / 2 : length; }
};

// The store sample of one header, with its loop in frames and its rate;
// invalid when the store refuses it.
AudioSampleID create_sample(const SampleHeader &p_header) {
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	FAIL_IF_V(!store, AUDIO_SAMPLE_INVALID_ID);
	Uint32 frames = p_header.get_frames();
	AudioSampleID id = store->create(p_header.is_16_bit() ? AUDIO_SAMPLE_FORMAT_PCM16 : AUDIO_SAMPLE_FORMAT_PCM8, false, int(frames));
	if (id == AUDIO_SAMPLE_INVALID_ID)
		return id;
	int loop_type = p_header.type & SAMPLE_LOOP_MASK;
	store->set_loop_type(id, loop_type == 1 ? AUDIO_SAMPLE_LOOP_FORWARD : loop_type == 2 ? AUDIO_SAMPLE_LOOP_PING_PONG : AUDIO_SAMPLE_LOOP_NONE);
	// The store keeps loop points within the sample; a forged one far past
	// it must not wrap on the way there.
	Uint32 unit = p_header.is_16_bit() ? 2 : 1;
	Uint64 loop_begin = p_header.loop_start / unit;
	Uint64 loop_end = loop_begin + p_header.loop_length / unit;
	store->set_loop_begin(id, int(loop_begin < frames ? loop_begin : frames));
	store->set_loop_end(id, int(loop_end < frames ? loop_end : frames));
	store->set_mix_rate(id, xm_sample_rate(p_header.relative_note, p_header.finetune));
	return id;
}

// The sample's frames from its delta-coded bytes, decoded in place.
void decode_deltas(Uint8 *p_data, Uint32 p_bytes, bool p_16_bit) {
	if (p_16_bit) {
		Sint16 *values = reinterpret_cast<Sint16 *>(p_data);
		Uint16 value = 0;
		for (Uint32 i = 0; i + 1 < p_bytes; i += 2) {
			value = Uint16(value + (p_data[i] | p_data[i + 1] << 8));
			values[i / 2] = Sint16(value);
		}
	} else {
		Uint8 value = 0;
		for (Uint32 i = 0; i < p_bytes; i++) {
			value = Uint8(value + p_data[i]);
			p_data[i] = value;
		}
	}
}

// Reads one instrument with its samples into the song's table at p_index,
// where it goes before anything can fail, so that freeing the song frees it.
Error load_instrument(ModuleReader &p_reader, const String &p_path, XM_Song &r_song, int p_index) {
	Uint32 start = p_reader.get_pos();
	Uint32 header_size = p_reader.get_32();
	p_reader.skip(22); // the name
	p_reader.get_8(); // the type
	Uint32 sample_count = p_reader.get_16();
	if (p_reader.is_failed())
		return cut_short(p_reader, p_path);
	if (sample_count == 0) {
		p_reader.seek_forward(Uint64(start) + header_size);
		return p_reader.is_failed() ? cut_short(p_reader, p_path) : OK;
	}
	if (sample_count > XM_MAX_SAMPLES) {
		char text[64];
		snprintf(text, sizeof(text), "instrument %d has %u samples", p_index + 1, unsigned(sample_count));
		return corrupt(text, p_path);
	}

	XM_Instrument *instrument = pool_new(XM_Instrument);
	FAIL_IF_V(!instrument, ERR_OUT_OF_MEMORY);
	r_song.instruments[p_index] = instrument;
	instrument->samples = pool_new_array(XM_Sample, sample_count);
	FAIL_IF_V(!instrument->samples, ERR_OUT_OF_MEMORY);
	instrument->sample_count = Uint8(sample_count);

	p_reader.get_32(); // the sample header size: every one is 40 bytes
	for (int i = 0; i < XM_NOTES / 2; i++) {
		int even = p_reader.get_8() & 0x0F;
		int odd = p_reader.get_8() & 0x0F;
		instrument->key_map[i] = Uint8(even | odd << 4);
	}
	read_envelope_points(p_reader, instrument->volume_envelope);
	read_envelope_points(p_reader, instrument->panning_envelope);
	int volume_points = p_reader.get_8();
	int panning_points = p_reader.get_8();
	instrument->volume_envelope.sustain_point = p_reader.get_8();
	instrument->volume_envelope.loop_start = p_reader.get_8();
	instrument->volume_envelope.loop_end = p_reader.get_8();
	instrument->panning_envelope.sustain_point = p_reader.get_8();
	instrument->panning_envelope.loop_start = p_reader.get_8();
	instrument->panning_envelope.loop_end = p_reader.get_8();
	int volume_type = p_reader.get_8();
	int panning_type = p_reader.get_8();
	set_envelope_flags(instrument->volume_envelope, volume_points, volume_type);
	set_envelope_flags(instrument->panning_envelope, panning_points, panning_type);
	instrument->vibrato_type = p_reader.get_8();
	instrument->vibrato_sweep = p_reader.get_8();
	instrument->vibrato_depth = p_reader.get_8();
	instrument->vibrato_rate = p_reader.get_8();
	instrument->fadeout = p_reader.get_16();
	p_reader.get_16(); // reserved
	p_reader.seek_forward(Uint64(start) + header_size);

	SampleHeader headers[XM_MAX_SAMPLES];
	Uint64 data_bytes = 0;
	for (Uint32 s = 0; s < sample_count; s++) {
		SampleHeader &h = headers[s];
		h.length = p_reader.get_32();
		h.loop_start = p_reader.get_32();
		h.loop_length = p_reader.get_32();
		h.volume = p_reader.get_8();
		h.finetune = Sint8(p_reader.get_8());
		h.type = p_reader.get_8();
		h.panning = p_reader.get_8();
		h.relative_note = Sint8(p_reader.get_8());
		p_reader.get_8(); // reserved
		p_reader.skip(22); // the name
		data_bytes += h.length;
	}
	// The store makes room for a sample before its data is read: all of the
	// instrument's data must be in the file first.
	if (p_reader.is_failed() || data_bytes > p_reader.get_left())
		return cut_short(p_reader, p_path);

	for (Uint32 s = 0; s < sample_count; s++) {
		const SampleHeader &h = headers[s];
		XM_Sample &sample = instrument->samples[s];
		sample.relative_note = h.relative_note;
		sample.finetune = h.finetune;
		sample.volume = h.volume > 64 ? 64 : h.volume;
		sample.panning = h.panning;
		if (h.get_frames() == 0)
			continue;
		sample.sample_id = create_sample(h);
		if (sample.sample_id == AUDIO_SAMPLE_INVALID_ID) {
			char text[96];
			snprintf(text, sizeof(text), "the sample store refused sample %u of instrument %d", unsigned(s + 1), p_index + 1);
			return corrupt(text, p_path);
		}
	}

	AudioSampleManager *store = AudioSampleManager::get_singleton();
	for (Uint32 s = 0; s < sample_count; s++) {
		const SampleHeader &h = headers[s];
		AudioSampleID id = instrument->samples[s].sample_id;
		if (id == AUDIO_SAMPLE_INVALID_ID) {
			p_reader.skip(h.length);
			continue;
		}
		Uint8 *data = alloc_bytes(h.length);
		FAIL_IF_V(!data, ERR_OUT_OF_MEMORY);
		p_reader.get_bytes(data, h.length);
		decode_deltas(data, h.length, h.is_16_bit());
		store->store(id, data);
		Memory::free_static(data);
	}
	return p_reader.is_failed() ? cut_short(p_reader, p_path) : OK;
}

// Everything after the mark, into the parts of the song that load.
Error read_module(ModuleReader &p_reader, const String &p_path, XM_Song &r_song, bool p_patterns, bool p_instruments) {
	p_reader.skip(20); // the tracker's name
	p_reader.get_16(); // the version
	Uint32 header_size = p_reader.get_32();
	Uint32 song_length = p_reader.get_16();
	Uint32 restart = p_reader.get_16();
	Uint32 channels = p_reader.get_16();
	Uint32 file_patterns = p_reader.get_16();
	Uint32 file_instruments = p_reader.get_16();
	Uint32 file_flags = p_reader.get_16();
	Uint32 tempo = p_reader.get_16();
	Uint32 bpm = p_reader.get_16();
	Uint8 orders[XM_MAX_ORDERS];
	p_reader.get_bytes(orders, XM_MAX_ORDERS);
	p_reader.seek(Uint64(HEADER_SIZE_OFFSET) + header_size);
	if (p_reader.is_failed())
		return cut_short(p_reader, p_path);

	if (p_patterns) {
		// The flags keep the channel count - 1 in 5 bits: 0 would read as 32.
		if (channels == 0 || channels > XM_MAX_CHANNELS) {
			char text[64];
			snprintf(text, sizeof(text), "%u channels", unsigned(channels));
			return corrupt(text, p_path);
		}
		r_song.order_count = Uint16(song_length > XM_MAX_ORDERS ? Uint32(XM_MAX_ORDERS) : song_length);
		r_song.restart_position = Uint8(restart < r_song.order_count ? restart : 0);
		r_song.flags = Uint8(channels - 1);
		if (file_flags)
			r_song.flags |= XM_Song::LINEAR_PERIODS;
		r_song.pattern_count = Uint16(file_patterns > XM_MAX_PATTERNS ? Uint32(XM_MAX_PATTERNS) : file_patterns);
		r_song.speed = Uint8(tempo);
		// A tick lasts 2.5 s / BPM, and the song keeps its BPM in a byte.
		if (bpm == 0 || bpm > 255) {
			char text[96];
			snprintf(text, sizeof(text), "XM module BPM %u out of range: played at %d", unsigned(bpm), int(XM_DEFAULT_BPM));
			REPORT(text);
			bpm = XM_DEFAULT_BPM;
		}
		r_song.bpm = Uint8(bpm);
		memcpy(r_song.order_table, orders, sizeof(orders));
	}

	// Patterns past those the song keeps are read over, to reach the
	// instruments.
	for (Uint32 i = 0; i < file_patterns; i++) {
		bool keep = p_patterns && i < XM_MAX_PATTERNS;
		XM_Pattern skipped;
		Error err = load_pattern(p_reader, p_path, int(channels), keep, keep ? r_song.patterns[i] : skipped);
		if (err)
			return err;
	}
	if (!p_instruments)
		return OK;

	// Every instrument takes at least the bytes of its first fields: a
	// count the file cannot hold is refused before the table is made.
	if (Uint64(file_instruments) * INSTRUMENT_MIN_BYTES > p_reader.get_left())
		return cut_short(p_reader, p_path);
	if (file_instruments == 0)
		return OK;
	r_song.instruments = pool_new_array(XM_Instrument *, file_instruments);
	FAIL_IF_V(!r_song.instruments, ERR_OUT_OF_MEMORY);
	for (Uint32 i = 0; i < file_instruments; i++)
		r_song.instruments[i] = nullptr;
	r_song.instrument_count = Uint16(file_instruments);
	for (Uint32 i = 0; i < file_instruments; i++) {
		Error err = load_instrument(p_reader, p_path, r_song, int(i));
		if (err)
			return err;
	}
	return OK;
}

} // namespace

const XM_Instrument *XM_Song::get_instrument(int p_index) const {
	if (p_index < 0 || p_index >= instrument_count || !instruments)
		return nullptr;
	return instruments[p_index];
}

void XM_Song::free_patterns() {
	for (int i = 0; i < XM_MAX_PATTERNS; i++) {
		if (patterns[i].data)
			Memory::free_static(patterns[i].data);
		patterns[i] = XM_Pattern();
	}
	memset(name, 0, sizeof(name));
	restart_position = 0;
	order_count = 0;
	flags = 0;
	pattern_count = 0;
	bpm = XM_DEFAULT_BPM;
	speed = XM_DEFAULT_SPEED;
	memset(order_table, 0, sizeof(order_table));
}

void XM_Song::free_instruments() {
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	for (int i = 0; instruments && i < instrument_count; i++) {
		XM_Instrument *instrument = instruments[i];
		if (!instrument)
			continue;
		for (int s = 0; instrument->samples && s < instrument->sample_count; s++) {
			AudioSampleID id = instrument->samples[s].sample_id;
			if (id != AUDIO_SAMPLE_INVALID_ID && store && store->check(id))
				store->free(id);
		}
		if (instrument->samples)
			pool_delete_array(instrument->samples);
		pool_delete(instrument);
	}
	if (instruments)
		pool_delete_array(instruments);
	instruments = nullptr;
	instrument_count = 0;
}

void XM_Song::free_all() {
	free_patterns();
	free_instruments();
}

XM_Song::~XM_Song() {
	free_all();
}

Error XM_Song::load_song(FileAccess *p_file, const String &p_path, bool p_patterns, bool p_instruments) {
	if (!p_patterns && !p_instruments)
		return OK;
	FAIL_IF_V(!p_file, ERR_FILE_CANT_OPEN);
	Error open_error = p_file->open(p_path, FileAccess::READ);
	FAIL_IF_V(open_error != OK, ERR_FILE_CANT_OPEN);
	ModuleReader reader(p_file);

	// The identification text and the version are not checked: the mark
	// after the name is what makes a module.
	reader.skip(17);
	char song_name[21] = {};
	reader.get_bytes(reinterpret_cast<Uint8 *>(song_name), 20);
	Uint8 mark = reader.get_8();
	if (reader.is_failed() || mark != MARK) {
		p_file->close();
		return ERR_FILE_UNRECOGNIZED;
	}

	if (p_patterns) {
		free_patterns();
		memcpy(name, song_name, sizeof(name));
	}
	if (p_instruments)
		free_instruments();
	Error err = read_module(reader, p_path, *this, p_patterns, p_instruments);
	if (err) {
		if (p_patterns)
			free_patterns();
		if (p_instruments)
			free_instruments();
	}
	p_file->close();
	return err;
}
