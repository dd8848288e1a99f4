#include <gtest/gtest.h>

#include <string>

#include "drivers/posix/file_access_posix.h"
#include "fileio/load_failure.h"
#include "os/path_translator.h"
#include "tests/fileio/fileio_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// A file that is there but that the system will not open, as one without
// read permission is (the tests may run as a user who reads everything).
class RefusingFile : public FileAccessPosix {
public:
	Error open(String p_path, int p_mode) override { return ERR_FILE_NO_PERMISSION; }
};

// "snd://" names the test's folder.
std::string sound_root;
String prefixed_path(const String &p_path) {
	return p_path.find("snd://") == 0 ? String::from_utf8(sound_root.c_str()) + "/" + p_path.right(5) : p_path;
}

} // namespace

class LoadFailureTest : public FileioTest {};

// One report: the kind, the path given, the file it stands for and why.
TEST_F(LoadFailureTest, NamesThePathTheFileAndWhy) {
	dir.write_file("words.ogg", "not a sound at all");
	dir.write_file("locked.ogg", "any bytes: the file never opens");
	sound_root = dir.get_path();
	path_translator_func = prefixed_path;
	RefusingFile refusing;
	struct Case {
		std::string path;
		Error error;
		FileAccess *file;
		std::string report;
	};
	const Case cases[] = {
		{ "snd://missing.ogg", ERR_FILE_CANT_OPEN, nullptr, "Ogg Vorbis file not loaded: snd://missing.ogg (" + dir / "missing.ogg" + "): missing" },
		{ "snd://words.ogg", ERR_FILE_UNRECOGNIZED, nullptr, "Ogg Vorbis file not loaded: snd://words.ogg (" + dir / "words.ogg" + "): not a valid Ogg Vorbis file" },
		{ "snd://locked.ogg", ERR_FILE_CANT_OPEN, &refusing, "Ogg Vorbis file not loaded: snd://locked.ogg (" + dir / "locked.ogg" + "): unreadable" },
		{ "snd://words.ogg", ERR_OUT_OF_MEMORY, nullptr, "Ogg Vorbis file not loaded: snd://words.ogg (" + dir / "words.ogg" + "): out of memory" },
		// A path with no prefix is the file itself: named once.
		{ dir / "missing.ogg", ERR_FILE_CANT_OPEN, nullptr, "Ogg Vorbis file not loaded: " + dir / "missing.ogg" + ": missing" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		ReportRecorder recorder;
		report_load_failure("Ogg Vorbis", String::from_utf8(c.path.c_str()), c.error, c.file);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		EXPECT_FALSE(refusing.is_open());
	}
	// No path names no file.
	ReportRecorder recorder;
	report_load_failure("Ogg Vorbis", String(), ERR_FILE_CANT_OPEN);
	EXPECT_EQ(recorder.count(), 0u);
	path_translator_func = nullptr;
}
