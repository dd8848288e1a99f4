/*
 * Checks the software sample store on its own, without a server: a fixed area of memory that holds
 * sample data under ids from 0 to 255. Each test makes its own store of a chosen size, creates
 * samples in it and reads back what the setters and the data calls left there. Bad calls are
 * checked by their exact report and by the value they answer. The lock hooks are global, so the
 * test that sets them has to clear them again.
 */
#include <gtest/gtest.h>

#include <functional>

#include "audio/audio_lock.h"
#include "audio/audio_sample_manager_software.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

class SampleStore : public PoolTest {};

TEST_F(SampleStore, CreateSizesLengthsAndRecords) {
	AudioSampleManagerSoftware store(1 << 16);
	EXPECT_EQ(AudioSampleManager::get_singleton(), &store);
	struct Case {
		int format;
		bool stereo;
		int frames;
		int free_bytes_taken;
	} cases[] = {
		{ AUDIO_SAMPLE_FORMAT_PCM16, false, 1000, 2008 },
		{ AUDIO_SAMPLE_FORMAT_PCM8, true, 1000, 2008 },
		{ AUDIO_SAMPLE_FORMAT_PCM16, true, 10, 48 },
		{ AUDIO_SAMPLE_FORMAT_PCM8, false, 1, 9 },
	};
	for (const Case &c : cases) {
		// Each sample is freed before the next is made, so every row starts with an empty store.
		AudioSampleID id = store.create(c.format, c.stereo, c.frames);
		ASSERT_GE(id, 0);
		EXPECT_EQ(store.get_length(id), c.frames);
		EXPECT_EQ(store.get_format(id), c.format);
		EXPECT_EQ(store.is_stereo(id), c.stereo);
		EXPECT_EQ(store.get_loop_type(id), AUDIO_SAMPLE_LOOP_NONE);
		EXPECT_EQ(store.get_mix_rate(id), 1);
		store.free(id);
		EXPECT_FALSE(store.check(id));
	}
}

TEST_F(SampleStore, StoreAndFetchKeepTheBytesWithZeroGuards) {
	AudioSampleManagerSoftware store(4096);
	AudioSampleID id = store.create(AUDIO_SAMPLE_FORMAT_PCM16, true, 3);
	const Sint16 data[6] = { 1, -2, 3, -4, 32767, -32768 };
	store.store(id, data);
	Sint16 back[6] = {};
	store.fetch(id, back);
	EXPECT_EQ(memcmp(data, back, sizeof(data)), 0);
	const Uint8 *ptr = static_cast<const Uint8 *>(store.get_data_ptr(id));
	EXPECT_EQ(memcmp(ptr, data, sizeof(data)), 0);
	// Four zero bytes lie on either side of the twelve data bytes: ptr[-4] to ptr[-1] and ptr[12]
	// to ptr[15].
	for (int i = 1; i <= 4; i++) {
		EXPECT_EQ(ptr[-i], 0);
		EXPECT_EQ(ptr[sizeof(data) + i - 1], 0);
	}
}

TEST_F(SampleStore, StoreRunsUnderTheAudioLock) {
	// Static, because a lambda has to capture nothing to turn into a plain function pointer, and
	// it can still reach these.
	static int locks = 0, unlocks = 0;
	audio_lock_func = [] { locks++; };
	audio_unlock_func = [] { unlocks++; };
	AudioSampleManagerSoftware store(4096);
	AudioSampleID id = store.create(AUDIO_SAMPLE_FORMAT_PCM8, false, 4);
	const Sint8 data[4] = { 1, 2, 3, 4 };
	// Counting starts after create, so the three locks are those of store, set_mix_rate and free,
	// one each.
	locks = unlocks = 0;
	store.store(id, data);
	store.set_mix_rate(id, 22050);
	store.free(id);
	EXPECT_EQ(locks, 3);
	EXPECT_EQ(unlocks, 3);
	audio_lock_func = nullptr;
	audio_unlock_func = nullptr;
}

TEST_F(SampleStore, LoopPointsPullEachOther) {
	AudioSampleManagerSoftware store(8192);
	AudioSampleID id = store.create(AUDIO_SAMPLE_FORMAT_PCM8, false, 1000);
	store.set_loop_begin(id, 500);
	EXPECT_EQ(store.get_loop_begin(id), 500);
	// The begin of 500 carries the end along to 501: the end stays at least one frame after the
	// begin.
	EXPECT_EQ(store.get_loop_end(id), 501);
	store.set_loop_end(id, 0);
	// An end of 0 is raised to 1, and the begin drops from 500 to 0 to stay below it.
	EXPECT_EQ(store.get_loop_end(id), 1);
	EXPECT_EQ(store.get_loop_begin(id), 0);
	store.set_loop_end(id, 5000);
	EXPECT_EQ(store.get_loop_end(id), 1000);
	store.set_loop_begin(id, -5);
	EXPECT_EQ(store.get_loop_begin(id), 0);
	store.set_loop_type(id, AUDIO_SAMPLE_LOOP_PING_PONG);
	EXPECT_EQ(store.get_loop_type(id), AUDIO_SAMPLE_LOOP_PING_PONG);
}

TEST_F(SampleStore, MixRateLimits) {
	AudioSampleManagerSoftware store(1024);
	AudioSampleID id = store.create(AUDIO_SAMPLE_FORMAT_PCM8, false, 10);
	ReportRecorder recorder;
	// 16777215 is 0xFFFFFF, the first rate refused; 16777214 is the highest one taken. A refused
	// rate leaves the old one.
	store.set_mix_rate(id, 16777215);
	store.set_mix_rate(id, 0);
	EXPECT_EQ(store.get_mix_rate(id), 1);
	store.set_mix_rate(id, 16777214);
	EXPECT_EQ(store.get_mix_rate(id), 16777214);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' p_freq>=0xFFFFFF ' failed.", "Condition ' p_freq<=0 ' failed." }));
}

TEST_F(SampleStore, RefusalsReportAndAnswer) {
	AudioSampleManagerSoftware store(1 << 16);
	ReportRecorder recorder;
	EXPECT_EQ(store.create(AUDIO_SAMPLE_FORMAT_PCM8, false, 0), AUDIO_SAMPLE_INVALID_ID);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' p_len<=0 ' failed. returned: AUDIO_SAMPLE_INVALID_ID" });
	EXPECT_FALSE(store.check(-1));
	EXPECT_FALSE(store.check(256));

	const int inactive = 7;
	struct Case {
		std::function<long()> call;
		long result;
		const char *message;
	};
	char buffer[4];
	const Case cases[] = {
		{ [&] { store.store(inactive, buffer); return 0L; }, 0, "Condition ' !sample_data[p_id].active ' failed." },
		{ [&] { store.fetch(inactive, buffer); return 0L; }, 0, "Condition ' !sample_data[p_id].active ' failed." },
		{ [&] { store.free(inactive); return 0L; }, 0, "Condition ' !sample_data[p_id].active ' failed." },
		{ [&] { return long(store.get_length(inactive)); }, -1, "Condition ' !sample_data[p_id].active ' failed. returned: -1" },
		{ [&] { store.set_mix_rate(inactive, 100); return 0L; }, 0, "Condition ' !sd.active ' failed." },
		{ [&] { store.set_loop_begin(inactive, 1); return 0L; }, 0, "Condition ' !sd.active ' failed." },
		{ [&] { return long(store.get_loop_end(inactive)); }, -1, "Condition ' !sd.active ' failed. returned: -1" },
		{ [&] { return long(store.get_loop_type(inactive)); }, 0, "Condition ' !sd.active ' failed. returned: AUDIO_SAMPLE_LOOP_NONE" },
		{ [&] { return long(store.get_format(inactive)); }, 0, "Condition ' !sd.active ' failed. returned: AUDIO_SAMPLE_FORMAT_PCM8" },
		{ [&] { return long(store.is_stereo(inactive)); }, 0, "Condition ' !sd.active ' failed. returned: false" },
		{ [&] { return long(store.get_data_ptr(inactive) != nullptr); }, 0, "Condition ' !sample_data[p_id].active ' failed. returned: 0" },
		{ [&] { return long(store.get_mix_rate(300)); }, -1, "Index p_id out of size (MAX_SAMPLES)." },
	};
	for (const Case &c : cases) {
		recorder.clear();
		EXPECT_EQ(c.call(), c.result) << c.message;
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.message });
	}

	// The ids come out from 0 upward, so no refused call above used up a slot. A sample of one
	// byte takes nine with its guards, 2304 in all, so it is the slots that run out and not the
	// area.
	for (int i = 0; i < 256; i++)
		ASSERT_EQ(store.create(AUDIO_SAMPLE_FORMAT_PCM8, false, 1), i);
	recorder.clear();
	EXPECT_EQ(store.create(AUDIO_SAMPLE_FORMAT_PCM8, false, 1), AUDIO_SAMPLE_INVALID_ID);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' smpid==-1 ' failed. returned: AUDIO_SAMPLE_INVALID_ID" });
}

TEST_F(SampleStore, AFullAreaCompactsAndKeepsOtherSamples) {
	AudioSampleManagerSoftware store(100);
	AudioSampleID a = store.create(AUDIO_SAMPLE_FORMAT_PCM8, false, 32); // 40 bytes
	AudioSampleID b = store.create(AUDIO_SAMPLE_FORMAT_PCM8, false, 32);
	Sint8 data[32];
	for (int i = 0; i < 32; i++)
		data[i] = Sint8(i);
	store.store(b, data);
	// Leaves 40 bytes free before b and 20 after it: 60 together, but no single gap of 50.
	store.free(a);
	AudioSampleID c = store.create(AUDIO_SAMPLE_FORMAT_PCM8, false, 42); // 50 bytes: b moves
	ASSERT_GE(c, 0);
	Sint8 back[32];
	// b has moved, yet its id still leads to its data; a pointer from get_data_ptr taken before
	// that create would not.
	store.fetch(b, back);
	EXPECT_EQ(memcmp(back, data, 32), 0);
	ReportRecorder recorder;
	// 40 and 50 of the 100 bytes are taken, and 28 do not fit in the remaining 10.
	EXPECT_EQ(store.create(AUDIO_SAMPLE_FORMAT_PCM8, false, 20), AUDIO_SAMPLE_INVALID_ID);
	EXPECT_FALSE(recorder.messages().empty()); // the area's own report
}
