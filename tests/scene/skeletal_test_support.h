// Test support for skeleton nodes and animation players.
//
// SkeletalTest: DrawingTest (its `renderer` is the renderer singleton, with
// a real DefaultIndexer) whose renderer also keeps the materials it makes
// (made_materials()); a test that wants no renderer deletes it first
// (go_headless()). Makers of skeletons, players, logging nodes and
// animations.
//
// objects_crossed(from, to) counts the renderer's spatial objects whose
// boxes the segment crosses (a zero box is never crossed).
//
// PropertyLog: a node that logs every property set on it, as
// "path=<value text>" ("visible=true", "visible=(1, 0, 0)" for a MATRIX4,
// which shows its translation).
#pragma once

#include <string>
#include <vector>

#include "animation/animation_set.h"
#include "scene/nodes/animation_node.h"
#include "scene/nodes/skeleton_node.h"
#include "tests/scene/node_test_support.h"

typedef std::vector<std::string> Lines;

class MaterialKeepingRenderer : public IndexingRenderer {
public:
	std::vector<IRef<Material>> materials;

	IRef<Material> create_material() override;
	~MaterialKeepingRenderer() override;
};

class PropertyLog : public Node {
	void on_set(const String &p_path, const Variant &p_value);

public:
	Lines sets;
	PropertyLog();
};

class SkeletalTest : public DrawingTest {
protected:
	void SetUp() override;
	void go_headless();
	const std::vector<IRef<Material>> &made_materials() const;
	int objects_crossed(const Vector3 &p_from, const Vector3 &p_to);

	// A skeleton node named p_name with the bones given as (name, parent),
	// each at rest translated by (0, 1, 0) from its parent.
	static IRef<SkeletonNode> make_skeleton(const char *p_name, std::initializer_list<std::pair<const char *, int>> p_bones);
	static IRef<AnimationNode> make_player(const char *p_name);
	static IRef<PropertyLog> make_log(const char *p_name);
	static IRef<Animation> make_animation(float p_length, bool p_loop);
	// The track's index; the track gets a location key per (offset, location).
	static int add_location_track(const IRef<Animation> &p_animation, const char *p_track, std::initializer_list<std::pair<float, Vector3>> p_keys);
};

// "x, y, z" with %g numbers.
std::string text_of(const Vector3 &p_vector);
