// AudioSample over the WAV loader, the software server (playing through a
// recording mixer) and the object registry, with WAV files written by hand.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/audio_sample.h"
#include "audio/audio_sample_manager_software.h"
#include "fileio/audio_format_loader_wav.h"
#include "tests/audio/audio_test_support.h"
#include "tests/audio/wav_fixture.h"
#include "tests/support/report_recorder.h"
#include "tests/types/iapi/persist_test_support.h"

namespace {

// Fixture that puts an AudioSample on top of real parts: the WAV loader, the software server with
// its store, and the registry with an in-memory database. The mixer writes down its calls, so a
// test can tell which voice started or stopped. Effects run when the server mixes, so a test calls
// mix() before it looks at voices.
class AudioSampleTest : public PersistTest {
protected:
	std::unique_ptr<GlobalVars> vars;
	std::unique_ptr<CountingAudioServer> server;
	RecordingAudioMixer *mixer = nullptr; // owned by the server
	AudioFormatLoaderWAV wav;
	MemoryDB db;

	void SetUp() override {
		PersistTest::SetUp();
		vars.reset(new GlobalVars);
		mixer = pool_new(RecordingAudioMixer);
		server.reset(new CountingAudioServer(1 << 20, mixer));
		AudioLoader::reset_for_tests();
		// The loader list is given the address of a member of this fixture, so TearDown empties
		// the list before the member is destroyed.
		AudioLoader::add_audio_format_loader(&wav);
		persist->register_type("AudioSample", AudioSample::instance_func, true);
		persist->set_db(&db);
	}
	void TearDown() override {
		// The registry lets go of the database before the database is cleared, and the server goes
		// before the GlobalVars that were there when it was made.
		persist->set_db(nullptr);
		db.clear();
		AudioLoader::reset_for_tests();
		server.reset();
		vars.reset();
		PersistTest::TearDown();
	}

	// Looked up at each call, not kept, so it still finds the right store after a test has
	// replaced the server.
	AudioSampleManager *store() const { return AudioSampleManager::get_singleton(); }
	// A 16-bit WAV in the test's folder.
	String write_wav(const std::string &p_name, int p_channels, int p_rate, const std::vector<int> &p_values) {
		dir.write_file(p_name, make_wav16(p_channels, p_rate, p_values));
		return path(p_name);
	}
	// Six values over two channels make three frames, which is the length of 3 the property test
	// expects.
	String stereo_wav() { return write_wav("stereo.wav", 2, 22050, { 100, -100, 200, -200, 300, -300 }); }
	IRef<AudioSample> new_sample(const Table<String, Variant> &p_params = Table<String, Variant>()) {
		return persist->instance_type("AudioSample", p_params);
	}
	// The server's effects run at its next block.
	void mix() {
		std::vector<Sint32> block(256 * 2);
		server->mix(44100, block.data(), 256);
	}
	int active_samples() const {
		int count = 0;
		for (int i = 0; i < AudioSampleManagerSoftware::MAX_SAMPLES; i++)
			count += store()->check(i);
		return count;
	}
};

// Keeps the order of the list, so a comparison with the result also fails when properties change
// places.
std::vector<std::string> property_paths(IAPI *p_obj) {
	List<IAPI::PropertyInfo> list;
	p_obj->get_property_list(&list);
	std::vector<std::string> paths;
	for (const List<IAPI::PropertyInfo>::Iterator *p = list.begin(); p; p = p->next())
		paths.push_back(utf8_of(p->get().path));
	return paths;
}

} // namespace

TEST_F(AudioSampleTest, PropertiesDescribeTheLoadedSample) {
	IRef<AudioSample> sample = new_sample();
	ASSERT_FALSE(sample.is_null());
	const std::vector<std::string> seven = { "length", "rate (hz)", "format", "stereo", "loop_type", "loop_begin", "loop_end" };
	EXPECT_EQ(property_paths(sample.ptr()), seven);
	// With nothing loaded the seven properties are listed all the same, but each reads as NIL.
	for (const std::string &p : seven)
		EXPECT_EQ(sample->get(p.c_str()).get_type(), Variant::NIL) << p;
	EXPECT_EQ(sample->get("file").get_type(), Variant::NIL);

	int changes = 0;
	struct Counter : public SignalTarget {
		int *count;
		void on_change(const String &p_path) {
			// A load announces itself once with an empty path, not once for each property.
			EXPECT_EQ(utf8_of(p_path), "");
			(*count)++;
		}
	} counter;
	counter.count = &changes;
	sample->property_changed_signal.connect(Method1<const String &>(&counter, &Counter::on_change));

	String file = stereo_wav();
	ASSERT_EQ(sample->load(file), OK);
	EXPECT_EQ(changes, 1);
	std::vector<std::string> eight = seven;
	// The file property comes first in the list, and just while something is loaded;
	// AFailedLoadLeavesNothingBehind sees it go again.
	eight.insert(eight.begin(), "file");
	EXPECT_EQ(property_paths(sample.ptr()), eight);

	List<IAPI::PropertyInfo> list;
	sample->get_property_list(&list);
	// One type for each path in eight, in the same order; a property added to the list needs an
	// entry here too, or the loop below reads past the end.
	const Variant::Type types[] = { Variant::STRING, Variant::INT, Variant::INT, Variant::STRING, Variant::BOOL, Variant::INT, Variant::INT, Variant::INT };
	int i = 0;
	for (const List<IAPI::PropertyInfo>::Iterator *p = list.begin(); p; p = p->next(), i++) {
		SCOPED_TRACE(utf8_of(p->get().path));
		EXPECT_EQ(p->get().type, types[i]);
		EXPECT_EQ(p->get().usage_flags, Uint32(i == 0 ? IAPI::PropertyInfo::USAGE_CREATION_PARAM : IAPI::PropertyInfo::USAGE_DEFAULT));
	}

	AudioSampleID id = sample->get_sample_ID();
	// These go straight to the store, behind the object's back. The reads that follow give the new
	// values, so the object takes its loop settings from the store and not from a copy made at
	// load.
	store()->set_loop_type(id, AUDIO_SAMPLE_LOOP_PING_PONG);
	store()->set_loop_end(id, 2);
	store()->set_loop_begin(id, 1);
	EXPECT_EQ(utf8_of(sample->get("file")), utf8_of(file));
	EXPECT_EQ(utf8_of(sample->get("format")), "PCM16");
	EXPECT_EQ(sample->get("length").get_int(), 3);
	EXPECT_EQ(sample->get("rate (hz)").get_int(), 22050);
	EXPECT_EQ(sample->get("stereo").get_type(), Variant::BOOL);
	EXPECT_TRUE(sample->get("stereo").get_bool());
	EXPECT_EQ(sample->get("loop_type").get_int(), AUDIO_SAMPLE_LOOP_PING_PONG);
	EXPECT_EQ(sample->get("loop_begin").get_int(), 1);
	EXPECT_EQ(sample->get("loop_end").get_int(), 2);
	EXPECT_EQ(sample->get("volume").get_type(), Variant::NIL);

	// Read-only: set changes neither the object nor the store.
	sample->set("loop_begin", 10);
	sample->set("file", "other.wav");
	EXPECT_EQ(sample->get("loop_begin").get_int(), 1);
	EXPECT_EQ(store()->get_loop_begin(id), 1);
	EXPECT_EQ(utf8_of(sample->get("file")), utf8_of(file));

	// An 8-bit file reads as PCM8.
	dir.write_file("eight.wav", riff(fmt(1, 1, 8000, 8) + chunk("data", "\x80\x90\x70\x80")));
	// Loaded over the stereo file with no release in between: format and stereo now describe the
	// new sample. The arguments to fmt are PCM, one channel, 8000 Hz and 8 bits.
	ASSERT_EQ(sample->load(path("eight.wav")), OK);
	EXPECT_EQ(utf8_of(sample->get("format")), "PCM8");
	EXPECT_FALSE(sample->get("stereo").get_bool());
}

TEST_F(AudioSampleTest, HintsAreTheSamplesOwn) {
	struct Case {
		const char *path;
		int type;
		const char *hint;
	};
	const Case cases[] = {
		{ "file", IAPI::PropertyHint::HINT_FILE, ".wav;.ogg" },
		{ "length", IAPI::PropertyHint::HINT_RANGE, "0,10000000" },
		{ "rate (hz)", IAPI::PropertyHint::HINT_RANGE, "1,192000" },
		{ "format", IAPI::PropertyHint::HINT_NONE, "" },
		{ "stereo", IAPI::PropertyHint::HINT_NONE, "" },
		{ "loop_type", IAPI::PropertyHint::HINT_ENUM, "Disabled,Forward,Ping-Poing" },
		{ "loop_begin", IAPI::PropertyHint::HINT_RANGE, "0,10000000" },
		{ "loop_end", IAPI::PropertyHint::HINT_RANGE, "0,10000000" },
		{ "volume", IAPI::PropertyHint::HINT_NONE, "" },
	};
	IRef<AudioSample> sample = new_sample();
	// The same object seen through its base class. The two pointers give different answers, so the
	// method called depends on the type of the pointer; an override that took effect through IAPI
	// would fail the second half of the loop.
	IAPI *as_iapi = sample.ptr();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		IAPI::PropertyHint hint = sample->get_property_hint(c.path);
		EXPECT_EQ(hint.type, c.type);
		EXPECT_EQ(utf8_of(hint.hint), c.hint);
		// Through IAPI the default stays: no hint at all.
		IAPI::PropertyHint plain = as_iapi->get_property_hint(c.path);
		EXPECT_EQ(plain.type, IAPI::PropertyHint::HINT_NONE);
		EXPECT_EQ(utf8_of(plain.hint), "");
	}
}

TEST_F(AudioSampleTest, MethodsByName) {
	IRef<AudioSample> sample = new_sample();
	List<IAPI::MethodInfo> methods;
	sample->get_method_list(&methods);
	std::vector<std::string> names;
	for (const List<IAPI::MethodInfo>::Iterator *m = methods.begin(); m; m = m->next())
		names.push_back(utf8_of(m->get().name));
	ASSERT_EQ(names, (std::vector<std::string>{ "load", "play", "play_multi", "stop" }));
	const IAPI::MethodInfo &load = methods.begin()->get();
	ASSERT_EQ(load.parameters.size(), 1);
	const IAPI::MethodInfo::ParamInfo &param = load.parameters.begin()->get();
	EXPECT_EQ(param.type, Variant::STRING);
	EXPECT_EQ(utf8_of(param.name), "file");
	EXPECT_EQ(param.hint.type, IAPI::PropertyHint::HINT_FILE);
	EXPECT_EQ(utf8_of(param.hint.hint), ".wav;.ogg");
	for (const List<IAPI::MethodInfo>::Iterator *m = methods.begin()->next(); m; m = m->next())
		EXPECT_EQ(m->get().parameters.size(), 0);

	String file = stereo_wav();
	{
		ReportRecorder recorder;
		// Called without its one parameter, load is turned away with a report and the sample stays
		// unloaded. The NIL answer says nothing about it: a good load returns NIL as well.
		EXPECT_EQ(sample->call("load", List<Variant>()).get_type(), Variant::NIL);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' p_params.size()!=1 ' failed. returned: Variant()" }));
		EXPECT_FALSE(sample->is_loaded());
	}
	List<Variant> params;
	params.push_back(file);
	EXPECT_EQ(sample->call("load", params).get_type(), Variant::NIL);
	ASSERT_TRUE(sample->is_loaded());

	EXPECT_EQ(sample->call("play", List<Variant>()).get_type(), Variant::NIL);
	mix();
	EXPECT_TRUE(sample->is_playing());
	// play_multi starts a second voice, 65, and leaves 64 running, where play would first stop the
	// effect it holds.
	sample->call("play_multi", List<Variant>());
	mix();
	EXPECT_EQ(mixer->calls.front(), "voice_alloc(" + std::to_string(sample->get_sample_ID()) + ", 0) -> 64");
	EXPECT_TRUE(mixer->voice_is_active(64));
	EXPECT_TRUE(mixer->voice_is_active(65));
	sample->call("stop", List<Variant>());
	mix();
	// The object keeps hold of its latest effect alone, so stop ends voice 65 and is_playing turns
	// false while voice 64 still sounds.
	EXPECT_FALSE(sample->is_playing());
	EXPECT_TRUE(mixer->voice_is_active(64));
	EXPECT_FALSE(mixer->voice_is_active(65));
	EXPECT_EQ(sample->call("unknown", params).get_type(), Variant::NIL);
}

TEST_F(AudioSampleTest, AFailedLoadLeavesNothingBehind) {
	String good = stereo_wav();
	dir.write_file("text.wav", "just some words, not a sound");
	dir.write_file("empty.wav", "");
	std::string whole = make_wav16(1, 22050, { 1, 2, 3, 4, 5, 6 });
	// The file ends five bytes early, while its headers still describe the whole.
	dir.write_file("cut.wav", whole.substr(0, whole.size() - 5));
	// The format tag sits at byte 20 of a plain WAV file: 12 bytes of RIFF header and 8 of chunk
	// header come before it.
	std::string bad_format = whole;
	bad_format[20] = 3; // format tag: not PCM
	dir.write_file("float.wav", bad_format);
	dir.write_file("rate0.wav", make_wav16(1, 0, { 1, 2, 3, 4 }));
	const char *refused[] = { "missing.wav", "text.wav", "empty.wav", "cut.wav", "float.wav", "rate0.wav" };
	for (const char *name : refused) {
		SCOPED_TRACE(name);
		IRef<AudioSample> sample = new_sample();
		// Each bad file is loaded over a good one, so there is an earlier sample to lose; a failed
		// load does not keep it.
		ASSERT_EQ(sample->load(good), OK);
		AudioSampleID earlier = sample->get_sample_ID();
		{
			ReportRecorder reports; // the WAV loader says why it refused
			EXPECT_EQ(sample->load(path(name)), ERR_FILE_CANT_OPEN);
			// and the last report which file it was
			ASSERT_FALSE(reports.reports.empty());
			// The comparison goes through std::string because two char pointers would be compared
			// by address, not by text.
			EXPECT_EQ(reports.reports.back().message, "sound file not loaded: " + utf8_of(path(name)) + ": " + (name == std::string("missing.wav") ? "missing" : "not a valid sound file"));
		}
		EXPECT_FALSE(store()->check(earlier));
		EXPECT_EQ(sample->get_sample_ID(), AUDIO_SAMPLE_INVALID_ID);
		EXPECT_FALSE(sample->is_loaded());
		EXPECT_EQ(sample->get("file").get_type(), Variant::NIL);
		EXPECT_EQ(property_paths(sample.ptr()).size(), 7u);
		// Counts the whole store, so a half-made sample of the refused file would show here too.
		EXPECT_EQ(active_samples(), 0);
	}
}

TEST_F(AudioSampleTest, CreatedByTypeWithItsFileAndSharedPerStoredId) {
	String file = stereo_wav();
	Table<String, Variant> params;
	params.set("file", file);
	{
		// The file parameter is enough: creating the object loads it.
		IRef<AudioSample> sample = new_sample(params);
		ASSERT_FALSE(sample.is_null());
		EXPECT_TRUE(sample->is_loaded());
		EXPECT_EQ(utf8_of(sample->get("file")), utf8_of(file));
	}
	EXPECT_EQ(active_samples(), 0);

	db.add(7, "AudioSample").params.set("file", file);
	IAPIRef first = persist->load(ObjID(7));
	// A second load of an id whose object is still held gives that same object, so the store has
	// one sample and not two.
	IAPIRef second = persist->load(ObjID(7));
	ASSERT_FALSE(first.is_null());
	EXPECT_EQ(first.ptr(), second.ptr());
	EXPECT_EQ(active_samples(), 1);
	IRef<AudioSample> sample = first;
	EXPECT_TRUE(sample->is_loaded());
}

TEST_F(AudioSampleTest, PlayingAsEffects) {
	IRef<AudioSample> sample = new_sample();
	{
		ReportRecorder recorder;
		AudioServer::FxParams params;
		sample->play();
		sample->play_multi(&params);
		sample->change(&params);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
				"Condition ' id==AUDIO_SAMPLE_INVALID_ID ' failed.",
				"Condition ' id==AUDIO_SAMPLE_INVALID_ID ' failed.",
				"Condition ' sfxid==AUDIO_FX_INVALID_ID ' failed.",
		}));
		// Never having played is no error: nothing plays.
		EXPECT_FALSE(sample->is_playing());
		EXPECT_EQ(recorder.count(), 3u);
	}
	EXPECT_TRUE(mixer->calls.empty());

	ASSERT_EQ(sample->load(stereo_wav()), OK);
	// The first sample gets id 0, so an id is tested against AUDIO_SAMPLE_INVALID_ID and not for
	// being nonzero.
	EXPECT_EQ(sample->get_sample_ID(), 0);

	// play twice: the first effect is stopped at the next block.
	sample->play();
	mix();
	sample->play();
	mix();
	// The voices being 64 and 65 also shows that the refused calls above took none.
	EXPECT_FALSE(mixer->voice_is_active(64));
	EXPECT_TRUE(mixer->voice_is_active(65));
	EXPECT_TRUE(sample->is_playing());

	{
		ReportRecorder recorder;
		sample->change(nullptr);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !p_params ' failed." }));
	}
	AudioServer::FxParams louder;
	louder.volume = 0.5f;
	size_t before = mixer->calls.size();
	sample->change(&louder);
	mix();
	ASSERT_GT(mixer->calls.size(), before);
	EXPECT_EQ(mixer->calls[before], "voice_set_volume(65, 127)");

	sample->stop();
	mix();
	EXPECT_FALSE(mixer->voice_is_active(65));
	EXPECT_FALSE(sample->is_playing());
	before = mixer->calls.size();
	sample->stop(); // nothing held any more
	mix();
	EXPECT_EQ(mixer->calls.size(), before);

	// A server that refuses leaves no effect held.
	mixer->refuse_alloc = true;
	{
		ReportRecorder recorder;
		sample->play();
		mix();
		EXPECT_FALSE(sample->is_playing());
	}
}

TEST_F(AudioSampleTest, DestroyingFreesTheSampleAndLetsTheEffectRun) {
	AudioSampleID id;
	{
		IRef<AudioSample> sample = new_sample();
		ASSERT_EQ(sample->load(stereo_wav()), OK);
		id = sample->get_sample_ID();
		sample->play();
		mix();
		ASSERT_TRUE(store()->check(id));
	}
	EXPECT_FALSE(store()->check(id));
	for (const std::string &call : mixer->calls)
		EXPECT_EQ(call.find("voice_stop"), std::string::npos) << call;
	EXPECT_TRUE(mixer->voice_is_active(64));
}

// A script that loads another file into a sample while its effect plays:
// the new sound takes the freed sound's place in the store, and the old
// effect must end there rather than go on playing the new sound from the
// middle. Through the software mixer, which is what plays in the engine.
TEST_F(AudioSampleTest, LoadingAnotherFileEndsTheEffectOfTheOldOne) {
	// Two steps on purpose: a server made while another lives does not become the singleton, and
	// reset(new ...) alone would make the new one first. The fixture's mixer pointer dies with the
	// old server, so this test stays away from it.
	server.reset();
	server.reset(new CountingAudioServer(1 << 20));
	IRef<AudioSample> sample = new_sample();
	// 4000 frames last more than 15 blocks of 256, so silence in the second block cannot come from
	// the sound running out.
	ASSERT_EQ(sample->load(write_wav("first.wav", 1, 44100, std::vector<int>(4000, 1000))), OK);
	AudioSampleID first = sample->get_sample_ID();
	sample->play();
	std::vector<Sint32> block(256 * 2);
	server->mix(44100, block.data(), 256);
	// Sound in the first block, or the silence checked below would prove nothing.
	ASSERT_NE(block, std::vector<Sint32>(512, 0));

	ASSERT_EQ(sample->load(write_wav("second.wav", 1, 44100, std::vector<int>(4000, 2000))), OK);
	// The reused id is the heart of the case: an effect that knew its sample by id alone would
	// play on with the new data.
	ASSERT_EQ(sample->get_sample_ID(), first);
	server->mix(44100, block.data(), 256);
	EXPECT_EQ(block, std::vector<Sint32>(512, 0));
	EXPECT_FALSE(sample->is_playing());
}
