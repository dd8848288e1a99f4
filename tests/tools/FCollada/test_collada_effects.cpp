// Materials' common-profile effects, texture channels, and image names.
#include "collada_test_support.h"

using namespace ColladaReader;
using collada_test::ColladaTest;
using collada_test::data_path;
using collada_test::find_node;

namespace {

// Loads geometry.dae afresh before each test, so a test can look up effects straight away. The raw
// pointers the tests take come from this document and are not freed here.
class EffectTest : public ColladaTest {
protected:
	Document document;

	void SetUp() override {
		// The base set-up runs before the load. A fatal failure in SetUp makes googletest skip the
		// test body, so no test runs on a document that failed to load.
		ColladaTest::SetUp();
		ASSERT_TRUE(document.load(data_path("geometry.dae"))) << document.get_error_text();
	}
	// The effect of the material bound to the p_index-th group at p_node.
	const Effect *effect(const char *p_node, size_t p_index) {
		// p_node must name a node of geometry.dae that has an instance, since neither is checked
		// here. p_index counts the material instances, which leave out groups without a bound
		// material.
		const Node *node = find_node(document.get_visual_scene_root(), p_node);
		const MaterialInstance *mi = node->get_instance(0)->get_material_instance(p_index);
		// An ASSERT needs a function returning void, so a missing material instance is recorded as
		// a failure here and handed to the caller as null.
		EXPECT_NE(mi, nullptr);
		return mi ? mi->get_material()->get_effect() : nullptr;
	}
	// Cuts the data path at its last slash, "/d/geometry.dae" giving "/d", to build the absolute
	// names expected for images the document gives relative to itself.
	std::string folder_of_data() {
		std::string path = data_path("geometry.dae");
		return path.substr(0, path.find_last_of('/'));
	}
};

// Compares all four components without stopping at the first difference, so one run shows each
// component that is off. EXPECT_FLOAT_EQ allows for rounding of decimals such as 0.1.
void expect_color(const Color &p_got, const Color &p_want) {
	for (int i = 0; i < 4; i++) {
		EXPECT_FLOAT_EQ(p_got[i], p_want[i]) << "component " << i;
	}
}

} // namespace

TEST_F(EffectTest, CommonProfileColoursAndFactors) {
	const Effect *fx = effect("only-m1", 0);
	ASSERT_NE(fx, nullptr);
	EXPECT_EQ(fx->get_id(), "fx-colors");
	const EffectStandard *standard = fx->find_profile(PROFILE_COMMON);
	ASSERT_NE(standard, nullptr);
	EXPECT_EQ(standard->get_type(), PROFILE_COMMON);
	// A type the effect has no profile for gives null, not the common profile as a fallback.
	EXPECT_EQ(fx->find_profile(0), nullptr);
	expect_color(standard->get_diffuse_color(), { 1, 0.5f, 0, 1 });
	expect_color(standard->get_ambient_color(), { 0.1f, 0.2f, 0.3f, 1 });
	expect_color(standard->get_specular_color(), { 0.2f, 0.2f, 0.2f, 1 });
	expect_color(standard->get_emission_color(), { 0.5f, 0.25f, 0, 1 });
	EXPECT_FLOAT_EQ(standard->get_emission_factor(), 1.0f);
	// Emission is held either as a colour or as a single factor. Here it is a colour, so the flag
	// is false and the factor stays at 1.
	EXPECT_FALSE(standard->is_emission_factor());
	EXPECT_EQ(standard->get_transparency_mode(), TRANSPARENCY_A_ONE);
	// The factor is kept apart from the transparent colour: the alpha below stays 0.8 and is not
	// multiplied down to 0.8 x 0.25 = 0.2.
	EXPECT_FLOAT_EQ(standard->get_transparency_factor(), 0.25f);
	expect_color(standard->get_transparent_color(), { 0.3f, 0.6f, 0.9f, 0.8f });
	EXPECT_FLOAT_EQ(standard->get_shininess(), 12.5f);
	for (int channel = 0; channel < CHANNEL_COUNT; channel++) {
		EXPECT_EQ(standard->get_texture_count(channel), 0u);
	}
}

TEST_F(EffectTest, EmissionFactorRgbZeroAndDefaults) {
	const EffectStandard *standard = effect("others", 0)->find_profile(PROFILE_COMMON);
	ASSERT_NE(standard, nullptr);
	// The other form of emission: the factor carries 0.5 and the emission colour, checked further
	// down, stays at its default of opaque black.
	EXPECT_TRUE(standard->is_emission_factor());
	EXPECT_FLOAT_EQ(standard->get_emission_factor(), 0.5f);
	EXPECT_EQ(standard->get_transparency_mode(), TRANSPARENCY_RGB_ZERO);
	// With RGB_ZERO the colour reads back with alpha 1, where the A_ONE effect above kept an alpha
	// of 0.8.
	expect_color(standard->get_transparent_color(), { 0.3f, 0.6f, 0.9f, 1 });
	// Values kept in newparams of the profile and of the effect.
	expect_color(standard->get_ambient_color(), { 0.4f, 0.3f, 0.2f, 0.1f });
	EXPECT_FLOAT_EQ(standard->get_shininess(), 7.0f);
	// Left out of the document: the defaults.
	expect_color(standard->get_emission_color(), { 0, 0, 0, 1 });
	expect_color(standard->get_diffuse_color(), { 0, 0, 0, 1 });
	EXPECT_FLOAT_EQ(standard->get_transparency_factor(), 1.0f);

	// An effect without profile_COMMON offers no standard profile.
	const Effect *glsl = effect("others", 1);
	// Checked first so that the null expected next can only mean a missing profile, not a missing
	// effect.
	ASSERT_NE(glsl, nullptr);
	EXPECT_EQ(glsl->find_profile(PROFILE_COMMON), nullptr);
}

TEST_F(EffectTest, TexturesByChannelAndTheirImages) {
	const EffectStandard *standard = effect("both", 1)->find_profile(PROFILE_COMMON);
	ASSERT_NE(standard, nullptr);
	struct Case {
		int channel;
		const char *image_id;
		std::string filename;
	};
	const Case cases[] = {
		{ CHANNEL_DIFFUSE, "wood-img", folder_of_data() + "/maps/wood a.png" }, // sampler2D -> surface -> image
		{ CHANNEL_REFLECTION, "abs-img", "/abs/wood.png" }, // an image id directly
		{ CHANNEL_BUMP, "bump-img", folder_of_data() + "/bump.png" }, // from <extra><technique><bump>
	};
	// Pins the channel numbers themselves: the rows above use the names alone and would still pass
	// if the channels were renumbered.
	EXPECT_EQ(CHANNEL_BUMP, 1);
	EXPECT_EQ(CHANNEL_DIFFUSE, 2);
	EXPECT_EQ(CHANNEL_REFLECTION, 6);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.image_id);
		ASSERT_EQ(standard->get_texture_count(c.channel), 1u);
		const Texture *texture = standard->get_texture(c.channel, 0);
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(texture->get_texcoord(), "UV0");
		ASSERT_NE(texture->get_image(), nullptr);
		EXPECT_EQ(texture->get_image()->get_id(), c.image_id);
		EXPECT_EQ(texture->get_image()->get_filename(), c.filename);
		// The index after the last texture gives null, so callers may probe without asking for the
		// count.
		EXPECT_EQ(standard->get_texture(c.channel, 1), nullptr);
	}
	EXPECT_EQ(standard->get_texture_count(CHANNEL_AMBIENT), 0u);
	// Channels outside 0 to CHANNEL_COUNT - 1 are answered with 0 textures or null at either end
	// of the range.
	EXPECT_EQ(standard->get_texture_count(-1), 0u);
	EXPECT_EQ(standard->get_texture(CHANNEL_COUNT, 0), nullptr);
}

// Uses the plain fixture because each row writes its own document. Relative names are expected
// under the fixture's folder, absolute ones stand alone, a file URL loses its scheme (and the
// slash before a drive letter), and escapes are decoded, so x%2Fy.png becomes x/y.png.
TEST_F(ColladaTest, ImageFileNames) {
	struct Case {
		const char *init_from;
		std::string filename;
	};
	const Case cases[] = {
		{ "maps/wood%20a.png", folder + "/maps/wood a.png" },
		{ "file:///abs/wood.png", "/abs/wood.png" },
		{ "/abs/x%2Fy.png", "/abs/x/y.png" },
		{ "file:///C:/art/wood.png", "C:/art/wood.png" },
		{ "C:\\art\\maps/wood.png", "C:\\art\\maps/wood.png" },
		{ "100%.png", folder + "/100%.png" }, // not an escape: kept
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.init_from);
		// The smallest document that leads from a node to an image. The texture names the image id
		// directly, with no sampler between. The triangles group is empty but has to be there:
		// material instances follow bound groups, so without it symbol x would have nothing to
		// bind to.
		std::string doc = std::string("<COLLADA><library_images><image id='i'><init_from>") + c.init_from +
			"</init_from></image></library_images>"
			"<library_effects><effect id='e'><profile_COMMON><technique sid='t'><phong>"
			"<diffuse><texture texture='i' texcoord='UV'/></diffuse></phong></technique></profile_COMMON></effect></library_effects>"
			"<library_materials><material id='m'><instance_effect url='#e'/></material></library_materials>"
			"<library_geometries><geometry id='g'><mesh>"
			"<source id='p'><float_array id='pa' count='3'>0 0 0</float_array>"
			"<technique_common><accessor source='#pa' count='1' stride='3'/></technique_common></source>"
			"<vertices id='v'><input semantic='POSITION' source='#p'/></vertices>"
			"<triangles material='x' count='0'><input semantic='VERTEX' source='#v' offset='0'/></triangles>"
			"</mesh></geometry></library_geometries>"
			"<library_visual_scenes><visual_scene id='s'><node id='n'><instance_geometry url='#g'>"
			"<bind_material><technique_common><instance_material symbol='x' target='#m'/></technique_common></bind_material>"
			"</instance_geometry></node></visual_scene></library_visual_scenes>"
			"<scene><instance_visual_scene url='#s'/></scene></COLLADA>";
		Document document;
		ASSERT_TRUE(document.load(write("img.dae", doc))) << document.get_error_text();
		const Node *node = document.get_visual_scene_root()->get_child(0);
		const MaterialInstance *mi = node->get_instance(0)->get_material_instance(0);
		// Also shows that a group of count 0 without a <p> still gets its material instance.
		ASSERT_NE(mi, nullptr);
		const Texture *texture = mi->get_material()->get_effect()->find_profile(PROFILE_COMMON)->get_texture(CHANNEL_DIFFUSE, 0);
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(texture->get_image()->get_filename(), c.filename);
	}
}
