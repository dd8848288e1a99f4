/*
 * Checks the behaviour AudioStream itself supplies, apart from any decoder or sound output. A
 * minimal subclass stubs the required overrides and logs each status it is handed, so a test can
 * see which status a base call turns into. The tests cover the defaults of a new stream, calls
 * made by name through call(), the same calls made directly, and the method list the base reports.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_stream.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/test_text.h"

namespace {

// A stream that only records what the base asks of it.
class RecordingStream : public AudioStream {
public:
	std::vector<int> statuses; // set_status calls, in order

	void set(String p_path, const Variant &p_value) override {}
	Variant get(String p_path) override { return Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) override {}
	// Reports the latest status requested, so a stream that was never asked for one reads as STOP.
	int get_status() const override { return statuses.empty() ? STOP : statuses.back(); }
	void set_status(int p_status) override { statuses.push_back(p_status); }
	String get_name() const override { return String(); }
	void set_volume(float p_volume) override {}
	float get_volume() const override { return 1.0f; }
	int get_length() const override { return 0; }
	int get_pos() const override { return 0; }
	int seek(int p_pos) override { return 0; }
	int get_repeats() const override { return 0; }
	int get_BPM() const override { return 0; }
	Uint64 get_BPM_sync() const override { return 0; }
};

class AudioStreamTest : public PoolTest {};

} // namespace

TEST_F(AudioStreamTest, ANewStreamIsLoopingMusic) {
	RecordingStream stream;
	EXPECT_EQ(stream.get_audio_type(), AudioStream::MUSIC);
	EXPECT_TRUE(stream.has_loop());
	EXPECT_TRUE(stream.is_type("AudioStream"));
	EXPECT_TRUE(stream.is_type("IAPI"));
	EXPECT_EQ(utf8_of(stream.get_type()), "AudioStream");

	// Any type is kept as it comes; the streams read anything but MUSIC as SFX.
	stream.set_audio_type(7);
	EXPECT_EQ(stream.get_audio_type(), 7);
	stream.set_loop(false);
	EXPECT_FALSE(stream.has_loop());
}

TEST_F(AudioStreamTest, CallsAskForAStatus) {
	struct Case {
		const char *method;
		std::vector<int> statuses;
		Variant result;
	};
	// An empty status list means the call must not reach set_status at all: "needs_presave" only
	// answers true, and "load" without arguments returns a default Variant.
	const Case cases[] = {
		{ "play", { AudioStream::PLAY }, Variant() },
		{ "pause", { AudioStream::PAUSE }, Variant() },
		{ "stop", { AudioStream::STOP }, Variant() },
		{ "needs_presave", {}, Variant(true) },
		{ "load", {}, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		// A new stream for each row keeps the log to that row's call alone.
		RecordingStream stream;
		Variant result = stream.call(c.method, List<Variant>());
		ASSERT_EQ(result.get_type(), c.result.get_type());
		if (c.result.get_type() == Variant::BOOL) {
			EXPECT_TRUE(result.get_bool());
		}
		EXPECT_EQ(stream.statuses, c.statuses);
	}

	RecordingStream stream;
	stream.play();
	stream.pause();
	stream.stop();
	EXPECT_EQ(stream.statuses, (std::vector<int>{ AudioStream::PLAY, AudioStream::PAUSE, AudioStream::STOP }));

	List<IAPI::MethodInfo> methods;
	stream.get_method_list(&methods);
	std::vector<std::string> names;
	for (const List<IAPI::MethodInfo>::Iterator *m = methods.begin(); m; m = m->next()) {
		names.push_back(utf8_of(m->get().name));
		EXPECT_EQ(m->get().parameters.size(), 0);
	}
	// Comparing whole vectors fixes the order and rules out extras: "needs_presave" is answered by
	// call() above, yet must not be listed.
	EXPECT_EQ(names, (std::vector<std::string>{ "play", "pause", "stop" }));
}
