// Loading: the one-time start, failures that return false with a reason,
// documents side by side, and libxml2 staying silent.
#include <cstdlib>
#include <memory>

#include "collada_test_support.h"

using namespace ColladaReader;
using collada_test::ColladaTest;
using collada_test::data_path;

// A plain TEST rather than TEST_F, because the fixture's SetUp would start the reader first.
TEST(ColladaStart, LoadingBeforeTheStartFails) {
	// The threadsafe style runs this statement in a freshly started copy of
	// the test program, where no earlier test has started the reader.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	// The child process reports back through its exit code alone, so all the conditions are folded
	// into one value: 0 when each holds, 1 otherwise.
	EXPECT_EXIT(
			{
				Document document;
				bool loaded = document.load(data_path("scene.dae"));
				bool as_expected = !is_initialized() && !loaded && !document.get_error_text().empty() &&
						document.get_visual_scene_root() == nullptr;
				std::exit(as_expected ? 0 : 1);
			},
			::testing::ExitedWithCode(0), "");
}

TEST_F(ColladaTest, StartingTwiceIsHarmless) {
	// SetUp has already started the reader, so these are further starts on top of that one.
	initialize();
	initialize();
	EXPECT_TRUE(is_initialized());
	Document document;
	EXPECT_TRUE(document.load(data_path("scene.dae"))) << document.get_error_text();
}

TEST_F(ColladaTest, FailedLoadsSayWhy) {
	struct Case {
		const char *what;
		std::string path;
		const char *error_part;
	};
	// The write calls run while the table is built, so the documents exist before the first load.
	// Only part of each message is compared, leaving room for paths and parser details.
	const Case cases[] = {
		{ "missing file", folder + "/nothing.dae", "cannot open" },
		{ "a folder", folder, "not a regular file" },
		{ "not XML", write("text.dae", "this is not XML at all"), "XML error at line 1" },
		{ "empty", write("empty.dae", ""), "XML error" },
		{ "other root", write("other.dae", "<?xml version=\"1.0\"?><scene><node/></scene>"), "not <COLLADA>" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Document document;
		EXPECT_FALSE(document.load(c.path));
		EXPECT_NE(document.get_error_text().find(c.error_part), std::string::npos) << document.get_error_text();
		EXPECT_EQ(document.get_visual_scene_root(), nullptr);
	}
}

TEST_F(ColladaTest, ValidDocumentLoadsWithoutErrors) {
	Document document;
	EXPECT_TRUE(document.load(data_path("scene.dae")));
	EXPECT_EQ(document.get_error_text(), "");
	EXPECT_TRUE(document.get_errors().empty());
	ASSERT_NE(document.get_visual_scene_root(), nullptr);
	EXPECT_EQ(document.get_visual_scene_root()->get_document(), &document);
}

TEST_F(ColladaTest, DocumentWithoutSceneHasNoRoot) {
	Document document;
	// A missing scene is not a load failure: the call returns true and the null root is the only
	// sign. Callers must check for it separately.
	EXPECT_TRUE(document.load(write("library.dae", "<COLLADA><asset/><library_geometries/></COLLADA>")))
			<< document.get_error_text();
	EXPECT_EQ(document.get_visual_scene_root(), nullptr);
}

TEST_F(ColladaTest, DocumentsStayUsableSideBySide) {
	Document scene;
	// Held by pointer so that it can be destroyed while the other document is still in use. If the
	// two shared nodes or parser state, the reads through root after the reset would show it.
	std::unique_ptr<Document> skinned(new Document);
	ASSERT_TRUE(scene.load(data_path("scene.dae"))) << scene.get_error_text();
	ASSERT_TRUE(skinned->load(data_path("skinned.dae"))) << skinned->get_error_text();
	const Node *root = scene.get_visual_scene_root();
	EXPECT_EQ(skinned->get_visual_scene_root()->get_name(), "Skinned");
	skinned.reset();
	EXPECT_EQ(root->get_name(), "MainScene");
	EXPECT_EQ(root->get_child_count(), 3u);
	EXPECT_EQ(root->get_child(0)->get_name(), "Parent");
}

TEST_F(ColladaTest, FailedLoadKeepsWhatWasLoaded) {
	Document document;
	ASSERT_TRUE(document.load(data_path("scene.dae")));
	const Node *root = document.get_visual_scene_root();
	// The elements are left unclosed, so parsing fails. The comparison below is by address: the
	// old tree itself must survive, not an equal copy.
	EXPECT_FALSE(document.load(write("bad.dae", "<COLLADA><scene>")));
	EXPECT_FALSE(document.get_error_text().empty());
	EXPECT_EQ(document.get_visual_scene_root(), root);
	EXPECT_EQ(root->get_name(), "MainScene");
	// A later good load clears the errors.
	EXPECT_TRUE(document.load(data_path("geometry.dae")));
	EXPECT_EQ(document.get_error_text(), "");
	// The root is fetched again, because the earlier pointer belongs to the scene that this load
	// replaced.
	EXPECT_EQ(document.get_visual_scene_root()->get_name(), "Bindings");
}

// One document has a mismatched closing tag and the other an undeclared entity, two errors that
// libxml2 would by default print to stderr.
TEST_F(ColladaTest, LibxmlPrintsNothing) {
	std::string broken = write("broken.dae", "<COLLADA><asset></COLLADA>");
	std::string entity = write("entity.dae", "<COLLADA>&undefined;</COLLADA>");
	::testing::internal::CaptureStderr();
	::testing::internal::CaptureStdout();
	Document document;
	bool broken_loaded = document.load(broken);
	bool entity_loaded = document.load(entity);
	// Both captures end before the first expectation, as gtest's own failure messages would
	// otherwise be swallowed with the output.
	std::string out = ::testing::internal::GetCapturedStdout();
	std::string err = ::testing::internal::GetCapturedStderr();
	EXPECT_FALSE(broken_loaded);
	EXPECT_FALSE(entity_loaded);
	EXPECT_EQ(out, "");
	EXPECT_EQ(err, "");
	// The document was last used for the entity file, so its error text must name that entity.
	// This shows the message was collected and not merely suppressed.
	EXPECT_NE(document.get_error_text().find("undefined"), std::string::npos) << document.get_error_text();
}
