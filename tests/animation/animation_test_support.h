// Test support for the animation resources: the object registry with
// "Animation" and "AnimationSet" registered as the engine registers them, a
// static pool that counts allocations, a folder-of-files object database
// for round trips, and small readers that turn engine lists into what gtest
// compares.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/animation.h"
#include "animation/animation_set.h"
#include "fileio/iapi_db_file.h"
#include "tests/types/iapi/persist_test_support.h"

typedef std::vector<std::string> Lines;

// Records every path property_changed_signal carries.
class ChangeWatcher : public SignalTarget {
public:
	Lines changed;
	void on_changed(const String &p_path) { changed.push_back(utf8_of(p_path)); }
	void watch(IAPI *p_obj) { p_obj->property_changed_signal.connect(Method1<const String &>(this, &ChangeWatcher::on_changed)); }
};

class AnimationTest : public PersistTest {
protected:
	FailingStaticPool *pool = nullptr; // counts every allocation asked of it
	IAPI_DB_File *db = nullptr;

	MemoryPoolStaticMalloc *make_static_pool() override;
	void SetUp() override;
	void TearDown() override;

	// A new animation with the given tracks, made by add_track.
	static IRef<Animation> make_animation(std::initializer_list<const char *> p_tracks = {});
	static IRef<AnimationSet> make_set();
	// A folder-of-files database over the test's folder, installed in the
	// registry; it goes with the test.
	IAPI_DB_File *open_db();

	// The paths of get_property_list, in order.
	static Lines property_paths(IAPI *p_obj);
	// "path=<byte form of the value>" for every listed property: two
	// objects with equal states give equal lines.
	static Lines property_state(IAPI *p_obj);
};

// Engine lists and values as gtest-friendly values.
Lines lines_of(const List<String> &p_list);
std::vector<float> floats_of(const Variant &p_real_array);
Variant real_array(std::initializer_list<double> p_reals);
Variant variant_array(std::initializer_list<Variant> p_elements);
Variant string_array(std::initializer_list<const char *> p_strings);
