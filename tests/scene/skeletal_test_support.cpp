/*
 * Builds the fixture and the small objects that skeleton and animation player tests work with.
 * SetUp swaps the drawing fixture's renderer for one that holds a reference to each material it
 * creates. made_materials and objects_crossed read that renderer, so neither may follow
 * go_headless, which leaves the pointer null. PropertyLog connects to its own set signal and turns
 * each set into a line of text.
 */
#include "tests/scene/skeletal_test_support.h"

#include <sstream>

IRef<Material> MaterialKeepingRenderer::create_material() {
	IRef<Material> material = IndexingRenderer::create_material();
	materials.push_back(material);
	return material;
}

MaterialKeepingRenderer::~MaterialKeepingRenderer() {
	materials.clear();
}

// Default stream formatting gives six significant digits, so values that differ only beyond the
// sixth print the same.
std::string text_of(const Vector3 &p_vector) {
	std::ostringstream text;
	text << p_vector.x << ", " << p_vector.y << ", " << p_vector.z;
	return text.str();
}

void PropertyLog::on_set(const String &p_path, const Variant &p_value) {
	std::string value = p_value.get_type() == Variant::MATRIX4 ? "(" + text_of(p_value.get_matrix4().get_translation()) + ")" : utf8_of(p_value.get_string());
	sets.push_back(utf8_of(p_path) + "=" + value);
}

PropertyLog::PropertyLog() {
	set_signal.connect(Method2<const String &, const Variant &>(this, &PropertyLog::on_set));
}

void SkeletalTest::SetUp() {
	DrawingTest::SetUp();
	// The first renderer is deleted before the second is made, so the two never exist together.
	pool_delete(renderer);
	renderer = pool_new(MaterialKeepingRenderer);
}

void SkeletalTest::go_headless() {
	pool_delete(renderer);
	renderer = nullptr;
}

const std::vector<IRef<Material>> &SkeletalTest::made_materials() const {
	return static_cast<MaterialKeepingRenderer *>(renderer)->materials;
}

int SkeletalTest::objects_crossed(const Vector3 &p_from, const Vector3 &p_to) {
	List<IAPIRef> owners;
	renderer->indexer->get_objects_in_segment(p_from, p_to, &owners);
	return owners.size();
}

IRef<SkeletonNode> SkeletalTest::make_skeleton(const char *p_name, std::initializer_list<std::pair<const char *, int>> p_bones) {
	IRef<SkeletonNode> skeleton = pool_new(SkeletonNode);
	skeleton->set_name(p_name);
	skeleton->set_bone_count(int(p_bones.size()));
	int i = 0;
	// A bone's index is its place in the list and its parent is such an index, -1 for a root: {
	// "hip", -1 }, { "arm_l", 0 } makes bone 1 a child of bone 0.
	for (const std::pair<const char *, int> &bone : p_bones) {
		Matrix4 rest;
		rest.set_translation(Vector3(0, 1, 0));
		EXPECT_EQ(skeleton->add_bone(i, bone.first, rest, bone.second), i) << bone.first;
		i++;
	}
	return skeleton;
}

IRef<AnimationNode> SkeletalTest::make_player(const char *p_name) {
	IRef<AnimationNode> player = pool_new(AnimationNode);
	player->set_name(p_name);
	return player;
}

IRef<PropertyLog> SkeletalTest::make_log(const char *p_name) {
	IRef<PropertyLog> node = pool_new(PropertyLog);
	node->set_name(p_name);
	return node;
}

IRef<Animation> SkeletalTest::make_animation(float p_length, bool p_loop) {
	IRef<Animation> animation = pool_new(Animation);
	animation->set_length(p_length);
	animation->set_loop(p_loop);
	return animation;
}

int SkeletalTest::add_location_track(const IRef<Animation> &p_animation, const char *p_track, std::initializer_list<std::pair<float, Vector3>> p_keys) {
	int track = p_animation->add_track(p_track);
	for (const std::pair<float, Vector3> &key : p_keys)
		p_animation->add_location_key(track, key.first, key.second);
	return track;
}
