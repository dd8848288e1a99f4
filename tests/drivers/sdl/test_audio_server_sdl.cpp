// The SDL audio driver on SDL's own test drivers: "dummy" (a device that
// takes blocks and drops them, at about real time) and "disk" (a device
// that writes every block to a file; with no delay it runs flat out). The
// disk file holds exactly what the callback wrote, after whatever silence
// the device wrote while it was paused.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_mixer.h"
#include "audio/audio_sample_manager.h"
#include "drivers/sdl/audio_server_sdl.h"
#include "tests/audio/audio_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"

namespace {

// Sets an environment variable for the length of a scope.
class ScopedEnv {
	std::string name;
	bool had = false;
	std::string old;

public:
	ScopedEnv(const char *p_name, const std::string &p_value) :
			name(p_name) {
		const char *value = getenv(p_name);
		had = value != nullptr;
		if (had)
			old = value;
		setenv(p_name, p_value.c_str(), 1);
	}
	~ScopedEnv() {
		if (had)
			setenv(name.c_str(), old.c_str(), 1);
		else
			unsetenv(name.c_str());
	}
};

// Counts chunk signals from the audio thread.
struct ChunkCounter : public SignalTarget {
	std::atomic<int> chunks{ 0 };
	void on_chunk(unsigned int) { chunks++; }
	Method1<unsigned int> method() { return Method1<unsigned int>(this, &ChunkCounter::on_chunk); }
};

long file_size(const std::string &p_path) {
	struct stat st;
	return stat(p_path.c_str(), &st) == 0 ? long(st.st_size) : -1;
}

// Waits, at most p_seconds, for p_done to hold.
template <class F>
bool wait_for(F p_done, int p_seconds = 20) {
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(p_seconds);
	while (!p_done()) {
		if (std::chrono::steady_clock::now() > deadline)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	return true;
}

class AudioSDL : public AudioTest {
protected:
	std::unique_ptr<ScopedEnv> driver;

	void SetUp() override {
		AudioTest::SetUp();
		driver.reset(new ScopedEnv("SDL_AUDIODRIVER", "dummy"));
	}
	void TearDown() override {
		driver.reset();
		AudioTest::TearDown();
	}
	// The server, with what it printed on standard output.
	std::unique_ptr<AudioServer_SDL> open(std::string *r_out) {
		testing::internal::CaptureStdout();
		std::unique_ptr<AudioServer_SDL> server(new AudioServer_SDL(1 << 20));
		fflush(stdout);
		*r_out = testing::internal::GetCapturedStdout();
		return server;
	}
};

} // namespace

TEST_F(AudioSDL, OpensTheDeviceTheSettingsDescribe) {
	struct Case {
		const char *key;
		Variant value;
		const char *printed;
	};
	const Case cases[] = {
		{ nullptr, Variant(), "Audio Open SUCCESS:\n\tMix Rate: 44100\n\tBit Depth: 16\n\tStereo: yes\n\tBuffer Size: 1024\n" },
		{ "audio/sw_bits", Variant(24), "Audio Open SUCCESS:\n\tMix Rate: 44100\n\tBit Depth: 16\n\tStereo: yes\n\tBuffer Size: 1024\n" },
		{ "audio/sw_bits", Variant(8), "Audio Open SUCCESS:\n\tMix Rate: 44100\n\tBit Depth: 8\n\tStereo: yes\n\tBuffer Size: 1024\n" },
		{ "audio/sw_stereo", Variant(false), "Audio Open SUCCESS:\n\tMix Rate: 44100\n\tBit Depth: 16\n\tStereo: no\n\tBuffer Size: 1024\n" },
		{ "audio/sw_mixing_rate", Variant(22050), "Audio Open SUCCESS:\n\tMix Rate: 22050\n\tBit Depth: 16\n\tStereo: yes\n\tBuffer Size: 1024\n" },
		{ "audio/sw_buffer_size", Variant(512), "Audio Open SUCCESS:\n\tMix Rate: 44100\n\tBit Depth: 16\n\tStereo: yes\n\tBuffer Size: 512\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key ? c.key : "defaults");
		Variant old;
		if (c.key) {
			old = settings().get(c.key);
			settings().set(c.key, c.value);
		}
		ReportRecorder recorder;
		std::string out;
		std::unique_ptr<AudioServer_SDL> server = open(&out);
		EXPECT_EQ(out, c.printed);
		EXPECT_TRUE(server->is_active());
		EXPECT_EQ(recorder.count(), 0u);
		server.reset();
		if (c.key)
			settings().set(c.key, old);
	}
}

TEST_F(AudioSDL, TheCallbackMixesInBlocksOfAtMost1024Frames) {
	struct Case {
		const char *name;
		bool stereo;
		int bits;
		int bytes;
		int chunks; // of the mixer, 256 frames each
	};
	const Case cases[] = {
		{ "4096 bytes of 16-bit stereo", true, 16, 4096, 4 },
		{ "8192 bytes of 16-bit stereo", true, 16, 8192, 8 },
		{ "2048 bytes of 8-bit stereo", true, 8, 2048, 4 },
		{ "4096 bytes of 16-bit mono", false, 16, 4096, 8 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		settings().set("audio/sw_stereo", Variant(c.stereo));
		settings().set("audio/sw_bits", Variant(c.bits));
		std::string out;
		std::unique_ptr<AudioServer_SDL> server = open(&out);
		ASSERT_TRUE(server->is_active()) << out;
		ChunkCounter counter;
		std::vector<Uint8> buffer(size_t(c.bytes), 0xEE);
		// The device's own thread is kept out while the test plays it.
		server->lock();
		server->get_mixer()->chunk_signal.connect(counter.method());
		server->fill_device_buffer(buffer.data(), c.bytes);
		EXPECT_EQ(counter.chunks.load(), c.chunks);
		server->get_mixer()->chunk_signal.disconnect(counter.method());
		server->unlock();
		EXPECT_EQ(buffer, std::vector<Uint8>(size_t(c.bytes), 0)); // nothing plays: silence
	}
}

TEST_F(AudioSDL, WithoutADeviceTheServerStillWorks) {
	ScopedEnv unknown("SDL_AUDIODRIVER", "no_such_driver");
	ReportRecorder recorder;
	testing::internal::CaptureStderr();
	std::string out;
	std::unique_ptr<AudioServer_SDL> server = open(&out);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(out, "");
	EXPECT_EQ(err.rfind("Couldn't open audio: ", 0), 0u) << err;
	EXPECT_EQ(err.back(), '\n');
	// SDL starts its audio part without a driver and fails only on opening.
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_FALSE(server->is_active());

	server->lock();
	AudioSampleID sample = make_constant_sample(32767, 1000, 44100);
	server->unlock();
	int fx = server->play_fx(sample);
	std::vector<Sint32> block(512);
	server->mix(44100, block.data(), 256);
	EXPECT_EQ(block[0], 2904782);
	EXPECT_TRUE(server->is_fx_active(fx));

	std::vector<Uint8> device(64, 0xEE);
	server->fill_device_buffer(device.data(), 64);
	EXPECT_EQ(device, std::vector<Uint8>(64, 0));
}

// The full-scale effect of the software server's own test, heard through the
// device: after the silence written before it started, every frame holds
// the same values.
TEST_F(AudioSDL, TheDiskDeviceGetsTheMixInItsFormat) {
	struct Case {
		const char *name;
		int bits;
		bool stereo;
		std::vector<int> frame; // the values of one frame
	};
	const Case cases[] = {
		{ "16-bit stereo", 16, true, { 11346, 11258 } },
		{ "8-bit stereo", 8, true, { 44, 43 } },
		{ "16-bit mono: the mean of both sides", 16, false, { 11302 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TempDir dir;
		std::string path = dir / "out.raw";
		ScopedEnv disk("SDL_AUDIODRIVER", "disk");
		ScopedEnv file("SDL_DISKAUDIOFILE", path);
		ScopedEnv delay("SDL_DISKAUDIODELAY", "0");
		settings().set("audio/sw_bits", Variant(c.bits));
		settings().set("audio/sw_stereo", Variant(c.stereo));

		std::string out;
		std::unique_ptr<AudioServer_SDL> server = open(&out);
		ASSERT_TRUE(server->is_active()) << out;
		AudioSampleID sample = make_constant_sample(32767, 1000, 44100);
		ASSERT_GE(sample, 0);
		AudioSampleManager::get_singleton()->set_loop_end(sample, 1000);
		AudioSampleManager::get_singleton()->set_loop_type(sample, AUDIO_SAMPLE_LOOP_FORWARD);
		ASSERT_GE(server->play_fx(sample), 0);
		long played_at = file_size(path);
		ASSERT_TRUE(wait_for([&] { return file_size(path) > played_at + 65536; }));
		server.reset();

		std::string bytes = dir.read_file("out.raw");
		int width = c.bits / 8;
		size_t frame_bytes = size_t(width) * c.frame.size();
		auto value_at = [&](size_t p_at) {
			return width == 1 ? int(Sint8(bytes[p_at])) : int(Sint16(Uint8(bytes[p_at]) | Uint8(bytes[p_at + 1]) << 8));
		};
		size_t first = 0;
		while (first < bytes.size() && bytes[first] == 0)
			first++;
		first -= first % frame_bytes;
		ASSERT_LT(first + 4096 * frame_bytes, bytes.size());
		for (size_t f = 0; f < 4096; f++) {
			for (size_t ch = 0; ch < c.frame.size(); ch++)
				ASSERT_EQ(value_at(first + f * frame_bytes + ch * size_t(width)), c.frame[ch]) << "frame " << f;
		}
	}
}

// The main thread plays, changes and stops effects and stores samples while
// the device's thread mixes, for a fixed number of rounds.
TEST_F(AudioSDL, EffectsAndSamplesChangeWhileTheDeviceMixes) {
	settings().set("audio/sw_buffer_size", Variant(64)); // a callback every 1.5 ms
	std::string out;
	std::unique_ptr<AudioServer_SDL> server = open(&out);
	ASSERT_TRUE(server->is_active()) << out;
	AudioSampleManager *store = AudioSampleManager::get_singleton();
	ChunkCounter counter;
	server->lock();
	server->get_mixer()->chunk_signal.connect(counter.method());
	server->unlock();

	AudioSampleID looped = make_constant_sample(1000, 500, 22050);
	store->set_loop_end(looped, 500);
	store->set_loop_type(looped, AUDIO_SAMPLE_LOOP_PING_PONG);
	std::vector<int> effects; // those the server took
	auto keep_effect = [&](int p_fx) {
		if (p_fx >= 0)
			effects.push_back(p_fx);
	};
	std::vector<AudioSampleID> samples;
	// Reports come from both threads; stale ids are told on standard output.
	SharedReportRecorder recorder;
	testing::internal::CaptureStdout();
	for (int round = 0; round < 3000; round++) {
		AudioServer::FxParams params;
		params.rate_shift = 0.5f + float(round % 7) * 0.25f;
		params.pan = float(round % 11) / 10.0f;
		switch (round % 5) {
			case 0:
				samples.push_back(make_sample(round % 2 ? AUDIO_SAMPLE_FORMAT_PCM8 : AUDIO_SAMPLE_FORMAT_PCM16, round % 3 == 0,
						std::vector<int>(size_t(200 + round % 300), round % 100), 11025 + round));
				keep_effect(server->play_fx(samples.back(), &params));
				break;
			case 1:
				keep_effect(server->play_fx(looped, &params));
				break;
			case 2:
				if (!effects.empty())
					server->change_fx(effects[size_t(round) % effects.size()], &params);
				break;
			case 3:
				if (!effects.empty())
					server->stop_fx(effects[size_t(round * 7) % effects.size()]);
				break;
			case 4:
				// A sample may vanish while a voice still plays it.
				if (samples.size() > 8) {
					store->free(samples.front());
					samples.erase(samples.begin());
				}
				server->set_sfx_volume(float(round % 4) / 3.0f);
				break;
		}
		if (round % 50 == 0)
			std::this_thread::sleep_for(std::chrono::microseconds(500));
	}
	int seen = counter.chunks;
	EXPECT_TRUE(wait_for([&] { return counter.chunks > seen; }));
	for (int fx : effects) {
		if (server->is_fx_active(fx))
			server->stop_fx(fx);
	}
	seen = counter.chunks;
	EXPECT_TRUE(wait_for([&] { return counter.chunks > seen + 4; }));
	for (int fx : effects)
		EXPECT_FALSE(server->is_fx_active(fx)) << fx;
	testing::internal::GetCapturedStdout();
	// Every report is one for a full ring or full slots, for a change of an
	// effect whose slot a newer one took or that was stopped (both at the
	// call), or for a play whose sample was freed before the command was
	// run. No queued command ever meets a newer effect, nor a voice that has
	// ended.
	const std::set<std::string> expected = {
		"AudioServerSoftware::play_fx: out of FX slots.",
		"AudioServerSoftware::play_fx: ringbuffer full.",
		"AudioServerSoftware::stop_fx: ringbuffer full.",
		"AudioServerSoftware::change_fx: ringbuffer full.",
		"Condition ' check!=fx[idx].check ' failed.",
		"CMD_STAGE wrongly issued\n",
		"Condition ' !asms->check( p_sample ) ' failed. returned: AUDIO_VOICE_INVALID_ID",
		"Likely out of voices\n",
	};
	for (const std::string &message : recorder.messages())
		EXPECT_EQ(expected.count(message), 1u) << message;
	server->lock();
	server->get_mixer()->chunk_signal.disconnect(counter.method());
	server->unlock();
}
