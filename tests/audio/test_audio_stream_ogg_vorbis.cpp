// AudioStreamOGGVorbis over real Ogg files (made by oggenc at test time),
// the POSIX file driver and the software server driven through mix. The
// expected ring is what Tremor's own ov_read makes of the same file; the
// resampler advances before it reads, so ring frame 0 of every (re)load is
// never heard and output frame k of a 44100 Hz file is ring frame k + 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio_math.h"
#include "tests/audio/ogg_stream_test.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"
#include "tests/types/iapi/persist_test_support.h"

namespace {

std::vector<Sint32> silence(size_t p_frames) {
	return std::vector<Sint32>(p_frames * 2, 0);
}

std::vector<Sint32> slice(const std::vector<Sint32> &p_values, size_t p_from_frame, size_t p_frames) {
	return std::vector<Sint32>(p_values.begin() + long(p_from_frame * 2), p_values.begin() + long((p_from_frame + p_frames) * 2));
}

String engine_path(const std::string &p_path) {
	return String::from_utf8(p_path.c_str());
}

} // namespace

TEST_F(OggStreamTest, OutputIsTheRingResampledAndScaled) {
	struct Case {
		const char *name;
		const OggFile *file;
		int audio_type;
		float music_volume;
		float sfx_volume;
		int volume;
		bool half_rate;
	};
	const Case cases[] = {
		{ "stereo 44100 Hz", &files->stereo_44100, AudioStream::MUSIC, 1.0f, 1.0f, 255, false },
		{ "mono 22050 Hz: increment 4096", &files->mono_22050, AudioStream::MUSIC, 1.0f, 1.0f, 255, true },
		{ "3 channels: the first two", &files->three_channels, AudioStream::MUSIC, 1.0f, 1.0f, 255, false },
		{ "music volume 0.5", &files->stereo_44100, AudioStream::MUSIC, 0.5f, 0.25f, 127, false },
		{ "SFX at effects volume 0.25", &files->stereo_44100, AudioStream::SFX, 0.5f, 0.25f, 63, false },
		{ "type 7 counts as SFX", &files->stereo_44100, 7, 0.5f, 0.25f, 63, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		server->set_music_volume(c.music_volume);
		server->set_sfx_volume(c.sfx_volume);
		stream->set_audio_type(c.audio_type);
		ASSERT_TRUE(play(*c.file));
		stream->poll(0.033f);
		const int frames = 3000;
		std::vector<Sint32> out = mix(frames);
		if (c.half_rate)
			EXPECT_EQ(out, heard_half_rate(c.file->frames, 0, frames, c.volume));
		else
			EXPECT_EQ(out, heard_frames(c.file->frames, 1, frames, c.volume));
	}
	// The mono file's ring holds the same value on both sides.
	for (const RingFrame &f : files->mono_22050.frames)
		ASSERT_EQ(f.left, f.right);
}

TEST_F(OggStreamTest, PropertiesAndWhatAFileDoesNotHave) {
	List<IAPI::PropertyInfo> list;
	stream->get_property_list(&list);
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(utf8_of(list.begin()->get().path), "file");
	EXPECT_EQ(list.begin()->get().type, Variant::STRING);
	EXPECT_EQ(list.begin()->get().usage_flags, Uint32(IAPI::PropertyInfo::USAGE_DEFAULT));

	IAPI::PropertyHint hint = stream->get_property_hint("file");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_FILE);
	EXPECT_EQ(utf8_of(hint.hint), ".ogg");
	EXPECT_EQ(utf8_of(hint.description), "Set to load an OGG-Vorbis stream.");
	EXPECT_EQ(stream->get_property_hint("loop").type, IAPI::PropertyHint::HINT_NONE);

	EXPECT_EQ(utf8_of(stream->get_type()), "AudioStreamOGGVorbis");
	EXPECT_TRUE(stream->is_type("AudioStream"));
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	EXPECT_EQ(utf8_of(stream->get_name()), "");
	stream->set_volume(0.25f);
	EXPECT_EQ(stream->get_volume(), 1.0f);
	EXPECT_EQ(stream->get_length(), 0);
	EXPECT_EQ(stream->get_pos(), -1);
	EXPECT_EQ(stream->seek(100), 0);
	EXPECT_EQ(stream->get_BPM(), -1);
	EXPECT_EQ(stream->get_BPM_sync(), 0u);
	EXPECT_EQ(stream->get_repeats(), 0);

	String path = engine_path(files->stereo_44100.path);
	stream->set("file", path);
	EXPECT_EQ(utf8_of(stream->get("file")), files->stereo_44100.path);
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	EXPECT_EQ(stream->get("loop").get_type(), Variant::NIL);
	EXPECT_EQ(CountingFileAccess::open_files, 1);
	stream->set("file", "");
	EXPECT_EQ(utf8_of(stream->get("file")), "");
	EXPECT_EQ(CountingFileAccess::open_files, 0);
}

TEST_F(OggStreamTest, LoadingRefusesWhatItCannotPlay) {
	std::string stereo = files->read_file(files->stereo_44100.path);
	std::vector<std::pair<size_t, size_t>> pages = ogg_pages(stereo);
	ASSERT_GE(pages.size(), 3u);

	// The second page holds the comment and setup headers. Damaged, it
	// fails its checksum and is skipped, so audio comes where they belong.
	std::string bad_setup = stereo;
	bad_setup[pages[1].first + 40] ^= 0xFF;
	// A well-formed page whose first packet is a setup header where the
	// comment header belongs.
	std::string wrong_header = stereo;
	size_t body = pages[1].first + 27 + Uint8(stereo[pages[1].first + 26]);
	ASSERT_EQ(stereo[body], 3);
	wrong_header[body] = 5;
	reseal_page(wrong_header, pages[1].first, pages[1].second);
	std::string too_fast = stereo; // the rate field of the identification header
	too_fast.replace(pages[0].first + 40, 4, std::string("\x40\x0D\x03\x00", 4)); // 200000 Hz
	reseal_page(too_fast, pages[0].first, pages[0].second);
	std::string unsealed = stereo; // a changed identification page fails its checksum
	unsealed[pages[0].first + 30] ^= 0x01;

	files->write_file("text.ogg", "This is a text file, not a sound.\n");
	files->write_file("empty.ogg", "");
	files->write_file("cut.ogg", stereo.substr(0, pages[1].first + pages[1].second / 2));
	files->write_file("wrong_header.ogg", wrong_header);
	files->write_file("bad_setup.ogg", bad_setup);
	files->write_file("too_fast.ogg", too_fast);
	files->write_file("unsealed.ogg", unsealed);

	struct Case {
		const char *name;
		Error error;
		const char *report;
		const char *reason; // of the report that names the file, which comes last
	};
	const char *invalid = "not a valid Ogg Vorbis file";
	const Case cases[] = {
		{ "text.ogg", ERR_FILE_UNRECOGNIZED, "Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED", invalid },
		{ "missing.ogg", ERR_FILE_CANT_OPEN, "Condition ' err ' failed. returned: err", "missing" },
		{ "empty.ogg", ERR_FILE_UNRECOGNIZED, "Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED", invalid },
		{ "cut.ogg", ERR_FILE_UNRECOGNIZED, "Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED", invalid },
		{ "unsealed.ogg", ERR_FILE_UNRECOGNIZED, "Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED", invalid },
		{ "bad_setup.ogg", ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT", invalid },
		{ "wrong_header.ogg", ERR_FILE_CORRUPT, "Method/Function Failed, returning: ERR_FILE_CORRUPT", invalid },
		{ "too_fast.ogg", ERR_FILE_CORRUPT, "OGG Vorbis stream not playable: 200000 Hz, 2 channels", invalid },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// A stream that was playing: the failed load stops and unloads it.
		renew_stream();
		ASSERT_TRUE(play(files->stereo_44100));
		ReportRecorder recorder;
		EXPECT_EQ(stream->load_stream(engine_path(files->path_of(c.name))), c.error);
		std::string named = "Ogg Vorbis file not loaded: " + files->path_of(c.name) + ": " + c.reason;
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ c.report, named }));
		EXPECT_EQ(stream->get_status(), AudioStream::STOP);
		EXPECT_EQ(utf8_of(stream->get("file")), "");
		EXPECT_EQ(CountingFileAccess::open_files, 0);
		EXPECT_EQ(stream->get_signal_count(), 0);
		stream->poll(0.033f);
		EXPECT_EQ(mix(64), silence(64));

		// Nothing is left to play: PLAY tries the empty path, says so, and
		// stays STOP.
		recorder.clear();
		stream->play();
		EXPECT_EQ(stream->get_status(), AudioStream::STOP);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' err ' failed. returned: err", "Ogg Vorbis file not loaded: the path is empty" }));
		EXPECT_EQ(stream->get_signal_count(), 0);
	}

	// An empty path, given: the same.
	renew_stream();
	ReportRecorder recorder;
	EXPECT_EQ(stream->load_stream(""), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' err ' failed. returned: err", "Ogg Vorbis file not loaded: the path is empty" }));
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
}

TEST_F(OggStreamTest, StatesConnectAndRestart) {
	const std::vector<RingFrame> &ring = files->stereo_44100.frames;
	String path = engine_path(files->stereo_44100.path);

	// Loaded alone: STOP, nothing connected, nothing decoded or heard.
	ASSERT_EQ(stream->load_stream(path), OK);
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	EXPECT_EQ(stream->get_signal_count(), 0);
	long read_before = CountingFileAccess::bytes_read;
	stream->poll(0.033f);
	EXPECT_EQ(CountingFileAccess::bytes_read, read_before);
	EXPECT_EQ(mix(100), silence(100));

	// PLAY connects the output and the main loop; the main loop's frame
	// signal refills the ring.
	stream->play();
	EXPECT_EQ(stream->get_status(), AudioStream::PLAY);
	EXPECT_EQ(stream->get_signal_count(), 2);
	EXPECT_EQ(frame_signal->get_connection_count(), 1);
	frame_signal->call(0.033f);
	EXPECT_EQ(mix(100), heard_frames(ring, 1, 100));

	// PAUSE keeps both connections but hears and decodes nothing; PLAY goes
	// on from the next frame.
	stream->pause();
	EXPECT_EQ(stream->get_status(), AudioStream::PAUSE);
	EXPECT_EQ(stream->get_signal_count(), 2);
	read_before = CountingFileAccess::bytes_read;
	stream->poll(0.033f);
	EXPECT_EQ(CountingFileAccess::bytes_read, read_before);
	EXPECT_EQ(mix(50), silence(50));
	stream->play();
	EXPECT_EQ(mix(100), heard_frames(ring, 101, 100));

	// STOP cuts both connections and closes the file; PLAY starts over.
	stream->stop();
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	EXPECT_EQ(stream->get_signal_count(), 0);
	EXPECT_EQ(frame_signal->get_connection_count(), 0);
	EXPECT_EQ(CountingFileAccess::open_files, 0);
	EXPECT_EQ(mix(50), silence(50));
	stream->play();
	stream->poll(0.033f);
	EXPECT_EQ(mix(100), heard_frames(ring, 1, 100));

	// Setting "file" to "" stops a playing stream.
	stream->set("file", "");
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	EXPECT_EQ(stream->get_signal_count(), 0);
	EXPECT_EQ(frame_signal->get_connection_count(), 0);
	EXPECT_EQ(CountingFileAccess::open_files, 0);
	EXPECT_EQ(mix(50), silence(50));

	// A stopped stream has nothing to pause, so PLAY after it starts over.
	stream->set("file", path);
	stream->pause();
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	stream->play();
	EXPECT_EQ(stream->get_status(), AudioStream::PLAY);
	stream->poll(0.033f);
	EXPECT_EQ(mix(10), heard_frames(ring, 1, 10));

	// Statuses that do not exist are refused.
	ReportRecorder recorder;
	stream->set_status(3);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Method/Function Failed." }));
	EXPECT_EQ(stream->get_status(), AudioStream::PLAY);
}

TEST_F(OggStreamTest, TheRingRefillsWithoutLosingOrRepeatingAFrame) {
	const std::vector<RingFrame> &lap = files->stereo_44100.frames;
	ASSERT_TRUE(play(files->stereo_44100, true));

	// The first poll fills the ring to one frame short of full: one whole
	// lap and the start of the next, read within that poll.
	stream->poll(0.033f);
	EXPECT_EQ(stream->get_repeats(), 1);

	// Nothing is decoded while fewer than 2048 frames are free.
	long before = CountingFileAccess::bytes_read;
	EXPECT_EQ(mix(2047), heard_frames(lap, 1, 2047));
	stream->poll(0.033f);
	EXPECT_EQ(CountingFileAccess::bytes_read, before);
	EXPECT_EQ(mix(1), heard_frames(lap, 2048, 1));
	stream->poll(0.033f);
	EXPECT_GT(CountingFileAccess::bytes_read, before);

	// Blocks and refills of every size, across laps and ring wraps: each
	// frame of the file is heard in turn.
	size_t next = 2049;
	const int blocks[] = { 1024, 333, 4096, 1, 2500, 8191, 700 };
	for (int round = 0; round < 21; round++) {
		int frames = blocks[round % 7];
		SCOPED_TRACE(::testing::Message() << "round " << round << ", frame " << next);
		ASSERT_EQ(mix(frames), heard_frames(lap, next, size_t(frames)));
		next += size_t(frames);
		stream->poll(0.033f);
	}
	EXPECT_GE(next, 4 * lap.size());
	// Every lap decoded so far, heard or still waiting in the ring.
	EXPECT_GE(stream->get_repeats(), int(next / lap.size()));
	EXPECT_LE(stream->get_repeats(), int((next + 16384) / lap.size()));
	EXPECT_EQ(stream->get_status(), AudioStream::PLAY);
}

TEST_F(OggStreamTest, AStreamWithoutLoopIsHeardToItsLastFrameAndThenStops) {
	struct Case {
		const char *name;
		const OggFile *file;
		bool half_rate;
	};
	const Case cases[] = {
		{ "stereo 44100 Hz", &files->stereo_44100, false },
		{ "mono 22050 Hz", &files->mono_22050, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		ASSERT_TRUE(play(*c.file));
		stream->poll(0.033f);
		// The end was reached at once: the file is closed, the stream plays on.
		EXPECT_EQ(CountingFileAccess::open_files, 0);
		EXPECT_EQ(stream->get_status(), AudioStream::PLAY);

		size_t frames = c.file->frames.size();
		size_t heard_count = c.half_rate ? 2 * (frames - 1) : frames - 1;
		std::vector<Sint32> out;
		while (out.size() / 2 < heard_count + 500) {
			std::vector<Sint32> block = mix(700);
			out.insert(out.end(), block.begin(), block.end());
			if (out.size() / 2 < heard_count) {
				stream->poll(0.033f);
				ASSERT_EQ(stream->get_status(), AudioStream::PLAY);
			}
		}
		std::vector<Sint32> expected = c.half_rate ? heard_half_rate(c.file->frames, 0, heard_count) : heard_frames(c.file->frames, 1, heard_count);
		EXPECT_EQ(slice(out, 0, heard_count), expected);
		EXPECT_EQ(slice(out, heard_count, 500), silence(500));

		// Drained, still PLAY until the next poll, which stops it.
		EXPECT_EQ(stream->get_status(), AudioStream::PLAY);
		EXPECT_EQ(stream->get_signal_count(), 2);
		ReportRecorder recorder;
		frame_signal->call(0.033f);
		EXPECT_EQ(stream->get_status(), AudioStream::STOP);
		EXPECT_EQ(stream->get_signal_count(), 0);
		EXPECT_EQ(frame_signal->get_connection_count(), 0);

		// STOP and clear find nothing left to clear, and PLAY starts over.
		stream->stop();
		stream->clear_stream();
		EXPECT_EQ(recorder.count(), 0u);
		stream->play();
		stream->poll(0.033f);
		EXPECT_EQ(mix(2), c.half_rate ? heard_half_rate(c.file->frames, 0, 2) : heard_frames(c.file->frames, 1, 2));
	}
}

// Two files joined end to end make one chained file, whose second link
// has fewer channels than its first, here at the same rate or at half of
// it: each link is heard as it is, at its own rate, the second after a gap
// of at most one poll where its rate differs.
TEST_F(OggStreamTest, AChainedFileIsHeardLinkByLink) {
	struct Case {
		const char *name;
		const OggFile *second;
		bool half_rate;
	};
	const Case cases[] = {
		{ "three channels, then two", &files->stereo_44100, false },
		{ "three channels at 44100 Hz, then one at 22050 Hz", &files->mono_22050, true },
	};
	const OggFile &first = files->three_channels;
	const int BLOCK = 700;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Each link needs a serial of its own: two files encoded in the same
		// second may share one.
		std::string linked = files->read_file(c.second->path);
		for (const std::pair<size_t, size_t> &page : ogg_pages(linked)) {
			linked[page.first + 14] ^= 0x5A;
			reseal_page(linked, page.first, page.second);
		}
		files->write_file("chained.ogg", files->read_file(first.path) + linked);
		OggFile chained;
		chained.path = files->path_of("chained.ogg");

		renew_stream();
		ASSERT_TRUE(play(chained));
		std::vector<Sint32> out;
		EXPECT_EQ(play_out(400, BLOCK, &out), AudioStream::STOP);

		// The first link to its last frame, then silence while the second
		// waits, if it does.
		const size_t first_count = first.frames.size() - 1;
		ASSERT_GE(out.size() / 2, first_count);
		EXPECT_EQ(slice(out, 0, first_count), heard_frames(first.frames, 1, first_count));
		size_t start = first_count;
		while (start < out.size() / 2 && out[start * 2] == 0 && out[start * 2 + 1] == 0)
			start++;
		EXPECT_LE(start - first_count, size_t(c.half_rate ? BLOCK : 0));

		// The second link starts from the last frame of the first.
		std::vector<RingFrame> tail(1, first.frames.back());
		tail.insert(tail.end(), c.second->frames.begin(), c.second->frames.end());
		size_t second_count = c.half_rate ? 2 * (tail.size() - 1) - 1 : tail.size() - 2;
		ASSERT_GE(out.size() / 2, start + second_count);
		EXPECT_EQ(slice(out, start, second_count), c.half_rate ? heard_half_rate(tail, 0, second_count) : heard_frames(tail, 1, second_count));
	}
}

TEST_F(OggStreamTest, StoppingWhileTheRingDrainsClearsNothingTwice) {
	const char *how[] = { "stop", "clear", "load" };
	for (const char *h : how) {
		SCOPED_TRACE(h);
		renew_stream();
		ASSERT_TRUE(play(files->stereo_44100));
		stream->poll(0.033f);
		mix(1000);
		ASSERT_EQ(stream->get_status(), AudioStream::PLAY);
		ReportRecorder recorder;
		if (std::string(h) == "stop")
			stream->stop();
		else if (std::string(h) == "clear")
			stream->clear_stream();
		else
			ASSERT_EQ(stream->load_stream(engine_path(files->mono_22050.path)), OK);
		EXPECT_EQ(recorder.count(), 0u);
		EXPECT_EQ(stream->get_status(), AudioStream::STOP);
		EXPECT_EQ(stream->get_signal_count(), 0);
		EXPECT_EQ(mix(10), silence(10));
	}
}

TEST_F(OggStreamTest, AStaleFrameBehindTheRingIsNeverHeard) {
	// A loud file fills the whole ring first; a silent one then writes over
	// its start only. Whatever stays behind the silent frames must not leak
	// into the end of the silent stream, however the blocks fall.
	struct Case {
		const char *name;
		const OggFile *file;
	};
	const Case cases[] = {
		{ "22050 Hz, odd blocks", &files->silent_22050 },
		{ "48000 Hz, faster than the server", &files->silent_48000 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for (const RingFrame &f : c.file->frames)
			ASSERT_TRUE(f.left == 0 && f.right == 0);
		renew_stream();
		ASSERT_TRUE(play(files->stereo_44100, true));
		stream->poll(0.033f);
		stream->stop();

		ASSERT_TRUE(play(*c.file));
		stream->poll(0.033f);
		std::vector<Sint32> out = mix(1); // leaves the resampler halfway between frames
		EXPECT_EQ(play_out(100, 30001, &out), AudioStream::STOP);
		EXPECT_EQ(std::count_if(out.begin(), out.end(), [](Sint32 v) { return v != 0; }), 0);
	}
}

TEST_F(OggStreamTest, ADecodeErrorIsReportedAndPlayGoesOn) {
	// A damaged audio page in the middle: its checksum fails, the decoder
	// reports a hole once and goes on after it.
	std::string bytes = files->read_file(files->mono_22050_long.path);
	std::vector<std::pair<size_t, size_t>> pages = ogg_pages(bytes);
	ASSERT_GE(pages.size(), 5u);
	bytes[pages[pages.size() - 2].first + 100] ^= 0xFF;
	files->write_file("hole.ogg", bytes);
	OggFile hole;
	hole.path = files->path_of("hole.ogg");
	int holes = 0;
	hole.frames = decode_ring_frames(hole.path, &holes);
	ASSERT_EQ(holes, 1);

	ASSERT_TRUE(play(hole));
	SharedReportRecorder recorder;
	std::vector<Sint32> out;
	bool saw_error_while_playing = false;
	for (int round = 0; round < 200 && stream->get_status() != AudioStream::STOP; round++) {
		size_t reports = recorder.messages().size();
		stream->poll(0.033f);
		if (recorder.messages().size() > reports)
			saw_error_while_playing = stream->get_status() == AudioStream::PLAY;
		std::vector<Sint32> block = mix(1024);
		out.insert(out.end(), block.begin(), block.end());
	}
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Error reading OGG Vorbis File" }));
	EXPECT_TRUE(saw_error_while_playing);
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	size_t heard_count = 2 * (hole.frames.size() - 1);
	ASSERT_GE(out.size() / 2, heard_count);
	EXPECT_EQ(slice(out, 0, heard_count), heard_half_rate(hole.frames, 0, heard_count));
}

TEST_F(OggStreamTest, BrokenFilesEndCleanly) {
	std::string stereo = files->read_file(files->stereo_44100.path);
	std::vector<std::pair<size_t, size_t>> pages = ogg_pages(stereo);
	ASSERT_GE(pages.size(), 3u);
	std::string long_file = files->read_file(files->mono_22050_long.path);
	std::vector<std::pair<size_t, size_t>> long_pages = ogg_pages(long_file);
	ASSERT_GE(long_pages.size(), 5u);

	std::string last_damaged = stereo;
	last_damaged[pages.back().first + pages.back().second / 2] ^= 0xFF;
	files->write_file("last_damaged.ogg", last_damaged);
	// Cut inside the last page: the decoder finds the end of what is there.
	files->write_file("cut_in_audio.ogg", long_file.substr(0, long_pages.back().first + 100));
	files->write_file("cut_short_of_audio.ogg", stereo.substr(0, pages.back().first + pages.back().second / 2));

	struct Case {
		const char *name;
		std::string path;
		bool loop;
	};
	const Case cases[] = {
		{ "last page damaged", files->path_of("last_damaged.ogg"), false },
		{ "cut inside the audio", files->path_of("cut_in_audio.ogg"), false },
		{ "cut inside the audio, looping", files->path_of("cut_in_audio.ogg"), true },
		{ "cut before any whole audio page", files->path_of("cut_short_of_audio.ogg"), false },
		{ "no frames at all", files->no_frames.path, false },
		// Would restart at its end for ever within one poll.
		{ "no frames at all, looping", files->no_frames.path, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		renew_stream();
		OggFile file;
		file.path = c.path;
		file.frames = decode_ring_frames(c.path);
		ReportRecorder quiet;
		ASSERT_TRUE(play(file, c.loop));
		if (c.loop && !file.frames.empty()) {
			// It loops: several laps of what is left, then stopped by hand.
			EXPECT_EQ(play_out(40, 4096), AudioStream::PLAY);
			EXPECT_GT(stream->get_repeats(), 1);
			stream->stop();
		} else {
			EXPECT_EQ(play_out(100, 4096), AudioStream::STOP);
			EXPECT_EQ(stream->get_repeats(), 0);
		}
		EXPECT_EQ(stream->get_signal_count(), 0);
		EXPECT_EQ(CountingFileAccess::open_files, 0);
	}
}

TEST_F(OggStreamTest, AFileTooSlowForTheResamplerPlaysAtItsSlowestStep) {
	// 1 Hz on a 44100 Hz server is a step of 8192 / 44100, which is 0 in
	// whole units: the output would divide by it.
	std::string slow = files->read_file(files->stereo_44100.path);
	std::vector<std::pair<size_t, size_t>> pages = ogg_pages(slow);
	ASSERT_GE(pages.size(), 1u);
	slow.replace(pages[0].first + 40, 4, std::string("\x01\x00\x00\x00", 4));
	reseal_page(slow, pages[0].first, pages[0].second);
	files->write_file("one_hertz.ogg", slow);
	OggFile file;
	file.path = files->path_of("one_hertz.ogg");
	file.frames = decode_ring_frames(file.path);
	ASSERT_FALSE(file.frames.empty());

	ASSERT_TRUE(play(file));
	stream->poll(0.033f);
	// One step is 1/8192 of a frame: the first block stays between ring
	// frames 0 and 1.
	std::vector<Sint32> out = mix(4);
	const RingFrame &a = file.frames[0];
	const RingFrame &b = file.frames[1];
	for (int k = 0; k < 4; k++) {
		SCOPED_TRACE(k);
		EXPECT_EQ(out[size_t(k) * 2], heard((a.left + shift_right((b.left - a.left) * (k + 1), 13)) * 255));
		EXPECT_EQ(out[size_t(k) * 2 + 1], heard((a.right + shift_right((b.right - a.right) * (k + 1), 13)) * 255));
	}
	stream->poll(0.033f);
	EXPECT_EQ(stream->get_status(), AudioStream::PLAY);
}

TEST_F(OggStreamTest, AStreamDestroyedWhilePlayingLetsGoFirst) {
	ASSERT_TRUE(play(files->stereo_44100, true));
	stream->poll(0.033f);
	mix(500);
	ASSERT_EQ(frame_signal->get_connection_count(), 1);
	pool_delete(stream);
	stream = nullptr;
	EXPECT_EQ(frame_signal->get_connection_count(), 0);
	EXPECT_EQ(CountingFileAccess::open_files, 0);
	frame_signal->call(0.033f);
	EXPECT_EQ(mix(100), silence(100));
}

// A stream played before any scene main loop exists (at the top of a main
// script) has no frame signal to refill on: the loop made later connects
// it, as start-up's notice of a new loop does, and so does the next loop
// once that one is gone while the stream still plays.
TEST_F(OggStreamTest, AStreamPlayedBeforeAnyMainLoopRefillsOnTheNextLoopMade) {
	const std::vector<RingFrame> &ring = files->stereo_44100.frames;
	current_frame_signal = nullptr; // no loop yet
	ASSERT_TRUE(play(files->stereo_44100, true));
	EXPECT_EQ(stream->get_signal_count(), 1); // the server's output only
	EXPECT_EQ(mix(100), silence(100));

	for (int loop = 0; loop < 2; loop++) {
		SCOPED_TRACE(loop);
		frame_signal.reset(new Signal<Method1<float>>);
		current_frame_signal = frame_signal.get();
		AudioStreamOGGVorbis::connect_playing_polls();
		EXPECT_EQ(frame_signal->get_connection_count(), 1);
		EXPECT_EQ(stream->get_signal_count(), 2);
		// Asked again, it stays connected once.
		AudioStreamOGGVorbis::connect_playing_polls();
		EXPECT_EQ(frame_signal->get_connection_count(), 1);
		frame_signal->call(0.033f);
		EXPECT_EQ(mix(100), heard_frames(ring, 1, 100));
		// The loop goes (its signal lets go of the stream) and the stream
		// plays on, waiting again; it starts over for the next loop.
		frame_signal.reset();
		current_frame_signal = nullptr;
		EXPECT_EQ(stream->get_signal_count(), 1);
		EXPECT_EQ(stream->get_status(), AudioStream::PLAY);
		stream->stop();
		stream->play();
	}
}

// Only streams in PLAY or PAUSE wait for a loop; a stream that stopped, was
// cleared or was destroyed while it waited leaves no trace for the loop.
TEST_F(OggStreamTest, OnlyStreamsThatStillPlayWaitForAMainLoop) {
	String path = engine_path(files->stereo_44100.path);
	struct Case {
		const char *what;
		void (*before_the_loop)(AudioStreamOGGVorbis *p_stream, const String &p_path);
		bool connected;
	};
	const Case cases[] = {
		{ "loaded, never played", [](AudioStreamOGGVorbis *s, const String &p) { s->load_stream(p); }, false },
		{ "playing", [](AudioStreamOGGVorbis *s, const String &p) { s->load_stream(p); s->play(); }, true },
		{ "paused", [](AudioStreamOGGVorbis *s, const String &p) { s->load_stream(p); s->play(); s->pause(); }, true },
		{ "stopped", [](AudioStreamOGGVorbis *s, const String &p) { s->load_stream(p); s->play(); s->stop(); }, false },
		{ "file cleared", [](AudioStreamOGGVorbis *s, const String &p) { s->load_stream(p); s->play(); s->set("file", ""); }, false },
		{ "cleared", [](AudioStreamOGGVorbis *s, const String &p) { s->load_stream(p); s->play(); s->clear_stream(); }, false },
		{ "loaded again", [](AudioStreamOGGVorbis *s, const String &p) { s->load_stream(p); s->play(); s->load_stream(p); }, false },
		{ "played again", [](AudioStreamOGGVorbis *s, const String &p) { s->load_stream(p); s->play(); s->stop(); s->play(); }, true },
		{ "refused", [](AudioStreamOGGVorbis *s, const String &p) { s->set("file", "/no/such/file.ogg"); s->play(); }, false },
	};
	ReportRecorder recorder; // the refused file's reports
	current_frame_signal = nullptr;
	// A stream destroyed while it waits, between others that wait: the
	// list closes over it.
	std::vector<AudioStreamOGGVorbis *> streams;
	for (const Case &c : cases) {
		streams.push_back(pool_new(AudioStreamOGGVorbis));
		c.before_the_loop(streams.back(), path);
		AudioStreamOGGVorbis *gone = pool_new(AudioStreamOGGVorbis);
		gone->load_stream(path);
		gone->play();
		pool_delete(gone);
	}

	frame_signal.reset(new Signal<Method1<float>>);
	current_frame_signal = frame_signal.get();
	AudioStreamOGGVorbis::connect_playing_polls();
	int connected = 0;
	for (size_t i = 0; i < streams.size(); i++) {
		SCOPED_TRACE(cases[i].what);
		bool listens = streams[i]->get_signal_count() == 2;
		EXPECT_EQ(listens, cases[i].connected);
		connected += cases[i].connected ? 1 : 0;
	}
	EXPECT_EQ(frame_signal->get_connection_count(), connected);
	frame_signal->call(0.033f);
	for (AudioStreamOGGVorbis *s : streams)
		pool_delete(s);
	EXPECT_EQ(frame_signal->get_connection_count(), 0);
	AudioStreamOGGVorbis::connect_playing_polls();
	EXPECT_EQ(frame_signal->get_connection_count(), 0);
}

TEST_F(OggStreamTest, TremorCallbacksOverTheFileAccess) {
	files->write_file("ten.bin", "0123456789");
	FileAccess *file = FileAccess::create();
	ASSERT_EQ(file->open(engine_path(files->path_of("ten.bin")), FileAccess::READ), OK);

	struct Seek {
		Sint64 offset;
		int whence;
		int result;
		long pos; // afterwards
	};
	const Seek seeks[] = {
		{ 3, SEEK_SET, 0, 3 },
		{ 2, SEEK_CUR, 0, 5 },
		{ -1, SEEK_END, 0, 9 },
		{ -10, SEEK_CUR, -1, 9 }, // before the start: refused, the position kept
		{ 0x100000000ll, SEEK_SET, -1, 9 },
		{ 0, SEEK_END, 0, 10 },
		{ 4, 7, -1, 10 },
	};
	for (const Seek &s : seeks) {
		SCOPED_TRACE(::testing::Message() << s.offset << " from " << s.whence);
		ReportRecorder recorder;
		EXPECT_EQ(AudioStreamOGGVorbis::tremor_seek(file, s.offset, s.whence), s.result);
		EXPECT_EQ(AudioStreamOGGVorbis::tremor_tell(file), s.pos);
		EXPECT_EQ(recorder.messages(), s.whence == 7 ? std::vector<std::string>{ "BUG, wtf was whence set to?\n" } : std::vector<std::string>());
	}

	char buffer[8] = {};
	ASSERT_EQ(AudioStreamOGGVorbis::tremor_seek(file, 7, SEEK_SET), 0);
	EXPECT_EQ(AudioStreamOGGVorbis::tremor_read(buffer, 1, 5, file), 3u); // the read that met the end gave nothing
	EXPECT_EQ(std::string(buffer, 3), "789");
	EXPECT_EQ(AudioStreamOGGVorbis::tremor_read(buffer, 1, 5, file), 0u); // at the end before reading
	ASSERT_EQ(AudioStreamOGGVorbis::tremor_seek(file, 1, SEEK_SET), 0);
	EXPECT_EQ(AudioStreamOGGVorbis::tremor_read(buffer, 2, 2, file), 4u);
	EXPECT_EQ(std::string(buffer, 4), "1234");

	EXPECT_EQ(AudioStreamOGGVorbis::tremor_close(file), 0);
	EXPECT_FALSE(file->is_open());
	EXPECT_EQ(AudioStreamOGGVorbis::tremor_close(file), 0);
	EXPECT_EQ(AudioStreamOGGVorbis::tremor_read(buffer, 1, 4, file), 0u);
	EXPECT_EQ(AudioStreamOGGVorbis::tremor_seek(file, 0, SEEK_SET), -1);
	EXPECT_EQ(AudioStreamOGGVorbis::tremor_tell(file), -1);
	pool_delete(file);
}

// Registered as the persistent type that supplies "AudioStream".
class OggStreamTypeTest : public PersistTest {};

TEST_F(OggStreamTypeTest, RegisteredAsAnAudioStream) {
	persist->register_type("AudioStreamOGGVorbis", AudioStreamOGGVorbis::instance_func, false, IAPI::MethodInfo(), "AudioStream");
	List<String> suppliers;
	persist->get_suppliers("AudioStream", &suppliers);
	ASSERT_EQ(suppliers.size(), 1);
	EXPECT_EQ(utf8_of(suppliers.begin()->get()), "AudioStreamOGGVorbis");
	IRef<AudioStream> stream = persist->instance_type("AudioStreamOGGVorbis");
	ASSERT_FALSE(stream.is_null());
	EXPECT_EQ(stream->get_status(), AudioStream::STOP);
	EXPECT_EQ(stream->get_audio_type(), AudioStream::MUSIC);
	EXPECT_TRUE(stream->has_loop());
}
