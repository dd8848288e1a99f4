// The packed pattern form: the converter byte for byte, the reader over
// converted and hand-made blocks, and both through the loader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/xm_pattern.h"
#include "tests/audio/xm_stream_test.h"
#include "tests/support/report_recorder.h"

namespace {

typedef std::vector<int> Bytes;

// The converter's block for the pattern: the row byte, then the stream.
Bytes convert(const XmPattern &p_pattern, int p_channels) {
	std::string data = p_pattern.has_raw ? p_pattern.raw : write_pattern_data(p_pattern, p_channels);
	const Uint8 *in = reinterpret_cast<const Uint8 *>(data.data());
	Uint32 size = convert_pattern(in, Uint32(data.size()), p_pattern.rows, p_channels, nullptr);
	std::vector<Uint8> out(size + 1, 0xCD);
	out[0] = Uint8(p_pattern.rows - 1);
	EXPECT_EQ(convert_pattern(in, Uint32(data.size()), p_pattern.rows, p_channels, out.data() + 1), size);
	return Bytes(out.begin(), out.end());
}

struct Decoded {
	int note, instrument, volume, effect, parameter;
	bool operator==(const Decoded &p_other) const {
		return note == p_other.note && instrument == p_other.instrument && volume == p_other.volume && effect == p_other.effect && parameter == p_other.parameter;
	}
};

std::ostream &operator<<(std::ostream &p_out, const Decoded &p_event) {
	return p_out << "{" << p_event.note << ", " << p_event.instrument << ", " << p_event.volume << ", " << p_event.effect << ", " << p_event.parameter << "}";
}

Decoded decoded(const XM_Event &p_event) {
	return { p_event.note, p_event.instrument, p_event.volume, p_event.effect, p_event.parameter };
}

const Decoded NOTHING = { 255, 255, 0, 255, 0 };

// What the player should read for a file event.
Decoded expected(const XmEvent &p_event) {
	Decoded d = NOTHING;
	if (p_event.note)
		d.note = p_event.note > 97 ? 255 : p_event.note;
	if (p_event.instrument)
		d.instrument = p_event.instrument - 1;
	if (p_event.volume >= 0x10)
		d.volume = p_event.volume;
	// A packed event without an effect byte but with a parameter is an
	// arpeggio, as trackers write it.
	if (p_event.effect || p_event.parameter) {
		d.effect = p_event.effect;
		d.parameter = p_event.parameter;
	}
	return d;
}

} // namespace

TEST(XmConverter, WritesThePlayersForm) {
	struct Case {
		const char *name;
		XmPattern pattern;
		int channels;
		Bytes want;
	};
	const Case cases[] = {
		{ "C-4 with instrument 1 on row 0, repeated on row 1",
				XmPattern().with_rows(4).set(0, 0, { 49, 1 }).set(1, 0, { 49, 1 }), 2,
				{ 3, 0x00, 0x43, 49, 0, 0x80, 0x23, 0x60 } },
		{ "a first event on row 40, channel 2",
				XmPattern().set(40, 2, { 50 }), 4,
				{ 63, 0xFF, 0xE7, 0x02, 0x41, 50, 0x60 } },
		{ "events only on channel 3, on two rows",
				XmPattern().set(5, 3, { 30 }).set(6, 3, { 31 }), 4,
				{ 63, 0xE4, 0x03, 0x41, 30, 0x83, 0x41, 31, 0x60 } },
		{ "a new volume with the effect and parameter repeated",
				XmPattern().set(0, 1, { 0, 0, 0, 0xA, 0x20 }).set(3, 1, { 0, 0, 0x30, 0xA, 0x20 }), 2,
				{ 63, 0x01, 0x58, 0xA, 0x20, 0xE2, 0x01, 0x38, 0x44, 0x20, 0x60 } },
		{ "two channels of one row, then channel 0 on the next",
				XmPattern().set(2, 0, { 1 }).set(2, 5, { 2 }).set(3, 0, { 1, 2 }), 6,
				{ 63, 0xE1, 0x41, 1, 0x05, 0x41, 2, 0xE0, 0x20 + 0x01, 0x42, 1, 0x60 } },
		{ "70 empty rows skipped in 32s",
				XmPattern().with_rows(100).set(70, 0, { 1 }), 1,
				{ 99, 0xFF, 0xFF, 0xE5, 0x41, 1, 0x60 } },
		{ "an empty pattern is its end byte",
				XmPattern(), 8,
				{ 63, 0x60 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(convert(c.pattern, c.channels), c.want);
	}
}

TEST(XmConverter, NormalisesFileFields) {
	// Nothing of an empty field is written, and each field's value is the
	// file's, rebased.
	struct Case {
		const char *name;
		XmEvent event;
		Bytes want; // the event's bytes after the select byte
	};
	const Case cases[] = {
		{ "note above key-off", { 98, 2 }, { 0x42, 1 } },
		{ "key-off", { 97 }, { 0x41, 97 } },
		{ "instrument 1 is 0", { 0, 1 }, { 0x42, 0 } },
		{ "volume below 0x10 is none", { 0, 0, 0x0F }, {} },
		{ "volume 0x10 is 0", { 0, 0, 0x10 }, { 0x44, 0 } },
		{ "volume 0xFF", { 0, 0, 0xFF }, { 0x44, 0xEF } },
		{ "effect 0 with parameter 0 is none", { 0, 0, 0, 0, 0 }, {} },
		{ "a parameter without its effect byte: arpeggio", { 0, 0, 0, 0, 0x37 }, { 0x58, 0, 0x37 } },
		{ "effect without parameter", { 0, 0, 0, 0xF, 0 }, { 0x48, 0xF } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Bytes want = { 0 };
		if (!c.want.empty())
			want.push_back(0x00);
		want.insert(want.end(), c.want.begin(), c.want.end());
		want.push_back(0x60);
		EXPECT_EQ(convert(XmPattern().with_rows(1).set(0, 0, c.event), 1), want);
	}
	// An unpacked event always has its five bytes: its note 0 is kept as
	// a note (which starts nothing), its arpeggio is there as it stands.
	XmPattern plain = XmPattern().with_rows(2).set(0, 0, { 0, 3 }).set(1, 0, { 0, 0, 0, 0, 0x37 });
	plain.unpacked = true;
	EXPECT_EQ(convert(plain, 1), (Bytes{ 1, 0x00, 0x43, 0, 2, 0x80, 0x21, 0x58, 0, 0x37, 0x60 }));
}

TEST(XmConverter, ReadsOnlyThePatternsData) {
	// Data that ends early: the rest of the events are empty.
	XmPattern cut = XmPattern().with_rows(2);
	cut.has_raw = true;
	cut.raw = std::string("\x83\x31\x05", 3); // row 0, channel 0: note and instrument, volume missing
	EXPECT_EQ(convert(cut, 2), (Bytes{ 1, 0x00, 0x43, 0x31, 4, 0x60 }));
	cut.raw = std::string("\x31", 1); // a plain event of one byte
	EXPECT_EQ(convert(cut, 2), (Bytes{ 1, 0x00, 0x41, 0x31, 0x60 }));
	cut.raw.clear();
	EXPECT_EQ(convert(cut, 2), (Bytes{ 1, 0x60 }));
}

TEST(XmPatternReader, ReadsBackWhatTheConverterWrote) {
	// A pseudo-random pattern: every event the reader gives back is the one
	// the file held, whatever order of channels and repeats it takes.
	const int channels = 7, rows = 80;
	XmPattern pattern = XmPattern().with_rows(rows);
	Uint32 seed = 12345;
	auto next = [&seed](int p_range) {
		seed = seed * 1103515245u + 12345u;
		return int((seed >> 16) % Uint32(p_range));
	};
	for (int row = 0; row < rows; row++) {
		for (int channel = 0; channel < channels; channel++) {
			if (next(3) == 0)
				continue;
			// Few distinct values, so that many fields repeat.
			XmEvent e;
			e.note = next(2) ? 40 + next(3) : 0;
			e.instrument = next(2) ? 1 + next(2) : 0;
			e.volume = next(2) ? 0x10 + next(3) : 0;
			e.effect = next(2) ? next(3) : 0;
			e.parameter = next(2) ? next(3) : 0;
			pattern.set(row, channel, e);
		}
	}
	Bytes block = convert(pattern, channels);
	std::vector<Uint8> bytes(block.begin(), block.end());
	XM_PatternReader reader;
	for (int row = 0; row < rows; row++) {
		for (int channel = 0; channel < channels; channel++) {
			auto it = pattern.events.find({ row, channel });
			Decoded want = it == pattern.events.end() ? NOTHING : expected(it->second);
			ASSERT_EQ(decoded(reader.read_event(bytes.data(), Uint32(bytes.size()), Uint8(row), Uint8(channel))), want) << "row " << row << ", channel " << channel;
		}
	}
	// Backwards: the reader starts over, and reads the same.
	for (int row = rows - 1; row >= 0; row -= 7) {
		auto it = pattern.events.find({ row, 3 });
		Decoded want = it == pattern.events.end() ? NOTHING : expected(it->second);
		ASSERT_EQ(decoded(reader.read_event(bytes.data(), Uint32(bytes.size()), Uint8(row), 3)), want) << "row " << row;
	}
}

TEST(XmPatternReader, ReadsHandMadeBlocksAndStopsAtTheirEnd) {
	struct Case {
		const char *name;
		Bytes block;
		int row, channel;
		Decoded want;
	};
	const Case cases[] = {
		{ "a repeat and an event for one channel make one", { 1, 0x41, 50, 0x01, 0x41, 60, 0x80, 0x21, 0x42, 9, 0x60 }, 1, 0, { 50, 9, 0, 255, 0 } },
		{ "repeats before any value read as the empty cache", { 0, 0x3F, 0x60 }, 0, 0, { 255, 255, 15, 255, 0 } },
		{ "0xA0-0xDF are skipped", { 1, 0xA0, 0xDF, 0x41, 7, 0x60 }, 0, 0, { 7, 255, 0, 255, 0 } },
		{ "0x80 moves one row and selects", { 1, 0x85, 0x41, 7, 0x60 }, 1, 5, { 7, 255, 0, 255, 0 } },
		{ "an end byte ends the pattern", { 1, 0x7F, 0x81, 0x41, 7 }, 1, 1, NOTHING },
		{ "the block's end ends it too", { 1, 0x41, 7 }, 1, 0, NOTHING },
		{ "values past the end are not an event", { 0, 0x5F, 1, 2 }, 0, 0, NOTHING },
		{ "a block of its row byte alone", { 0 }, 0, 0, NOTHING },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<Uint8> bytes(c.block.begin(), c.block.end());
		XM_PatternReader reader;
		EXPECT_EQ(decoded(reader.read_event(bytes.data(), Uint32(bytes.size()), Uint8(c.row), Uint8(c.channel))), c.want);
		// Walking further past the end stays there.
		EXPECT_EQ(decoded(reader.read_event(bytes.data(), Uint32(bytes.size()), 200, 31)), NOTHING);
	}
	XM_PatternReader reader;
	EXPECT_EQ(decoded(reader.read_event(nullptr, 0, 0, 0)), NOTHING);
}

class XmPatternLoadTest : public XmStreamTest {};

TEST_F(XmPatternLoadTest, PatternsAreConvertedOrTakenAsTheyAre) {
	XmModule module = one_instrument_module(2);
	module.patterns[0] = XmPattern().with_rows(256).set(255, 1, { 12, 1 });
	XmPattern type1;
	type1.packing_type = 1;
	type1.rows = 999; // not used: the block says
	type1.has_raw = true;
	type1.raw = std::string("\x07\x01\x43\x30\x00\x60\x99", 7);
	module.patterns.push_back(type1);
	XmPattern rows0 = XmPattern().with_rows(0);
	rows0.has_raw = true;
	rows0.raw = std::string("\x81\x01", 2);
	XmPattern rows300 = XmPattern().with_rows(300).set(299, 0, { 1 });
	module.patterns.push_back(rows0);
	module.patterns.push_back(rows300);
	ASSERT_EQ(load(module), OK);

	const XM_Song &song = stream->get_song();
	EXPECT_EQ(song.patterns[0].data[0], 255);
	EXPECT_EQ(stream->get_pattern_rows(0), 256);
	EXPECT_EQ(convert(module.patterns[0], 2), Bytes(song.patterns[0].data, song.patterns[0].data + song.patterns[0].size));
	EXPECT_EQ(std::string(reinterpret_cast<const char *>(song.patterns[1].data), song.patterns[1].size), type1.raw);
	EXPECT_EQ(stream->get_pattern_rows(1), 8);
	// Row counts the player's byte cannot hold: 0 becomes 1 and 300 256,
	// and only the rows kept are read.
	EXPECT_EQ(stream->get_pattern_rows(2), 1);
	EXPECT_EQ(Bytes(song.patterns[2].data, song.patterns[2].data + song.patterns[2].size), (Bytes{ 0, 0x00, 0x41, 1, 0x60 }));
	EXPECT_EQ(stream->get_pattern_rows(3), 256);
	EXPECT_EQ(Bytes(song.patterns[3].data, song.patterns[3].data + song.patterns[3].size), (Bytes{ 255, 0x60 }));
}
