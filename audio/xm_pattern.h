// The player's packed pattern form, the converter that writes it from a
// pattern of an XM file, and the reader that takes events back out of it.
//
// A block is byte 0 (row count - 1, so 1 to 256 rows), then a stream of
// command bytes that walks the pattern row by row and, within a row, from
// channel to channel, and ends with an end byte:
//
//   0x00-0x1F  select channel (low 5 bits) on the current row
//   0x20-0x3F  event of the selected channel: the fields flagged in bits
//              0-4 (note, instrument, volume, effect, parameter) repeat
//              the channel's last values; no bytes follow
//   0x40-0x5F  event of the selected channel: one byte follows per
//              flagged field, in field order; each becomes the channel's
//              last value
//   0x60-0x7F  end of the pattern
//   0x80-0x9F  next row, then select channel (low 5 bits)
//   0xA0-0xDF  skipped
//   0xE0-0xFF  advance (low 5 bits) + 1 rows and select channel 0
//
// A 0x20 and a 0x40 byte may both describe one event; it is then the union
// of their fields. Blocks come from files as they are (packing type 1), so
// the reader trusts none of this: the end of a block reads as an end byte.
//
// Field values: note 1..96, 97 key off (0 from an unpacked file event stays
// 0), 255 none; instrument 0-based, 255 none; volume the volume-column byte
// - 16 in the stream and the byte itself in a decoded event (0 none);
// effect 255 none; parameter 0 none.
#pragma once

#include "audio/xm_song.h"

enum {
	XM_FIELD_NOTE = 0x01,
	XM_FIELD_INSTRUMENT = 0x02,
	XM_FIELD_VOLUME = 0x04,
	XM_FIELD_EFFECT = 0x08,
	XM_FIELD_PARAMETER = 0x10,
	XM_NONE = 255, // the empty note, instrument, effect (and cached volume)
	XM_MAX_ROWS = 256,
};

struct XM_Event {
	Uint8 note = XM_NONE;
	Uint8 instrument = XM_NONE;
	Uint8 volume = 0; // the volume-column byte, 0 for none
	Uint8 effect = XM_NONE;
	Uint8 parameter = 0;
};

// Converts the XM pattern data p_data (p_size bytes, packed or unpacked XM
// events) of p_rows rows (1..256) and p_channels channels (1..32) into the
// event stream of the player's form, end byte included, written from
// p_out[0] when p_out is not null; returns the stream's length either way.
// Events past the end of the data are empty. The caller puts the row byte
// before the stream.
Uint32 convert_pattern(const Uint8 *p_data, Uint32 p_size, int p_rows, int p_channels, Uint8 *p_out);

// The decoder of a packed block, for one block at a time. Requests normally
// come in row order, channel by channel, and each continues the walk where
// the last one stopped; a request for an earlier place starts over.
class XM_PatternReader {
	Uint8 cache[XM_MAX_CHANNELS][5]; // note, instrument, volume - 16, effect, parameter
	const Uint8 *block = nullptr; // the block last read; null for none
	Uint32 size = 0; // of block
	Uint32 cursor = 0; // into block, 1..size
	Uint32 cursor_row = 0; // a forged block may skip far past row 255
	Uint8 cursor_channel = 0;
	Uint16 last_row = 0;
	Uint8 last_channel = 0;

	void restart(const Uint8 *p_block, Uint32 p_size);

public:
	// Forgets the block: the next read starts over, whatever it reads.
	void clear();
	// The event of p_channel on p_row of the p_size bytes at p_block; the
	// empty event without a block.
	XM_Event read_event(const Uint8 *p_block, Uint32 p_size, Uint8 p_row, Uint8 p_channel);

	XM_PatternReader() { clear(); }
};
