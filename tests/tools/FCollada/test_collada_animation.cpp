// Sampled node animation: the union of the key times of every channel on a
// node's transforms, and the node's local matrix at each.
#include "collada_test_support.h"

using namespace ColladaReader;
using collada_test::ColladaTest;
using collada_test::data_path;
using collada_test::find_node;
using collada_test::matrices_near;
using collada_test::read_text;
using collada_test::replace_once;

namespace {

struct Sampled {
	std::vector<float> times;
	std::vector<Matrix> matrices;
};

Sampled sample(const Document &p_document, const char *p_node) {
	Sampled s;
	const Node *node = find_node(p_document.get_visual_scene_root(), p_node);
	EXPECT_NE(node, nullptr) << p_node;
	sample_animation(node, s.times, s.matrices);
	EXPECT_EQ(s.times.size(), s.matrices.size());
	return s;
}

} // namespace

TEST_F(ColladaTest, SampledTranslations) {
	const std::string animated = read_text(data_path("animated.dae"));
	struct Case {
		const char *what;
		std::string document;
		std::vector<std::array<float, 3>> translations; // at the times 0, 1, 2
	};
	const Case cases[] = {
		{ "linear", animated, { { 0, 3, 0 }, { 2, 3, 0 }, { 4, 3, 0 } } },
		{ "step", replace_once(animated, "LINEAR LINEAR", "STEP STEP"), { { 0, 3, 0 }, { 0, 3, 0 }, { 4, 3, 0 } } },
		// Sampled matrices are converted like all others: (x, y, z) cm Z_UP
		// is (x, z, -y) / 100 m.
		{ "Z_UP cm", replace_once(animated, "<up_axis>Y_UP</up_axis><unit meter=\"1\"/>", "<up_axis>Z_UP</up_axis><unit meter=\"0.01\"/>"),
				{ { 0, 0, -0.03f }, { 0.02f, 0, -0.03f }, { 0.04f, 0, -0.03f } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Document document;
		ASSERT_TRUE(document.load(write("a.dae", c.document))) << document.get_error_text();
		Sampled lid = sample(document, "Lid");
		ASSERT_EQ(lid.times, (std::vector<float>{ 0, 1, 2 }));
		for (size_t k = 0; k < 3; k++) {
			SCOPED_TRACE(k);
			const std::array<float, 3> &t = c.translations[k];
			EXPECT_TRUE(matrices_near(lid.matrices[k], matrix_translation(t[0], t[1], t[2])));
		}
	}
}

TEST_F(ColladaTest, SampledWholeMatrixAndUnanimatedNodes) {
	Document document;
	ASSERT_TRUE(document.load(data_path("animated.dae"))) << document.get_error_text();
	// A whole-matrix channel (row after row, like <matrix>) composed with
	// the node's other transforms, halfway between its keys.
	Sampled box = sample(document, "Box");
	ASSERT_EQ(box.times, (std::vector<float>{ 0, 1 }));
	EXPECT_TRUE(matrices_near(box.matrices[0], matrix_scale(2, 2, 2)));
	EXPECT_TRUE(matrices_near(box.matrices[1], matrix_multiply(matrix_translation(2, 4, 6), matrix_scale(2, 2, 2))));

	Sampled still = sample(document, "Still");
	EXPECT_TRUE(still.times.empty());
	EXPECT_TRUE(still.matrices.empty());
	// The static local matrix is untouched by the channels: the document's own values.
	EXPECT_TRUE(matrices_near(find_node(document.get_visual_scene_root(), "Lid")->get_local_transform(), matrix_identity()));

	std::vector<float> times = { 1 };
	std::vector<Matrix> matrices(1);
	sample_animation(nullptr, times, matrices);
	EXPECT_TRUE(times.empty());
	EXPECT_TRUE(matrices.empty());
}

TEST_F(ColladaTest, SamplesClampOutsideTheKeysAndIgnoreOtherTargets) {
	std::string animated = read_text(data_path("animated.dae"));
	// Rotate channel on the angle alone, keyed later than the translation,
	// plus channels aimed at things that are not node transforms.
	std::string extra =
		"<animation id='spin'>"
		"<source id='spin-in'><float_array id='si' count='2'>1 3</float_array><technique_common><accessor source='#si' count='2'/></technique_common></source>"
		"<source id='spin-out'><float_array id='so' count='2'>0 90</float_array><technique_common><accessor source='#so' count='2'/></technique_common></source>"
		"<sampler id='spin-s'><input semantic='INPUT' source='#spin-in'/><input semantic='OUTPUT' source='#spin-out'/></sampler>"
		"<channel source='#spin-s' target='Still/turn.ANGLE'/>"
		"<channel source='#spin-s' target='Still/nothing.ANGLE'/>"
		"<channel source='#spin-s' target='Elsewhere/turn.ANGLE'/>"
		"<channel source='#spin-s' target='Still/turn(0)(0)'/>"
		"</animation></library_animations>";
	animated = replace_once(animated, "</library_animations>", extra);
	animated = replace_once(animated, "<translate sid=\"tr\">1 2 3</translate>",
			"<translate sid=\"tr\">1 2 3</translate><rotate sid=\"turn\">0 0 1 45</rotate>");
	Document document;
	ASSERT_TRUE(document.load(write("spin.dae", animated))) << document.get_error_text();
	Sampled still = sample(document, "Still");
	ASSERT_EQ(still.times, (std::vector<float>{ 1, 3 }));
	EXPECT_TRUE(matrices_near(still.matrices[0], matrix_translation(1, 2, 3)));
	EXPECT_TRUE(matrices_near(still.matrices[1], matrix_multiply(matrix_translation(1, 2, 3), matrix_rotation(0, 0, 1, 90))));
	// The unsampled pose keeps the written angle.
	const Node *node = find_node(document.get_visual_scene_root(), "Still");
	EXPECT_TRUE(matrices_near(node->get_local_transform(), matrix_multiply(matrix_translation(1, 2, 3), matrix_rotation(0, 0, 1, 45))));
}
