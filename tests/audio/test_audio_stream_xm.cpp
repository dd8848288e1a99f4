// The XM player, tick by tick: modules from the XM writer, played through
// the recording mixer by emitting its chunk signal, checked by the voice
// calls each tick makes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio/xm_periods.h"
#include "tests/audio/xm_stream_test.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"
#include "tests/types/iapi/persist_test_support.h"

namespace {

// The module of p_channels channels whose pattern 0 is p_pattern, with the
// one looped instrument of one_instrument_module.
XmModule song_with(const XmPattern &p_pattern, int p_channels = 1) {
	XmModule module = one_instrument_module(p_channels);
	module.patterns[0] = p_pattern;
	return module;
}

// The arguments of a logged call, "name(1, 2) -> 3" giving 1, 2.
std::vector<long> args_of(const std::string &p_call) {
	std::vector<long> args;
	size_t open = p_call.find('(');
	size_t close = p_call.find(')');
	std::string inner = p_call.substr(open + 1, close - open - 1);
	const char *text = inner.c_str();
	char *end = nullptr;
	while (*text) {
		args.push_back(std::strtol(text, &end, 10));
		text = *end == ',' ? end + 1 : end;
		if (end == text && !*end)
			break;
	}
	return args;
}

bool is_call(const std::string &p_call, const std::string &p_name) {
	return p_call.compare(0, p_name.size() + 1, p_name + "(") == 0;
}

// Argument p_arg of the last call named p_name, or -1 when there is none.
long last_arg(const std::vector<std::string> &p_calls, const std::string &p_name, size_t p_arg) {
	long value = -1;
	for (const std::string &call : p_calls) {
		if (is_call(call, p_name))
			value = args_of(call)[p_arg];
	}
	return value;
}

int count_calls(const std::vector<std::string> &p_calls, const std::string &p_name) {
	int count = 0;
	for (const std::string &call : p_calls)
		count += is_call(call, p_name) ? 1 : 0;
	return count;
}

// The voice volume of channel volume p_volume at global volume 64 and
// stream volume 255.
int heard(int p_volume) {
	return (64 * 255 * ((p_volume * 255) >> 6)) >> 14;
}

int linear_hz(int p_note, int p_finetune = 0) {
	return xm_linear_frequency(xm_linear_period(p_finetune, p_note));
}

} // namespace

class XmPlayerTest : public XmStreamTest {
protected:
	// For each of p_ticks ticks, argument p_arg of the last p_name call
	// the tick made (-1 for none).
	std::vector<long> per_tick(int p_ticks, const std::string &p_name, size_t p_arg) {
		std::vector<long> values;
		for (int i = 0; i < p_ticks; i++)
			values.push_back(last_arg(calls_of_ticks(), p_name, p_arg));
		return values;
	}
	// Of p_ticks ticks, those that started a voice and those that stopped one.
	struct VoiceTicks {
		std::vector<int> allocs, stops;
	};
	VoiceTicks voice_ticks(int p_ticks) {
		VoiceTicks ticks;
		for (int t = 0; t < p_ticks; t++) {
			std::vector<std::string> calls = calls_of_ticks();
			if (count_calls(calls, "voice_alloc"))
				ticks.allocs.push_back(t);
			if (count_calls(calls, "voice_stop"))
				ticks.stops.push_back(t);
		}
		return ticks;
	}
	std::vector<int> alloc_ticks(int p_ticks) { return voice_ticks(p_ticks).allocs; }
};

TEST_F(XmPlayerTest, TheClockRunsOnTheChunkSignal) {
	// At 125 BPM a tick is 20000 us: with chunks of 10000 us, every second
	// chunk runs one. A module with BPM 0 plays at 125.
	for (int bpm : { 125, 0 }) {
		SCOPED_TRACE(bpm);
		renew_stream();
		XmModule module = song_with(XmPattern().set(0, 0, { 49, 1 }));
		module.bpm = bpm;
		ReportRecorder reports;
		ASSERT_TRUE(play(module));
		std::vector<int> ticked;
		for (int i = 0; i < 8; i++) {
			take_calls();
			mixer->emit_chunk(10000);
			ticked.push_back(count_calls(take_calls(), "voice_set_speed"));
		}
		EXPECT_EQ(ticked, (std::vector<int>{ 0, 1, 0, 1, 0, 1, 0, 1 }));
	}
	// One long chunk runs every tick it holds, and keeps the rest.
	take_calls();
	mixer->emit_chunk(50000);
	EXPECT_EQ(count_calls(take_calls(), "voice_set_speed"), 2);
	mixer->emit_chunk(10000);
	EXPECT_EQ(count_calls(take_calls(), "voice_set_speed"), 1);
}

TEST_F(XmPlayerTest, SpeedAndBpm) {
	ASSERT_TRUE(play(song_with(XmPattern().set(0, 0, { 49, 1, 0, 0xF, 0x1F }))));
	tick(); // 31 BPM from here: a tick lasts 2500000 / 31 us
	take_calls();
	mixer->emit_chunk(80644);
	EXPECT_TRUE(take_calls().empty());
	mixer->emit_chunk(1);
	EXPECT_EQ(count_calls(take_calls(), "voice_set_speed"), 1);

	// How many ticks row 0 lasts: row 1 starts a note.
	struct Case {
		const char *name;
		XmEvent row0;
		int row1_tick;
		unsigned int tick_us; // after tick 0
	};
	const Case cases[] = {
		{ "speed 6", { 49, 1 }, 6, 20000 },
		{ "F 0x1E: speed 30", { 49, 1, 0, 0xF, 0x1E }, 30, 20000 },
		{ "F 0x03: speed 3", { 49, 1, 0, 0xF, 0x03 }, 3, 20000 },
		{ "F 0x00 changes nothing", { 49, 1, 0, 0xF, 0x00 }, 6, 20000 },
		{ "F 0x1F sets the BPM, not the speed", { 49, 1, 0, 0xF, 0x1F }, 6, 80645 },
		{ "EE2: two ticks more", { 49, 1, 0, 0xE, 0xE2 }, 8, 20000 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		ASSERT_TRUE(play(song_with(XmPattern().set(0, 0, c.row0).set(1, 0, { 61, 1 }))));
		// One tick a chunk: tick 0 takes the 20000 us the stream starts
		// with, and leaves the rest of the chunk towards the next.
		std::vector<int> allocs;
		for (int t = 0; t < 40; t++) {
			take_calls();
			mixer->emit_chunk(c.tick_us);
			if (count_calls(take_calls(), "voice_alloc"))
				allocs.push_back(t);
		}
		ASSERT_GE(allocs.size(), 2u);
		EXPECT_EQ(allocs[1], c.row1_tick);
	}
}

TEST_F(XmPlayerTest, PeriodsAndRatesOfBothTables) {
	for (bool linear : { true, false }) {
		SCOPED_TRACE(linear ? "linear" : "Amiga");
		renew_stream();
		XmModule module = song_with(XmPattern().set(0, 0, { 49, 1 }));
		module.linear = linear;
		ASSERT_TRUE(play(module));
		EXPECT_EQ(stream->get_period(0, 49), linear ? 4608 : 1712);
		EXPECT_EQ(stream->get_frequency(stream->get_period(0, 49)), 8363);
		EXPECT_EQ(stream->get_frequency(0), 0);
		EXPECT_EQ(stream->get_frequency(-5), 0);
		EXPECT_EQ(calls_of_ticks(), (std::vector<std::string>{ "voice_alloc(0, 0) -> 64", "voice_set_volume(64, 254)", "voice_set_pan(64, 128, 127)", "voice_set_speed(64, 8363)" }));
	}
	// An octave is 768 linear units and halves the Amiga period.
	EXPECT_EQ(xm_linear_period(0, 61), 4608 - 768);
	EXPECT_EQ(xm_linear_period(-128, 49), 4608 + 64);
	EXPECT_EQ(xm_linear_period(0, 200), 0);
	EXPECT_EQ(xm_amiga_period(0, 61), 856);
	EXPECT_EQ(xm_amiga_period(0, 1), 27392);
	EXPECT_EQ(xm_amiga_period(-128, 49), xm_amiga_period(0, 48));
	EXPECT_EQ(xm_amiga_frequency(1712), 8363);
	EXPECT_EQ(xm_linear_frequency(4608 + 768 * 40), 0);
}

TEST_F(XmPlayerTest, VoiceVolumes) {
	struct Case {
		const char *name;
		XmEvent event;
		int sample_volume;
		int audio_type;
		float music, sfx;
		int want;
	};
	const Case cases[] = {
		{ "channel 64, global 64, stream 255", { 49, 1 }, 64, AudioStream::MUSIC, 1.0f, 1.0f, 254 },
		{ "channel 32", { 49, 1, 0x30 }, 64, AudioStream::MUSIC, 1.0f, 1.0f, 126 },
		{ "the sample's volume", { 49, 1 }, 32, AudioStream::MUSIC, 1.0f, 1.0f, 126 },
		{ "global volume 32 (G)", { 49, 1, 0, 0x10, 0x20 }, 64, AudioStream::MUSIC, 1.0f, 1.0f, 127 },
		{ "C sets the channel volume", { 49, 1, 0, 0xC, 0x10 }, 64, AudioStream::MUSIC, 1.0f, 1.0f, heard(16) },
		{ "C above 64 does nothing", { 49, 1, 0, 0xC, 0x41 }, 64, AudioStream::MUSIC, 1.0f, 1.0f, 254 },
		{ "music at 0.5: stream 127", { 49, 1 }, 64, AudioStream::MUSIC, 0.5f, 1.0f, 126 },
		{ "an effect stream at 0.25: 63", { 49, 1 }, 64, AudioStream::SFX, 1.0f, 0.25f, 62 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		server->set_music_volume(c.music);
		server->set_sfx_volume(c.sfx);
		stream->set_audio_type(c.audio_type);
		XmModule module = song_with(XmPattern().set(0, 0, c.event));
		module.instruments[0].samples[0].volume = c.sample_volume;
		ASSERT_TRUE(play(module));
		EXPECT_EQ(last_arg(calls_of_ticks(), "voice_set_volume", 1), c.want);
	}
}

TEST_F(XmPlayerTest, Panning) {
	struct Case {
		const char *name;
		XmEvent event;
		int sample_panning;
		int envelope_y; // -1: no panning envelope
		int want;
	};
	const Case cases[] = {
		{ "the sample's panning", { 49, 1 }, 64, -1, 64 },
		{ "envelope at 48 moves 64 to 96", { 49, 1 }, 64, 48, 96 },
		{ "envelope at 32 leaves it", { 49, 1 }, 64, 32, 64 },
		{ "envelope at 64 moves the centre to the right", { 49, 1 }, 128, 64, 255 },
		{ "envelope at 0 moves 200 to 144", { 49, 1 }, 200, 0, 144 },
		{ "volume column 0xC8", { 49, 1, 0xC8 }, 64, -1, 128 },
		{ "effect 8", { 49, 1, 0, 0x8, 0x21 }, 64, -1, 0x21 },
		{ "volume column 0xDF: 15 to the left every tick", { 49, 1, 0xDF }, 64, -1, 49 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		XmModule module = song_with(XmPattern().set(0, 0, c.event));
		module.instruments[0].samples[0].panning = c.sample_panning;
		if (c.envelope_y >= 0) {
			module.instruments[0].panning_envelope.points = { { 0, c.envelope_y } };
			module.instruments[0].panning_envelope.type = 1;
		}
		ASSERT_TRUE(play(module));
		std::vector<std::string> calls = calls_of_ticks();
		EXPECT_EQ(last_arg(calls, "voice_set_pan", 1), c.want);
		EXPECT_EQ(last_arg(calls, "voice_set_pan", 2), 127);
	}
}

TEST_F(XmPlayerTest, VolumeEffectsTickByTick) {
	struct Case {
		const char *name;
		int sample_volume;
		XmEvent row0, row1;
		std::vector<int> want; // the channel volume on each tick of two rows at speed 3
	};
	const Case cases[] = {
		{ "A 0x20 raises 2 a later tick", 32, { 49, 1, 0, 0xA, 0x20 }, {}, { 32, 34, 36, 36, 36, 36 } },
		{ "A 0x02 lowers 2", 32, { 49, 1, 0, 0xA, 0x02 }, {}, { 32, 30, 28, 28, 28, 28 } },
		{ "A 0x00 repeats the last", 32, { 49, 1, 0, 0xA, 0x20 }, { 0, 0, 0, 0xA, 0x00 }, { 32, 34, 36, 36, 38, 40 } },
		{ "6 and A share the memory", 32, { 49, 1, 0, 0x6, 0x03 }, { 0, 0, 0, 0xA, 0x00 }, { 32, 29, 26, 26, 23, 20 } },
		{ "A stops at 64", 60, { 49, 1, 0, 0xA, 0xF0 }, {}, { 60, 64, 64, 64, 64, 64 } },
		{ "volume column 0x65: every tick, the first too", 64, { 49, 1, 0x65 }, {}, { 59, 54, 49, 49, 49, 49 } },
		{ "volume column 0x75 up to 64", 50, { 49, 1, 0x75 }, {}, { 55, 60, 64, 64, 64, 64 } },
		{ "volume column 0x85: the first tick only", 64, { 49, 1, 0x85 }, {}, { 59, 59, 59, 59, 59, 59 } },
		{ "volume column 0x92", 20, { 49, 1, 0x92 }, {}, { 22, 22, 22, 22, 22, 22 } },
		{ "EA2 then EA0 with its memory", 20, { 49, 1, 0, 0xE, 0xA2 }, { 0, 0, 0, 0xE, 0xA0 }, { 22, 22, 22, 24, 24, 24 } },
		{ "EB5 down to 0", 3, { 49, 1, 0, 0xE, 0xB5 }, {}, { 0, 0, 0, 0, 0, 0 } },
		{ "the volume column before the effect: C wins", 64, { 49, 1, 0x65, 0xC, 0x20 }, {}, { 32, 27, 22, 22, 22, 22 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		XmModule module = song_with(XmPattern().set(0, 0, c.row0).set(1, 0, c.row1));
		module.tempo = 3;
		module.instruments[0].samples[0].volume = c.sample_volume;
		ASSERT_TRUE(play(module));
		std::vector<long> volumes = per_tick(6, "voice_set_volume", 1);
		std::vector<long> want;
		for (int v : c.want)
			want.push_back(heard(v));
		EXPECT_EQ(volumes, want);
	}
}

TEST_F(XmPlayerTest, GlobalVolumeAndPanningSlides) {
	// H and P slide on later ticks with their memories; G sets.
	XmModule module = song_with(XmPattern().set(0, 0, { 49, 1, 0, 0x10, 0x20 }).set(1, 0, { 0, 0, 0, 0x11, 0x20 }).set(2, 0, { 0, 0, 0, 0x11, 0x00 }).set(3, 0, { 0, 0, 0, 0x11, 0x0F }));
	module.tempo = 3;
	ASSERT_TRUE(play(module));
	std::vector<long> volumes = per_tick(12, "voice_set_volume", 1);
	auto level = [](int p_global) { return (p_global * 255 * 255) >> 14; };
	EXPECT_EQ(volumes, (std::vector<long>{ level(32), level(32), level(32), level(32), level(34), level(36), level(36), level(38), level(40), level(40), level(25), level(10) }));

	renew_stream();
	module = song_with(XmPattern().set(0, 0, { 49, 1, 0, 0x19, 0x40 }).set(1, 0, { 0, 0, 0, 0x19, 0x00 }).set(2, 0, { 0, 0, 0, 0x19, 0x0F }));
	module.tempo = 2;
	module.instruments[0].samples[0].panning = 250;
	ASSERT_TRUE(play(module));
	EXPECT_EQ(per_tick(6, "voice_set_pan", 1), (std::vector<long>{ 250, 254, 254, 255, 255, 240 }));
}

TEST_F(XmPlayerTest, RetriggerCutAndDelay) {
	struct Case {
		const char *name;
		XmEvent row1;
		std::vector<int> alloc_ticks; // of 12 ticks at speed 6; row 0 starts a note
		std::vector<int> stop_ticks;
	};
	const Case cases[] = {
		{ "E93 starts the sample again on ticks 0 and 3", { 61, 1, 0, 0xE, 0x93 }, { 0, 6, 9 }, { 6, 9 } },
		{ "E93 without a note restarts the running one", { 0, 0, 0, 0xE, 0x93 }, { 0, 6, 9 }, { 6, 9 } },
		{ "EC0 cuts on the first tick", { 61, 1, 0, 0xE, 0xC0 }, { 0 }, { 6 } },
		{ "EC2 on the third", { 0, 0, 0, 0xE, 0xC2 }, { 0 }, { 8 } },
		{ "EC9 does nothing at speed 6", { 61, 1, 0, 0xE, 0xC9 }, { 0, 6 }, { 6 } },
		{ "ED2 starts the voice on tick 2", { 61, 1, 0, 0xE, 0xD2 }, { 0, 8 }, { 8 } },
		{ "ED9 starts it on the next row's first tick", { 61, 1, 0, 0xE, 0xD9 }, { 0 }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		XmModule module = song_with(XmPattern().set(0, 0, { 49, 1 }).set(1, 0, c.row1));
		ASSERT_TRUE(play(module));
		VoiceTicks ticks = voice_ticks(12);
		EXPECT_EQ(ticks.allocs, c.alloc_ticks);
		EXPECT_EQ(ticks.stops, c.stop_ticks);
	}
	// Until a delayed note starts, the old voice plays on untouched.
	renew_stream();
	ASSERT_TRUE(play(song_with(XmPattern().set(0, 0, { 49, 1 }).set(1, 0, { 61, 1, 0, 0xE, 0xD2 }))));
	tick(6);
	EXPECT_TRUE(calls_of_ticks(2).empty());
	EXPECT_EQ(calls_of_ticks(), (std::vector<std::string>{ "voice_stop(64)", "voice_alloc(0, 0) -> 65", "voice_set_volume(65, 254)", "voice_set_pan(65, 128, 127)", "voice_set_speed(65, 16726)" }));
	// A delay past the row's end: the voice starts on the next row.
	renew_stream();
	ASSERT_TRUE(play(song_with(XmPattern().set(0, 0, { 49, 1 }).set(1, 0, { 61, 1, 0, 0xE, 0xD9 }))));
	EXPECT_EQ(alloc_ticks(13), (std::vector<int>{ 0, 12 }));
}

TEST_F(XmPlayerTest, TonePortamento) {
	// Row 1 slides to D-4 at 16 x 4 linear units a later tick, on the voice
	// of row 0: no voice starts.
	XmModule module = song_with(XmPattern().set(0, 0, { 49, 1 }).set(1, 0, { 51, 1, 0, 0x3, 0x10 }).set(2, 0, { 0, 0, 0, 0x3, 0x00 }));
	ASSERT_TRUE(play(module));
	tick(6);
	take_calls();
	std::vector<long> speeds;
	for (int t = 0; t < 6; t++) {
		std::vector<std::string> calls = calls_of_ticks();
		EXPECT_EQ(count_calls(calls, "voice_alloc"), 0);
		speeds.push_back(last_arg(calls, "voice_set_speed", 1));
	}
	int from = xm_linear_period(0, 49), to = xm_linear_period(0, 51);
	EXPECT_EQ(from - to, 128);
	EXPECT_EQ(speeds, (std::vector<long>{ xm_linear_frequency(from), xm_linear_frequency(from - 64), xm_linear_frequency(to), xm_linear_frequency(to), xm_linear_frequency(to), xm_linear_frequency(to) }));

	// The volume column's F (speed 16 x y) slides the same way, and so does
	// effect 5 at the speed a 3 without a note left.
	struct Slide {
		XmEvent before, slide;
	};
	for (const Slide &s : { Slide{ {}, { 51, 1, 0xF1 } }, Slide{ { 0, 0, 0, 0x3, 0x10 }, { 51, 1, 0, 0x5, 0x00 } } }) {
		renew_stream();
		XmModule m = song_with(XmPattern().set(0, 0, { 49, 1 }).set(1, 0, s.before).set(2, 0, s.slide));
		ASSERT_TRUE(play(m));
		tick(12);
		EXPECT_EQ(per_tick(2, "voice_set_speed", 1), (std::vector<long>{ xm_linear_frequency(from), xm_linear_frequency(from - 64) }));
	}
	// A note that starts with a tone portamento slides from nowhere: it
	// starts no voice.
	renew_stream();
	ASSERT_TRUE(play(song_with(XmPattern().set(0, 0, { 49, 1, 0, 0x3, 0x10 }))));
	EXPECT_TRUE(calls_of_ticks(6).empty());

	// A note of another sample jumps: its period is its own at once.
	renew_stream();
	module.instruments[0].samples.push_back(module.instruments[0].samples[0]);
	module.instruments[0].key_map.assign(96, 0);
	module.instruments[0].key_map[50] = 1; // D-4
	ASSERT_TRUE(play(module));
	tick(6);
	std::vector<std::string> calls = calls_of_ticks();
	EXPECT_EQ(count_calls(calls, "voice_alloc"), 0);
	EXPECT_EQ(last_arg(calls, "voice_set_speed", 1), xm_linear_frequency(to));
}

TEST_F(XmPlayerTest, VibratoTremoloAndArpeggio) {
	// Arpeggio 0x37: the note, +3 and +7 semitones, round and round.
	ASSERT_TRUE(play(song_with(XmPattern().set(0, 0, { 49, 1, 0, 0x0, 0x37 }))));
	EXPECT_EQ(per_tick(4, "voice_set_speed", 1), (std::vector<long>{ xm_linear_frequency(4608), xm_linear_frequency(4608 - 192), xm_linear_frequency(4608 - 448), xm_linear_frequency(4608) }));

	// Vibrato 4xy: depth 8, speed 4 x 4. A tick reads the position, then a
	// later tick moves it on: positions 0, 0, 16, 32 read the sine's entries
	// 0, 0, 4 (97) and 8 (180), and the period goes up by (8 x w) >> 5.
	renew_stream();
	ASSERT_TRUE(play(song_with(XmPattern().set(0, 0, { 49, 1, 0, 0x4, 0x48 }))));
	EXPECT_EQ(per_tick(4, "voice_set_speed", 1), (std::vector<long>{ xm_linear_frequency(4608), xm_linear_frequency(4608), xm_linear_frequency(4608 + 24), xm_linear_frequency(4608 + 45) }));
	// On the square wave (E41 on the row before) every position reads 255.
	renew_stream();
	ASSERT_TRUE(play(song_with(XmPattern().set(0, 0, { 49, 1, 0, 0xE, 0x41 }).set(1, 0, { 0, 0, 0, 0x4, 0x48 }))));
	tick(6);
	EXPECT_EQ(per_tick(2, "voice_set_speed", 1), (std::vector<long>{ xm_linear_frequency(4608 + ((8 * 255) >> 5)), xm_linear_frequency(4608 + ((8 * 255) >> 5)) }));

	// Tremolo 7xy: depth 4, speed 8 x 4; the volume moves by (4 x w) >> 7.
	renew_stream();
	ASSERT_TRUE(play(song_with(XmPattern().set(0, 0, { 49, 1, 0x30, 0x7, 0x84 }))));
	EXPECT_EQ(per_tick(3, "voice_set_volume", 1), (std::vector<long>{ heard(32), heard(32), heard(32 + ((4 * 180) >> 7)) }));
}

TEST_F(XmPlayerTest, JumpsBetweenOrders) {
	// Three orders of three 32-row patterns at speed 1; pattern p's row r
	// holds note 1 + 32p + r, so the notes heard tell where the song went.
	auto note_of = [](int p_pattern, int p_row) { return 1 + 32 * p_pattern + p_row; };
	struct Case {
		const char *name;
		int pattern, row; // where the effect is
		XmEvent effect; // on channel 1
		XmEvent other; // a second effect on channel 0's event (effect, parameter)
		std::vector<int> want; // notes from the effect's row on; 0 for none
	};
	const Case cases[] = {
		{ "D 0x10 goes to row 16 of the next order", 0, 2, { 0, 0, 0, 0xD, 0x10 }, {}, { note_of(0, 2), note_of(1, 16), note_of(1, 17) } },
		{ "D on a pattern's last row: the next order, too", 0, 31, { 0, 0, 0, 0xD, 0x04 }, {}, { note_of(0, 31), note_of(1, 4), note_of(1, 5) } },
		{ "D in the last order is dropped", 2, 5, { 0, 0, 0, 0xD, 0x04 }, {}, { note_of(2, 5), note_of(2, 6) } },
		{ "D on the last order's last row: the song starts over", 2, 31, { 0, 0, 0, 0xD, 0x04 }, {}, { note_of(2, 31), note_of(0, 0), note_of(0, 1) } },
		{ "B 1", 0, 3, { 0, 0, 0, 0xB, 0x01 }, {}, { note_of(0, 3), note_of(1, 0) } },
		{ "B at the song length is ignored", 0, 3, { 0, 0, 0, 0xB, 0x03 }, {}, { note_of(0, 3), note_of(0, 4) } },
		{ "B 2 and D 4 on one row", 0, 3, { 0, 0, 0, 0xD, 0x04 }, { 0, 0, 0, 0xB, 0x02 }, { note_of(0, 3), note_of(2, 4) } },
		{ "a row past the pattern: one empty row, then the next order", 0, 3, { 0, 0, 0, 0xD, 0x28 }, {}, { note_of(0, 3), 0, note_of(2, 0) } },
	};
	std::map<long, int> notes_by_rate;
	for (int n = 1; n <= 96; n++)
		notes_by_rate[linear_hz(n)] = n;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		XmModule module = one_instrument_module(2);
		module.tempo = 1;
		module.orders = { 0, 1, 2 };
		module.patterns.clear();
		for (int p = 0; p < 3; p++) {
			XmPattern pattern = XmPattern().with_rows(32);
			for (int r = 0; r < 32; r++)
				pattern.set(r, 0, { note_of(p, r), 1 });
			module.patterns.push_back(pattern);
		}
		module.patterns[size_t(c.pattern)].set(c.row, 1, c.effect);
		XmEvent &host = module.patterns[size_t(c.pattern)].events[{ c.row, 0 }];
		host.effect = c.other.effect;
		host.parameter = c.other.parameter;
		ASSERT_TRUE(play(module));
		tick(32 * c.pattern + c.row);
		std::vector<int> heard_notes;
		for (size_t i = 0; i < c.want.size(); i++) {
			std::vector<std::string> calls = calls_of_ticks();
			heard_notes.push_back(count_calls(calls, "voice_alloc") ? notes_by_rate[last_arg(calls, "voice_set_speed", 1)] : 0);
		}
		EXPECT_EQ(heard_notes, c.want);
	}
}

TEST_F(XmPlayerTest, KeyOffAndFadeout) {
	// Without a volume envelope K leaves the note, and key-off ends it.
	ASSERT_TRUE(play(song_with(XmPattern().set(0, 0, { 49, 1 }).set(1, 0, { 0, 0, 0, 0x14, 0 }).set(2, 0, { 97 }))));
	tick(6);
	EXPECT_EQ(count_calls(calls_of_ticks(6), "voice_stop"), 0);
	EXPECT_EQ(calls_of_ticks(), (std::vector<std::string>{ "voice_stop(64)" }));

	// With one: the note keeps its envelope volume for 64 ticks after
	// key-off (fadeout 0x400), then stops; fadeout 0 lets it sound on.
	for (int fadeout : { 0x400, 0 }) {
		SCOPED_TRACE(fadeout);
		renew_stream();
		XmModule module = song_with(XmPattern().set(0, 0, { 49, 1 }).set(1, 0, { 97 }));
		module.instruments[0].volume_envelope.points = { { 0, 32 } };
		module.instruments[0].volume_envelope.type = 1;
		module.instruments[0].fadeout = fadeout;
		ASSERT_TRUE(play(module));
		tick(6);
		std::vector<long> volumes = per_tick(64, "voice_set_volume", 1);
		EXPECT_EQ(volumes, std::vector<long>(64, heard(32)));
		std::vector<std::string> after = calls_of_ticks();
		if (fadeout) {
			EXPECT_EQ(after, (std::vector<std::string>{ "voice_stop(64)" }));
		} else {
			EXPECT_EQ(count_calls(after, "voice_set_volume"), 1);
			mixer->end_voice(64); // the sample ran out
			tick();
			EXPECT_TRUE(calls_of_ticks(3).empty());
		}
	}
	// A note whose fadeout ran out on the tick before a pause still had
	// its voice: the pause stops it too, or it would sound on while paused.
	renew_stream();
	XmModule module = song_with(XmPattern().set(0, 0, { 49, 1 }).set(1, 0, { 97 }));
	module.instruments[0].volume_envelope.points = { { 0, 32 } };
	module.instruments[0].volume_envelope.type = 1;
	module.instruments[0].fadeout = 0x400;
	ASSERT_TRUE(play(module));
	tick(6 + 64);
	take_calls();
	stream->pause();
	EXPECT_EQ(take_calls(), (std::vector<std::string>{ "voice_stop(64)" }));
}

TEST_F(XmPlayerTest, VolumeEnvelopes) {
	// Points (0, 64), (4, 0), (8, 32): a slide down over four ticks, up over
	// four, then held; with sustain on point 1 it waits there until key-off.
	XmModule module = song_with(XmPattern().set(0, 0, { 49, 1 }).set(3, 0, { 97 }));
	module.tempo = 4;
	XmEnvelope &envelope = module.instruments[0].volume_envelope;
	envelope.points = { { 0, 64 }, { 4, 0 }, { 8, 32 } };
	envelope.type = 1;
	ASSERT_TRUE(play(module));
	auto at = heard;
	EXPECT_EQ(per_tick(10, "voice_set_volume", 1), (std::vector<long>{ at(64), at(48), at(32), at(16), at(0), at(8), at(16), at(24), at(32), at(32) }));

	renew_stream();
	envelope.type = 3; // sustain
	envelope.sustain = 1;
	ASSERT_TRUE(play(module));
	std::vector<long> volumes = per_tick(18, "voice_set_volume", 1);
	EXPECT_EQ(std::vector<long>(volumes.begin(), volumes.begin() + 6), (std::vector<long>{ at(64), at(48), at(32), at(16), at(0), at(0) }));
	// Held, the envelope restarts its segment at the sustain point every
	// tick and takes one step of it; key-off on tick 12 lets it go on from
	// there.
	EXPECT_EQ(volumes[11], at(0));
	EXPECT_EQ(std::vector<long>(volumes.begin() + 12, volumes.end()), (std::vector<long>{ at(8), at(16), at(24), at(32), at(32), at(32) }));

	// A loop from point 1 to point 2 goes round.
	renew_stream();
	envelope.type = 5;
	envelope.loop_start = 1;
	envelope.loop_end = 2;
	module.patterns[0].events.erase({ 3, 0 });
	ASSERT_TRUE(play(module));
	EXPECT_EQ(per_tick(14, "voice_set_volume", 1), (std::vector<long>{ at(64), at(48), at(32), at(16), at(0), at(8), at(16), at(24), at(0), at(8), at(16), at(24), at(0), at(8) }));
}

TEST_F(XmPlayerTest, NotesThatStartNothing) {
	struct Case {
		const char *name;
		std::vector<XmEvent> rows;
		bool unpacked;
		std::vector<int> allocs; // rows (at speed 1) that start a voice
		std::vector<int> stops;
	};
	const Case cases[] = {
		{ "a key-map entry naming a missing sample", { { 50, 1 } }, false, {}, {} },
		{ "an instrument past the count", { { 49, 1 }, { 49, 2 } }, false, { 0 }, {} },
		{ "key-off with an instrument past the count is voided", { { 49, 1 }, { 97, 2 } }, false, { 0 }, {} },
		{ "note 0 of a plain event", { { 0, 1 } }, true, {}, {} },
		{ "a note without instrument takes the last", { { 49, 1 }, { 61 } }, false, { 0, 1 }, { 1 } },
		{ "an instrument alone on its own sounding note does nothing", { { 49, 1 }, { 0, 1 } }, false, { 0 }, {} },
		{ "an instrument alone starts nothing before any note", { { 0, 1 } }, false, {}, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		XmModule module = song_with(XmPattern());
		module.tempo = 1;
		module.patterns[0].unpacked = c.unpacked;
		for (size_t r = 0; r < c.rows.size(); r++)
			module.patterns[0].set(int(r), 0, c.rows[r]);
		module.instruments[0].key_map.assign(96, 0);
		module.instruments[0].key_map[49] = 3; // D-4 names sample 3, which is not there
		ASSERT_TRUE(play(module));
		VoiceTicks ticks = voice_ticks(4);
		EXPECT_EQ(ticks.allocs, c.allocs);
		EXPECT_EQ(ticks.stops, c.stops);
	}
	// An instrument alone after the sample ended plays the last note again
	// (the ended voice's id is stopped first, which does nothing).
	renew_stream();
	XmModule module = song_with(XmPattern().set(0, 0, { 49, 1 }).set(2, 0, { 0, 1 }));
	module.tempo = 1;
	ASSERT_TRUE(play(module));
	tick();
	mixer->end_voice(64);
	tick();
	EXPECT_EQ(calls_of_ticks(), (std::vector<std::string>{ "voice_stop(64)", "voice_alloc(0, 0) -> 65", "voice_set_volume(65, 254)", "voice_set_pan(65, 128, 127)", "voice_set_speed(65, 8363)" }));
}

TEST_F(XmPlayerTest, RepeatsCountReturnsToAnEarlierOrder) {
	XmModule one = song_with(XmPattern().with_rows(1).set(0, 0, { 49, 1 }));
	one.tempo = 1;
	ASSERT_TRUE(play(one));
	tick(50);
	EXPECT_EQ(stream->get_repeats(), 0);

	renew_stream();
	XmModule three = one;
	three.orders = { 0, 0, 0 };
	ASSERT_TRUE(play(three));
	std::vector<int> repeats;
	for (int t = 0; t < 7; t++) {
		tick();
		repeats.push_back(stream->get_repeats());
	}
	// The order position moves on when a pattern's last row is read.
	EXPECT_EQ(repeats, (std::vector<int>{ 0, 0, 1, 1, 1, 2, 2 }));
	// Restarting clears the count.
	stream->stop();
	stream->play();
	EXPECT_EQ(stream->get_repeats(), 0);
}

TEST_F(XmPlayerTest, PauseStopAndPlay) {
	XmModule module = song_with(XmPattern().set(0, 0, { 49, 1 }).set(0, 1, { 61, 1 }).set(2, 1, { 56, 1 }), 2);
	module.tempo = 1;
	ASSERT_TRUE(play(module));
	tick();
	take_calls();
	int locks = server->locks;
	stream->pause();
	EXPECT_EQ(stream->get_status(), AudioStream::PAUSE);
	EXPECT_EQ(take_calls(), (std::vector<std::string>{ "voice_stop(64)", "voice_stop(65)" }));
	EXPECT_GT(server->locks, locks);
	EXPECT_EQ(server->locks, server->unlocks);
	tick(3);
	EXPECT_TRUE(take_calls().empty());
	// PLAY goes on at row 1, silent until row 2's note.
	stream->play();
	EXPECT_EQ(stream->get_status(), AudioStream::PLAY);
	EXPECT_TRUE(calls_of_ticks().empty());
	EXPECT_EQ(calls_of_ticks(), (std::vector<std::string>{ "voice_alloc(0, 0) -> 66", "voice_set_volume(66, 254)", "voice_set_pan(66, 128, 127)", "voice_set_speed(66, 12530)" }));
	EXPECT_EQ(linear_hz(56), 12530);

	stream->stop();
	EXPECT_EQ(take_calls(), (std::vector<std::string>{ "voice_stop(66)" }));
	stream->pause(); // a stopped song has nowhere to pause
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	tick(2);
	EXPECT_TRUE(take_calls().empty());
	// PLAY from STOP starts from the top.
	stream->play();
	EXPECT_EQ(count_calls(calls_of_ticks(), "voice_alloc"), 2);

	// A song without orders has nothing to play.
	renew_stream();
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	stream->play();
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	module.orders.clear();
	ASSERT_EQ(load(module), OK);
	stream->play();
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
}

TEST_F(XmPlayerTest, LoadingAndDestroyingSilenceTheSong) {
	XmModule module = song_with(XmPattern().set(0, 0, { 49, 1 }));
	ASSERT_TRUE(play(module));
	tick();
	take_calls();
	// The channels hold the instruments a load frees: it stops first.
	ASSERT_EQ(load(module), OK);
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	EXPECT_EQ(take_calls(), (std::vector<std::string>{ "voice_stop(64)" }));
	tick(3);
	EXPECT_TRUE(take_calls().empty());
	stream->play();
	EXPECT_EQ(count_calls(calls_of_ticks(), "voice_alloc"), 1);

	// A destroyed stream stops its voices and lets go of the clock.
	pool_delete(stream);
	stream = nullptr;
	EXPECT_EQ(take_calls(), (std::vector<std::string>{ "voice_stop(65)" }));
	tick(3);
	EXPECT_TRUE(take_calls().empty());
	EXPECT_EQ(live_samples(), 0);
}

TEST_F(XmPlayerTest, AnAmigaPeriodDrivenToZeroIsSilentForThoseTicks) {
	// B-7 plus 12 relative notes: period 56 in the Amiga table; a deep,
	// fast vibrato swings it below 0 and back.
	XmModule module = song_with(XmPattern().set(0, 0, { 96, 1, 0, 0x4, 0xFF }));
	module.linear = false;
	module.tempo = 31;
	module.instruments[0].samples[0].relative_note = 12;
	ASSERT_TRUE(play(module));
	EXPECT_EQ(stream->get_period(0, 108), 56);
	std::vector<long> speeds = per_tick(31, "voice_set_speed", 1);
	int silent = 0, heard_ticks = 0;
	for (long hz : speeds) {
		ASSERT_GE(hz, 0);
		(hz == 0 ? silent : heard_ticks)++;
	}
	EXPECT_GT(silent, 0);
	EXPECT_GT(heard_ticks, 0);
	EXPECT_EQ(speeds[0], xm_amiga_frequency(56));
	EXPECT_EQ(count_calls(mixer->calls, "voice_stop"), 0);
}

TEST_F(XmPlayerTest, ABlockWithoutAnEndPlaysWhatItHolds) {
	XmModule module = one_instrument_module();
	module.tempo = 1;
	XmPattern &pattern = module.patterns[0];
	pattern.packing_type = 1;
	pattern.has_raw = true;
	// Two rows; row 0 plays C-4 with instrument 1, and no end byte follows.
	pattern.raw = std::string("\x01\x00\x43\x31\x00", 5);
	ASSERT_TRUE(play(module));
	EXPECT_EQ(alloc_ticks(6), (std::vector<int>{ 0, 2, 4 }));
	// An event whose values the block does not hold is not there.
	renew_stream();
	pattern.raw = std::string("\x01\x00\x43\x31", 4);
	ASSERT_TRUE(play(module));
	EXPECT_TRUE(alloc_ticks(6).empty());
}

TEST_F(XmPlayerTest, WhatAModuleDoesNotHave) {
	XmModule module = one_instrument_module();
	module.name = "the name";
	ASSERT_EQ(load(module), OK);
	EXPECT_EQ(utf8_of(stream->get_name()), "the name");
	EXPECT_EQ(stream->get_length(), -1);
	EXPECT_EQ(stream->get_pos(), 0);
	EXPECT_EQ(stream->get_BPM(), -1);
	EXPECT_EQ(stream->get_BPM_sync(), 0u);
	stream->set_volume(0.25f);
	EXPECT_EQ(stream->get_volume(), 1.0f);
	EXPECT_EQ(stream->seek(5), 0);
	EXPECT_EQ(utf8_of(stream->get_type()), "AudioStreamXM");
	EXPECT_TRUE(stream->is_type("AudioStream"));

	List<IAPI::PropertyInfo> list;
	stream->get_property_list(&list);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(utf8_of(list.begin()->get().path), "file");
	EXPECT_EQ(list.begin()->get().type, Variant::STRING);
	EXPECT_EQ(list.begin()->get().usage_flags, Uint32(IAPI::PropertyInfo::USAGE_DEFAULT));
	IAPI::PropertyHint hint = stream->get_property_hint("file");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_FILE);
	EXPECT_EQ(utf8_of(hint.hint), ".xm");
	EXPECT_EQ(utf8_of(hint.description), "Set to load an XM-format song.");
	EXPECT_EQ(stream->get_property_hint("loop").type, IAPI::PropertyHint::HINT_NONE);
	// Scripts play through the stream base's calls.
	stream->call("play", List<Variant>());
	EXPECT_EQ(stream->get_status(), AudioStream::PLAY);
}

// Registered as the persistent type that supplies "AudioStream".
class XmStreamTypeTest : public PersistTest {};

TEST_F(XmStreamTypeTest, RegisteredAsAnAudioStream) {
	persist->register_type("AudioStreamXM", AudioStreamXM::instance_func, false, IAPI::MethodInfo(), "AudioStream");
	List<String> suppliers;
	persist->get_suppliers("AudioStream", &suppliers);
	ASSERT_EQ(suppliers.size(), 1);
	EXPECT_EQ(utf8_of(suppliers.begin()->get()), "AudioStreamXM");
	IRef<AudioStream> stream = persist->instance_type("AudioStreamXM");
	ASSERT_FALSE(stream.is_null());
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	EXPECT_TRUE(stream->is_type("AudioStreamXM"));
}
