// The XM loader: modules written by the XM writer, loaded through the POSIX
// file driver into an AudioStreamXM's song, their samples into the store.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_sample_manager.h"
#include "audio/xm_periods.h"
#include "tests/audio/xm_stream_test.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

namespace {

AudioSampleManager *store() {
	return AudioSampleManager::get_singleton();
}

// Widens the stored frames to int, so that 8- and 16-bit samples compare with the same kind of
// list. The buffers hold one value per frame, which fits mono samples only, and a format other
// than PCM16 is read as 8-bit.
std::vector<int> fetch_values(AudioSampleID p_id) {
	int frames = store()->get_length(p_id);
	std::vector<int> values;
	if (store()->get_format(p_id) == AUDIO_SAMPLE_FORMAT_PCM16) {
		// The inner vector is there for the parser: data(size_t(frames)) would declare a function,
		// and data{ size_t(frames) } would ask for a list of one element.
		std::vector<Sint16> data{ std::vector<Sint16>(size_t(frames)) };
		store()->fetch(p_id, data.data());
		values.assign(data.begin(), data.end());
	} else {
		std::vector<Sint8> data{ std::vector<Sint8>(size_t(frames)) };
		store()->fetch(p_id, data.data());
		values.assign(data.begin(), data.end());
	}
	return values;
}

// A module with one instrument of p_samples samples of 8 frames each.
XmModule module_with_samples(int p_samples) {
	XmModule module = one_instrument_module();
	// Replaces the samples the module came with, so p_samples is the full count and not an
	// addition to it.
	module.instruments[0].samples.assign(size_t(p_samples), xm_sample(xm_constant(3, 8)));
	return module;
}

} // namespace

class XmLoaderTest : public XmStreamTest {};

// Walks both sides of two limits, 32 channels and 16 samples per instrument, besides the marker
// byte. An accepted module has to arrive whole and without a report; a refused one has to leave
// song, store and file property empty.
TEST_F(XmLoaderTest, ModulesLoadOrAreRefused) {
	struct Case {
		const char *name;
		XmModule module;
		Error want;
	};
	XmModule channels_32 = one_instrument_module(32);
	XmModule channels_33 = one_instrument_module(33);
	// The song keeps the channel count less one in the low five bits of its flags. For 0 channels
	// that is -1, whose low five bits are 31, which would read back as 32 channels. So the count
	// has to be checked before it is packed.
	XmModule channels_0 = one_instrument_module(0);
	XmModule not_marked = one_instrument_module();
	not_marked.mark = 0x1B;
	const Case cases[] = {
		{ "32 channels", channels_32, OK },
		{ "33 channels", channels_33, ERR_FILE_CORRUPT },
		{ "0 channels, which 5 bits would keep as 32", channels_0, ERR_FILE_CORRUPT },
		{ "byte 37 is not 0x1A", not_marked, ERR_FILE_UNRECOGNIZED },
		{ "17 samples in an instrument", module_with_samples(17), ERR_FILE_CORRUPT },
		{ "16 samples in an instrument", module_with_samples(16), OK },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Each case gets its own stream, so a song loaded by the case before cannot satisfy or
		// spoil the counts below.
		renew_stream();
		ReportRecorder reports;
		EXPECT_EQ(load(c.module), c.want);
		if (c.want == OK) {
			EXPECT_EQ(stream->get_song().get_channel_count(), c.module.channels);
			EXPECT_EQ(live_samples(), int(c.module.instruments[0].samples.size()));
			EXPECT_TRUE(reports.messages().empty());
		} else {
			// Nothing of the module stays, in the song or in the store.
			EXPECT_EQ(live_samples(), 0);
			EXPECT_EQ(stream->get_song().instrument_count, 0);
			EXPECT_EQ(stream->get_song().order_count, 0);
		}
		EXPECT_EQ(utf8_of(stream->get("file")), c.want == OK ? dir / "song.xm" : "");
	}
	ReportRecorder reports;
	// The stream here is the one left by the last case.
	EXPECT_EQ(stream->load(String::from_utf8((dir / "missing.xm").c_str())), ERR_FILE_CANT_OPEN);
	ASSERT_FALSE(reports.reports.empty());
	// The division binds tighter than the plus, so the path is joined before the text is put
	// around it. Only the last report is compared; others may come before it.
	EXPECT_EQ(reports.reports.back().message, "XM file not loaded: " + dir / "missing.xm" + ": missing");
	dir.write_file("words.xm", "a text file that is not a module, long enough for a header");
	// Cleared because the next check compares the whole list: the refused text file must give
	// exactly one report.
	reports.clear();
	EXPECT_EQ(stream->load(String::from_utf8((dir / "words.xm").c_str())), ERR_FILE_UNRECOGNIZED);
	EXPECT_EQ(reports.messages(), std::vector<std::string>{ "XM file not loaded: " + dir / "words.xm" + ": not a valid XM file" });
}

TEST_F(XmLoaderTest, HeaderValuesAreStoredAsThePlayerReadsThem) {
	XmModule module = one_instrument_module(5);
	// Exactly 20 characters, the full width of the name field, so no terminating zero ends it and
	// the loader has to stop at the field's width.
	module.name = "a song name of 20 ch";
	module.orders = { 0, 0, 0 };
	// Orders run from 0 to 2, so position 3 lies just past the last one and is stored as 0. The
	// second load below uses 2, the highest valid position, which must be kept.
	module.restart = 3; // the song length: restart from the top
	module.tempo = 4;
	module.bpm = 140;
	module.linear = false;
	ASSERT_EQ(load(module), OK);
	// The reference is held across the second load and read again after it, which relies on the
	// stream refilling the same song object.
	const XM_Song &song = stream->get_song();
	EXPECT_EQ(utf8_of(stream->get_name()), "a song name of 20 ch");
	EXPECT_EQ(song.order_count, 3);
	EXPECT_EQ(song.restart_position, 0);
	EXPECT_EQ(song.flags, 4); // 5 channels, Amiga periods
	EXPECT_FALSE(song.has_linear_periods());
	EXPECT_EQ(song.speed, 4);
	EXPECT_EQ(song.bpm, 140);
	EXPECT_EQ(song.pattern_count, 1);
	EXPECT_EQ(song.instrument_count, 1);

	module.restart = 2;
	module.linear = true;
	ASSERT_EQ(load(module), OK);
	EXPECT_EQ(song.restart_position, 2);
	// The channel part stays 4, for 5 channels; linear periods only add their own bit to the same
	// field.
	EXPECT_EQ(song.flags, 4 | XM_Song::LINEAR_PERIODS);
}

TEST_F(XmLoaderTest, ABpmTheByteCannotHoldPlaysAt125) {
	// One value from each side of the range: 300 does not fit in a byte, and 0, though it fits, is
	// no usable tempo. Both load with OK and a single report, so a bad BPM does not cost the user
	// the song.
	for (int bpm : { 0, 300 }) {
		SCOPED_TRACE(bpm);
		XmModule module = one_instrument_module();
		module.bpm = bpm;
		ReportRecorder reports;
		ASSERT_EQ(load(module), OK);
		EXPECT_EQ(stream->get_song().bpm, 125);
		ASSERT_EQ(reports.messages().size(), 1u);
		EXPECT_EQ(reports.messages()[0], "XM module BPM " + std::to_string(bpm) + " out of range: played at 125");
	}
}

TEST_F(XmLoaderTest, LengthsAndPatternCountsAreCutTo256) {
	XmModule module = one_instrument_module();
	module.orders.assign(300, 1);
	module.patterns.assign(300, XmPattern().with_rows(2));
	// Five rows where the neighbours have two: patterns from 256 on are not kept, but each must
	// still be stepped over by its own size to reach the instrument behind them.
	module.patterns[257].rows = 5; // read over, not kept
	ASSERT_EQ(load(module), OK);
	const XM_Song &song = stream->get_song();
	EXPECT_EQ(song.order_count, 256);
	EXPECT_EQ(song.pattern_count, 256);
	// 255 is the last index kept, so this shows that the cut falls after it and not before.
	EXPECT_EQ(stream->get_pattern_rows(255), 2);
	// The instrument after the 300 patterns was found.
	EXPECT_EQ(song.instrument_count, 1);
	EXPECT_EQ(live_samples(), 1);
}

TEST_F(XmLoaderTest, PatternsWithoutDataAreEmptyPatternsOf64Rows) {
	XmModule module = one_instrument_module();
	module.patterns.push_back(XmPattern().with_rows(16));
	module.patterns[1].has_raw = true; // no bytes at all
	ASSERT_EQ(load(module), OK);
	// A null data pointer stands for an empty pattern. The 16 rows given in the file are dropped
	// with it, and the row count falls back to 64.
	EXPECT_EQ(stream->get_song().patterns[1].data, nullptr);
	EXPECT_EQ(stream->get_pattern_rows(1), 64);
	EXPECT_EQ(stream->get_pattern_rows(0), 64);
	EXPECT_EQ(stream->get_pattern_rows(2), 64); // no such pattern
}

// Checks how the file's loop fields, counted in bytes, become frames held inside the sample, and
// how relative note and finetune become a mix rate.
TEST_F(XmLoaderTest, SamplesBecomeStoreSamples) {
	struct Case {
		const char *name;
		XmSample sample;
		int frames, format, loop_type, loop_begin, loop_end, rate;
	};
	auto make = [](std::vector<int> p_values, bool p_16, int p_loop, uint32_t p_start, uint32_t p_length, int p_relative, int p_finetune) {
		XmSample s = xm_sample(p_values, p_16);
		s.loop_type = p_loop;
		s.loop_start = p_start;
		s.loop_length = p_length;
		s.relative_note = p_relative;
		s.finetune = p_finetune;
		return s;
	};
	// In the first case bytes 200 and 200 + 400 are halved to frames 100 and 300. The loop past
	// the end starts at the last frame, 99, and ends at 100; its start plus length would wrap in
	// 32 bits. Without a loop the end is still 1, one past the beginning. The slowest rate comes
	// from period 4608 + 128 * 64 + 64 = 12864: that is 16 octaves of 768 steps and 576 over, so
	// the table's entry 576, about 318251, is shifted right by 16 and leaves 4.
	const Case cases[] = {
		{ "16-bit, 1000 bytes, loop 200+400 bytes", make(xm_constant(5, 500), true, 1, 200, 400, 0, 0), 500, AUDIO_SAMPLE_FORMAT_PCM16, AUDIO_SAMPLE_LOOP_FORWARD, 100, 300, 8363 },
		{ "8-bit ping-pong, relative note 12", make(xm_constant(5, 100), false, 2, 10, 20, 12, 0), 100, AUDIO_SAMPLE_FORMAT_PCM8, AUDIO_SAMPLE_LOOP_PING_PONG, 10, 30, 16726 },
		{ "loop type bits 3: no loop", make(xm_constant(5, 100), false, 3, 10, 20, 0, 0), 100, AUDIO_SAMPLE_FORMAT_PCM8, AUDIO_SAMPLE_LOOP_NONE, 10, 30, 8363 },
		{ "a loop past the end stays inside", make(xm_constant(5, 100), false, 1, 0xFFFFFFF0u, 0x7FFFFFFFu, -12, 0), 100, AUDIO_SAMPLE_FORMAT_PCM8, AUDIO_SAMPLE_LOOP_FORWARD, 99, 100, 4181 },
		{ "relative note and finetune 127: the fastest rate", make(xm_constant(5, 10), false, 0, 0, 0, 127, 127), 10, AUDIO_SAMPLE_FORMAT_PCM8, AUDIO_SAMPLE_LOOP_NONE, 0, 1, 535232 },
		{ "relative note and finetune -128: the slowest", make(xm_constant(5, 10), false, 0, 0, 0, -128, -128), 10, AUDIO_SAMPLE_FORMAT_PCM8, AUDIO_SAMPLE_LOOP_NONE, 0, 1, int(xm_linear_rate(12864 % 768) >> 16) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		XmModule module = one_instrument_module();
		module.instruments[0].samples = { c.sample };
		ASSERT_EQ(load(module), OK);
		AudioSampleID id = stream->get_song().instruments[0]->samples[0].sample_id;
		ASSERT_TRUE(store()->check(id));
		EXPECT_EQ(store()->get_length(id), c.frames);
		EXPECT_EQ(store()->get_format(id), c.format);
		EXPECT_FALSE(store()->is_stereo(id));
		EXPECT_EQ(store()->get_loop_type(id), c.loop_type);
		EXPECT_EQ(store()->get_loop_begin(id), c.loop_begin);
		EXPECT_EQ(store()->get_loop_end(id), c.loop_end);
		EXPECT_EQ(store()->get_mix_rate(id), c.rate);
	}
}

// The table spans one octave in 768 steps, with rates falling as the index rises; lower octaves
// are had by shifting. Entry 0 shifted right by 6 is 535232 / 64 = 8363, the rate of an
// untransposed sample, whose period 4608 is 6 * 768.
TEST(XmPeriods, TheLinearRateTable) {
	EXPECT_EQ(xm_linear_rate(0), 535232u);
	EXPECT_EQ(xm_linear_rate(1), 534749u);
	EXPECT_EQ(xm_linear_rate(2), 534266u);
	EXPECT_EQ(xm_linear_rate(767), 267857u);
	for (int i = 1; i < XM_LINEAR_STEPS; i++)
		ASSERT_LT(xm_linear_rate(i), xm_linear_rate(i - 1));
	EXPECT_EQ(xm_sample_rate(0, 0), 8363);
	EXPECT_EQ(xm_sample_rate(12, 0), 16726);
	// Finetune counts 128 to a semitone and the period 64, so 127 is halved to 63 and taken from
	// the base period 4608.
	EXPECT_EQ(xm_sample_rate(0, 127), xm_linear_frequency(4608 - 63));
}

TEST_F(XmLoaderTest, SampleDataIsDeltaDecoded) {
	XmModule module = one_instrument_module();
	module.instruments[0].samples = { xm_sample({ 10, 15, -5 }), xm_sample({ 32767, -32768, 7 }, true), xm_sample({}) };
	std::string bytes = write_xm(module);
	// The file holds the differences, with wrap-around.
	EXPECT_EQ(bytes.substr(bytes.size() - 9), std::string("\x0A\x05\xEC\xFF\x7F\x01\x00\x07\x80", 9));
	ASSERT_EQ(stream->load(write(bytes)), OK);
	const XM_Instrument *instrument = stream->get_song().instruments[0];
	ASSERT_EQ(instrument->sample_count, 3);
	EXPECT_EQ(fetch_values(instrument->samples[0].sample_id), (std::vector<int>{ 10, 15, -5 }));
	EXPECT_EQ(fetch_values(instrument->samples[1].sample_id), (std::vector<int>{ 32767, -32768, 7 }));
	// A sample of length 0 has no store sample.
	EXPECT_EQ(instrument->samples[2].sample_id, AUDIO_SAMPLE_INVALID_ID);
	// Three samples in the instrument but two in the store: the empty one keeps its place in the
	// instrument, so the key map's indices still fit.
	EXPECT_EQ(live_samples(), 2);
}

// Covers the packed forms the player reads: an envelope point is x in the low 9 bits with y above
// it, the flags byte joins type and point count, and two key map entries share a byte.
TEST_F(XmLoaderTest, InstrumentsKeepTheirEnvelopesAndKeyMaps) {
	XmModule module = one_instrument_module();
	XmInstrument &instrument = module.instruments[0];
	// The third point's y of 200 and the last point's x of 600 are too large for their fields, to
	// show what is kept of them.
	instrument.volume_envelope.points = { { 0, 64 }, { 10, 32 }, { 300, 200 }, { 400, 0 }, { 401, 1 }, { 600, 2 } };
	instrument.volume_envelope.type = 7;
	instrument.volume_envelope.sustain = 2;
	instrument.volume_envelope.loop_start = 1;
	instrument.volume_envelope.loop_end = 3;
	instrument.panning_envelope.points = { { 0, 32 } };
	instrument.panning_envelope.point_count = 31; // more than the file holds
	instrument.panning_envelope.type = 1;
	instrument.fadeout = 0x400;
	instrument.vibrato_type = 2;
	instrument.vibrato_depth = 9;
	// Three samples, so that the indices 1 and 2 used in the key map below name samples that
	// exist.
	instrument.samples.assign(3, xm_sample(xm_constant(1, 4)));
	instrument.key_map.assign(96, 0);
	instrument.key_map[0] = 1; // C-0
	instrument.key_map[1] = 2;
	instrument.key_map[48] = 2; // C-4
	instrument.key_map[95] = 1; // B-7
	ASSERT_EQ(load(module), OK);

	const XM_Instrument *loaded = stream->get_song().instruments[0];
	const XM_Envelope &volume = loaded->volume_envelope;
	// The three type bits move to the top of the byte and the point count fills the low bits: 7 <<
	// 5 = 0xE0, plus 6 points.
	EXPECT_EQ(volume.flags, 0xE6);
	// y keeps seven bits, so 200 becomes 200 - 128 = 72; x = 300 fits below 512 and stays.
	EXPECT_EQ(volume.points[2], 300 | 72 << 9);
	EXPECT_EQ(volume.get_x(2), 300);
	EXPECT_EQ(volume.get_y(2), 72);
	// x = 600 is cut to nine bits, 600 - 512 = 88.
	EXPECT_EQ(volume.points[5], (600 & 0x1FF) | 2 << 9);
	// The slot after the file's twelve points must be zero and not hold bytes that follow them in
	// the file.
	EXPECT_EQ(volume.points[12], 0);
	EXPECT_EQ(volume.sustain_point, 2);
	EXPECT_EQ(volume.loop_start, 1);
	EXPECT_EQ(volume.loop_end, 3);
	// Only the twelve points of the file can be walked.
	EXPECT_EQ(loaded->panning_envelope.flags, 0x80 | 12);
	EXPECT_EQ(loaded->fadeout, 0x400);
	EXPECT_EQ(loaded->vibrato_type, 2u);
	EXPECT_EQ(loaded->vibrato_depth, 9);

	// Entry 1 holds 2 and entry 0 holds 1, so the byte is 2 << 4 | 1.
	EXPECT_EQ(loaded->key_map[0], 0x21); // entries 0 and 1: the even one low
	// Notes count from 1 and map entries from 0: note 1 reads entry 0, note 49 entry 48 and note
	// 96 the last entry, 95.
	EXPECT_EQ(loaded->get_sample_index(1), 1);
	EXPECT_EQ(loaded->get_sample_index(2), 2);
	EXPECT_EQ(loaded->get_sample_index(49), 2);
	EXPECT_EQ(loaded->get_sample_index(50), 0);
	EXPECT_EQ(loaded->get_sample_index(96), 1);
}

// The two modules differ in name, orders, channels, pattern rows and sample length, so that each
// value checked tells which file it came from.
TEST_F(XmLoaderTest, PartialLoadsReplaceOnlyTheirPart) {
	XmModule first = one_instrument_module(3);
	first.name = "first";
	first.orders = { 1, 0, 1 };
	first.patterns.push_back(XmPattern().with_rows(7));
	// With this second instrument the first module has two instruments and 1 + 2 = 3 samples, more
	// than the second module, so leftovers would show in the counts.
	first.instruments.push_back(xm_instrument({ xm_sample(xm_constant(1, 4)), xm_sample(xm_constant(1, 4)) }));
	XmModule second = one_instrument_module(2);
	second.name = "second";
	second.orders = { 0 };
	second.patterns[0].rows = 9;
	second.instruments[0].samples[0].values = xm_constant(2, 6);
	ASSERT_EQ(load(first), OK);
	EXPECT_EQ(live_samples(), 3);

	ASSERT_EQ(stream->load_instruments(write(second, "second.xm")), OK);
	// Taken once and read after each of the loads below: partial loads change the song in place.
	const XM_Song &song = stream->get_song();
	EXPECT_EQ(utf8_of(stream->get_name()), "first");
	EXPECT_EQ(song.order_count, 3);
	EXPECT_EQ(song.order_table[0], 1);
	EXPECT_EQ(song.get_channel_count(), 3);
	EXPECT_EQ(stream->get_pattern_rows(1), 7);
	// Down from two to one: the old instruments are dropped, together with their store samples,
	// and not merged with the new ones.
	EXPECT_EQ(song.instrument_count, 1);
	EXPECT_EQ(store()->get_length(song.instruments[0]->samples[0].sample_id), 6);
	EXPECT_EQ(live_samples(), 1);
	// The stream's file stays the first: only a whole load names it.
	EXPECT_EQ(utf8_of(stream->get("file")), dir / "song.xm");

	// The first module holds two instruments, so a count still at 1 and a sample still 6 frames
	// long show that the pattern load left the second module's instrument alone.
	ASSERT_EQ(stream->load_patterns(write(first, "first.xm")), OK);
	EXPECT_EQ(song.order_count, 3);
	EXPECT_EQ(song.get_channel_count(), 3);
	EXPECT_EQ(song.instrument_count, 1);
	EXPECT_EQ(store()->get_length(song.instruments[0]->samples[0].sample_id), 6);

	// A failed instrument load empties the instruments, not the song.
	second.instruments[0].samples.assign(17, xm_sample(xm_constant(2, 6)));
	ReportRecorder reports;
	EXPECT_EQ(stream->load_instruments(write(second, "second.xm")), ERR_FILE_CORRUPT);
	EXPECT_EQ(song.instrument_count, 0);
	EXPECT_EQ(live_samples(), 0);
	EXPECT_EQ(song.order_count, 3);
}

// The property is a second way into loading: a path loads the module, and the empty string unloads
// the song and frees its samples.
TEST_F(XmLoaderTest, SettingTheFileLoadsOrEmpties) {
	String path = write(one_instrument_module());
	stream->set("file", path);
	EXPECT_EQ(utf8_of(stream->get("file")), dir / "song.xm");
	EXPECT_EQ(live_samples(), 1);
	stream->set("file", "");
	EXPECT_EQ(utf8_of(stream->get("file")), "");
	EXPECT_EQ(live_samples(), 0);
	EXPECT_EQ(stream->get_song().order_count, 0);
}

TEST_F(XmLoaderTest, AFailedLoadLeavesTheFileNamingWhatTheSongHolds) {
	// Over a loaded song: a file refused before the song changed keeps the
	// song and its name; one that fails later has emptied the song, and the
	// property names no file, as the song plays none.
	XmModule corrupt = one_instrument_module(33);
	// The bad files have names of their own, since song.xm is written anew in each round as the
	// song to be loaded over.
	write(corrupt, "corrupt.xm");
	dir.write_file("words.xm", "a text file that is not a module, long enough for a header");
	struct Case {
		const char *name;
		std::string file;
		Error want;
		// Whether the refusal comes before the old song is emptied. The three checks at the end of
		// the loop must agree on it: file name, samples and orders stay together or go together.
		bool song_stays;
	};
	const Case cases[] = {
		{ "missing", "missing.xm", ERR_FILE_CANT_OPEN, true },
		{ "not a module", "words.xm", ERR_FILE_UNRECOGNIZED, true },
		{ "corrupt", "corrupt.xm", ERR_FILE_CORRUPT, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		stream->set("file", write(one_instrument_module()));
		ASSERT_EQ(live_samples(), 1);
		ReportRecorder reports;
		EXPECT_EQ(stream->load(String::from_utf8((dir / c.file).c_str())), c.want);
		EXPECT_EQ(utf8_of(stream->get("file")), c.song_stays ? dir / "song.xm" : "");
		EXPECT_EQ(live_samples(), c.song_stays ? 1 : 0);
		EXPECT_EQ(stream->get_song().order_count, c.song_stays ? 1 : 0);
	}
}

// Broken and hostile modules, played through the software mixer: ticks are
// driven by emitting its chunk signal, so nothing is mixed and voices never
// end, and a whole song's worth of ticks runs in moments.
class XmSafetyTest : public AudioFileTest {
protected:
	TempDir dir;
	std::unique_ptr<CountingAudioServer> server;
	// Owned by the fixture: taken from the pool in SetUp and given back in TearDown.
	AudioStreamXM *stream = nullptr;

	void SetUp() override {
		AudioFileTest::SetUp();
		// The server comes before the stream, and TearDown goes the other way round, so a stream
		// never outlives the server it plays through.
		server.reset(new CountingAudioServer(1 << 20));
		stream = pool_new(AudioStreamXM);
	}
	void TearDown() override {
		pool_delete(stream);
		server.reset();
		AudioFileTest::TearDown();
	}

	Error load(const std::string &p_bytes) {
		// A new file each time: rewriting one in place makes the file
		// system flush it to the disk on close, for every prefix.
		std::remove((dir / "song.xm").c_str());
		// The same path each time, loaded into the same stream, so each load also has to cope with
		// what the one before left behind.
		dir.write_file("song.xm", p_bytes);
		return stream->load(String::from_utf8((dir / "song.xm").c_str()));
	}
	// Plays whatever loaded for p_ticks ticks, mixing a little now and then.
	void play_ticks(int p_ticks) {
		stream->play();
		EXPECT_EQ(stream->get_status(), AudioStream::PLAY);
		// Room for 256 stereo frames, two values each.
		std::vector<Sint32> block(512);
		for (int t = 0; t < p_ticks; t++) {
			server->get_mixer()->chunk_signal.call(20000);
			// Twenty short mixes in 10000 ticks, the first at tick 0: enough for the mixer to read
			// sample data with the voices as the ticks set them, and few enough to keep the run
			// quick.
			if (t % 500 == 0)
				server->mix(44100, block.data(), 256);
		}
		stream->stop();
	}
	// Looks at ids 0 to 255 only, which is ample for the few samples of these modules.
	int live_samples() const {
		int count = 0;
		for (int i = 0; i < 256; i++)
			count += AudioSampleManager::get_singleton()->check(i) ? 1 : 0;
		return count;
	}
};

namespace {

// A small module with a bit of everything: two patterns (one converted,
// one in the player's form), an instrument with envelopes and two samples,
// and one without samples.
XmModule small_module() {
	XmModule module;
	module.channels = 2;
	module.orders = { 0, 1, 0 };
	// Event fields go note, instrument, volume, effect, parameter; 97 is the key-off.
	module.patterns.push_back(XmPattern().with_rows(4).set(0, 0, { 49, 1, 0x40, 0xA, 0x02 }).set(1, 1, { 61, 1, 0x65, 0x4, 0x48 }).set(3, 0, { 97 }));
	XmPattern player_form;
	player_form.packing_type = 1;
	player_form.has_raw = true;
	// The length is given because the bytes contain zeros, at which a plain C string would end.
	player_form.raw = std::string("\x01\x00\x43\x31\x00\x80\x41\x61\x60", 9);
	module.patterns.push_back(player_form);
	XmInstrument instrument = xm_instrument({ xm_sample({ 1, -2, 3, -4 }), xm_sample({ 1000, -2000, 3000 }, true) });
	instrument.volume_envelope.points = { { 0, 64 }, { 4, 20 }, { 9, 50 } };
	instrument.volume_envelope.type = 7;
	instrument.volume_envelope.loop_end = 2;
	instrument.panning_envelope.points = { { 0, 10 }, { 2, 60 } };
	instrument.panning_envelope.type = 1;
	instrument.fadeout = 0x200;
	// Every key plays sample 1, the 16-bit one.
	instrument.key_map.assign(96, 1);
	module.instruments.push_back(instrument);
	module.instruments.push_back(XmInstrument());
	return module;
}

} // namespace

// Cuts the file at each length from 0 to the full size. Only the whole file may load; a shorter
// one must fail with one of two errors and leave no samples in the store, wherever the cut falls.
TEST_F(XmSafetyTest, EveryPrefixLoadsOrFailsCleanly) {
	std::string whole = write_xm(small_module());
	// Lives through the whole loop, so that the report for the prefix of 400 bytes can be looked
	// up at the end.
	ReportRecorder reports;
	int loaded = 0;
	for (size_t size = 0; size <= whole.size(); size++) {
		SCOPED_TRACE(size);
		Error err = load(whole.substr(0, size));
		ASSERT_TRUE(err == OK || err == ERR_FILE_CORRUPT || err == ERR_FILE_UNRECOGNIZED) << err;
		if (err != OK) {
			ASSERT_EQ(live_samples(), 0);
			continue;
		}
		loaded++;
		EXPECT_EQ(live_samples(), 2);
		play_ticks(10000);
	}
	// The full length is the one that loads. A higher count would mean that a truncated file
	// passed for a whole one.
	EXPECT_EQ(loaded, 1);
	EXPECT_TRUE(reports.has("XM module corrupt (" + dir / "song.xm" + "): cut short: 400 bytes"));
}

// Each case spoils one thing in an otherwise good module. Those marked OK are broken in ways the
// loader accepts, so it falls to the player to get through 10000 ticks of them; the others must
// fail and leave the store empty.
TEST_F(XmSafetyTest, HostileModulesNeverCrash) {
	struct Case {
		const char *name;
		XmModule module;
		Error want;
	};
	std::vector<Case> cases;
	// The change is a plain function pointer, to which only a lambda without captures converts.
	// That is why the random cases keep their seed inside the lambda.
	auto add = [&cases](const char *p_name, Error p_want, void (*p_change)(XmModule &)) {
		XmModule module = small_module();
		p_change(module);
		cases.push_back({ p_name, module, p_want });
	};
	add("a huge header size", ERR_FILE_CORRUPT, [](XmModule &m) { m.header_size_override = 0xFFFFFFF0u; });
	// The patterns start 20 bytes after offset 60, in the order table.
	add("a header shorter than its fields", OK, [](XmModule &m) { m.header_size = 20; });
	add("a pattern's data past the end", ERR_FILE_CORRUPT, [](XmModule &m) { m.patterns[0].data_size_override = 60000; });
	add("a pattern header past the end", ERR_FILE_CORRUPT, [](XmModule &m) { m.patterns[1].header_length_override = 0xFFFFFFFFu; });
	add("a pattern header of length 0", OK, [](XmModule &m) { m.patterns[0].header_length_override = 0; });
	add("a sample's data past the end", ERR_FILE_CORRUPT, [](XmModule &m) { m.instruments[0].samples[1].length_override = 5000; });
	add("a sample of 4 GiB", ERR_FILE_CORRUPT, [](XmModule &m) { m.instruments[0].samples[0].length_override = 0xFFFFFFFFll; });
	// The largest count 16 bits can hold, while the file has data for two.
	add("65535 instruments without data", ERR_FILE_CORRUPT, [](XmModule &m) { m.instrument_count_override = 65535; });
	// Never back over the fields read: the samples' headers are looked for
	// after them, where the rest of the header lies.
	add("an instrument header of size 0", ERR_FILE_CORRUPT, [](XmModule &m) { m.instruments[0].header_size_override = 0; });
	// Accepted where the case above fails: this instrument has no samples and is the last one, so
	// nothing has to be found after its header.
	add("an empty instrument's header of size 0", OK, [](XmModule &m) { m.instruments[1].header_size_override = 0; });
	// 16 is within the limit on samples, so the refusal comes from the missing headers and not
	// from the count.
	add("more samples than headers", ERR_FILE_CORRUPT, [](XmModule &m) { m.instruments[1].sample_count_override = 16; });
	add("envelope points, sustain and loops past the end", OK, [](XmModule &m) {
		XmInstrument &i = m.instruments[0];
		i.volume_envelope.point_count = 31;
		i.volume_envelope.sustain = 255;
		i.volume_envelope.loop_start = 200;
		// The loop ends before it starts.
		i.volume_envelope.loop_end = 0;
		// x falls from 500 to 3 and then stays at 3, so one segment runs backwards and one has
		// length zero, where interpolating by the distance in x would divide by zero.
		i.panning_envelope.points = { { 500, 127 }, { 3, 0 }, { 3, 127 } };
		i.panning_envelope.type = 5;
		i.panning_envelope.loop_start = 30;
	});
	// 15 is the largest index a four-bit map entry can hold; the instrument has samples 0 and 1.
	add("key maps naming samples that are not there", OK, [](XmModule &m) { m.instruments[0].key_map.assign(96, 15); });
	// Patterns 0 and 1 exist, so only the last order, which is also the restart position, names a
	// real one.
	add("orders naming patterns that are not there", OK, [](XmModule &m) { m.orders = { 7, 255, 1 }; m.restart = 2; });
	add("speed 0", OK, [](XmModule &m) { m.tempo = 0; });
	add("speed 255 with a pattern delay", OK, [](XmModule &m) {
		m.tempo = 255;
		// Effect E with E as the high digit is XM's pattern delay, here by 15 rows. At 255 ticks a
		// row, the row lasts 16 * 255 = 4080 ticks, so 10000 ticks reach beyond it.
		m.patterns[0].set(2, 1, { 0, 0, 0, 0xE, 0xEF });
	});
	add("extreme notes on the Amiga table", OK, [](XmModule &m) {
		m.linear = false;
		m.instruments[0].samples[0].relative_note = 127;
		m.instruments[0].samples[1].relative_note = -128;
		m.instruments[0].samples[1].finetune = -128;
		// The highest and the lowest note, each with the largest slide further outwards: effect 1
		// raises the pitch and effect 2 lowers it.
		m.patterns[0].set(2, 0, { 96, 1, 0, 0x1, 0xFF }).set(2, 1, { 1, 1, 0, 0x2, 0xFF });
	});
	add("a player-form pattern of random bytes", OK, [](XmModule &m) {
		Uint32 seed = 99;
		std::string bytes;
		for (int i = 0; i < 3000; i++) {
			seed = seed * 1103515245u + 12345u;
			// Bits 16 to 23 of the seed, as the low bits of such a generator repeat after short
			// cycles. The fixed seed gives the same bytes in every run.
			bytes += char(seed >> 16);
		}
		m.patterns[1].raw = bytes;
	});
	add("every effect with random values on 32 channels", OK, [](XmModule &m) {
		m.channels = 32;
		Uint32 seed = 7;
		auto next = [&seed](int p_range) {
			seed = seed * 1103515245u + 12345u;
			return int((seed >> 16) % Uint32(p_range));
		};
		// 256 rows is the longest pattern the XM format allows.
		XmPattern pattern = XmPattern().with_rows(256);
		for (int row = 0; row < 256; row++) {
			// Braces evaluate their values from left to right, so the five draws come in a fixed
			// order and the pattern is the same with every compiler; the arguments of a function
			// call would not promise that. The ranges reach past what is valid: note 98 lies above
			// the key-off 97, and instrument 3 does not exist.
			for (int channel = 0; channel < 32; channel++)
				pattern.set(row, channel, { next(99), next(4), next(256), next(36), next(256) });
		}
		m.patterns[0] = pattern;
		m.linear = next(2);
	});
	// All cases run on the fixture's one stream, so a refused module must also leave it fit for
	// the next load.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder reports;
		EXPECT_EQ(load(write_xm(c.module)), c.want);
		if (c.want == OK)
			play_ticks(10000);
		else
			EXPECT_EQ(live_samples(), 0);
	}
}
