// The XM loader: modules written by the XM writer, loaded through the POSIX
// file driver into an AudioStreamXM's song, their samples into the store.
#include <gtest/gtest.h>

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

std::vector<int> fetch_values(AudioSampleID p_id) {
	int frames = store()->get_length(p_id);
	std::vector<int> values;
	if (store()->get_format(p_id) == AUDIO_SAMPLE_FORMAT_PCM16) {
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
	module.instruments[0].samples.assign(size_t(p_samples), xm_sample(xm_constant(3, 8)));
	return module;
}

} // namespace

class XmLoaderTest : public XmStreamTest {};

TEST_F(XmLoaderTest, ModulesLoadOrAreRefused) {
	struct Case {
		const char *name;
		XmModule module;
		Error want;
	};
	XmModule channels_32 = one_instrument_module(32);
	XmModule channels_33 = one_instrument_module(33);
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
	EXPECT_EQ(stream->load(String::from_utf8((dir / "missing.xm").c_str())), ERR_FILE_CANT_OPEN);
}

TEST_F(XmLoaderTest, HeaderValuesAreStoredAsThePlayerReadsThem) {
	XmModule module = one_instrument_module(5);
	module.name = "a song name of 20 ch";
	module.orders = { 0, 0, 0 };
	module.restart = 3; // the song length: restart from the top
	module.tempo = 4;
	module.bpm = 140;
	module.linear = false;
	ASSERT_EQ(load(module), OK);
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
	EXPECT_EQ(song.flags, 4 | XM_Song::LINEAR_PERIODS);
}

TEST_F(XmLoaderTest, ABpmTheByteCannotHoldPlaysAt125) {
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
	module.patterns[257].rows = 5; // read over, not kept
	ASSERT_EQ(load(module), OK);
	const XM_Song &song = stream->get_song();
	EXPECT_EQ(song.order_count, 256);
	EXPECT_EQ(song.pattern_count, 256);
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
	EXPECT_EQ(stream->get_song().patterns[1].data, nullptr);
	EXPECT_EQ(stream->get_pattern_rows(1), 64);
	EXPECT_EQ(stream->get_pattern_rows(0), 64);
	EXPECT_EQ(stream->get_pattern_rows(2), 64); // no such pattern
}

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

TEST(XmPeriods, TheLinearRateTable) {
	EXPECT_EQ(xm_linear_rate(0), 535232u);
	EXPECT_EQ(xm_linear_rate(1), 534749u);
	EXPECT_EQ(xm_linear_rate(2), 534266u);
	EXPECT_EQ(xm_linear_rate(767), 267857u);
	for (int i = 1; i < XM_LINEAR_STEPS; i++)
		ASSERT_LT(xm_linear_rate(i), xm_linear_rate(i - 1));
	EXPECT_EQ(xm_sample_rate(0, 0), 8363);
	EXPECT_EQ(xm_sample_rate(12, 0), 16726);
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
	EXPECT_EQ(live_samples(), 2);
}

TEST_F(XmLoaderTest, InstrumentsKeepTheirEnvelopesAndKeyMaps) {
	XmModule module = one_instrument_module();
	XmInstrument &instrument = module.instruments[0];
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
	instrument.samples.assign(3, xm_sample(xm_constant(1, 4)));
	instrument.key_map.assign(96, 0);
	instrument.key_map[0] = 1; // C-0
	instrument.key_map[1] = 2;
	instrument.key_map[48] = 2; // C-4
	instrument.key_map[95] = 1; // B-7
	ASSERT_EQ(load(module), OK);

	const XM_Instrument *loaded = stream->get_song().instruments[0];
	const XM_Envelope &volume = loaded->volume_envelope;
	EXPECT_EQ(volume.flags, 0xE6);
	EXPECT_EQ(volume.points[2], 300 | 72 << 9);
	EXPECT_EQ(volume.get_x(2), 300);
	EXPECT_EQ(volume.get_y(2), 72);
	EXPECT_EQ(volume.points[5], (600 & 0x1FF) | 2 << 9);
	EXPECT_EQ(volume.points[12], 0);
	EXPECT_EQ(volume.sustain_point, 2);
	EXPECT_EQ(volume.loop_start, 1);
	EXPECT_EQ(volume.loop_end, 3);
	// Only the twelve points of the file can be walked.
	EXPECT_EQ(loaded->panning_envelope.flags, 0x80 | 12);
	EXPECT_EQ(loaded->fadeout, 0x400);
	EXPECT_EQ(loaded->vibrato_type, 2u);
	EXPECT_EQ(loaded->vibrato_depth, 9);

	EXPECT_EQ(loaded->key_map[0], 0x21); // entries 0 and 1: the even one low
	EXPECT_EQ(loaded->get_sample_index(1), 1);
	EXPECT_EQ(loaded->get_sample_index(2), 2);
	EXPECT_EQ(loaded->get_sample_index(49), 2);
	EXPECT_EQ(loaded->get_sample_index(50), 0);
	EXPECT_EQ(loaded->get_sample_index(96), 1);
}

TEST_F(XmLoaderTest, PartialLoadsReplaceOnlyTheirPart) {
	XmModule first = one_instrument_module(3);
	first.name = "first";
	first.orders = { 1, 0, 1 };
	first.patterns.push_back(XmPattern().with_rows(7));
	first.instruments.push_back(xm_instrument({ xm_sample(xm_constant(1, 4)), xm_sample(xm_constant(1, 4)) }));
	XmModule second = one_instrument_module(2);
	second.name = "second";
	second.orders = { 0 };
	second.patterns[0].rows = 9;
	second.instruments[0].samples[0].values = xm_constant(2, 6);
	ASSERT_EQ(load(first), OK);
	EXPECT_EQ(live_samples(), 3);

	ASSERT_EQ(stream->load_instruments(write(second, "second.xm")), OK);
	const XM_Song &song = stream->get_song();
	EXPECT_EQ(utf8_of(stream->get_name()), "first");
	EXPECT_EQ(song.order_count, 3);
	EXPECT_EQ(song.order_table[0], 1);
	EXPECT_EQ(song.get_channel_count(), 3);
	EXPECT_EQ(stream->get_pattern_rows(1), 7);
	EXPECT_EQ(song.instrument_count, 1);
	EXPECT_EQ(store()->get_length(song.instruments[0]->samples[0].sample_id), 6);
	EXPECT_EQ(live_samples(), 1);
	// The stream's file stays the first: only a whole load names it.
	EXPECT_EQ(utf8_of(stream->get("file")), dir / "song.xm");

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
