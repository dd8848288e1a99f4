// The song of an XM module as the player reads it: the header values and
// the order table, the patterns in the player's packed form (xm_pattern.h),
// and the instruments with their envelopes, key maps and samples. Every
// sample's data lives in the sample store; the song holds its id.
//
// load_song reads a module from a file, whole or in part: only the song
// (header, order table and patterns) or only the instruments, so that a song
// can play the instruments of another file. Modules come from outside, so
// every count, size and offset in one is checked against the bytes the file
// still holds before anything is allocated or read. A load that fails after
// the file was recognised leaves the parts it was loading empty: whatever it
// had loaded is freed, its samples included.
//
// The song is read by the audio thread while it plays: whoever loads or
// frees it holds the audio lock and has made sure nothing plays it.
#pragma once

#include "audio/audio_sample_manager.h"
#include "types/string/rstring.h"

class FileAccess;

enum {
	XM_MAX_CHANNELS = 32,
	XM_MAX_ORDERS = 256,
	XM_MAX_PATTERNS = 256,
	XM_MAX_SAMPLES = 16, // of one instrument
	XM_NOTES = 96, // C-0 (note 1) to B-7 (note 96)
	XM_NOTE_KEY_OFF = 97,
	XM_ENVELOPE_POINTS = 12, // in the file
	XM_ENVELOPE_SLOTS = 24, // in the record; the slots past the file's stay 0
	XM_DEFAULT_SPEED = 6,
	XM_DEFAULT_BPM = 125,
};

struct XM_Envelope {
	enum {
		POINT_COUNT_MASK = 0x1F,
		SUSTAIN_ON = 0x20,
		LOOP_ON = 0x40,
		ENVELOPE_ON = 0x80,
	};

	// Bits 0-8: x (ticks, 0..511); bits 9-15: y (0..127).
	Uint16 points[XM_ENVELOPE_SLOTS] = {};
	Uint8 flags = 0; // point count (0..12) | SUSTAIN_ON | LOOP_ON | ENVELOPE_ON
	Uint8 sustain_point = 0;
	Uint8 loop_start = 0;
	Uint8 loop_end = 0;

	bool is_on() const { return flags & ENVELOPE_ON; }
	int get_point_count() const { return flags & POINT_COUNT_MASK; }
	int get_x(int p_point) const { return points[p_point] & 0x1FF; }
	int get_y(int p_point) const { return points[p_point] >> 9; }
};

struct XM_Sample {
	AudioSampleID sample_id = AUDIO_SAMPLE_INVALID_ID; // in the store; invalid for an empty sample
	Sint8 relative_note = 0; // semitones added to the event's note
	Sint8 finetune = 0; // 1/128 semitones
	Uint8 volume = 0; // 0..64
	Uint8 panning = 0; // 0 left .. 255 right
};

struct XM_Instrument {
	XM_Envelope volume_envelope;
	XM_Envelope panning_envelope;
	// Kept as the file gives them; nothing plays them.
	Uint32 vibrato_type = 0;
	Uint8 vibrato_sweep = 0;
	Uint8 vibrato_depth = 0;
	Uint8 vibrato_rate = 0;
	Uint16 fadeout = 0; // subtracted from 65535 each tick after key-off
	// The sample index of note n + 1 for n = 0..95, two to a byte, the even
	// note in the low half.
	Uint8 key_map[XM_NOTES / 2] = {};
	XM_Sample *samples = nullptr; // sample_count records from the pool
	Uint8 sample_count = 0; // 1..XM_MAX_SAMPLES

	// The sample index for p_note (1..96), which may name a sample the
	// instrument does not have.
	int get_sample_index(int p_note) const {
		int entry = p_note - 1;
		return entry % 2 ? key_map[entry / 2] >> 4 : key_map[entry / 2] & 0x0F;
	}
};

// A pattern in the player's form: byte 0 is its row count - 1, then the
// event stream (xm_pattern.h). A pattern without data has no block and
// plays 64 empty rows.
struct XM_Pattern {
	Uint8 *data = nullptr; // from the pool
	Uint32 size = 0; // bytes of data, byte 0 included
};

struct XM_Song {
	enum {
		CHANNEL_MASK = 0x1F, // of flags: channel count - 1
		LINEAR_PERIODS = 0x80, // of flags
	};

	char name[21] = {};
	Uint8 restart_position = 0; // below order_count, or 0
	Uint16 order_count = 0; // the song length, 0..XM_MAX_ORDERS
	Uint8 flags = 0; // channel count - 1 | LINEAR_PERIODS
	Uint16 pattern_count = 0; // 0..XM_MAX_PATTERNS
	Uint16 instrument_count = 0;
	Uint8 bpm = XM_DEFAULT_BPM; // 1..255
	Uint8 speed = XM_DEFAULT_SPEED; // ticks per row
	XM_Pattern patterns[XM_MAX_PATTERNS];
	// instrument_count entries, null for an instrument without samples.
	XM_Instrument **instruments = nullptr;
	Uint8 order_table[XM_MAX_ORDERS] = {};

	int get_channel_count() const { return (flags & CHANNEL_MASK) + 1; }
	bool has_linear_periods() const { return flags & LINEAR_PERIODS; }
	// The instrument p_index, or null when it is out of range or empty.
	const XM_Instrument *get_instrument(int p_index) const;

	// Reads the module at p_path through p_file: the header, order table
	// and patterns when p_patterns, the instruments and their samples when
	// p_instruments. ERR_FILE_CANT_OPEN and ERR_FILE_UNRECOGNIZED leave the
	// song as it was; ERR_FILE_CORRUPT and ERR_OUT_OF_MEMORY leave the
	// parts that were loading empty.
	Error load_song(FileAccess *p_file, const String &p_path, bool p_patterns, bool p_instruments);
	// The patterns and the song values that come with them, back to those
	// of a new song.
	void free_patterns();
	// Every instrument, its samples freed in the store.
	void free_instruments();
	void free_all();

	XM_Song() {}
	~XM_Song();
	XM_Song(const XM_Song &) = delete;
	XM_Song &operator=(const XM_Song &) = delete;
};
