/*
 * Checks the software audio server from the script's call to the mixed block. play_fx, change_fx
 * and stop_fx put commands in a ring and server->mix carries them out, so a test queues first,
 * mixes next and then looks. An effect id is a slot, 0 to 15, plus a check number times 16, which
 * lets the server tell an old id from the effect now in the slot. Exact levels are tested through
 * the server's own mixer, the order and values of voice calls through a mixer that records them
 * and whose first voice is 64.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/audio_lock.h"
#include "audio/audio_mixer_software.h"
#include "audio/audio_sample_manager_software.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

const int RATE = 44100;

class ServerTest : public AudioTest {
protected:
	std::unique_ptr<CountingAudioServer> server;
	RecordingAudioMixer *recorder_mixer = nullptr; // owned by the server

	void TearDown() override {
		// The server goes first, while what the base fixture set up is still there.
		server.reset();
		AudioTest::TearDown();
	}
	// A server on its own software mixer.
	void make_server() {
		// The old server has to be gone before the new one is made, since a server made beside
		// another does not become the singleton.
		server.reset();
		server.reset(new CountingAudioServer);
	}
	// A server playing through a recording mixer.
	void make_recording_server() {
		server.reset();
		recorder_mixer = pool_new(RecordingAudioMixer);
		server.reset(new CountingAudioServer(1 << 20, recorder_mixer));
	}
	std::vector<Sint32> mix(int p_frames, int p_rate = RATE) {
		// Filled with a pattern, so a value the server did not write cannot pass for silence.
		std::vector<Sint32> out(size_t(p_frames) * 2, 0x5A5A5A5A);
		server->mix(p_rate, out.data(), p_frames);
		return out;
	}
	// A test notes calls.size() first and passes it here to see just what came after.
	std::vector<std::string> calls_since(size_t p_from) const {
		return std::vector<std::string>(recorder_mixer->calls.begin() + long(p_from), recorder_mixer->calls.end());
	}
};

// An output stream: writes fixed values, counts its calls.
struct Stream : public SignalTarget {
	std::vector<Sint32> values; // written over the block's first values
	int calls = 0;

	// Overwrites what it is handed instead of adding to it. The values go left and right in turn,
	// and the rest of the block stays as it came.
	void on_output(Sint32 *p_buffer, int p_frames) {
		calls++;
		for (size_t i = 0; i < values.size() && int(i) < p_frames * 2; i++)
			p_buffer[i] = values[i];
	}
	Method2<Sint32 *, int> method() { return Method2<Sint32 *, int>(this, &Stream::on_output); }
};

// Writes a call the way the recording mixer logs it, such as voice_set_pan(64, 63, 255).
std::string call(const char *p_name, std::initializer_list<long> p_args) {
	std::string text = std::string(p_name) + "(";
	bool first = true;
	for (long a : p_args) {
		text += (first ? "" : ", ") + std::to_string(a);
		first = false;
	}
	return text + ")";
}

} // namespace

TEST_F(ServerTest, MasterGainComesFromTheSetting) {
	struct Case {
		Variant setting;
		Uint8 gain;
		std::vector<std::string> reports;
	};
	// The setting times 255, cut to a whole number: 0.7 gives 178.5 and so 178. A true or a 1
	// counts as 1.0, and text gives 0 with a report.
	const Case cases[] = {
		{ Variant(0.7), 178, {} },
		{ Variant(0.5), 127, {} },
		{ Variant(1.5), 126, {} }, // no clamping: 382 cut to 8 bits
		{ Variant(true), 255, {} },
		{ Variant(1), 255, {} },
		{ Variant("loud"), 0, { "Incompatible Types" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.setting.get_type());
		settings().set("audio/sw_gain", c.setting);
		// In place before the server is made, so it catches a report from the constructor too.
		ReportRecorder recorder;
		make_server();
		EXPECT_EQ(server->get_gain(), c.gain);
		EXPECT_EQ(recorder.messages(), c.reports);
	}
}

TEST_F(ServerTest, DefaultEffectOfAFullScaleSample) {
	make_server();
	AudioSampleID sample = make_constant_sample(32767, 1000, RATE);
	EXPECT_EQ(server->play_fx(sample, nullptr), 16); // slot 0, check 1
	std::vector<Sint32> out = mix(256);
	// Volume 255 and pan 127: gains 32640 and 32385 give 4177792 and
	// 4145153, shifted by 8 (16319, 16192) and times the master gain 178.
	EXPECT_EQ(left_of(out), std::vector<Sint32>(256, 2904782));
	// 32640 is 255 x 128 and 32385 is 255 x 127: a pan of 127 leaves 128 for the left, so the left
	// comes out slightly louder. The sample times the gain is shifted by 8 first, 32767 x 32640 to
	// 4177792, and by 8 again to 16319.
	EXPECT_EQ(right_of(out), std::vector<Sint32>(256, 2882176));
	EXPECT_EQ(server->get_stream_mix_rate(), RATE);
	mix(256, 22050);
	EXPECT_EQ(server->get_stream_mix_rate(), 22050);
}

TEST_F(ServerTest, ParametersReachTheVoice) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case {
		const char *name;
		AudioServer::FxParams params;
		float sfx_volume;
		std::vector<std::string> calls; // after voice_alloc; the voice is 64
	};
	// Lets a row give all eight parameters in a fixed order, so none is left at a default unseen.
	auto params = [](float p_volume, float p_pan, float p_depth, float p_rate_shift, float p_cutoff, float p_resonance, float p_chorus, float p_reverb) {
		AudioServer::FxParams p;
		p.volume = p_volume;
		p.pan = p_pan;
		p.depth = p_depth;
		p.rate_shift = p_rate_shift;
		p.cutoff = p_cutoff;
		p.resonance = p_resonance;
		p.chorus = p_chorus;
		p.reverb = p_reverb;
		return p;
	};
	// The first row traced: 0.5 x 255 gives volume 127, 0.25 x 255 gives pan 63, depth 1 gives
	// 255, and half of the sample's 22050 Hz gives a speed of 11025. Its cutoff of -1 sets no
	// filter, and neither does NaN, while 0 does. In the second row the volume is 1 x 0.5 x 255,
	// the sfx volume being a factor.
	const Case cases[] = {
		{ "levels and rate", params(0.5f, 0.25f, 1.0f, 0.5f, -1.0f, 0, 0, 0), 1.0f,
				{ call("voice_set_volume", { 64, 127 }), call("voice_set_pan", { 64, 63, 255 }), call("voice_set_speed", { 64, 11025 }),
						call("voice_set_chorus", { 64, 0 }), call("voice_set_reverb", { 64, 0 }) } },
		{ "a NaN cutoff leaves the filter", params(1, 0.5f, 0.5f, 1, nan, 1, 0.5f, 1), 0.5f,
				{ call("voice_set_volume", { 64, 127 }), call("voice_set_pan", { 64, 127, 127 }), call("voice_set_speed", { 64, 22050 }),
						call("voice_set_chorus", { 64, 127 }), call("voice_set_reverb", { 64, 255 }) } },
		{ "a cutoff sets the filter", params(2, 1, 0, 2, 1000.7f, 0.5f, 0, 0), 1.0f,
				{ call("voice_set_volume", { 64, 254 }), call("voice_set_pan", { 64, 255, 0 }), call("voice_set_speed", { 64, 44100 }),
						call("voice_set_filter", { 64, 1, 1000, 127 }), call("voice_set_chorus", { 64, 0 }), call("voice_set_reverb", { 64, 0 }) } },
		{ "a cutoff of 0 sets it too", params(1, 0, 0, 1, 0, 0, 0, 0), 1.0f,
				{ call("voice_set_volume", { 64, 255 }), call("voice_set_pan", { 64, 0, 0 }), call("voice_set_speed", { 64, 22050 }),
						call("voice_set_filter", { 64, 1, 0, 0 }), call("voice_set_chorus", { 64, 0 }), call("voice_set_reverb", { 64, 0 }) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_recording_server();
		server->set_sfx_volume(c.sfx_volume);
		AudioSampleID sample = make_constant_sample(1, 100, 22050);
		int fx = server->play_fx(sample, &c.params);
		ASSERT_GE(fx, 0);
		EXPECT_TRUE(recorder_mixer->calls.empty()); // nothing happens before the block
		mix(16);
		std::vector<std::string> expected = { call("voice_alloc", { sample, 0 }) + " -> 64" };
		expected.insert(expected.end(), c.calls.begin(), c.calls.end());
		// Compares the whole log, so a call too many or out of turn fails as well. The allocation
		// comes first because it gives the voice that the other calls name.
		EXPECT_EQ(recorder_mixer->calls, expected);
		EXPECT_EQ(recorder_mixer->mix_rate, RATE);
		EXPECT_EQ(recorder_mixer->blocks, 1);
	}
}

TEST_F(ServerTest, AChangeUsesTheRateOfTheSamplePlaying) {
	make_recording_server();
	AudioSampleID sample = make_constant_sample(1, 100, 22050);
	int fx = server->play_fx(sample);
	mix(16);
	size_t before = recorder_mixer->calls.size();
	// Differs from the defaults in the rate alone, yet the change sends the other values again
	// too. No filter call comes, as the default cutoff is -1.
	AudioServer::FxParams faster;
	faster.rate_shift = 2.0f;
	ReportRecorder recorder;
	server->change_fx(fx, &faster);
	mix(16);
	// The speed of 44100 is the sample's 22050 Hz times 2. The change names no sample, so the
	// server has to take the rate from the effect's own.
	EXPECT_EQ(calls_since(before), (std::vector<std::string>{ call("voice_set_volume", { 64, 255 }), call("voice_set_pan", { 64, 127, 127 }),
										   call("voice_set_speed", { 64, 44100 }), call("voice_set_chorus", { 64, 0 }), call("voice_set_reverb", { 64, 0 }) }));
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(ServerTest, OutputStreamsAddTheirFramesBeforeGainAndClamp) {
	make_recording_server();
	Stream stream;
	// 256 can be followed by hand: shifted by 8 it is 1, and times the gain of 178 it is 178.
	// 0x7FFFFFFF becomes 8388607, and what the gain makes of that is held at 8388607, the top of a
	// signed 24-bit value.
	stream.values = { 0x7FFFFFFF, -0x7FFFFFFF - 1, 0x100, -0x100 };
	server->request_output_stream(stream.method());
	server->request_output_stream(stream.method()); // once is enough
	std::vector<Sint32> out = mix(4);
	EXPECT_EQ(stream.calls, 1);
	EXPECT_EQ(out, (std::vector<Sint32>{ 8388607, -8388608, 178, -178, 0, 0, 0, 0 }));

	// method() builds a new Method2 each time, so the stream is found by its target and function.
	// One cancel is enough after two requests.
	server->cancel_output_stream(stream.method());
	out = mix(4);
	EXPECT_EQ(stream.calls, 1);
	EXPECT_EQ(out, std::vector<Sint32>(8, 0));
}

TEST_F(ServerTest, TheRingHoldsSixtyThreeCommands) {
	make_server();
	AudioSampleID sample = make_constant_sample(1, 1000, RATE);
	std::vector<int> ids;
	for (int i = 0; i < 16; i++)
		ids.push_back(server->play_fx(sample));
	EXPECT_EQ(ids[0], 16);
	EXPECT_EQ(ids[1], 33); // slot 1, check 2
	AudioServer::FxParams params;
	ReportRecorder recorder;
	// 16 plays and 47 changes make 63 commands with no block in between, and all of them are
	// taken.
	for (int i = 0; i < 47; i++)
		server->change_fx(ids[size_t(i % 16)], &params);
	EXPECT_EQ(recorder.count(), 0u);

	// The slots are full as well, but the report names the ring: the ring is looked at before the
	// slots.
	EXPECT_EQ(server->play_fx(sample), AUDIO_FX_INVALID_ID);
	server->stop_fx(ids[0]);
	server->change_fx(ids[0], &params);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "AudioServerSoftware::play_fx: ringbuffer full.",
										   "AudioServerSoftware::stop_fx: ringbuffer full.", "AudioServerSoftware::change_fx: ringbuffer full." }));

	recorder.clear();
	mix(256);
	EXPECT_EQ(recorder.count(), 0u);
	// The refused stop left no trace: the first effect still plays. With 1000 frames a sample
	// outlasts both blocks.
	for (int id : ids)
		EXPECT_TRUE(server->is_fx_active(id));
	server->stop_fx(ids[0]);
	mix(16);
	EXPECT_FALSE(server->is_fx_active(ids[0]));
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(ServerTest, SixteenSlotsAndSlotsWhoseVoiceRanOut) {
	make_server();
	AudioSampleID short_sample = make_constant_sample(1, 10, RATE);
	std::vector<int> ids;
	for (int i = 0; i < 16; i++)
		ids.push_back(server->play_fx(short_sample));
	ReportRecorder recorder;
	// Sixteen commands are far from filling the ring, so here it is the slots that run out.
	EXPECT_EQ(server->play_fx(short_sample), AUDIO_FX_INVALID_ID);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "AudioServerSoftware::play_fx: out of FX slots." });

	mix(256); // every voice plays its 10 frames and ends
	recorder.clear();
	for (int id : ids)
		EXPECT_FALSE(server->is_fx_active(id));
	int again = server->play_fx(short_sample);
	// The refused seventeenth play used up no check number, so this one gets 17 and the id 17 x 16
	// = 272.
	EXPECT_EQ(again, 0 + 17 * 16); // slot 0, check 17
	EXPECT_TRUE(server->is_fx_active(again));
	EXPECT_EQ(recorder.count(), 0u);
}

TEST_F(ServerTest, AStopRightAfterPlayEndsStopped) {
	make_recording_server();
	AudioSampleID sample = make_constant_sample(1, 1000, RATE);
	int fx = server->play_fx(sample);
	EXPECT_TRUE(server->is_fx_active(fx)); // pending
	server->stop_fx(fx);
	mix(16);
	// The stop does not cancel the waiting play. Both run in order within one block: the voice is
	// taken, set up and then stopped.
	EXPECT_EQ(recorder_mixer->calls.front(), "voice_alloc(" + std::to_string(sample) + ", 0) -> 64");
	EXPECT_EQ(recorder_mixer->calls.back(), call("voice_stop", { 64 }));
	EXPECT_FALSE(server->is_fx_active(fx));
	AudioServer::FxParams params;
	EXPECT_EQ(server->get_fx_params(fx, &params), OK); // stopped, not off
	EXPECT_EQ(server->play_fx(sample) % 16, 0); // a stopped slot is free again
}

// change_fx and stop_fx settle an id that names no playing effect at the
// script's call: the report (if any) comes there, and nothing reaches the
// audio thread, so the mix neither reports nor touches any voice.
TEST_F(ServerTest, AnIdThatNamesNoPlayingEffectIsSettledAtTheCall) {
	const std::string stale = "Condition ' check!=fx[idx].check ' failed.";
	const std::string not_playing = "CMD_STAGE wrongly issued\n";
	struct Case {
		const char *name;
		// Plays and mixes as the case needs; answers the id to change and stop.
		std::function<int(AudioSampleID)> setup;
		std::vector<std::string> change_reports;
		std::vector<std::string> calls; // at the next block
	};
	auto play_and_mix = [this](AudioSampleID p_sample) {
		int fx = server->play_fx(p_sample);
		mix(16);
		return fx;
	};
	// The inner lambda copies p_id, which is gone by the time the row runs. 31 is slot 15 with
	// check 1, 64 is slot 0 with check 4, 1000 is slot 8 with check 62: none matches the one
	// effect made, slot 0 with check 1.
	auto never_handed_out = [&](int p_id) {
		return [&, p_id](AudioSampleID p_sample) {
			play_and_mix(p_sample); // slot 0 with check 1
			return p_id;
		};
	};
	const Case cases[] = {
		{ "its slot taken by a newer effect",
				[&](AudioSampleID p_sample) {
					int old_fx = play_and_mix(p_sample);
					server->stop_fx(old_fx);
					mix(16);
					int new_fx = play_and_mix(p_sample); // voice 65, slot 0
					// Same slot, new check number: that difference is what marks the old id as
					// stale.
					EXPECT_EQ(new_fx % 16, old_fx % 16);
					return old_fx;
				},
				{ stale }, {} },
		{ "0", never_handed_out(0), { stale }, {} },
		{ "31", never_handed_out(31), { stale }, {} },
		{ "64", never_handed_out(64), { stale }, {} },
		{ "1000", never_handed_out(1000), { stale }, {} },
		{ "the largest id", never_handed_out(0x7FFFFFFF), { stale }, {} },
		{ "stopped",
				[&](AudioSampleID p_sample) {
					int fx = play_and_mix(p_sample);
					server->stop_fx(fx);
					mix(16);
					return fx;
				},
				{ not_playing }, {} },
		{ "its stop still queued",
				[&](AudioSampleID p_sample) {
					int fx = play_and_mix(p_sample);
					// The change is turned away though the voice still sounds, and the one
					// voice_stop at the next block belongs to this first stop.
					server->stop_fx(fx);
					return fx;
				},
				{ not_playing }, { call("voice_stop", { 64 }) } },
		{ "no voice for it",
				[&](AudioSampleID p_sample) {
					recorder_mixer->refuse_alloc = true;
					// The failed start is reported during this block, before the recorder of the
					// loop below exists.
					return play_and_mix(p_sample);
				},
				{ not_playing }, {} },
		{ "its sample ran out",
				[&](AudioSampleID p_sample) {
					int fx = play_and_mix(p_sample);
					// A sound that ended by itself is an ordinary event, so change and stop pass
					// over it without a report.
					recorder_mixer->end_voice(64);
					return fx;
				},
				{}, {} },
	};
	AudioServer::FxParams params;
	params.volume = 0.5f;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_recording_server();
		AudioSampleID sample = make_constant_sample(1, 1000, RATE);
		int fx = c.setup(sample);
		// Taken after the setup, so the comparison covers just what the change and the stop lead
		// to.
		size_t before = recorder_mixer->calls.size();
		ReportRecorder recorder;
		server->change_fx(fx, &params);
		EXPECT_EQ(recorder.messages(), c.change_reports);
		recorder.clear();
		testing::internal::CaptureStdout(); // is_fx_active's line for a stale id
		server->stop_fx(fx);
		testing::internal::GetCapturedStdout();
		EXPECT_EQ(recorder.count(), 0u);
		mix(16);
		EXPECT_EQ(recorder.count(), 0u);
		EXPECT_EQ(calls_since(before), c.calls);
	}
}

// A command waiting in the ring keeps its slot from play_fx even when the
// effect's sample runs out first: the command meets its own effect, never a
// newer one, and nothing is dropped on the audio thread.
TEST_F(ServerTest, ASlotStaysWithItsEffectWhileACommandNamesIt) {
	AudioServer::FxParams params;
	struct Case {
		const char *name;
		std::function<void(int)> queue;
	};
	const Case cases[] = {
		{ "a stop", [&](int p_fx) { server->stop_fx(p_fx); } },
		{ "a change", [&](int p_fx) { server->change_fx(p_fx, &params); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_recording_server();
		AudioSampleID sample = make_constant_sample(1, 1000, RATE);
		int old_fx = server->play_fx(sample);
		mix(16);
		ReportRecorder recorder;
		c.queue(old_fx);
		recorder_mixer->end_voice(64); // ends before the next block
		// Slot 0 would look free, its voice having ended, but a command still names it, so the new
		// effect gets slot 1.
		int new_fx = server->play_fx(sample);
		EXPECT_EQ(new_fx % 16, 1);
		size_t before = recorder_mixer->calls.size();
		mix(16);
		EXPECT_EQ(recorder.count(), 0u);
		EXPECT_TRUE(server->is_fx_active(new_fx));
		// The new effect has voice 65, so a call with 64 as its first argument would be the old
		// command reaching a voice.
		for (const std::string &text : calls_since(before))
			EXPECT_EQ(text.find("(64"), std::string::npos) << text;
		// The command has run: slot 0 is free again.
		EXPECT_EQ(server->play_fx(sample) % 16, 0);
	}
}

TEST_F(ServerTest, AStarvedPlayFoundByAChangeQueuedBeforeIt) {
	// The change was queued while the play waited; only the block learns
	// that no voice was free.
	make_recording_server();
	AudioSampleID sample = make_constant_sample(1, 1000, RATE);
	recorder_mixer->refuse_alloc = true;
	int fx = server->play_fx(sample);
	AudioServer::FxParams params;
	ReportRecorder recorder;
	// The play is still pending, which counts as playing, so the change is accepted and the
	// trouble shows up in the block: first the play finds no voice, then the change finds no
	// playing effect.
	server->change_fx(fx, &params);
	EXPECT_EQ(recorder.count(), 0u);
	mix(16);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Likely out of voices\n", "CMD_STAGE wrongly issued\n" }));
	EXPECT_FALSE(server->is_fx_active(fx));
}

// A play queued for a sample that is freed before the audio thread takes
// the command never begins: nothing is heard, also when a new sample got
// the freed one's id meanwhile, and the audio thread reports nothing (no
// script line could go with it).
TEST_F(ServerTest, APlayWhoseSampleIsFreedBeforeTheMixNeverBegins) {
	struct Case {
		const char *name;
		bool id_taken_again;
	};
	const Case cases[] = {
		{ "freed", false },
		{ "freed, its id taken by a new sample", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		make_server();
		// At full scale, so that even one frame of the freed sample would be heard in the block.
		AudioSampleID sample = make_constant_sample(32767, 1000, RATE);
		int fx = server->play_fx(sample);
		ASSERT_NE(fx, AUDIO_FX_INVALID_ID);
		server->get_sample_manager()->free(sample);
		if (c.id_taken_again) {
			// An ASSERT, since the row is about a new sample under the very same id; the server
			// has to tell the two apart by more than the id.
			ASSERT_EQ(make_constant_sample(32767, 1000, RATE), sample);
		}
		ReportRecorder recorder;
		std::vector<Sint32> out = mix(64);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{});
		EXPECT_EQ(left_of(out), std::vector<Sint32>(64, 0));
		EXPECT_FALSE(server->is_fx_active(fx));
		// The slot is free for the next effect.
		AudioSampleID next = make_constant_sample(1, 1000, RATE);
		EXPECT_EQ(server->play_fx(next) % 16, fx % 16);
	}
}

TEST_F(ServerTest, BadIdsAndArguments) {
	make_server();
	AudioSampleID sample = make_constant_sample(1, 1000, RATE);
	// Not mixed yet, so the effect is pending, as the row about a pending effect needs.
	int fx = server->play_fx(sample);
	AudioServer::FxParams params;
	ReportRecorder recorder;

	struct Case {
		const char *name;
		std::function<long()> run;
		long result;
		std::vector<std::string> reports;
	};
	// fx is 16, so fx + 16 is slot 0 with check 2, while the slot has 1. The id 1 is slot 1 with
	// check 0, and a slot never used does not match that either.
	const Case cases[] = {
		{ "play of no sample", [&] { return long(server->play_fx(-1)); }, -1, { "Condition ' !sample_manager->check(p_sample) ' failed. returned: AUDIO_FX_INVALID_ID" } },
		{ "play of a sample never made", [&] { return long(server->play_fx(200)); }, -1, { "Condition ' !sample_manager->check(p_sample) ' failed. returned: AUDIO_FX_INVALID_ID" } },
		{ "change of a negative id", [&] { server->change_fx(-5, &params); return 0L; }, 0, { "Condition ' p_sample<0 ' failed." } },
		{ "change without params", [&] { server->change_fx(fx, nullptr); return 0L; }, 0, { "Condition ' p_fx_params==0 ' failed." } },
		{ "activity of -1", [&] { return long(server->is_fx_active(-1)); }, 0, { "Index idx out of size (FX_MAX)." } },
		{ "stop of -1", [&] { server->stop_fx(-1); return 0L; }, 0, { "Index idx out of size (FX_MAX)." } },
		{ "params of -1", [&] { return long(server->get_fx_params(-1, &params)); }, ERR_INVALID_PARAMETER, { "Index idx out of size (FX_MAX)." } },
		{ "params of a stale id", [&] { return long(server->get_fx_params(fx + 16, &params)); }, ERR_INVALID_PARAMETER,
				{ "Condition ' fx[idx].check!=check ' failed. returned: ERR_INVALID_PARAMETER" } },
		{ "params of a slot never used", [&] { return long(server->get_fx_params(1, &params)); }, ERR_INVALID_PARAMETER,
				{ "Condition ' fx[idx].check!=check ' failed. returned: ERR_INVALID_PARAMETER" } },
		{ "params of a pending effect", [&] { return long(server->get_fx_params(fx, &params)); }, ERR_INVALID_PARAMETER,
				{ "Condition ' fx[idx].voice==AUDIO_VOICE_INVALID_ID ' failed. returned: ERR_INVALID_PARAMETER" } },
		{ "params into nothing", [&] { return long(server->get_fx_params(fx, nullptr)); }, ERR_INVALID_PARAMETER,
				{ "Condition ' !r_fx_params ' failed. returned: ERR_INVALID_PARAMETER" } },
		{ "a block into nothing", [&] { server->mix(RATE, nullptr, 16); return 0L; }, 0, { "Condition ' !p_buffer ' failed." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		recorder.clear();
		EXPECT_EQ(c.run(), c.result);
		EXPECT_EQ(recorder.messages(), c.reports);
	}

	// A stale id is told on standard output: id, slot, the slot's check, the id's.
	testing::internal::CaptureStdout();
	// 48 is slot 0 with check 3, against the slot's check 1.
	EXPECT_FALSE(server->is_fx_active(fx + 32));
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "id 48(#0): check mismatch 1/3\n");

	// Once playing, the slot's record answers: the defaults.
	mix(16);
	// Moved off its default, so the 1.0 read back must have been written by the call.
	params.volume = 0.1f;
	EXPECT_EQ(server->get_fx_params(fx, &params), OK);
	EXPECT_EQ(params.volume, 1.0f);
	EXPECT_EQ(params.pan, 0.5f);
	EXPECT_EQ(params.cutoff, -1.0f);

	// A block at no rate goes on at the last good one.
	recorder.clear();
	mix(16, 0);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_mix_rate<=0 ' failed." });
	EXPECT_EQ(server->get_stream_mix_rate(), RATE);
	EXPECT_TRUE(server->is_fx_active(fx));
}

TEST_F(ServerTest, CheckCounterWrapsToOne) {
	make_server();
	AudioSampleID sample = make_constant_sample(1, 1000, RATE);
	server->set_check_counter_for_tests(AudioServerSoftware::CHECK_MAX);
	int top = server->play_fx(sample);
	// Slot 0 with the largest check number; with slot 15 the id would be 0x7FFFFFFF, the largest
	// 32-bit int.
	EXPECT_EQ(top, 0x7FFFFFF0);
	int next = server->play_fx(sample);
	// The counter goes back to 1 and not to 0, so ids from 0 to 15 stay without an effect.
	EXPECT_EQ(next, 1 + 1 * 16);
	EXPECT_TRUE(server->is_fx_active(top));
	EXPECT_TRUE(server->is_fx_active(next));
	mix(16);
	EXPECT_TRUE(server->is_fx_active(top));
	EXPECT_TRUE(server->is_fx_active(next));
}

TEST_F(ServerTest, TheStoreIsTheServersAndLocksThroughIt) {
	EXPECT_EQ(audio_lock_func, nullptr);
	make_server();
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	ASSERT_NE(store, nullptr);
	EXPECT_EQ(store, server->get_sample_manager());
	EXPECT_EQ(AudioServer::get_singleton(), server.get());

	struct Case {
		const char *name;
		// The id is passed by reference because the create row fills it in for the rows after it;
		// their order matters.
		std::function<void(AudioSampleID &)> run;
	};
	Sint16 data[4] = { 1, 2, 3, 4 };
	const Case cases[] = {
		{ "create", [&](AudioSampleID &id) { id = store->create(AUDIO_SAMPLE_FORMAT_PCM16, false, 4); } },
		{ "store", [&](AudioSampleID &id) { store->store(id, data); } },
		{ "fetch", [&](AudioSampleID &id) { store->fetch(id, data); } },
		{ "free", [&](AudioSampleID &id) { store->free(id); } },
	};
	AudioSampleID id = AUDIO_SAMPLE_INVALID_ID;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		server->locks = server->unlocks = 0;
		c.run(id);
		EXPECT_EQ(server->locks, 1);
		EXPECT_EQ(server->unlocks, 1);
	}

	// The hooks and both singletons go with the server, or a later store would lock through a dead
	// one.
	server.reset();
	EXPECT_EQ(audio_lock_func, nullptr);
	EXPECT_EQ(audio_unlock_func, nullptr);
	EXPECT_EQ(AudioSampleManager::get_singleton(), nullptr);
	EXPECT_EQ(AudioServer::get_singleton(), nullptr);
}

namespace {

// A server of the kind a script makes: it mixes nothing, and its rate is
// one no stream should ever be resampled to.
struct ScriptServer : public AudioServer {
	AudioMixer *get_mixer() override { return nullptr; }
	void request_output_stream(const Method2<Sint32 *, int> &p_method) override {}
	void cancel_output_stream(const Method2<Sint32 *, int> &p_method) override {}
	int get_stream_mix_rate() const override { return 1; }
	int play_fx(AudioSampleID p_sample, const FxParams *p_fx_params) override { return AUDIO_FX_INVALID_ID; }
	void change_fx(int p_fx, const FxParams *p_fx_params) override {}
	Error get_fx_params(int p_fx, FxParams *r_fx_params) const override { return FAILED; }
	bool is_fx_active(int p_fx) const override { return false; }
	void stop_fx(int p_fx) override {}
	void lock() override {}
	void unlock() override {}
};

} // namespace

TEST_F(ServerTest, ALaterServerLeavesTheRoleToTheOneThatHasIt) {
	// Alone, any server is the singleton while it lives.
	{
		ScriptServer alone;
		EXPECT_EQ(AudioServer::get_singleton(), &alone);
	}
	EXPECT_EQ(AudioServer::get_singleton(), nullptr);

	// Beside the engine's, a script's server never takes the role: the
	// engine's audio thread would ask it for the rate of every block (a
	// script's override, on that thread), and once it went no server would
	// be left.
	make_server();
	ASSERT_EQ(AudioServer::get_singleton(), server.get());
	{
		ScriptServer later;
		EXPECT_EQ(AudioServer::get_singleton(), server.get());
		mix(16, 22050);
		// 22050 is the rate of the engine server's block; the later server would have answered 1.
		EXPECT_EQ(AudioServer::get_singleton()->get_stream_mix_rate(), 22050);
	}
	// The later server is gone, and its destructor has left the role where it was.
	EXPECT_EQ(AudioServer::get_singleton(), server.get());
	server.reset();
	EXPECT_EQ(AudioServer::get_singleton(), nullptr);
}

TEST_F(ServerTest, VolumesStartFull) {
	make_server();
	EXPECT_EQ(server->get_music_volume(), 1.0f);
	EXPECT_EQ(server->get_sfx_volume(), 1.0f);
	// Different values, so a mix-up of the two would show; both are exact as floats and can be
	// compared with EXPECT_EQ.
	server->set_music_volume(0.25f);
	server->set_sfx_volume(0.75f);
	EXPECT_EQ(server->get_music_volume(), 0.25f);
	EXPECT_EQ(server->get_sfx_volume(), 0.75f);
}

// Volumes stay within 0..1: a value outside is held at the nearer end, a
// NaN or an infinity changes nothing; each with one report.
TEST_F(ServerTest, VolumesStayWithinZeroToOne) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	struct Case {
		float value;
		float kept; // after a volume of 0.25
		bool clamped;
		bool refused;
	};
	const Case cases[] = {
		{ 0.0f, 0.0f, false, false },
		{ 0.5f, 0.5f, false, false },
		{ 1.0f, 1.0f, false, false },
		{ -1.0f, 0.0f, true, false },
		{ 2.0f, 1.0f, true, false },
		{ 1e30f, 1.0f, true, false },
		{ -1e30f, 0.0f, true, false },
		{ nan, 0.25f, false, true },
		{ inf, 0.25f, false, true },
		{ -inf, 0.25f, false, true },
	};
	make_server();
	struct Volume {
		const char *name;
		void (AudioServer::*set)(float);
		float (AudioServer::*get)() const;
	};
	const Volume volumes[] = {
		{ "music", &AudioServer::set_music_volume, &AudioServer::get_music_volume },
		{ "sfx", &AudioServer::set_sfx_volume, &AudioServer::get_sfx_volume },
	};
	for (const Volume &v : volumes) {
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(v.name) + " " + std::to_string(c.value));
			(server.get()->*v.set)(0.25f);
			// Made after the volume is put to 0.25, so it holds the reports of the tested call
			// alone. 0.25 is neither limit, so a value refused cannot be mistaken for one clamped.
			ReportRecorder recorder;
			(server.get()->*v.set)(c.value);
			EXPECT_EQ((server.get()->*v.get)(), c.kept);
			std::vector<std::string> reports;
			if (c.clamped)
				reports.push_back("AudioServer::set_" + std::string(v.name) + "_volume: volume outside 0..1, clamped.");
			if (c.refused)
				reports.push_back("Condition ' !std::isfinite(p_volume) ' failed.");
			EXPECT_EQ(recorder.messages(), reports);
		}
	}
}

TEST_F(ServerTest, OnlyVolumesWithinZeroToOneReachTheVoices) {
	struct Case {
		float sfx_volume;
		int voice_volume; // of an effect at volume 1
	};
	// The sfx volume kept, times 255: 0.5 gives 127, 2 is held at 1 and gives 255, and -1 is held
	// at 0.
	const Case cases[] = {
		{ std::numeric_limits<float>::quiet_NaN(), 127 }, // 0.5 stays
		{ 2.0f, 255 }, // not 510 cut to 254
		{ -1.0f, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sfx_volume);
		make_recording_server();
		server->set_sfx_volume(0.5f);
		ReportRecorder recorder; // the setter's report
		server->set_sfx_volume(c.sfx_volume);
		AudioSampleID sample = make_constant_sample(1, 100, 22050);
		server->play_fx(sample);
		mix(16);
		EXPECT_EQ(recorder_mixer->voice_get_volume(64), c.voice_volume);
	}
}
