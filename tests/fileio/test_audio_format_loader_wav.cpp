/*
 * Tests WAV loading from file bytes to stored sample. Each case builds a file from the fixture
 * helpers, writes it to the test folder, loads it through AudioLoader and looks at the software
 * sample store. Accepted files are compared by format, channels, rate and sample bytes; refused
 * ones must give -1, the exact reports, and leave neither a sample nor memory behind. The store is
 * not passed to the loader: creating it in SetUp is all a test does to provide it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_sample_manager_software.h"
#include "fileio/audio_format_loader_wav.h"
#include "tests/fileio/fileio_test_support.h"
#include "tests/fileio/wav_fixtures.h"
#include "tests/support/report_recorder.h"
#include "tests/support/test_text.h"

class WavLoaderTest : public FileioTest {
protected:
	AudioSampleManagerSoftware *store = nullptr;
	AudioFormatLoaderWAV loader;

	void SetUp() override {
		FileioTest::SetUp();
		// 65536 as the store's size; the last test relies on 70000 bytes being too many.
		store = new AudioSampleManagerSoftware(1 << 16);
	}
	void TearDown() override {
		delete store;
		FileioTest::TearDown();
	}

	// Reuses one file name, so each call replaces the file of the case before.
	AudioSampleID load(const std::string &p_bytes) {
		dir.write_file("test.wav", p_bytes);
		return AudioLoader::load_sample(path("test.wav"));
	}

	// Adds up check() over the ids 0 to MAX_SAMPLES - 1, so 0 means no sample stayed in the store.
	int active_samples() const {
		int count = 0;
		for (int i = 0; i < AudioSampleManagerSoftware::MAX_SAMPLES; i++)
			count += store->check(i);
		return count;
	}

	// The length counts frames, so stereo doubles the values: 2 stereo frames of 16 bits need 2 x
	// 2 x 2 = 8 bytes.
	std::vector<Uint8> fetch(AudioSampleID p_id) const {
		int values = store->get_length(p_id) * (store->is_stereo(p_id) ? 2 : 1);
		int size = store->get_format(p_id) == AUDIO_SAMPLE_FORMAT_PCM16 ? 2 : 1;
		std::vector<Uint8> data(size_t(values * size));
		store->fetch(p_id, data.data());
		return data;
	}
};

static std::vector<Uint8> pcm16(std::initializer_list<int> p_values) {
	std::vector<Uint8> out;
	for (int v : p_values) {
		Sint16 s = Sint16(v);
		Uint8 b[2];
		// Copied in the host's byte order, the form in which the expected bytes are compared with
		// the store's.
		memcpy(b, &s, 2);
		out.push_back(b[0]);
		out.push_back(b[1]);
	}
	return out;
}

TEST_F(WavLoaderTest, LoadsPcmIntoTheStore) {
	// Little-endian, as WAV stores samples: 01 00 is 1, FF 7F is 32767, 00 80 is -32768 and FE FF
	// is -2.
	const std::string mono16 = bytes({ 0x01, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0xFE, 0xFF });
	struct Case {
		const char *name;
		std::string file;
		int format;
		bool stereo;
		int rate;
		std::vector<Uint8> data;
	};
	// The 24-bit bytes 56 34 12 lose the low 56 and become 0x1234. Unsigned 8-bit samples have
	// their middle at 0x80, so 0x80 becomes 0x00, 0xFF becomes 0x7F and 0x00 becomes 0x80. In the
	// half-frame case a stereo frame takes 4 bytes, so 10 bytes hold two frames and the last 2 are
	// dropped.
	const Case cases[] = {
		{ "16-bit mono", riff(fmt(1, 1, 22050, 16) + chunk("data", mono16)), AUDIO_SAMPLE_FORMAT_PCM16, false, 22050,
				pcm16({ 1, 32767, -32768, -2 }) },
		{ "24-bit stereo keeps the top 16 bits", riff(fmt(1, 2, 44100, 24) + chunk("data", bytes({ 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F }))),
				AUDIO_SAMPLE_FORMAT_PCM16, true, 44100, pcm16({ 0x1234, -32768, -1, 32767 }) },
		{ "32-bit mono", riff(fmt(1, 1, 8000, 32) + chunk("data", bytes({ 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80 }))),
				AUDIO_SAMPLE_FORMAT_PCM16, false, 8000, pcm16({ 0x1234, -32768 }) },
		{ "8-bit becomes signed", riff(fmt(1, 1, 11025, 8) + chunk("data", bytes({ 0x80, 0xFF, 0x00, 0x01 }))),
				AUDIO_SAMPLE_FORMAT_PCM8, false, 11025, { 0x00, 0x7F, 0x80, 0x81 } },
		{ "18-byte fmt", riff(fmt(1, 1, 22050, 16, 2) + chunk("data", mono16)), AUDIO_SAMPLE_FORMAT_PCM16, false, 22050,
				pcm16({ 1, 32767, -32768, -2 }) },
		{ "40-byte fmt", riff(fmt(1, 1, 22050, 16, 24) + chunk("data", mono16)), AUDIO_SAMPLE_FORMAT_PCM16, false, 22050,
				pcm16({ 1, 32767, -32768, -2 }) },
		{ "odd LIST chunk skipped with its pad byte", riff(fmt(1, 1, 22050, 16) + chunk("LIST", "abc") + chunk("data", mono16)),
				AUDIO_SAMPLE_FORMAT_PCM16, false, 22050, pcm16({ 1, 32767, -32768, -2 }) },
		{ "only the first fmt counts", riff(fmt(1, 1, 22050, 16) + fmt(1, 2, 8000, 8) + chunk("data", mono16)),
				AUDIO_SAMPLE_FORMAT_PCM16, false, 22050, pcm16({ 1, 32767, -32768, -2 }) },
		{ "a half frame at the end is dropped", riff(fmt(1, 2, 22050, 16) + chunk("data", mono16 + bytes({ 9, 9 }))),
				AUDIO_SAMPLE_FORMAT_PCM16, true, 22050, pcm16({ 1, 32767, -32768, -2 }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		AudioFormatLoaderWAV wav;
		// Each case has its own loader, so the one registered before, now destroyed, must go
		// first.
		AudioLoader::reset_for_tests();
		AudioLoader::add_audio_format_loader(&wav);
		ReportRecorder recorder;
		AudioSampleID id = load(c.file);
		// ASSERT, because the id is used for every query below.
		ASSERT_GE(id, 0);
		EXPECT_EQ(recorder.count(), 0u);
		EXPECT_EQ(store->get_format(id), c.format);
		EXPECT_EQ(store->is_stereo(id), c.stereo);
		EXPECT_EQ(store->get_mix_rate(id), c.rate);
		EXPECT_EQ(fetch(id), c.data);
		// Gives the sample's place back, so the cases do not fill the store between them.
		store->free(id);
	}
}

TEST_F(WavLoaderTest, RefusesWhatItCannotPlay) {
	// Fits a 16-bit mono format, so in the cases using it the refusal comes from the header or the
	// chunk order.
	const std::string data4 = chunk("data", bytes({ 1, 0, 2, 0 }));
	// Added to a 32-bit position, 0xFFFFFFF8 acts as -8, which leads back to the start of this
	// same chunk header.
	std::string huge_junk = "junk" + le32(0xFFFFFFF8u) + "xxxx";
	struct Case {
		const char *name;
		std::string file;
		std::vector<std::string> reports;
	};
	// Wrong RIFF or WAVE marks give no report, as the file is simply not recognised. 0x7FFFFFF0 is
	// the 2147483632 in the message. A rate of 0x80000000 is negative as a signed 32-bit number,
	// so it meets the same check as 0, while 0xFFFFFF is the lowest rate the upper check refuses.
	const Case cases[] = {
		{ "data before fmt", riff(data4 + fmt(1, 1, 22050, 16)), { "'data' chunk before 'format' chunk found." } },
		{ "float samples", riff(fmt(3, 1, 22050, 32) + data4), { "Format not supported for WAVE file (not PCM)" } },
		{ "three channels", riff(fmt(1, 3, 22050, 16) + data4), { "Format not supported for WAVE file (not stereo or mono)" } },
		{ "0 bits", riff(fmt(1, 1, 22050, 0) + data4), { "Strange number of bits in sample (not 8,16,24,32)" } },
		{ "12 bits", riff(fmt(1, 1, 22050, 12) + data4), { "Strange number of bits in sample (not 8,16,24,32)" } },
		{ "40 bits", riff(fmt(1, 1, 22050, 40) + data4), { "Strange number of bits in sample (not 8,16,24,32)" } },
		{ "no RIFF", "RIFX" + riff(fmt(1, 1, 22050, 16) + data4).substr(4), {} },
		{ "no WAVE", riff(fmt(1, 1, 22050, 16) + data4).replace(8, 4, "AVI "), {} },
		{ "empty file", "", {} },
		{ "no data chunk", riff(fmt(1, 1, 22050, 16)), { "EOF REACH" } },
		{ "a chunk size that would wrap the position", riff(fmt(1, 1, 22050, 16) + huge_junk), { "EOF REACH" } },
		{ "data larger than the file", riff(fmt(1, 1, 22050, 16)) + "data" + le32(0x7FFFFFF0u) + "abcd",
				{ "WAVE 'data' chunk claims 2147483632 bytes, only 4 left in the file" } },
		{ "empty data chunk", riff(fmt(1, 1, 22050, 16) + chunk("data", "")),
				{ "Condition ' p_len<=0 ' failed. returned: AUDIO_SAMPLE_INVALID_ID" } },
		// The store keeps no rate it cannot play; nor is the sample kept.
		{ "a rate of 0", riff(fmt(1, 1, 0, 16) + data4), { "Condition ' p_freq<=0 ' failed." } },
		{ "a rate past 31 bits", riff(fmt(1, 1, 0x80000000u, 16) + data4), { "Condition ' p_freq<=0 ' failed." } },
		{ "a rate of 24 bits", riff(fmt(1, 1, 0xFFFFFF, 16) + data4), { "Condition ' p_freq>=0xFFFFFF ' failed." } },
	};
	AudioLoader::add_audio_format_loader(&loader);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Read anew for each case, so a leak is pinned to the file that caused it.
		long before = memory_in_use();
		ReportRecorder recorder;
		EXPECT_EQ(load(c.file), -1);
		EXPECT_EQ(recorder.messages(), c.reports);
		EXPECT_EQ(active_samples(), 0);
		EXPECT_EQ(memory_in_use(), before);
	}
}

TEST_F(WavLoaderTest, OpenFailureAndAFullStoreGiveMinusOne) {
	AudioLoader::add_audio_format_loader(&loader);
	{
		ReportRecorder recorder;
		EXPECT_EQ(AudioLoader::load_sample(path("missing.wav")), -1);
		// A file that cannot be opened is passed over silently, like one of another format.
		EXPECT_EQ(recorder.count(), 0u);
	}
	// A sample bigger than the store's memory: the store refuses, nothing stays.
	std::string big(70000, '\x10');
	ReportRecorder recorder;
	// 8-bit mono takes one byte a sample, so this needs 70000 bytes.
	EXPECT_EQ(load(riff(fmt(1, 1, 22050, 8) + chunk("data", big))), -1);
	EXPECT_EQ(active_samples(), 0);
}
