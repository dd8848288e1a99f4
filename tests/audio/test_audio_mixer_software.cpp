/*
 * Tests the software mixer by playing small samples from a real store and comparing the mixed
 * blocks value by value with results worked out here. Each test makes a sample, starts a voice
 * with play(), and pulls frames through mix(), which works in chunks of 256 frames however many
 * are asked for. Gain changes, the chunk signal and the end of a voice are therefore checked at
 * chunk borders. Further tests cover voice ids, loop turns, reads at the end of the sample memory,
 * and samples or stores that disappear during playback.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/audio_math.h"
#include "audio/audio_mixer_software.h"
#include "audio/audio_sample_manager_software.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

const int RATE = 44100;
// The product is 65025, and heard() shifts by 8 after multiplying: 1000 * 65025 >> 8 = 254003.
const int FULL = 255 * 255; // the gain of volume 255 on the side the pan favours fully

// Owns one store and one mixer per test. Samples go to the current store, so sample ids from
// before a make_store() call must not be used after it.
class MixerTest : public PoolTest {
protected:
	std::unique_ptr<AudioSampleManagerSoftware> store;
	std::unique_ptr<AudioMixerSoftware> mixer;

	void SetUp() override {
		PoolTest::SetUp();
		make_store(1 << 20);
	}
	void TearDown() override {
		mixer.reset();
		store.reset();
		PoolTest::TearDown();
	}
	void make_store(int p_bytes) {
		mixer.reset();
		// Resetting first keeps two stores from existing at once; reset(new ...) alone would build
		// the new one before deleting the old.
		store.reset();
		store.reset(new AudioSampleManagerSoftware(p_bytes));
		mixer.reset(new AudioMixerSoftware);
	}

	std::vector<Sint32> mix(int p_frames, AudioMixerSoftware *p_mixer = nullptr) {
		// The filler shows up in a comparison if the mixer leaves a value unwritten.
		std::vector<Sint32> out(size_t(p_frames) * 2, 0x5A5A5A5A);
		(p_mixer ? p_mixer : mixer.get())->mix(out.data(), p_frames);
		return out;
	}
	// A voice at p_speed Hz, volume 255, panned to p_pan.
	AudioVoiceID play(AudioSampleID p_sample, int p_speed = RATE, Uint8 p_pan = 0) {
		// The volume is left at its allocation value of 255. With the default pan of 0 the left
		// side gets a gain of 65025 and the right side none.
		AudioVoiceID voice = mixer->voice_alloc(p_sample, 0);
		EXPECT_GE(voice, 0);
		mixer->voice_set_speed(voice, p_speed);
		mixer->voice_set_pan(voice, p_pan, 128);
		return voice;
	}
};

// Counts the chunk signal; optionally stops a voice from it.
struct ChunkListener : public SignalTarget {
	AudioMixer *mixer = nullptr;
	AudioVoiceID stop_voice = AUDIO_VOICE_INVALID_ID;
	std::vector<unsigned int> lengths;

	void on_chunk(unsigned int p_microseconds) {
		lengths.push_back(p_microseconds);
		if (stop_voice != AUDIO_VOICE_INVALID_ID) {
			mixer->voice_stop(stop_voice);
			// Cleared after use, so the voice is stopped from one chunk signal only.
			stop_voice = AUDIO_VOICE_INVALID_ID;
		}
	}
	void listen(AudioMixer *p_mixer) {
		mixer = p_mixer;
		p_mixer->chunk_signal.connect(Method1<unsigned int>(this, &ChunkListener::on_chunk));
	}
};

// A 16-bit value heard through p_gain.
Sint32 heard(int p_value, int p_gain) {
	return shift_right(Sint32(p_value * p_gain), 8);
}

// What a voice playing PCM16 frames valued 10 x index sounds like, frame by
// frame, at full gain on the left.
std::vector<Sint32> sounds_of(const std::vector<int> &p_indices) {
	std::vector<Sint32> left;
	for (int i : p_indices)
		left.push_back(heard(i * 10, FULL));
	return left;
}

// Linear interpolation half way from p_value to 0.
int half_way_to_zero(int p_value) {
	// Uses the same 13-bit fraction as the mixer, where 4096 is one half. For 1039 the shifted
	// product is -519.5 rounded down to -520, which leaves 519.
	return p_value + shift_right(Sint32(-p_value * 4096), 13);
}

std::vector<int> run(int p_from, int p_to) { // inclusive, either direction
	std::vector<int> v;
	// The direction comes from the two ends, and both are included: run(200, 145) has 56 entries,
	// and equal ends give one.
	for (int i = p_from;; i += p_from <= p_to ? 1 : -1) {
		v.push_back(i);
		if (i == p_to)
			break;
	}
	return v;
}

std::vector<int> operator+(std::vector<int> p_a, const std::vector<int> &p_b) {
	p_a.insert(p_a.end(), p_b.begin(), p_b.end());
	return p_a;
}

std::vector<int> ramp_values(int p_count, int p_step) {
	std::vector<int> v;
	for (int i = 0; i < p_count; i++)
		v.push_back(i * p_step);
	return v;
}

} // namespace

TEST_F(MixerTest, BitExactLevels) {
	struct Case {
		const char *name;
		int format;
		std::vector<int> values;
		int speed;
		std::vector<Sint32> left; // first frames
	};
	// The expected numbers are written out rather than taken from heard(), so an error shared with
	// that helper would show. At half speed the second frame is 500, and 500 * 65025 >> 8 =
	// 127001. For -1 the shift rounds down from -254.004 to -255.
	const Case cases[] = {
		{ "PCM16 ramp at half speed interpolates", AUDIO_SAMPLE_FORMAT_PCM16, ramp_values(30, 1000), RATE / 2, { 0, 127001, 254003 } },
		{ "PCM8 127 is scaled by 256", AUDIO_SAMPLE_FORMAT_PCM8, { 127, 127, 127 }, RATE, { 8258175, 8258175, 8258175 } },
		{ "PCM8 -128", AUDIO_SAMPLE_FORMAT_PCM8, { -128, -128 }, RATE, { -8323200, -8323200 } },
		{ "PCM16 extremes", AUDIO_SAMPLE_FORMAT_PCM16, { 32767, -32768, -1 }, RATE, { 8322945, -8323200, -255 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_store(1 << 20);
		std::vector<int> values = c.values;
		for (int &v : values)
			v = c.format == AUDIO_SAMPLE_FORMAT_PCM16 ? Sint16(v) : v;
		AudioSampleID sample = make_sample(c.format, false, values, RATE);
		play(sample, c.speed);
		std::vector<Sint32> out = mix(256);
		std::vector<Sint32> left = left_of(out);
		left.resize(c.left.size());
		EXPECT_EQ(left, c.left);
		EXPECT_EQ(right_of(out), std::vector<Sint32>(256, 0));
	}
}

TEST_F(MixerTest, DataIsReproducedTimesTheGainWithoutARampOnANewVoice) {
	struct Case {
		int format;
		bool stereo;
		Uint8 pan;
		Uint8 volume;
	};
	const Case cases[] = {
		{ AUDIO_SAMPLE_FORMAT_PCM16, false, 0, 255 },
		{ AUDIO_SAMPLE_FORMAT_PCM16, false, 128, 200 },
		{ AUDIO_SAMPLE_FORMAT_PCM16, true, 255, 255 },
		{ AUDIO_SAMPLE_FORMAT_PCM16, true, 40, 17 },
		{ AUDIO_SAMPLE_FORMAT_PCM8, false, 128, 255 },
		{ AUDIO_SAMPLE_FORMAT_PCM8, true, 99, 128 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << "format " << c.format << " stereo " << c.stereo << " pan " << int(c.pan));
		make_store(1 << 20);
		int channels = c.stereo ? 2 : 1;
		std::vector<int> values;
		// A fixed seed gives the same pseudo-random values on every run, so a failing frame can be
		// found again.
		Uint32 seed = 12345;
		for (int i = 0; i < 600 * channels; i++) {
			seed = seed * 1103515245u + 12345u;
			int v = int(seed >> 16);
			values.push_back(c.format == AUDIO_SAMPLE_FORMAT_PCM16 ? int(Sint16(v)) : int(Sint8(v)));
		}
		AudioSampleID sample = make_sample(c.format, c.stereo, values, RATE);
		AudioVoiceID voice = play(sample, RATE, c.pan);
		// Set before the first mix, so the voice must start at this gain; a ramp from 255 would
		// make the first frames differ.
		mixer->voice_set_volume(voice, c.volume);
		std::vector<Sint32> out = mix(600);
		int scale = c.format == AUDIO_SAMPLE_FORMAT_PCM16 ? 1 : 256;
		// The pan splits 255 between the sides. Pan 128 at volume 200 gives 127 * 200 = 25400 on
		// the left and 25600 on the right.
		int gain_left = (255 - c.pan) * c.volume, gain_right = c.pan * c.volume;
		for (int f = 0; f < 600; f++) {
			int l = values[size_t(f * channels)] * scale;
			// With one channel both indices are the same, so a mono value is heard on both sides.
			int r = values[size_t(f * channels + channels - 1)] * scale;
			ASSERT_EQ(out[size_t(f * 2)], heard(l, gain_left)) << "frame " << f;
			ASSERT_EQ(out[size_t(f * 2 + 1)], heard(r, gain_right)) << "frame " << f;
		}
	}
}

TEST_F(MixerTest, AVolumeChangeRampsOverTheNextChunk) {
	AudioSampleID sample = make_constant_sample(1000, 2000, RATE);
	AudioVoiceID voice = play(sample);
	EXPECT_EQ(left_of(mix(256)), std::vector<Sint32>(256, heard(1000, FULL)));

	// The gain falls in 256 equal steps: frame 0 still has 65025, frame 128 has 32512 and frame
	// 255 has 254. Zero is reached with the following chunk.
	mixer->voice_set_volume(voice, 0);
	std::vector<Sint32> ramp = left_of(mix(256));
	EXPECT_EQ(ramp[0], heard(1000, FULL));
	EXPECT_EQ(ramp[128], heard(1000, 32512));
	for (int k = 0; k < 256; k++)
		ASSERT_EQ(ramp[size_t(k)], heard(1000, (FULL * 256 - k * FULL) >> 8)) << "frame " << k;
	EXPECT_EQ(mix(256), std::vector<Sint32>(512, 0));
	// Volume 0 silences a voice but does not end it.
	EXPECT_TRUE(mixer->voice_is_active(voice));
}

TEST_F(MixerTest, LoopsAndEnds) {
	struct Case {
		const char *name;
		int loop_type;
		int frames_out;
		std::vector<int> indices; // the sample frames heard, in order
		bool active_after;
	};
	// The forward loop leaves out its end frame: 200 frames, then four passes of 100 to 199. The
	// ping-pong loop does play frame 200 at the turn, and the turning frames 200 and 100 are each
	// heard once per turn, so 200 + 101 + 99 + 101 + 99 = 600.
	const Case cases[] = {
		{ "forward loop 100-200", AUDIO_SAMPLE_LOOP_FORWARD, 600, run(0, 199) + run(100, 199) + run(100, 199) + run(100, 199) + run(100, 199), true },
		{ "ping-pong loop 100-200", AUDIO_SAMPLE_LOOP_PING_PONG, 600, run(0, 199) + run(200, 100) + run(101, 199) + run(200, 100) + run(101, 199), true },
		{ "no loop", AUDIO_SAMPLE_LOOP_NONE, 512, run(0, 299), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_store(1 << 20);
		std::vector<int> values;
		for (int i = 0; i < 300; i++)
			values.push_back(i * 10);
		AudioSampleID sample = make_sample(AUDIO_SAMPLE_FORMAT_PCM16, false, values, RATE);
		if (c.loop_type != AUDIO_SAMPLE_LOOP_NONE) {
			store->set_loop_end(sample, 200);
			store->set_loop_begin(sample, 100);
			store->set_loop_type(sample, c.loop_type);
		}
		AudioVoiceID voice = play(sample);
		std::vector<Sint32> expected = sounds_of(c.indices);
		// Pads with silence what follows the end of an unlooped sample, here frames 300 to 511.
		expected.resize(size_t(c.frames_out), 0);
		EXPECT_EQ(left_of(mix(c.frames_out)), expected);
		EXPECT_EQ(mixer->voice_is_active(voice), c.active_after);
	}
}

TEST_F(MixerTest, AFilterChangesNothingHeard) {
	AudioSampleID sample = make_sample(AUDIO_SAMPLE_FORMAT_PCM16, true, ramp_values(1000, 37), RATE);
	// A second mixer on the same store plays the same sample without a filter, and serves as the
	// reference. At 30000 Hz most positions fall between sample frames, so interpolation is
	// compared as well.
	AudioMixerSoftware plain;
	AudioVoiceID a = plain.voice_alloc(sample, 0);
	plain.voice_set_speed(a, 30000);
	AudioVoiceID b = play(sample, 30000, 128);
	plain.voice_set_pan(a, 128, 128);
	mixer->voice_set_filter(b, true, 1000, 100);
	EXPECT_EQ(mix(700), mix(700, &plain));
	mixer->voice_set_filter(b, true, 0, 255); // an infinite coefficient is no fault either
	mixer->voice_set_filter(b, false, 0, 0);
	EXPECT_EQ(mix(300), mix(300, &plain));
}

TEST_F(MixerTest, VoicesRunOutAtSixtyFourWithoutAReport) {
	AudioSampleID sample = make_constant_sample(1, 10, RATE);
	ReportRecorder recorder;
	for (int i = 0; i < AudioMixerSoftware::MAX_VOICES; i++)
		ASSERT_NE(mixer->voice_alloc(sample, 0), AUDIO_VOICE_INVALID_ID);
	// Having no free voice is an ordinary result for the caller to handle, which is why the
	// recorder must stay empty.
	EXPECT_EQ(mixer->voice_alloc(sample, 0), AUDIO_VOICE_INVALID_ID);
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(MixerTest, StaleIdsAreReportedAndChangeNothing) {
	AudioSampleID sample = make_constant_sample(1, 1000, RATE);
	// An id is a check number times 64 plus the voice index. The first voice gets 64; after the
	// stop, index 0 is used again with check 2, giving 128, so the old id no longer matches.
	AudioVoiceID stale = mixer->voice_alloc(sample, 0);
	mixer->voice_stop(stale);
	AudioVoiceID current = mixer->voice_alloc(sample, 0); // the same index, a new check
	ASSERT_EQ(current % 64, stale % 64);
	ASSERT_NE(current, stale);

	ReportRecorder recorder;
	// current + 1 is 129: the check number is in use, but index 1 was never allocated.
	const AudioVoiceID bad_ids[] = { stale, -1, AUDIO_VOICE_INVALID_ID - 63, current + 1 };
	for (AudioVoiceID id : bad_ids) {
		SCOPED_TRACE(id);
		recorder.clear();
		mixer->voice_set_volume(id, 1);
		mixer->voice_set_pan(id, 2, 3);
		mixer->voice_set_speed(id, 4);
		mixer->voice_set_filter(id, true, 5, 6);
		mixer->voice_set_chorus(id, 7);
		mixer->voice_set_reverb(id, 8);
		EXPECT_EQ(mixer->voice_get_volume(id), 0);
		EXPECT_EQ(mixer->voice_get_pan(id), 0);
		EXPECT_EQ(mixer->voice_get_depth(id), 0);
		EXPECT_EQ(mixer->voice_get_speed(id), 0);
		EXPECT_EQ(mixer->voice_get_chorus(id), 0);
		EXPECT_EQ(mixer->voice_get_reverb(id), 0);
		// Six setters and six getters report once each. The two calls after this, voice_is_active
		// and voice_stop, accept a stale id silently, so a caller may use them on a voice that has
		// already ended.
		EXPECT_EQ(recorder.messages(), std::vector<std::string>(12, "Index idx out of size (MAX_VOICES)."));
		recorder.clear();
		EXPECT_FALSE(mixer->voice_is_active(id));
		mixer->voice_stop(id);
		EXPECT_EQ(recorder.count(), 0u);
	}
	// The current voice kept its allocation values.
	EXPECT_TRUE(mixer->voice_is_active(current));
	EXPECT_EQ(mixer->voice_get_volume(current), 255);
	EXPECT_EQ(mixer->voice_get_pan(current), 128);
	EXPECT_EQ(mixer->voice_get_depth(current), 128);
	EXPECT_EQ(mixer->voice_get_speed(current), 1);
	mixer->voice_set_pan(current, 10, 20);
	mixer->voice_set_chorus(current, 30);
	mixer->voice_set_reverb(current, 40);
	EXPECT_EQ(mixer->voice_get_pan(current), 10);
	EXPECT_EQ(mixer->voice_get_depth(current), 20);
	EXPECT_EQ(mixer->voice_get_chorus(current), 30);
	EXPECT_EQ(mixer->voice_get_reverb(current), 40);
}

TEST_F(MixerTest, StoppingFromTheChunkSignalRampsOutWithinTheChunk) {
	AudioSampleID sample = make_constant_sample(1000, 5000, RATE);
	ChunkListener listener;
	listener.listen(mixer.get());
	AudioVoiceID voice = play(sample);
	// Brings the voice to full gain first, so that the stop in the next chunk has something to
	// ramp down from.
	mix(256);

	// The signal comes before the chunk's voices are mixed, so a stop made from it still shapes
	// this chunk: the same 256-step fall as for a volume change to 0, after which the voice is
	// inactive.
	listener.stop_voice = voice;
	std::vector<Sint32> ramp = left_of(mix(256));
	for (int k = 0; k < 256; k++)
		ASSERT_EQ(ramp[size_t(k)], heard(1000, (FULL * 256 - k * FULL) >> 8)) << "frame " << k;
	EXPECT_FALSE(mixer->voice_is_active(voice));
	EXPECT_EQ(mix(256), std::vector<Sint32>(512, 0));

	// Between chunks the voice stops at once.
	voice = play(sample);
	mix(256);
	mixer->voice_stop(voice);
	EXPECT_FALSE(mixer->voice_is_active(voice));
	EXPECT_EQ(mix(256), std::vector<Sint32>(512, 0));
}

TEST_F(MixerTest, ChunksAreMixedAsNeededWhateverTheBlockSize) {
	AudioSampleID sample = make_sample(AUDIO_SAMPLE_FORMAT_PCM16, false, ramp_values(3000, 7), 22050);
	ChunkListener listener;
	listener.listen(mixer.get());
	play(sample, 30011, 77);
	AudioMixerSoftware other;
	AudioVoiceID voice = other.voice_alloc(sample, 0);
	other.voice_set_speed(voice, 30011);
	// The depth differs from the 128 that play() sets, yet the outputs must be equal, so depth has
	// no effect on what is heard.
	other.voice_set_pan(voice, 77, 0);

	// 1000 frames take four chunks, 1024 frames in all. The 24 left over are kept for the next
	// call, which therefore emits no signal.
	std::vector<Sint32> whole = mix(1000);
	EXPECT_EQ(listener.lengths, std::vector<unsigned int>(4, 5804u)); // 256000000 / 44100
	mix(24); // the rest of the fourth chunk
	EXPECT_EQ(listener.lengths.size(), 4u);

	std::vector<Sint32> pieces;
	// The blocks add up to 1000 and include sizes below, at and above one chunk, so leftovers are
	// carried over in several ways.
	for (int block : { 1, 7, 300, 256, 436 }) {
		std::vector<Sint32> part = mix(block, &other);
		pieces.insert(pieces.end(), part.begin(), part.end());
	}
	EXPECT_EQ(pieces, whole);
}

// Below mix_rate / 8192 Hz a voice moves less than a fraction unit per frame.
TEST_F(MixerTest, ATooSlowVoiceHoldsItsPlaceAndDirection) {
	std::vector<int> values;
	for (int i = 0; i < 300; i++)
		values.push_back(i * 10);
	AudioSampleID sample = make_sample(AUDIO_SAMPLE_FORMAT_PCM16, false, values, RATE);
	store->set_loop_end(sample, 200);
	store->set_loop_begin(sample, 100);
	store->set_loop_type(sample, AUDIO_SAMPLE_LOOP_PING_PONG);
	AudioVoiceID voice = play(sample);
	// Ends the chunk on the way back through the loop: 200 frames up and 56 down, the last being
	// frame 145.
	EXPECT_EQ(left_of(mix(256)), sounds_of(run(0, 199) + run(200, 145)));

	// RATE / 8192 is 5, and 5 * 8192 / 44100 rounds down to a step of 0. Such a voice gives
	// silence but stays active.
	for (int slow : { 1, RATE / 8192 }) {
		mixer->voice_set_speed(voice, slow);
		EXPECT_EQ(mix(256), std::vector<Sint32>(512, 0));
		EXPECT_TRUE(mixer->voice_is_active(voice));
	}
	// Back at speed it goes on backwards from where it was.
	mixer->voice_set_speed(voice, RATE);
	// Frame 144 follows the 145 heard before the pause, so both position and direction were kept:
	// 45 + 99 + 101 + 11 = 256 frames.
	EXPECT_EQ(left_of(mix(256)), sounds_of(run(144, 100) + run(101, 199) + run(200, 100) + run(101, 111)));
}

TEST_F(MixerTest, HugeSteps) {
	struct Case {
		const char *name;
		int loop_type;
		int mix_rate;
		int speed;
	};
	// At 70 * RATE one output frame moves 70 sample frames, far beyond a sample of 32 with a loop
	// of two.
	const Case cases[] = {
		{ "increment cut to 32 bits, no loop", AUDIO_SAMPLE_LOOP_NONE, 1, 0x7FFFFFFF },
		{ "past a short ping-pong loop into negative positions", AUDIO_SAMPLE_LOOP_PING_PONG, RATE, 70 * RATE },
		{ "past a short forward loop", AUDIO_SAMPLE_LOOP_FORWARD, RATE, 70 * RATE },
		{ "a negative speed read as a huge one", AUDIO_SAMPLE_LOOP_PING_PONG, RATE, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A pool of exactly the sample's block: any read outside it is a
		// fault the sanitizer build sees.
		make_store(64 + 8);
		AudioSampleID sample = make_constant_sample(1000, 32, RATE);
		store->set_loop_end(sample, 20);
		store->set_loop_begin(sample, 18);
		store->set_loop_type(sample, c.loop_type);
		// Must follow make_store(), which replaces the mixer and with it any rate set earlier.
		mixer->set_mix_rate(c.mix_rate);
		AudioVoiceID voice = play(sample, c.speed);
		std::vector<Sint32> left = left_of(mix(512));
		// The first frame is read before any step is taken, so it is heard; after that even a
		// looping voice has to end instead of reading outside the sample.
		EXPECT_EQ(left[0], heard(1000, FULL));
		EXPECT_FALSE(mixer->voice_is_active(voice));
		EXPECT_EQ(left.back(), 0);
	}
}

TEST_F(MixerTest, SixteenBitStereoEndsReadNothingPastTheGuard) {
	const int frames = 40;
	make_store(frames * 4 + 8); // exactly the sample's block
	std::vector<int> values;
	for (int i = 0; i < frames; i++) {
		values.push_back(1000 + i);
		values.push_back(-2000 - i);
	}
	AudioSampleID sample = make_sample(AUDIO_SAMPLE_FORMAT_PCM16, true, values, RATE);
	// Half speed turns 40 sample frames into 80 output frames. Output frame 78 is exactly sample
	// frame 39, and frame 79 lies half way to the guard, so 1039 becomes 519 before the gain.
	AudioVoiceID voice = play(sample, RATE / 2, 128);
	std::vector<Sint32> out = mix(256);
	// Frame 79 of the output is the last frame at half a frame past the
	// sample's last one: half way towards the guard's zero.
	EXPECT_EQ(out[78 * 2], heard(1000 + 39, 127 * 255));
	EXPECT_EQ(out[79 * 2], heard(half_way_to_zero(1000 + 39), 127 * 255));
	EXPECT_EQ(out[79 * 2 + 1], heard(half_way_to_zero(-2000 - 39), 128 * 255));
	EXPECT_EQ(out[80 * 2], 0);
	EXPECT_FALSE(mixer->voice_is_active(voice));

	// A ping-pong turn at the very end reads the guard frame, whose partner
	// lies past the block: it counts as zero.
	store->set_loop_end(sample, frames);
	store->set_loop_begin(sample, frames - 4);
	store->set_loop_type(sample, AUDIO_SAMPLE_LOOP_PING_PONG);
	voice = play(sample, RATE, 0);
	std::vector<Sint32> left = left_of(mix(256));
	EXPECT_EQ(left[39], heard(1039, FULL));
	EXPECT_EQ(left[40], 0); // the turn reads the guard
	EXPECT_EQ(left[41], heard(1039, FULL));
	EXPECT_TRUE(mixer->voice_is_active(voice));
}

TEST_F(MixerTest, CheckCounterWrapsToOne) {
	AudioSampleID sample = make_constant_sample(1, 10, RATE);
	mixer->set_check_counter_for_tests(AudioMixerSoftware::CHECK_MAX);
	AudioVoiceID top = mixer->voice_alloc(sample, 0);
	// This is the largest check number with index 0. One more would not fit a positive 32-bit id,
	// so the counter goes back to 1, and the next voice, at index 1, gets 65.
	EXPECT_EQ(top, 0x7FFFFFC0);
	EXPECT_TRUE(mixer->voice_is_active(top));
	AudioVoiceID next = mixer->voice_alloc(sample, 0);
	EXPECT_EQ(next, 1 * 64 + 1);
	EXPECT_TRUE(mixer->voice_is_active(next));

	// Early ids are unchanged: a fresh mixer starts at check 1.
	AudioMixerSoftware fresh;
	EXPECT_EQ(fresh.voice_alloc(sample, 0), 64);
	EXPECT_EQ(fresh.voice_alloc(sample, 0), 2 * 64 + 1);
}

TEST_F(MixerTest, SamplesThatVanishOrLie) {
	// Freed while it plays: the voice ends at its next chunk, silently.
	AudioSampleID sample = make_constant_sample(1000, 5000, RATE);
	AudioVoiceID voice = play(sample);
	mix(256);
	// The voice still holds the id of a sample that is gone, and the mixer has to notice this
	// itself at the next chunk.
	store->free(sample);
	ReportRecorder recorder;
	EXPECT_EQ(mix(256), std::vector<Sint32>(512, 0));
	EXPECT_FALSE(mixer->voice_is_active(voice));
	EXPECT_EQ(recorder.count(), 0u);

	// A record keeps its loop end when it is used again for a shorter
	// sample: the loop still ends where the data does.
	AudioSampleID longer = make_constant_sample(0, 1000, RATE);
	store->set_loop_end(longer, 1000);
	store->free(longer);
	std::vector<int> values;
	for (int i = 0; i < 10; i++)
		values.push_back(i * 10);
	AudioSampleID shorter = make_sample(AUDIO_SAMPLE_FORMAT_PCM16, false, values, RATE);
	// Both asserts secure the setup: the record is used again and still has loop end 1000,
	// although the new sample has only 10 frames. The loop must then wrap from frame 9 to frame 0.
	ASSERT_EQ(shorter, longer);
	ASSERT_EQ(store->get_loop_end(shorter), 1000);
	store->set_loop_type(shorter, AUDIO_SAMPLE_LOOP_FORWARD);
	play(shorter);
	std::vector<int> indices;
	for (int i = 0; i < 30; i++)
		indices.push_back(i % 10);
	std::vector<Sint32> left = left_of(mix(256));
	left.resize(30);
	EXPECT_EQ(left, sounds_of(indices));
}

// The store gives a freed record to the next sample it makes, so a sound
// freed and another made before the next chunk (a sample object loading a
// new file while its effect plays) share the id: the old voice still ends,
// and never goes on playing the new data from where the old one was.
TEST_F(MixerTest, AFreedSampleEndsItsVoiceEvenWhenItsIdIsTakenAgain) {
	std::vector<int> values;
	for (int i = 0; i < 1000; i++)
		values.push_back(i * 10);
	AudioSampleID first = make_sample(AUDIO_SAMPLE_FORMAT_PCM16, false, values, RATE);
	AudioVoiceID voice = play(first);
	mix(256);
	store->free(first);
	AudioSampleID second = make_sample(AUDIO_SAMPLE_FORMAT_PCM16, false, values, RATE);
	// Without the same id the test would prove nothing, since the old voice would end for want of
	// its sample. The data is equal too, so a voice that wrongly went on would be heard from frame
	// 256.
	ASSERT_EQ(second, first);
	ReportRecorder recorder;
	EXPECT_EQ(mix(256), std::vector<Sint32>(512, 0));
	EXPECT_FALSE(mixer->voice_is_active(voice));
	EXPECT_EQ(recorder.count(), 0u);

	// A voice of the new sample plays it from its start.
	play(second);
	std::vector<int> indices;
	for (int i = 0; i < 256; i++)
		indices.push_back(i);
	EXPECT_EQ(left_of(mix(256)), sounds_of(indices));
}

TEST_F(MixerTest, WithoutAStoreNothingPlays) {
	AudioSampleID sample = make_constant_sample(1000, 500, RATE);
	AudioVoiceID voice = play(sample);
	store.reset();
	ReportRecorder recorder;
	EXPECT_EQ(mixer->voice_alloc(0, 0), AUDIO_VOICE_INVALID_ID);
	// The block spans four chunks but gives a single report. The voice stays active, since nothing
	// was mixed that could end it.
	EXPECT_EQ(mix(1000), std::vector<Sint32>(2000, 0));
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !asms ' failed. returned: AUDIO_VOICE_INVALID_ID", "Condition ' !asms ' failed." }));
	EXPECT_TRUE(mixer->voice_is_active(voice));

	recorder.clear();
	// A rate of 0 is refused with a report, and the earlier rate stays in force.
	mixer->set_mix_rate(0);
	EXPECT_EQ(mixer->get_mix_rate(), RATE);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_mix_rate<=0 ' failed." });
}
