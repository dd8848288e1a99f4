#include "audio/xm_pattern.h"

#include <cstring>

namespace {

enum {
	FIELDS = 5,
	BYTE_SELECT = 0x00,
	BYTE_REPEAT = 0x20,
	BYTE_EVENT = 0x40,
	BYTE_END = 0x60,
	BYTE_NEXT_ROW = 0x80,
	BYTE_SKIPPED = 0xA0,
	BYTE_SKIP_ROWS = 0xE0,
	LOW_BITS = 0x1F,
	NO_CHANNEL = -1,
};

// What a field holds when an event has nothing for it, in the stream's
// values (the volume's is 255 there, 0 in a decoded event).
const Uint8 empty_fields[FIELDS] = { XM_NONE, XM_NONE, XM_NONE, XM_NONE, 0 };

// The bytes of one pattern's data; past their end there is nothing.
class PatternData {
	const Uint8 *data;
	Uint32 size;
	Uint32 pos = 0;

public:
	PatternData(const Uint8 *p_data, Uint32 p_size) :
			data(p_data), size(p_size) {}
	// False, with p_byte unchanged, past the end.
	bool get(Uint8 &p_byte) {
		if (pos >= size)
			return false;
		p_byte = data[pos++];
		return true;
	}
};

// One XM event of the file, its fields in the stream's values. A packed
// event leaves out the bytes that are 0, so one with a parameter and no
// effect byte holds effect 0, an arpeggio: an absent effect is 0 until
// effect 0 with parameter 0 turns into none.
void read_file_event(PatternData &p_data, Uint8 r_fields[FIELDS]) {
	Uint8 note = XM_NONE, instrument = 0, volume = 0, effect = 0, parameter = 0;
	Uint8 first;
	if (p_data.get(first)) {
		if (first & 0x80) {
			// Packed: the low bits say which fields follow.
			if (first & XM_FIELD_NOTE)
				p_data.get(note);
			if (first & XM_FIELD_INSTRUMENT)
				p_data.get(instrument);
			if (first & XM_FIELD_VOLUME)
				p_data.get(volume);
			if (first & XM_FIELD_EFFECT)
				p_data.get(effect);
			if (first & XM_FIELD_PARAMETER)
				p_data.get(parameter);
		} else {
			note = first;
			p_data.get(instrument);
			p_data.get(volume);
			p_data.get(effect);
			p_data.get(parameter);
		}
	}
	r_fields[0] = note > XM_NOTE_KEY_OFF ? Uint8(XM_NONE) : note;
	r_fields[1] = instrument == 0 ? Uint8(XM_NONE) : Uint8(instrument - 1);
	r_fields[2] = volume < 0x10 ? Uint8(XM_NONE) : Uint8(volume - 0x10);
	r_fields[3] = effect == 0 && parameter == 0 ? Uint8(XM_NONE) : effect;
	r_fields[4] = parameter;
}

// Counts the bytes of the stream, and writes them when it has somewhere to.
class StreamWriter {
	Uint8 *out;
	Uint32 count = 0;

public:
	explicit StreamWriter(Uint8 *p_out) :
			out(p_out) {}
	void put(int p_byte) {
		if (out)
			out[count] = Uint8(p_byte);
		count++;
	}
	Uint32 get_count() const { return count; }
};

void reset_cache(Uint8 r_cache[XM_MAX_CHANNELS][FIELDS]) {
	for (int c = 0; c < XM_MAX_CHANNELS; c++)
		memcpy(r_cache[c], empty_fields, FIELDS);
}

int count_bits(int p_bits) {
	int count = 0;
	for (; p_bits; p_bits >>= 1)
		count += p_bits & 1;
	return count;
}

} // namespace

Uint32 convert_pattern(const Uint8 *p_data, Uint32 p_size, int p_rows, int p_channels, Uint8 *p_out) {
	Uint8 cache[XM_MAX_CHANNELS][FIELDS];
	reset_cache(cache);
	PatternData data(p_data, p_size);
	StreamWriter writer(p_out);
	// The row the stream stands on, and the channel a skip selected (the
	// only selection the positioning relies on).
	int positioned_row = 0;
	int marker = NO_CHANNEL;

	for (int row = 0; row < p_rows; row++) {
		for (int channel = 0; channel < p_channels; channel++) {
			Uint8 fields[FIELDS];
			read_file_event(data, fields);
			int repeat_bits = 0, new_bits = 0;
			for (int f = 0; f < FIELDS; f++) {
				if (fields[f] == empty_fields[f])
					continue;
				if (fields[f] == cache[channel][f]) {
					repeat_bits |= 1 << f;
				} else {
					new_bits |= 1 << f;
					cache[channel][f] = fields[f];
				}
			}
			if (!repeat_bits && !new_bits)
				continue;

			bool selected = false;
			if (row > 0 && positioned_row == row - 1 && marker != channel) {
				writer.put(BYTE_NEXT_ROW + channel);
				positioned_row = row;
				selected = true;
			} else {
				while (positioned_row < row) {
					int distance = row - positioned_row;
					if (distance <= 32) {
						writer.put(BYTE_SKIP_ROWS + distance - 1);
						positioned_row = row;
					} else {
						writer.put(BYTE_SKIP_ROWS + 31);
						positioned_row += 32;
					}
					marker = 0;
				}
			}
			if (!selected && marker != channel)
				writer.put(BYTE_SELECT + channel);
			if (repeat_bits)
				writer.put(BYTE_REPEAT + repeat_bits);
			if (new_bits) {
				writer.put(BYTE_EVENT + new_bits);
				for (int f = 0; f < FIELDS; f++) {
					if (new_bits & (1 << f))
						writer.put(fields[f]);
				}
			}
		}
	}
	writer.put(BYTE_END);
	return writer.get_count();
}

void XM_PatternReader::restart(const Uint8 *p_block, Uint32 p_size) {
	reset_cache(cache);
	block = p_block;
	size = p_block ? p_size : 0;
	cursor = p_block ? 1 : 0;
	cursor_row = 0;
	cursor_channel = 0;
	last_row = 0;
	last_channel = 0;
}

void XM_PatternReader::clear() {
	restart(nullptr, 0);
}

XM_Event XM_PatternReader::read_event(const Uint8 *p_block, Uint32 p_size, Uint8 p_row, Uint8 p_channel) {
	if (p_block != block || (p_block && p_size != size))
		restart(p_block, p_size);
	XM_Event event;
	if (!block)
		return event;
	if (p_row < last_row || (p_row == last_row && p_channel < last_channel))
		restart(p_block, p_size);

	while (cursor_row < p_row || (cursor_row == p_row && cursor_channel <= p_channel)) {
		// A block that ends without an end byte ends here all the same.
		if (cursor >= size)
			break;
		Uint8 byte = block[cursor];
		int low = byte & LOW_BITS;
		if (byte < BYTE_REPEAT) {
			cursor_channel = Uint8(low);
			cursor++;
		} else if (byte < BYTE_END) {
			Uint8 *fields = cache[cursor_channel];
			if (byte >= BYTE_EVENT) {
				// An event whose values run past the block is not there.
				if (cursor + 1 + Uint32(count_bits(low)) > size) {
					cursor = size;
					break;
				}
				const Uint8 *value = block + cursor + 1;
				for (int f = 0; f < FIELDS; f++) {
					if (low & (1 << f))
						fields[f] = *value++;
				}
				cursor += 1 + Uint32(count_bits(low));
			} else {
				cursor++;
			}
			if (cursor_row == p_row && cursor_channel == p_channel) {
				if (low & XM_FIELD_NOTE)
					event.note = fields[0];
				if (low & XM_FIELD_INSTRUMENT)
					event.instrument = fields[1];
				if (low & XM_FIELD_VOLUME)
					event.volume = Uint8(fields[2] + 0x10);
				if (low & XM_FIELD_EFFECT)
					event.effect = fields[3];
				if (low & XM_FIELD_PARAMETER)
					event.parameter = fields[4];
			}
		} else if (byte < BYTE_NEXT_ROW) {
			break;
		} else if (byte < BYTE_SKIPPED) {
			cursor_row++;
			cursor_channel = Uint8(low);
			cursor++;
		} else if (byte < BYTE_SKIP_ROWS) {
			cursor++;
		} else {
			cursor_row += low + 1;
			cursor_channel = 0;
			cursor++;
		}
	}
	last_row = p_row;
	last_channel = p_channel;
	return event;
}
