/*
 * Serialises a module in one forward pass: the file header, then each pattern's header and data,
 * then each instrument with its sample headers and sample data. The put helpers append fields to
 * one growing string, so the order of the calls is the file layout. An override changes just its
 * own field, while the bytes around it still follow the real contents; that is how a module comes
 * to contradict itself.
 */
#include "tests/audio/xm_writer.h"

namespace {

// Keeps the low eight bits, so a negative finetune, relative note or delta is stored in two's
// complement: -1 becomes 0xFF.
void put8(std::string &r_out, int p_value) {
	r_out += char(p_value & 0xFF);
}

void put16(std::string &r_out, uint32_t p_value) {
	put8(r_out, int(p_value & 0xFF));
	put8(r_out, int((p_value >> 8) & 0xFF));
}

// Low half first, and put16 writes its low byte first, so the fields are little-endian: 0x0104
// comes out as 04 01.
void put32(std::string &r_out, uint32_t p_value) {
	put16(r_out, p_value & 0xFFFF);
	put16(r_out, p_value >> 16);
}

// p_text in exactly p_size bytes, padded with zeros.
void put_text(std::string &r_out, const std::string &p_text, size_t p_size) {
	// substr cuts a long text and resize fills a short one; a text that fills the field has no
	// zero after it.
	std::string field = p_text.substr(0, p_size);
	field.resize(p_size, '\0');
	r_out += field;
}

void put_event(std::string &r_out, const XmEvent &p_event, bool p_unpacked) {
	// A plain event starts with its note, and a reader tells it from a packed one by the clear top
	// bit, so the note must stay below 0x80.
	if (p_unpacked) {
		put8(r_out, p_event.note);
		put8(r_out, p_event.instrument);
		put8(r_out, p_event.volume);
		put8(r_out, p_event.effect);
		put8(r_out, p_event.parameter);
		return;
	}
	const int fields[5] = { p_event.note, p_event.instrument, p_event.volume, p_event.effect, p_event.parameter };
	// The top bit marks a packed event, and bits 0 to 4 say which of the five fields follow, in
	// the same order. Note 49 with instrument 1 gives 0x83, 49, 1.
	int flags = 0x80;
	for (int f = 0; f < 5; f++) {
		if (fields[f])
			flags |= 1 << f;
	}
	put8(r_out, flags);
	for (int f = 0; f < 5; f++) {
		if (fields[f])
			put8(r_out, fields[f]);
	}
}

void put_envelope_points(std::string &r_out, const XmEnvelope &p_envelope) {
	// All 12 slots are written, 48 bytes, whatever the envelope holds, so the fields behind them
	// keep their offsets.
	for (size_t i = 0; i < 12; i++) {
		std::pair<int, int> point = i < p_envelope.points.size() ? p_envelope.points[i] : std::pair<int, int>(0, 0);
		put16(r_out, uint32_t(point.first));
		put16(r_out, uint32_t(point.second));
	}
}

int point_count(const XmEnvelope &p_envelope) {
	return p_envelope.point_count >= 0 ? p_envelope.point_count : int(p_envelope.points.size());
}

// Each value is stored as its difference from the one before, starting from 0: 20, 20, 20 becomes
// 20, 0, 0. A difference too big for the width wraps, and so does the reader's sum: 100 to -100 is
// -200, stored as 56, and 100 + 56 wraps to -100 in 8 bits.
std::string delta_coded(const XmSample &p_sample) {
	std::string out;
	int previous = 0;
	for (int value : p_sample.values) {
		if (p_sample.sixteen_bit)
			put16(out, uint32_t(value - previous) & 0xFFFF);
		else
			put8(out, value - previous);
		previous = value;
	}
	return out;
}

void put_instrument(std::string &r_out, const XmInstrument &p_instrument) {
	int count = p_instrument.sample_count_override >= 0 ? p_instrument.sample_count_override : int(p_instrument.samples.size());
	// Follows the real samples, not the count field: an overridden count with no samples still
	// gets the short header.
	bool has_samples = !p_instrument.samples.empty();
	// The short form is 4 + 22 + 1 + 2 = 29 bytes. The long one has 243 bytes of fields, and the
	// resize below adds 20 zeros.
	uint32_t header_size = has_samples ? 263 : 29;
	std::string header;
	put32(header, p_instrument.header_size_override >= 0 ? uint32_t(p_instrument.header_size_override) : header_size);
	put_text(header, "instrument", 22);
	put8(header, 0);
	put16(header, uint32_t(count));
	if (has_samples) {
		// The size of one sample header as written below: three 4-byte fields, six single bytes
		// and a 22-byte name.
		put32(header, 40);
		for (int i = 0; i < 96; i++)
			put8(header, size_t(i) < p_instrument.key_map.size() ? p_instrument.key_map[size_t(i)] : 0);
		put_envelope_points(header, p_instrument.volume_envelope);
		put_envelope_points(header, p_instrument.panning_envelope);
		put8(header, point_count(p_instrument.volume_envelope));
		put8(header, point_count(p_instrument.panning_envelope));
		put8(header, p_instrument.volume_envelope.sustain);
		put8(header, p_instrument.volume_envelope.loop_start);
		put8(header, p_instrument.volume_envelope.loop_end);
		put8(header, p_instrument.panning_envelope.sustain);
		put8(header, p_instrument.panning_envelope.loop_start);
		put8(header, p_instrument.panning_envelope.loop_end);
		put8(header, p_instrument.volume_envelope.type);
		put8(header, p_instrument.panning_envelope.type);
		put8(header, p_instrument.vibrato_type);
		put8(header, p_instrument.vibrato_sweep);
		put8(header, p_instrument.vibrato_depth);
		put8(header, p_instrument.vibrato_rate);
		put16(header, uint32_t(p_instrument.fadeout));
		put16(header, 0);
	}
	header.resize(header_size, '\0');
	r_out += header;

	// All the sample headers come first, then all the data in the same order, so a reader needs
	// every length before it reaches the first frame.
	for (const XmSample &s : p_instrument.samples) {
		put32(r_out, s.length_override >= 0 ? uint32_t(s.length_override) : s.get_data_bytes());
		put32(r_out, s.loop_start);
		put32(r_out, s.loop_length);
		put8(r_out, s.volume);
		put8(r_out, s.finetune);
		// Width and loop share one byte: a 16-bit ping-pong sample gives 0x10 | 2 = 0x12.
		put8(r_out, (s.sixteen_bit ? 0x10 : 0) | s.loop_type);
		put8(r_out, s.panning);
		put8(r_out, s.relative_note);
		put8(r_out, 0);
		put_text(r_out, "sample", 22);
	}
	for (const XmSample &s : p_instrument.samples)
		r_out += delta_coded(s);
}

} // namespace

std::string write_pattern_data(const XmPattern &p_pattern, int p_channels) {
	std::string data;
	for (int row = 0; row < p_pattern.rows; row++) {
		for (int channel = 0; channel < p_channels; channel++) {
			auto it = p_pattern.events.find({ row, channel });
			XmEvent event = it == p_pattern.events.end() ? XmEvent() : it->second;
			// An empty packed cell still takes its one flag byte, since cells have no position of
			// their own: 64 empty rows of 4 channels make 256 bytes.
			if (event.is_empty() && !p_pattern.unpacked)
				put8(data, 0x80);
			else
				put_event(data, event, p_pattern.unpacked);
		}
	}
	return data;
}

std::string write_xm(const XmModule &p_module) {
	std::string out;
	put_text(out, "Extended Module: ", 17);
	put_text(out, p_module.name, 20);
	put8(out, p_module.mark);
	put_text(out, "quindle xm writer", 20);
	put16(out, 0x0104);
	put32(out, p_module.header_size_override >= 0 ? uint32_t(p_module.header_size_override) : p_module.header_size);
	int song_length = p_module.song_length_override >= 0 ? p_module.song_length_override : int(p_module.orders.size());
	int pattern_count = p_module.pattern_count_override >= 0 ? p_module.pattern_count_override : int(p_module.patterns.size());
	int instrument_count = p_module.instrument_count_override >= 0 ? p_module.instrument_count_override : int(p_module.instruments.size());
	put16(out, uint32_t(song_length));
	put16(out, uint32_t(p_module.restart));
	put16(out, uint32_t(p_module.channels));
	put16(out, uint32_t(pattern_count));
	put16(out, uint32_t(instrument_count));
	put16(out, p_module.linear ? 1 : 0);
	put16(out, uint32_t(p_module.tempo));
	put16(out, uint32_t(p_module.bpm));
	// The table always has 256 entries, which ends it at byte 60 + 20 + 256 = 336, the default
	// header's end. The resize below cuts it for a smaller header_size and pads it for a larger
	// one.
	for (size_t i = 0; i < 256; i++)
		put8(out, i < p_module.orders.size() ? p_module.orders[i] : 0);
	// The header is as long as it says.
	out.resize(60 + size_t(p_module.header_size), '\0');

	for (const XmPattern &pattern : p_module.patterns) {
		std::string data = pattern.has_raw ? pattern.raw : write_pattern_data(pattern, p_module.channels);
		put32(out, pattern.header_length_override >= 0 ? uint32_t(pattern.header_length_override) : pattern.header_length);
		put8(out, pattern.packing_type);
		put16(out, uint32_t(pattern.rows));
		// The field holds 16 bits, so only the low 16 of a larger size are written.
		put16(out, pattern.data_size_override >= 0 ? uint32_t(pattern.data_size_override) : uint32_t(data.size()));
		// The fields above already make 9 bytes; a longer header is filled with zeros up to the
		// data.
		if (pattern.header_length > 9)
			out += std::string(pattern.header_length - 9, '\0');
		out += data;
	}
	for (const XmInstrument &instrument : p_module.instruments)
		put_instrument(out, instrument);
	return out;
}

XmSample xm_sample(const std::vector<int> &p_values, bool p_sixteen_bit) {
	XmSample sample;
	sample.values = p_values;
	sample.sixteen_bit = p_sixteen_bit;
	return sample;
}

XmInstrument xm_instrument(const std::vector<XmSample> &p_samples) {
	XmInstrument instrument;
	instrument.samples = p_samples;
	return instrument;
}

std::vector<int> xm_constant(int p_value, int p_count) {
	// Parentheses choose the count-and-value constructor; p_count must not be negative, as size_t
	// would turn it into a huge count.
	return std::vector<int>(size_t(p_count), p_value);
}
