/*
 * Holds a light's property interface to its values, its conversions and its reports, without
 * drawing anything. Each test makes its own light, writes to it by path or by direct operation and
 * reads the result back, often by the other of the two routes, so both must work on the same
 * state. Reports are caught by a ReportRecorder and compared as exact text, so rewording a checked
 * condition or renaming its parameter fails a test here.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "drivers/opengl/light_gl.h"
#include "tests/drivers/opengl/property_text.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

typedef ResourceTest LightGLTest;

TEST_F(LightGLTest, ANewLightListsItsDefaults) {
	Light_GL light;
	// The whole vector is compared, so a property that is added, dropped or moved fails this test
	// as well as one whose type or usage changes.
	const std::vector<std::string> want = {
		"matrix 41 7", "mode 2 7", "color/ambient 50 7", "color/diffuse 50 7", "color/specular 50 7",
		"spot_angle 3 7", "range 3 7", "attenuation 3 7", "cast_shadows 1 7"
	};
	EXPECT_EQ(listed_properties(light), want);
	EXPECT_EQ(light.get("mode").get_int(), Light::MODE_DIRECTIONAL);
	EXPECT_DOUBLE_EQ(light.get("spot_angle").get_real(), 45.0);
	EXPECT_DOUBLE_EQ(light.get("range").get_real(), 1.0);
	EXPECT_DOUBLE_EQ(light.get("attenuation").get_real(), 0.5);
	EXPECT_TRUE(light.get("matrix").get_matrix4().is_identity());
	EXPECT_EQ(light.get("color/ambient").get_color(), Color(20, 20, 20, 255));
	EXPECT_EQ(light.get("color/diffuse").get_color(), Color(50, 50, 50, 255));
	EXPECT_EQ(light.get("color/specular").get_color(), Color(0, 0, 0, 255));
	EXPECT_FALSE(light.get("cast_shadows").get_bool());
	// The light slots test reads assigned as false on a light that got no slot, so a new light has
	// to start out that way.
	EXPECT_EQ(light.stamp, -1);
	EXPECT_FALSE(light.assigned);
}

TEST_F(LightGLTest, TheModePropertyTakesOnlyKnownModes) {
	Light_GL light;
	light.set("mode", Light::MODE_POINT);
	EXPECT_EQ(light.get_mode(), Light::MODE_POINT);
	// One value past each end of the three modes: the property drops both, and the point mode set
	// before them stays.
	light.set("mode", 5);
	light.set("mode", -1);
	EXPECT_EQ(light.get_mode(), Light::MODE_POINT);
	light.set_mode(5);
	EXPECT_EQ(light.get_mode(), 5) << "the operation stores any value";
}

TEST_F(LightGLTest, ValuesConvertAsVariantConvertsThem) {
	Light_GL light;
	Matrix4 placed;
	placed.set_translation(Vector3(1, 2, 3));
	ReportRecorder recorder;
	light.set("matrix", placed);
	// A real becomes true when it is not zero; 0.25 is not first cut down to the integer 0.
	light.set("cast_shadows", 0.25);
	light.set("spot_angle", 30);
	light.set("color/diffuse", Color(9, 8, 7, 6));
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(light.get_matrix(), placed);
	EXPECT_TRUE(light.get_cast_shadows());
	EXPECT_FLOAT_EQ(light.get_spot_angle(), 30.0f);
	EXPECT_EQ(light.get_diffuse(), Color(9, 8, 7, 6));

	// An integer is no matrix, so the conversion reports and yields the identity. That is a finite
	// matrix, so it is stored and replaces the placement set above.
	light.set("matrix", 5);
	EXPECT_TRUE(light.get_matrix().is_identity());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Condition ' _type!=MATRIX4 ' failed. returned: Matrix4()" });
}

// A placement or range that is not finite would make the light's direction,
// or the box add_light reaches, not a number at every draw: refused where it
// comes in, by the operations and by the properties a stored light is read
// back through.
TEST_F(LightGLTest, PlacementsAndRangesThatAreNotFiniteAreRefused) {
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	Matrix4 placed;
	placed.set_translation(Vector3(1, 2, 3));
	for (float bad : { nan, inf, -inf }) {
		SCOPED_TRACE(bad);
		Light_GL light;
		light.set_matrix(placed);
		// Differs from the default range of 1, so the check after the refused writes can tell a
		// kept value from a reset one.
		light.set_range(6);
		Matrix4 moved = placed;
		moved.set_translation(Vector3(bad, 0, 0));
		// Puts the bad number among the rotation and scale elements, where a check of the
		// translation alone would miss it.
		Matrix4 turned = placed;
		turned.elements[0][1] = bad;

		// Made after the valid writes and new for each bad value, so it holds just the five
		// refusals, in the order of the calls below.
		ReportRecorder recorder;
		light.set_matrix(moved);
		light.set_matrix(turned);
		light.set("matrix", moved);
		light.set_range(bad);
		light.set("range", double(bad));
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{
											   "Condition ' !is_finite(p_matrix) ' failed.",
											   "Condition ' !is_finite(p_matrix) ' failed.",
											   "Condition ' !is_finite(p_matrix) ' failed.",
											   "Condition ' !is_finite(p_range) ' failed.",
											   "Condition ' !is_finite(p_range) ' failed.",
									   }));
		EXPECT_EQ(light.get_matrix(), placed);
		EXPECT_FLOAT_EQ(light.get_range(), 6.0f);
	}
}

TEST_F(LightGLTest, UnknownPathsAreReportedOnlyWhenRead) {
	Light_GL light;
	ReportRecorder recorder;
	// A misspelt path is dropped silently on writing; reading the same path below gives NIL and
	// one report.
	light.set("colour/diffuse", Color(1, 1, 1, 1));
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_EQ(light.get_diffuse(), Color(50, 50, 50, 255));
	EXPECT_EQ(light.get("colour/diffuse").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Method/Function Failed, returning: Variant()" });
}

TEST_F(LightGLTest, HintsKeepTheirStoredLabels) {
	Light_GL light;
	EXPECT_EQ(hint_text(light.get_property_hint("mode")), "2|Directional,Point,Spot|nil");
	EXPECT_EQ(hint_text(light.get_property_hint("spot_angle")), "1|0,90,0.01|nil");
	EXPECT_EQ(hint_text(light.get_property_hint("attenuation")), "1|0,1,0.001|nil");
	EXPECT_EQ(hint_text(light.get_property_hint("range")), "0||nil");
}

// The light is made by asking for "Light" but gives "Light_GL" as its stored name, where the
// material and mesh give the shared type name.
TEST_F(LightGLTest, ALightIsStoredUnderItsClassName) {
	IRef<Light_GL> light = Light_GL::instance_func("Light", Table<String, Variant>());
	ASSERT_FALSE(light.is_null());
	EXPECT_EQ(utf8_of(light->persist_as()), "Light_GL");
	EXPECT_TRUE(light->is_type("Light"));
}

} // namespace
