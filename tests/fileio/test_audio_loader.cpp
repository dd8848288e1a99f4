/*
 * Tests the registry of audio loaders: the order of asking, the limit of eight, and who frees the
 * file access. The fakes do not open the file, so the paths need not exist; each appends its tag
 * to a shared list, keeps the pointer it was given and returns a preset answer. Any answer but -1
 * ends the search and becomes the result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "fileio/audio_loader.h"
#include "os/file_access.h"
#include "tests/fileio/fileio_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// Answers with a fixed result and notes what it was given.
class FakeAudioLoader : public AudioFormatLoader {
public:
	AudioSampleID answer;
	std::vector<int> *calls;
	int tag;
	// Only compared, not followed, since a file access made by the registry no longer exists after
	// the call.
	FileAccess *given = nullptr;

	AudioSampleID load_sample(String p_path, FileAccess *p_file) override {
		calls->push_back(tag);
		given = p_file;
		return answer;
	}
	FakeAudioLoader(AudioSampleID p_answer, std::vector<int> *p_calls, int p_tag) :
			answer(p_answer), calls(p_calls), tag(p_tag) {}
};

} // namespace

class AudioLoaderTest : public FileioTest {};

TEST_F(AudioLoaderTest, AsksInOrderUntilOneTakesTheFile) {
	struct Case {
		std::vector<AudioSampleID> answers;
		AudioSampleID want;
		std::vector<int> asked;
	};
	// In the first case loader 0 answers -1 and loader 1 answers 7, so loader 2 with its 9 is not
	// asked.
	const Case cases[] = {
		{ { -1, 7, 9 }, 7, { 0, 1 } },
		{ { 3, 7 }, 3, { 0 } },
		{ { -1, -1, -1 }, -1, { 0, 1, 2 } },
		{ {}, -1, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.want);
		// The registry outlives each case, while the loaders it points to do not.
		AudioLoader::reset_for_tests();
		std::vector<int> asked;
		std::vector<FakeAudioLoader> loaders;
		// Keeps the elements where they are, because their addresses are registered while the
		// vector grows.
		loaders.reserve(c.answers.size());
		for (size_t i = 0; i < c.answers.size(); i++) {
			loaders.emplace_back(c.answers[i], &asked, int(i));
			AudioLoader::add_audio_format_loader(&loaders.back());
		}
		ReportRecorder recorder;
		EXPECT_EQ(AudioLoader::load_sample(path("any.wav")), c.want);
		EXPECT_EQ(asked, c.asked);
		EXPECT_EQ(recorder.count(), 0u); // not recognised is no error
	}
}

TEST_F(AudioLoaderTest, NinthLoaderIsRefused) {
	std::vector<int> asked;
	std::vector<FakeAudioLoader> loaders;
	loaders.reserve(9);
	for (int i = 0; i < 9; i++)
		loaders.emplace_back(-1, &asked, i);
	for (int i = 0; i < 8; i++)
		AudioLoader::add_audio_format_loader(&loaders[i]);
	ReportRecorder recorder;
	AudioLoader::add_audio_format_loader(&loaders[8]);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' loader_count==MAX_LOADERS ' failed." });
	// With every answer -1 the search runs through the whole registry, so the list shows that the
	// first eight remain and the ninth is absent.
	AudioLoader::load_sample(path("any.wav"));
	EXPECT_EQ(asked, (std::vector<int>{ 0, 1, 2, 3, 4, 5, 6, 7 }));
}

TEST_F(AudioLoaderTest, FileAccessIsMadeAndFreedOnlyWhenNoneIsGiven) {
	std::vector<int> asked;
	FakeAudioLoader loader(-1, &asked, 0);
	AudioLoader::add_audio_format_loader(&loader);

	// Taken after registering, so that only the load itself can change the figure.
	long before = memory_in_use();
	AudioLoader::load_sample(path("any.wav"));
	EXPECT_NE(loader.given, nullptr);
	EXPECT_EQ(memory_in_use(), before);

	FileAccess *mine = FileAccess::create();
	AudioLoader::load_sample(path("any.wav"), mine);
	EXPECT_EQ(loader.given, mine);
	pool_delete(mine); // still ours: the registry did not free it

	// Without a driver the hook reports and the loaders get no file access.
	FileAccess::create_func = nullptr;
	ReportRecorder recorder;
	EXPECT_EQ(AudioLoader::load_sample(path("any.wav")), -1);
	// The pointer still held the earlier file access before this call, so null shows that the
	// loader was asked even without one.
	EXPECT_EQ(loader.given, nullptr);
	EXPECT_TRUE(recorder.has("Condition ' !create_func ' failed. returned: 0"));
}
