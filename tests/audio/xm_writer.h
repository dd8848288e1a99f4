// Writes XM modules byte by byte, field by field as the loader reads them,
// for the XM tests, the fuzz seeds and the benchmark. Every value is the
// file's own (instruments 1-based, volume-column bytes, lengths and loop
// points of samples in bytes); the overrides write a field as given even
// when it contradicts what follows, to make broken modules.
//
//   XmModule module;
//   module.patterns.push_back(XmPattern().set(0, 0, XmEvent{ 49, 1 }));
//   module.instruments.push_back(xm_instrument({ xm_sample(values) }));
//   std::string bytes = write_xm(module);
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// One event as the file holds it; 0 in a field means the field is absent.
struct XmEvent {
	int note = 0; // 1..96, 97 key off
	int instrument = 0; // 1-based
	int volume = 0; // the volume-column byte
	int effect = 0;
	int parameter = 0;

	bool is_empty() const { return !note && !instrument && !volume && !effect && !parameter; }
};

struct XmPattern {
	int rows = 64;
	std::map<std::pair<int, int>, XmEvent> events; // by (row, channel)
	bool unpacked = false; // every event as five plain bytes
	int packing_type = 0;
	// When set, written as the pattern's data in place of its events (the
	// player's form for packing type 1, or anything at all).
	bool has_raw = false;
	std::string raw;
	int64_t data_size_override = -1; // the data size field
	uint32_t header_length = 9; // bytes before the data
	int64_t header_length_override = -1; // the header length field

	XmPattern &set(int p_row, int p_channel, const XmEvent &p_event) {
		events[{ p_row, p_channel }] = p_event;
		return *this;
	}
	XmPattern &with_rows(int p_rows) {
		rows = p_rows;
		return *this;
	}
};

struct XmEnvelope {
	std::vector<std::pair<int, int>> points; // (x, y), at most 12 are written
	int point_count = -1; // -1: the number of points
	int sustain = 0, loop_start = 0, loop_end = 0;
	int type = 0; // bit 0 on, bit 1 sustain, bit 2 loop
};

struct XmSample {
	std::vector<int> values; // the decoded frames
	bool sixteen_bit = false;
	int loop_type = 0; // type bits 0-1: 1 forward, 2 ping-pong
	uint32_t loop_start = 0, loop_length = 0; // bytes
	int volume = 64, finetune = 0, panning = 128, relative_note = 0;
	int64_t length_override = -1; // the length field, in bytes

	uint32_t get_data_bytes() const { return uint32_t(values.size() * (sixteen_bit ? 2 : 1)); }
};

struct XmInstrument {
	std::vector<XmSample> samples;
	std::vector<int> key_map; // 96 sample indices; missing entries are 0
	XmEnvelope volume_envelope, panning_envelope;
	int vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
	int fadeout = 0;
	int sample_count_override = -1;
	// The header size field; the header written is 263 bytes with samples,
	// 29 without, whatever it says.
	int64_t header_size_override = -1;
};

struct XmModule {
	std::string name = "quindle test song";
	int channels = 4;
	int restart = 0;
	bool linear = true;
	int tempo = 6;
	int bpm = 125;
	std::vector<int> orders = { 0 };
	std::vector<XmPattern> patterns;
	std::vector<XmInstrument> instruments;
	uint32_t header_size = 276; // from offset 60 to the first pattern
	int64_t header_size_override = -1; // the header size field
	int song_length_override = -1;
	int pattern_count_override = -1;
	int instrument_count_override = -1;
	int mark = 0x1A; // the byte after the name
};

// The module's bytes.
std::string write_xm(const XmModule &p_module);
// A pattern's data as the file holds it: the events packed (or plain),
// row by row, channel by channel, for p_channels channels.
std::string write_pattern_data(const XmPattern &p_pattern, int p_channels);

// A sample of 8- or 16-bit values.
XmSample xm_sample(const std::vector<int> &p_values, bool p_sixteen_bit = false);
// An instrument whose every note plays sample 0.
XmInstrument xm_instrument(const std::vector<XmSample> &p_samples);
// p_count values of p_value each.
std::vector<int> xm_constant(int p_value, int p_count);
