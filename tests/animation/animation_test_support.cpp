/*
 * Gives the animation tests their fixture and helpers. SetUp registers the animation types with
 * the base fixture's persist, open_db attaches a file database to it when a test wants one, and
 * TearDown undoes that before the base is torn down. The free functions turn engine lists and
 * arrays into standard containers that a test can compare, and build Variant arrays from literals.
 */
#include "tests/animation/animation_test_support.h"

MemoryPoolStaticMalloc *AnimationTest::make_static_pool() {
	// Kept in the fixture too, so a test can reach the same pool that the caller receives.
	pool = new FailingStaticPool;
	return pool;
}

void AnimationTest::SetUp() {
	PersistTest::SetUp();
	// As the engine registers them: shared, no creation hints, no family.
	persist->register_type("Animation", Animation::IAPI_DEFAULT_INSTANCE_FUNC, true);
	persist->register_type("AnimationSet", AnimationSet::instance_func, true);
}

void AnimationTest::TearDown() {
	// Detached first, so that persist never holds a pointer to a deleted database.
	persist->set_db(nullptr);
	if (db)
		pool_delete(db);
	PersistTest::TearDown();
}

IRef<Animation> AnimationTest::make_animation(std::initializer_list<const char *> p_tracks) {
	IRef<Animation> animation;
	animation.create();
	// A refused track fails the test under its name but does not stop it: the remaining tracks are
	// still added.
	for (const char *name : p_tracks)
		EXPECT_GE(animation->add_track(name), 0) << name;
	return animation;
}

IRef<AnimationSet> AnimationTest::make_set() {
	IRef<AnimationSet> set;
	set.create();
	return set;
}

IAPI_DB_File *AnimationTest::open_db() {
	// Whatever the constructor prints is captured and dropped, to keep it out of the test's
	// output.
	testing::internal::CaptureStdout();
	db = pool_new(IAPI_DB_File(String::from_utf8(dir.get_path().c_str())));
	testing::internal::GetCapturedStdout();
	persist->set_db(db);
	return db;
}

Lines AnimationTest::property_paths(IAPI *p_obj) {
	List<IAPI::PropertyInfo> list;
	p_obj->get_property_list(&list);
	Lines paths;
	for (const List<IAPI::PropertyInfo>::Iterator *I = list.begin(); I; I = I->next())
		paths.push_back(utf8_of(I->get().path));
	return paths;
}

// One "path=bytes" line per property, in list order, so comparing two results shows which property
// differs.
Lines AnimationTest::property_state(IAPI *p_obj) {
	Lines state;
	for (const std::string &path : property_paths(p_obj))
		state.push_back(path + "=" + hex_bytes(array_form(p_obj->get(String::from_utf8(path.c_str())))));
	return state;
}

Lines lines_of(const List<String> &p_list) {
	Lines lines;
	for (const List<String>::Iterator *I = p_list.begin(); I; I = I->next())
		lines.push_back(utf8_of(I->get()));
	return lines;
}

std::vector<float> floats_of(const Variant &p_real_array) {
	std::vector<float> reals;
	for (int i = 0; i < p_real_array.size(); i++)
		reals.push_back(float(p_real_array.array_get_real(i)));
	return reals;
}

Variant real_array(std::initializer_list<double> p_reals) {
	// Made at full size first, because the loop writes by index: {0.5, 2} makes two elements and
	// fills 0, then 1.
	Variant v(Variant::REAL_ARRAY, int(p_reals.size()));
	int i = 0;
	for (double real : p_reals)
		v.array_set_real(i++, real);
	return v;
}

Variant variant_array(std::initializer_list<Variant> p_elements) {
	Variant v(Variant::VARIANT_ARRAY, int(p_elements.size()));
	int i = 0;
	for (const Variant &element : p_elements)
		v.array_set(i++, element);
	return v;
}

Variant string_array(std::initializer_list<const char *> p_strings) {
	Variant v(Variant::STRING_ARRAY, int(p_strings.size()));
	int i = 0;
	for (const char *text : p_strings)
		v.array_set_string(i++, text);
	return v;
}
