// The XM player heard: a module of the XM writer played through the real
// software server and mixer for some seconds, its output reduced to a
// digest. The mixing path is exact integer arithmetic, so its output is
// fixed to the bit: a change to it (the inner loops, ramps, loops, the
// player's ticks) that changes a digest changed what is heard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/audio_mixer_software.h"
#include "audio/audio_server_software.h"
#include "audio/audio_stream_xm.h"
#include "os/memory.h"
#include "tests/audio/audio_file_test.h"
#include "tests/audio/xm_writer.h"
#include "tests/support/temp_dir.h"

namespace {

// FNV-1a over the values' little-endian bytes.
Uint64 digest_of(const std::vector<Sint32> &p_values) {
	Uint64 hash = 14695981039346656037ull;
	for (Sint32 value : p_values) {
		Uint32 bits = Uint32(value);
		for (int b = 0; b < 4; b++) {
			hash ^= (bits >> (8 * b)) & 0xFF;
			hash *= 1099511628211ull;
		}
	}
	return hash;
}

// A sine of p_period frames plus, when p_saw, a saw of the same period.
std::vector<int> wave(int p_frames, int p_period, int p_amplitude, bool p_saw) {
	std::vector<int> values;
	for (int f = 0; f < p_frames; f++) {
		double sine = std::sin(2.0 * 3.14159265358979 * f / p_period);
		double saw = 2.0 * (f % p_period) / p_period - 1.0;
		values.push_back(int(std::lround(p_amplitude * (0.7 * sine + (p_saw ? 0.3 * saw : 0.0)))));
	}
	return values;
}

// Six instruments that between them take every path of the mixer a module
// reaches: 16- and 8-bit data, forward and ping-pong loops, a sample that
// ends (mid-chunk, at some rates), envelopes of volume and panning with a
// sustain and a fadeout, and one key-off that cuts the note at once.
std::vector<XmInstrument> render_instruments() {
	std::vector<XmInstrument> instruments;

	XmSample sixteen = xm_sample(wave(600, 200, 20000, true), true);
	sixteen.loop_type = 1;
	sixteen.loop_start = 2 * 200;
	sixteen.loop_length = 2 * 400;
	sixteen.relative_note = 12;
	XmInstrument lead = xm_instrument({ sixteen });
	lead.volume_envelope.points = { { 0, 64 }, { 6, 40 }, { 30, 24 }, { 60, 10 } };
	lead.volume_envelope.type = 3;
	lead.volume_envelope.sustain = 2;
	lead.fadeout = 0x400;
	instruments.push_back(lead);

	XmSample pong = xm_sample(wave(333, 111, 110, false));
	pong.loop_type = 2;
	pong.loop_start = 50;
	pong.loop_length = 283;
	pong.volume = 48;
	pong.finetune = -40;
	XmInstrument bell = xm_instrument({ pong });
	bell.panning_envelope.points = { { 0, 0 }, { 10, 64 }, { 20, 16 } };
	bell.panning_envelope.type = 5;
	bell.panning_envelope.loop_start = 0;
	bell.panning_envelope.loop_end = 2;
	instruments.push_back(bell);

	// Ends after a little more than a row at its higher notes.
	XmSample shot = xm_sample(wave(2500, 37, 25000, true), true);
	shot.relative_note = -5;
	shot.panning = 40;
	instruments.push_back(xm_instrument({ shot }));

	XmSample square = xm_sample(std::vector<int>(64, 90));
	for (int f = 32; f < 64; f++)
		square.values[size_t(f)] = -90;
	square.loop_type = 1;
	square.loop_length = 64;
	square.panning = 220;
	square.relative_note = 24;
	instruments.push_back(xm_instrument({ square }));

	XmSample pad_sample = xm_sample(wave(1024, 512, 16000, false), true);
	pad_sample.loop_type = 2;
	pad_sample.loop_start = 2 * 100;
	pad_sample.loop_length = 2 * 924;
	pad_sample.finetune = 30;
	XmInstrument pad = xm_instrument({ pad_sample });
	pad.volume_envelope.points = { { 0, 0 }, { 20, 64 }, { 80, 48 } };
	pad.volume_envelope.type = 1;
	instruments.push_back(pad);

	XmSample low = xm_sample(wave(4000, 400, 12000, true), true);
	low.loop_type = 1;
	low.loop_start = 2 * 400;
	low.loop_length = 2 * 3600;
	low.relative_note = -12;
	low.volume = 60;
	instruments.push_back(xm_instrument({ low }));
	return instruments;
}

// Six channels over three patterns of 32 rows, with notes, key-offs and a
// spread of volume, panning and pitch effects drawn from a fixed seed.
XmModule render_module(bool p_linear) {
	XmModule module;
	module.channels = 6;
	module.linear = p_linear;
	module.orders = { 0, 1, 2, 1 };
	Uint32 seed = 77;
	auto next = [&seed](int p_range) {
		seed = seed * 1103515245u + 12345u;
		return int((seed >> 16) % Uint32(p_range));
	};
	// Effect, parameter: slides of volume, pitch and panning, vibrato,
	// tremolo, arpeggio, tone portamento, panning, note cut and fine slides.
	const int effects[][2] = {
		{ 0xA, 0x02 }, { 0xA, 0x30 }, { 0x1, 0x06 }, { 0x2, 0x05 }, { 0x4, 0x46 }, { 0x3, 0x10 },
		{ 0x0, 0x37 }, { 0x7, 0x38 }, { 0x6, 0x01 }, { 0x5, 0x02 }, { 0x8, 0x30 }, { 0x19, 0x0F },
		{ 0xE, 0xC4 }, { 0xE, 0xA3 }, { 0xE, 0x12 }, { 0x11, 0x01 }, { 0xC, 0x20 }, { 0, 0 },
	};
	const int effect_count = int(sizeof(effects) / sizeof(effects[0]));
	for (int p = 0; p < 3; p++) {
		XmPattern pattern = XmPattern().with_rows(32);
		for (int row = 0; row < 32; row++) {
			for (int channel = 0; channel < module.channels; channel++) {
				XmEvent e;
				if ((row + channel * 3) % 5 == 0) {
					e.note = 30 + (p * 11 + row * 7 + channel * 5) % 40;
					e.instrument = 1 + (channel + p) % 6;
				} else if (next(13) == 0) {
					e.note = 97;
				}
				const int *effect = effects[next(effect_count)];
				e.effect = effect[0];
				e.parameter = effect[1];
				if (next(4) == 0)
					e.volume = 0x10 + next(0x41); // a volume
				else if (next(5) == 0)
					e.volume = 0x61 + next(0x3F); // a volume-column command
				pattern.set(row, channel, e);
			}
		}
		module.patterns.push_back(pattern);
	}
	// A BPM change and a global volume halfway through.
	module.patterns[1].events[{ 0, 0 }].effect = 0xF;
	module.patterns[1].events[{ 0, 0 }].parameter = 140;
	module.patterns[2].events[{ 16, 1 }].effect = 0x10;
	module.patterns[2].events[{ 16, 1 }].parameter = 40;
	module.instruments = render_instruments();
	return module;
}

class XmRenderTest : public AudioFileTest {};

} // namespace

TEST_F(XmRenderTest, TheOutputOfAModuleStaysBitForBitAsItWas) {
	// Blocks of 1000 frames, so that blocks and chunks do not line up.
	struct Case {
		bool linear;
		int rate;
		Uint64 digest;
	};
	const Case cases[] = {
		{ true, 44100, 0x5607231275248286ull },
		{ false, 48000, 0x8d6d66112401b41dull },
		{ true, 22050, 0x793cd8e63d966c49ull },
	};
	const int seconds = 6;
	const int block = 1000;
	TempDir dir;
	// Mono voices go through the mixer's vector loops: eight frames at a
	// time where the processor can, and four.
	for (bool wide : { true, false })
	for (const Case &c : cases) {
		SCOPED_TRACE(c.rate);
		SCOPED_TRACE(wide ? "eight frames at a time" : "four frames at a time");
		AudioMixerSoftware::set_wide_vectors_for_tests(wide);
		dir.write_file("render.xm", write_xm(render_module(c.linear)));
		std::unique_ptr<CountingAudioServer> server(new CountingAudioServer(4 << 20));
		AudioStreamXM *stream = pool_new(AudioStreamXM);
		ASSERT_EQ(stream->load(String::from_utf8((dir / "render.xm").c_str())), OK);
		stream->play();
		std::vector<Sint32> output;
		std::vector<Sint32> buffer(block * 2);
		Sint32 peak = 0;
		for (int done = 0; done < seconds * c.rate; done += block) {
			server->mix(c.rate, buffer.data(), block);
			output.insert(output.end(), buffer.begin(), buffer.end());
			for (Sint32 value : buffer)
				peak = std::max(peak, std::abs(value));
		}
		pool_delete(stream);
		// Loud enough that the digest stands for music, not silence.
		EXPECT_GT(peak, 0x100000);
		EXPECT_EQ(digest_of(output), c.digest) << std::hex << "0x" << digest_of(output);
	}
	AudioMixerSoftware::set_wide_vectors_for_tests(true);
}
