/*
 * Holds a material's properties to their listing, defaults, conversions, hints and reports. Values
 * go in by path and are read back by path, from the field or through has_alpha, which combines
 * several of them. Two kinds of bad input are kept apart: a known path with a value of the wrong
 * type reports and still stores a fallback, while an unknown path reports and stores nothing.
 * Report texts are compared exactly and in order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/opengl/material_gl.h"
#include "tests/drivers/opengl/property_text.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

typedef ResourceTest MaterialGLTest;

// Variant type codes, for the listing tables.
const std::string INT = " 2 7", REAL = " 3 7", BOOL = " 1 7", COLOR = " 50 7", IOBJ = " 100 7";

TEST_F(MaterialGLTest, ANewMaterialListsItsDefaults) {
	Material_GL material;
	const std::vector<std::string> want = {
		"layer" + INT, "color/ambient" + COLOR, "color/diffuse" + COLOR, "color/specular" + COLOR, "color/emission" + COLOR,
		"flags/visible" + BOOL, "flags/double_sided" + BOOL, "flags/invert_normals" + BOOL, "flags/shaded" + BOOL,
		"flags/draw_z" + BOOL, "flags/test_z" + INT, "flags/wireframe" + BOOL, "flags/scissor_alpha" + BOOL,
		"vars/transparency" + REAL, "vars/shininess" + REAL, "vars/line_thickness" + REAL, "vars/normalmap_depth" + REAL,
		"vars/scissor_alpha_treshold" + REAL, "textures/diffuse" + IOBJ, "textures/reflection" + IOBJ,
		"textures/specular" + IOBJ, "textures/normalmap" + IOBJ, "next_pass" + IOBJ
	};
	EXPECT_EQ(listed_properties(material), want);

	EXPECT_EQ(material.get("flags/test_z").get_type(), Variant::INT);
	// Counting the labels of the test_z hint from 0, 2 is "Less".
	EXPECT_EQ(material.get("flags/test_z").get_int(), 2);
	// 0.2 has no exact binary form, so the value is narrowed to float and compared within a few
	// units in the last place.
	EXPECT_FLOAT_EQ(float(material.get("vars/shininess").get_real()), 0.2f);
	EXPECT_EQ(material.get("color/diffuse").get_color(), Color(180, 180, 180, 255));
	EXPECT_EQ(material.get("color/ambient").get_color(), Color(40, 40, 40, 255));
	EXPECT_TRUE(material.get("flags/shaded").get_bool());
	EXPECT_FLOAT_EQ(float(material.get("vars/normalmap_depth").get_real()), 0.7f);
	// An unset texture still reads as an object value, one holding a null reference.
	EXPECT_TRUE(material.get("textures/diffuse").get_IOBJ().is_null());
}

TEST_F(MaterialGLTest, AlphaComesFromTransparencyOrTheDiffuseTexture) {
	IRef<Material_GL> material;
	material.create();
	EXPECT_FALSE(material->has_alpha());

	material->set("vars/transparency", 0.5);
	EXPECT_TRUE(material->has_alpha());
	// Scissoring overrides the transparency of 0.5, which is still set at this point.
	material->set("flags/scissor_alpha", true);
	EXPECT_FALSE(material->has_alpha()) << "scissored drawing is never blended";
	EXPECT_TRUE(material->has_scissor_enabled());

	// Both earlier settings are put back, so that from here the texture alone can decide the
	// result.
	material->set("flags/scissor_alpha", false);
	material->set("vars/transparency", 0);
	IRef<Texture_GL> texture;
	texture.create();
	material->set("textures/diffuse", Variant(IObjRef(texture)));
	EXPECT_FALSE(material->has_alpha());
	// Changed after the texture was assigned: has_alpha has to ask the texture at each call, as an
	// answer stored at assignment would now be out of date.
	texture->alpha = true;
	EXPECT_TRUE(material->has_alpha());
}

TEST_F(MaterialGLTest, ValuesAreStoredAsGivenAndReadBack) {
	IRef<Material_GL> material;
	material.create();
	IRef<Material_GL> second;
	second.create();
	IRef<Shader_GL2> shader;
	shader.create();

	ReportRecorder recorder;
	material->set("vars/shininess", 7);
	// Reals are cut, not rounded, on their way to an integer property: 3.9 is read back as 3.
	material->set("layer", 3.9);
	// Lies past the nine labels of the hint, 0 to 8, and is stored all the same, so code that uses
	// the depth test must cope with values outside them.
	material->set("flags/test_z", 12);
	material->set("color/emission", Color(1, 2, 3, 4));
	material->set("flags/wireframe", 1);
	material->set("next_pass", Variant(IObjRef(second)));
	// The shader can be set and read by path although the listing leaves it out, as the loop at
	// the end checks.
	material->set("shader", Variant(IObjRef(shader)));
	EXPECT_EQ(recorder.count(), 0u);

	EXPECT_FLOAT_EQ(float(material->get("vars/shininess").get_real()), 7.0f) << "the hint's range is not enforced";
	EXPECT_EQ(material->get("layer").get_int(), 3);
	EXPECT_EQ(material->get("flags/test_z").get_int(), 12);
	EXPECT_EQ(material->get("color/emission").get_color(), Color(1, 2, 3, 4));
	EXPECT_TRUE(material->wireframe);
	EXPECT_EQ(material->next_pass.ptr(), second.ptr());
	// Compares the shared object behind both references, since get returns a new reference and not
	// the one passed in.
	EXPECT_EQ(material->get("shader").get_IOBJ().get_shared(), IObjRef(shader).get_shared());
	for (const std::string &line : listed_properties(*material.ptr()))
		EXPECT_EQ(line.find("shader"), std::string::npos) << "the shader is neither edited nor stored";
}

TEST_F(MaterialGLTest, StoredValuesOfTheWrongTypeConvertWithTheirReports) {
	struct Case {
		const char *path;
		Variant value;
		std::string report;
		std::string read_back;
	};
	// Each case gives the report and the value stored afterwards. The fallback replaces what was
	// there: the diffuse colour goes from 180, 180, 180 to black, and the shininess from 0.2 to 0.
	const Case cases[] = {
		{ "color/diffuse", Variant(5), "Condition ' _type!=COLOR ' failed. returned: Color()", "0, 0, 0, 255" },
		{ "flags/visible", Variant("yes"), "Incompatible Types", "false" },
		{ "vars/shininess", Variant(Color(1, 2, 3, 4)), "Incompatible Types", "0" },
		{ "layer", Variant(Vector3(1, 2, 3)), "Incompatible Types", "0" },
		{ "textures/diffuse", Variant(7), "Condition ' _type!=IOBJ ' failed. returned: IObjRef()", "<null IObj>" },
	};
	for (const Case &c : cases) {
		// A new material and recorder for each case, so one report is expected each time and no
		// earlier fallback can be read back.
		Material_GL material;
		ReportRecorder recorder;
		material.set(c.path, c.value);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report }) << c.path;
		EXPECT_EQ(utf8_of(material.get(c.path).get_string()), c.read_back) << c.path;
	}
}

TEST_F(MaterialGLTest, AnObjectOfAnotherClassBecomesANullReference) {
	IRef<Material_GL> material;
	material.create();
	IRef<Material_GL> other;
	other.create();
	ReportRecorder recorder;
	// The value is an object, so the Variant converts without complaint; it is the cast from
	// material to texture that fails, reports and leaves null.
	material->set("textures/diffuse", Variant(IObjRef(other)));
	EXPECT_TRUE(material->diffuse_texture.is_null());
	EXPECT_EQ(recorder.messages(), std::vector<std::string>{ "Invalid Type Assignment (safe cast failed)" });
}

TEST_F(MaterialGLTest, ANextPassChainMayLeadBackToItself) {
	IRef<Material_GL> material;
	material.create();
	// Setting accepts a loop, so code that walks next_pass cannot count on reaching a null entry
	// and needs its own limit.
	material->set("next_pass", Variant(IObjRef(material)));
	EXPECT_EQ(material->next_pass.ptr(), material.ptr());
	// Broken again, or the material would hold itself alive.
	material->set("next_pass", Variant(IObjRef()));
	EXPECT_TRUE(material->next_pass.is_null());
}

// Both writing and reading give two reports, first one naming the path and then a general one. A
// light differs: it ignores the write and reports a read once.
TEST_F(MaterialGLTest, UnknownPathsAreReportedTwice) {
	Material_GL material;
	ReportRecorder recorder;
	material.set("flags/bogus", true);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Path: flags/bogus not found", "Method/Function Failed." }));

	recorder.clear();
	EXPECT_EQ(material.get("vars/bogus").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Unexisting property vars/bogus", "Method/Function Failed, returning: Variant()" }));
}

TEST_F(MaterialGLTest, HintsDescribeTheEditableRanges) {
	Material_GL material;
	struct Case {
		const char *path;
		std::string want;
	};
	// The number before the first bar tells how to read the text: 1 goes with minimum, maximum and
	// step, 2 with a list of labels, 5 with the class of object expected, and 0 with no text.
	const Case cases[] = {
		{ "layer", "1|-1000,1000,1|nil" },
		{ "vars/transparency", "1|0,1,0.0001|nil" },
		{ "vars/scissor_alpha_treshold", "1|0,1,0.0001|nil" },
		{ "textures/normalmap", "5|Texture|nil" },
		{ "next_pass", "5|Material|nil" },
		{ "flags/test_z", "2|None,Never,Less,Equal,Less or equal,Greater,Not equal,Greater or equal,Always|nil" },
		{ "flags/visible", "0||nil" },
		{ "color/diffuse", "0||nil" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(hint_text(material.get_property_hint(c.path)), c.want) << c.path;
}

TEST_F(MaterialGLTest, ThePersistentTypeMakesADefaultMaterial) {
	IAPIRef made = Material_GL::instance_func("Material", Table<String, Variant>());
	// The conversion gives null for an object of another class, so the check below also proves
	// which class was made.
	IRef<Material_GL> material = made;
	ASSERT_FALSE(material.is_null());
	EXPECT_EQ(utf8_of(material->persist_as()), "Material");
	EXPECT_TRUE(material->is_type("Material"));
	// is_type answers for base types too, so the unrelated "Texture" is asked as well, to show
	// that it does not agree to everything.
	EXPECT_TRUE(material->is_type("IAPI"));
	EXPECT_FALSE(material->is_type("Texture"));
}

} // namespace
