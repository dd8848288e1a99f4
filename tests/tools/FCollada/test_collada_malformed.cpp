// Untrusted documents: every count, stride and index is checked against the
// data present, every reference must resolve, and a fault fails the load
// with an error naming the element and its line, never a crash (the
// SANITIZE build runs these too). Each row below breaks one thing in an
// otherwise valid document.
#include <libxml/parser.h>

#include "collada_test_support.h"

using namespace ColladaReader;
using collada_test::ColladaTest;
using collada_test::replace_once;

namespace {

// The rows of the table below find their text in here by exact match, so a change of spacing, ids
// or numbers has to be carried over to them. The counts are small on purpose: pos has 3 elements,
// nrm has 1, w has 2 and there is 1 joint, so the first index out of range is 3, 1, 2 and 1 in
// turn. The influences are the pairs (0 0), (0 1) and (-1 0), one for each vertex, with -1 as an
// accepted joint index.
const char *const VALID = R"(<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Z_UP</up_axis><unit meter="0.5"/></asset>
<library_effects><effect id="fx"><profile_COMMON>
<newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>
<newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
<technique sid="t"><phong><diffuse><texture texture="samp" texcoord="UV"/></diffuse>
<ambient><color>0.1 0.1 0.1 1</color></ambient></phong></technique>
</profile_COMMON></effect></library_effects>
<library_images><image id="img"><init_from>tex.png</init_from></image></library_images>
<library_materials><material id="mat"><instance_effect url="#fx"/></material></library_materials>
<library_geometries><geometry id="geo"><mesh>
<source id="pos"><float_array id="pos-a" count="9">0 0 0 1 0 0 0 1 0</float_array>
<technique_common><accessor source="#pos-a" count="3" stride="3"/></technique_common></source>
<source id="nrm"><float_array id="nrm-a" count="3">0 0 1</float_array>
<technique_common><accessor source="#nrm-a" count="1" stride="3"/></technique_common></source>
<vertices id="vtx"><input semantic="POSITION" source="#pos"/></vertices>
<triangles material="m" count="1">
<input semantic="VERTEX" source="#vtx" offset="0"/><input semantic="NORMAL" source="#nrm" offset="1"/>
<p>0 0 1 0 2 0</p></triangles>
<polylist material="m" count="2"><input semantic="VERTEX" source="#vtx" offset="0"/>
<vcount>3 3</vcount><p>0 1 2 2 1 0</p></polylist>
</mesh></geometry></library_geometries>
<library_controllers><controller id="ctrl"><skin source="#geo">
<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>
<source id="jn"><Name_array id="jn-a" count="1">j0</Name_array>
<technique_common><accessor source="#jn-a" count="1"/></technique_common></source>
<source id="ibm"><float_array id="ibm-a" count="16">1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1</float_array>
<technique_common><accessor source="#ibm-a" count="1" stride="16"/></technique_common></source>
<source id="w"><float_array id="w-a" count="2">1 0.5</float_array>
<technique_common><accessor source="#w-a" count="2"/></technique_common></source>
<joints><input semantic="JOINT" source="#jn"/><input semantic="INV_BIND_MATRIX" source="#ibm"/></joints>
<vertex_weights count="3"><input semantic="JOINT" source="#jn" offset="0"/><input semantic="WEIGHT" source="#w" offset="1"/>
<vcount>1 1 1</vcount><v>0 0 0 1 -1 0</v></vertex_weights>
</skin></controller></library_controllers>
<library_animations><animation id="anim">
<source id="t-in"><float_array id="t-in-a" count="2">0 1</float_array>
<technique_common><accessor source="#t-in-a" count="2"/></technique_common></source>
<source id="t-out"><float_array id="t-out-a" count="2">0 5</float_array>
<technique_common><accessor source="#t-out-a" count="2"/></technique_common></source>
<sampler id="samp1"><input semantic="INPUT" source="#t-in"/><input semantic="OUTPUT" source="#t-out"/></sampler>
<channel source="#samp1" target="mover/loc.X"/>
</animation></library_animations>
<library_visual_scenes><visual_scene id="vs" name="Scene">
<node id="skel" sid="j0" type="JOINT"/>
<node id="mover"><translate sid="loc">0 0 0</translate>
<instance_geometry url="#geo"><bind_material><technique_common>
<instance_material symbol="m" target="#mat"/></technique_common></bind_material></instance_geometry>
<instance_controller url="#ctrl"><skeleton>#skel</skeleton></instance_controller>
</node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#vs"/></scene>
</COLLADA>
)";

} // namespace

// The table proves something only if this document loads: otherwise a row could fail for a fault
// of the base and not for its own edit.
TEST_F(ColladaTest, TheBaseOfTheMalformedTableIsValid) {
	Document document;
	ASSERT_TRUE(document.load(write("valid.dae", VALID))) << document.get_error_text();
	// Child 0 is the joint node skel and child 1 is mover, in document order.
	const Node *mover = document.get_visual_scene_root()->get_child(1);
	// The triangles and the polylist share the symbol m, so the one <instance_material> yields two
	// material instances.
	EXPECT_EQ(mover->get_instance(0)->get_material_instance_count(), 2u);
	// The joint name j0 is matched to a node's sid, starting at the skeleton root. Here the root
	// itself carries that sid, so it must be searched along with what lies under it.
	EXPECT_EQ(mover->get_instance(1)->get_joint(0), document.get_visual_scene_root()->get_child(0));
	std::vector<float> times;
	std::vector<Matrix> matrices;
	// The channel drives the X of mover's translate with keys at 0 and 1, so two key times come
	// back. This shows that the sampler, its sources and the target all resolve.
	sample_animation(mover, times, matrices);
	EXPECT_EQ(times.size(), 2u);
}

// Makes one edit for each row, loads the result and expects four things: the load fails, the error
// holds the row's text, it mentions a line, and no scene is left behind.
TEST_F(ColladaTest, MalformedDocumentsFailWithTheirReason) {
	// Two edits are needed where a nearer check would hide the one meant. Lowering the
	// <vertex_weights> count to 2 alone would be reported as 3 influence counts against 2, so
	// <vcount> and <v> shrink with it, and only the comparison with the 3 skinned vertices is left
	// to fail.
	struct Case {
		const char *what;
		std::string from, to; // the one edit that breaks the document
		const char *error_part; // the error must name this
		std::string from2 = "", to2 = ""; // a second edit, where one cannot break it alone
	};
	// A std::string copy, so that the truncation row can cut it: that row takes the second half of
	// the text and replaces it with nothing.
	const std::string valid = VALID;
	// Some of the expected numbers, worked out: triangle count 2 declares 2 x 3 = 6 corners while
	// <p> holds 6 indices / 2 per corner = 3. Offset 4000000000 means 4000000001 indices per
	// corner, as offsets start at 0. A <vcount> of 3 4 asks for 7 corners where 6 are present, and
	// one of 3 3 0 still adds up to 6 but lists 3 sizes for a count of 2. Influence counts 2 1 1
	// need 4 pairs, 8 values, and <v> has 6.
	const Case cases[] = {
		{ "truncated XML", valid.substr(valid.size() / 2), "", "XML error" },
		{ "unknown #id", "<instance_geometry url=\"#geo\">", "<instance_geometry url=\"#nope\">", "unresolved reference \"#nope\"" },
		{ "reference to the wrong element", "<instance_geometry url=\"#geo\">", "<instance_geometry url=\"#mat\">", "not a <geometry>" },
		{ "reference to another file", "<instance_geometry url=\"#geo\">", "<instance_geometry url=\"other.dae#geo\">", "is not an \"#id\"" },
		{ "index beyond its source", "<p>0 0 1 0 2 0</p>", "<p>0 0 1 0 3 0</p>", "index 3 is beyond the 3 elements of source \"pos\"" },
		{ "normal index beyond its source", "<p>0 0 1 0 2 0</p>", "<p>0 0 1 1 2 0</p>", "index 1 is beyond the 1 elements of source \"nrm\"" },
		{ "negative index", "<p>0 0 1 0 2 0</p>", "<p>0 0 -1 0 2 0</p>", "index -1 is out of range" },
		{ "float_array shorter than count x stride", "accessor source=\"#pos-a\" count=\"3\"", "accessor source=\"#pos-a\" count=\"4\"", "<accessor> at line" },
		{ "count of 4000000000 over three values", "<float_array id=\"nrm-a\" count=\"3\">", "<float_array id=\"nrm-a\" count=\"4000000000\">", "count 4000000000 but 3 values present" },
		{ "accessor count of 4000000000", "accessor source=\"#nrm-a\" count=\"1\"", "accessor source=\"#nrm-a\" count=\"4000000000\"", "count 4000000000 with stride 3" },
		{ "accessor count overflowing 64 bits", "accessor source=\"#nrm-a\" count=\"1\"", "accessor source=\"#nrm-a\" count=\"18446744073709551615\"", "needs more than the 3 values" },
		{ "stride 0", "count=\"1\" stride=\"3\"", "count=\"1\" stride=\"0\"", "stride 0 is out of range" },
		{ "negative count", "<triangles material=\"m\" count=\"1\">", "<triangles material=\"m\" count=\"-1\">", "is not a count" },
		{ "triangle count beyond <p>", "<triangles material=\"m\" count=\"1\">", "<triangles material=\"m\" count=\"2\">", "holds 3 corners but 6 are declared" },
		{ "ragged <p>", "<p>0 0 1 0 2 0</p>", "<p>0 0 1 0 2</p>", "not a multiple of the 2 per corner" },
		{ "vcount/p mismatch", "<vcount>3 3</vcount>", "<vcount>3 4</vcount>", "<vcount> at line" },
		{ "vcount entries/count mismatch", "<vcount>3 3</vcount>", "<vcount>3 3 0</vcount>", "3 polygon sizes but count is 2" },
		{ "huge offset", "source=\"#nrm\" offset=\"1\"", "source=\"#nrm\" offset=\"4000000000\"", "4000000001 per corner" },
		{ "non-numeric value", "0 0 0 1 0 0 0 1 0", "0 0 0 1 zero 0 0 1 0", "\"zero\" is not a number" },
		{ "value beyond a float", "0 0 0 1 0 0 0 1 0", "0 0 0 1e39 0 0 0 1 0", "\"1e39\" is not a number" },
		{ "value beyond a double", "0 0 0 1 0 0 0 1 0", "0 0 0 1 0 0 0 1e-400 0", "\"1e-400\" is not a number" },
		{ "non-numeric index", "<p>0 0 1 0 2 0</p>", "<p>0 0 1 0 two 0</p>", "\"two\" is not an integer" },
		{ "vertex weights vcount/v mismatch", "<vcount>1 1 1</vcount>", "<vcount>2 1 1</vcount>", "<v> at line" },
		{ "vertex weights count/vcount mismatch", "<vertex_weights count=\"3\">", "<vertex_weights count=\"4\">", "3 influence counts but count is 4" },
		{ "weight index beyond its source", "<v>0 0 0 1 -1 0</v>", "<v>0 0 0 2 -1 0</v>", "weight index 2" },
		{ "joint index beyond the joints", "<v>0 0 0 1 -1 0</v>", "<v>0 0 1 1 -1 0</v>", "joint index 1" },
		{ "joint index below -1", "<v>0 0 0 1 -1 0</v>", "<v>0 0 0 1 -2 0</v>", "joint index -2" },
		{ "fewer influence lists than vertices", "<vertex_weights count=\"3\">", "<vertex_weights count=\"2\">", "skinned geometry has 3 vertices",
				"<vcount>1 1 1</vcount><v>0 0 0 1 -1 0</v>", "<vcount>1 1</vcount><v>0 0 0 1</v>" },
		{ "inverse bind poses for other joints", "<accessor source=\"#ibm-a\" count=\"1\" stride=\"16\"/>", "<accessor source=\"#ibm-a\" count=\"1\" stride=\"8\"/>", "for 1 joints" },
		{ "unresolvable joint", "<Name_array id=\"jn-a\" count=\"1\">j0</Name_array>", "<Name_array id=\"jn-a\" count=\"1\">jx</Name_array>", "joint \"jx\" is not a node" },
		{ "unresolvable skeleton root", "<skeleton>#skel</skeleton>", "<skeleton>#missing</skeleton>", "\"#missing\" is not a node" },
		{ "name count mismatch", "<Name_array id=\"jn-a\" count=\"1\">", "<Name_array id=\"jn-a\" count=\"2\">", "count 2 but 1 names present" },
		{ "bad bind shape matrix", "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "<bind_shape_matrix>1 0 0 0 0 1 0 0 0 0 1 0 0 0 0", "holds 15 values, not 16" },
		{ "short translate", "<translate sid=\"loc\">0 0 0</translate>", "<translate sid=\"loc\">0 0</translate>", "<translate> at line" },
		{ "bad up axis", "<up_axis>Z_UP</up_axis>", "<up_axis>W_UP</up_axis>", "unknown up axis \"W_UP\"" },
		{ "zero unit", "<unit meter=\"0.5\"/>", "<unit meter=\"0\"/>", "is not a positive number" },
		{ "texture without an image", "<init_from>img</init_from>", "<init_from>nothing</init_from>", "names no image \"nothing\"" },
		{ "texture naming nothing", "texture=\"samp\"", "texture=\"none\"", "neither a sampler2D newparam nor an image" },
		{ "material without its effect", "<instance_effect url=\"#fx\"/>", "<instance_effect url=\"#fx2\"/>", "unresolved reference \"#fx2\"" },
		{ "skin over itself", "<skin source=\"#geo\">", "<skin source=\"#ctrl\">", "controllers that deform each other in a cycle" },
		{ "skin over a material", "<skin source=\"#geo\">", "<skin source=\"#mat\">", "not a <geometry> or <controller>" },
		{ "unresolved sampler", "<channel source=\"#samp1\"", "<channel source=\"#samp2\"", "unresolved reference \"#samp2\"" },
		{ "fewer outputs than keys", "<accessor source=\"#t-out-a\" count=\"2\"/>", "<accessor source=\"#t-out-a\" count=\"1\"/>", "1 values for 2 key times" },
		{ "key times out of order", ">0 1</float_array>", ">1 0</float_array>", "key times are not finite and in order" },
		{ "wide output on one component", "<accessor source=\"#t-out-a\" count=\"2\"/>", "<accessor source=\"#t-out-a\" count=\"1\" stride=\"2\"/>", "takes 1 values per key" },
	};
	for (const Case &c : cases) {
		// Names the row in any failure inside the loop, since all rows share the same assertions.
		SCOPED_TRACE(c.what);
		Document document;
		// Starts from the intact text for each row, so edits do not pile up from one row to the
		// next.
		std::string broken = replace_once(valid, c.from, c.to);
		if (!c.from2.empty()) {
			// Applied to the result of the first edit, so from2 has to match the text as it stands
			// after that.
			broken = replace_once(broken, c.from2, c.to2);
		}
		// An edit that changes nothing would leave the valid document, and the row would then
		// blame the loader for accepting it.
		ASSERT_NE(broken, valid);
		EXPECT_FALSE(document.load(write("broken.dae", broken)));
		const std::string &error = document.get_error_text();
		EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
		// The row's own text often has no line in it, so this is checked separately: the message
		// must also tell the user where to look.
		EXPECT_NE(error.find("line"), std::string::npos) << error;
		// A failed load leaves no partial scene, even when the fault lies in a part such as an
		// animation or a skin, away from the nodes themselves.
		EXPECT_EQ(document.get_visual_scene_root(), nullptr);
	}
}

// A reader that recurses once for each level would need 100000 stack frames here. The error is
// expected from the XML stage, which means the document is refused before any such walk over its
// nodes: libxml2 limits the depth of elements unless told to accept huge documents.
TEST_F(ColladaTest, DeepNestingFailsWithoutExhaustingTheStack) {
	std::string doc = "<COLLADA><library_visual_scenes><visual_scene id='s'>";
	for (int i = 0; i < 100000; i++) {
		doc += "<node>";
	}
	// Closes each node again, so the text is well formed and its depth is the only ground for an
	// XML error.
	for (int i = 0; i < 100000; i++) {
		doc += "</node>";
	}
	doc += "</visual_scene></library_visual_scenes><scene><instance_visual_scene url='#s'/></scene></COLLADA>";
	Document document;
	EXPECT_FALSE(document.load(write("deep.dae", doc)));
	// Looks for the parser's kind of error, so that a failure of some other kind does not count as
	// the depth being refused.
	EXPECT_NE(document.get_error_text().find("XML error"), std::string::npos) << document.get_error_text();
}

namespace {

// At file scope because the libxml2 loader is a plain function pointer without a user argument, so
// the callback has no other way to reach the test. The test clears it before each load.
std::vector<std::string> entity_requests;

// Stands in for libxml2's loader, so its signature must match xmlExternalEntityLoader. Either
// string may be null, and a std::string must not be built from null, hence the fallback to the id
// and then to "?". Returning null opens nothing, so a request is recorded without touching the
// disk or the network.
xmlParserInputPtr recording_loader(const char *p_url, const char *p_id, xmlParserCtxtPtr p_context) {
	entity_requests.push_back(p_url ? p_url : (p_id ? p_id : "?"));
	return nullptr;
}

} // namespace

// Checks each row in two ways: the loader must see no request, and the load must fail for want of
// the entity's value. The second would catch content that came in by a way the loader does not
// see.
TEST_F(ColladaTest, ExternalEntitiesAreNeverOpened) {
	// Every file or URL libxml2 would open for an entity or a DTD goes
	// through the external entity loader: record it, and expect no request.
	std::string secret = write("secret.txt", "7 8 9");
	// Holds the same three numbers as secret.txt, which is just what a <translate> takes. If
	// either file were read, the transform would be complete and the document would load, so a
	// failed load is itself evidence that the text stayed out.
	write("defs.dtd", "<!ENTITY inner \"7 8 9\">");
	// The subset goes between the brackets of the DOCTYPE, where entities are declared, and
	// translate is the reference to them in the body.
	struct Case {
		const char *what;
		std::string subset, translate;
		const char *error_part;
	};
	const Case cases[] = {
		// Unexpanded, the entities leave the transform without values.
		{ "local file", "<!ENTITY secret SYSTEM \"" + secret + "\">", "&secret;", "holds 0 values, not 3" },
		{ "network", "<!ENTITY remote SYSTEM \"http://127.0.0.1:9/remote.txt\">", "&remote;", "holds 0 values, not 3" },
		// The parameter entity is never read, so what it would define stays undefined.
		{ "parameter entity", "<!ENTITY % defs SYSTEM \"defs.dtd\"> %defs;", "&inner;", "Entity 'inner' not defined" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The DOCTYPE names an external DTD as well, so each row also checks that the DTD itself
		// is not asked for, besides the entity the row declares.
		std::string doc = "<?xml version=\"1.0\"?>\n"
			"<!DOCTYPE COLLADA SYSTEM \"http://127.0.0.1:9/collada.dtd\" [\n" + c.subset + "\n]>\n"
			"<COLLADA><library_visual_scenes><visual_scene id='s'>"
			"<node id='a'><translate>" + c.translate + "</translate></node>"
			"</visual_scene></library_visual_scenes><scene><instance_visual_scene url='#s'/></scene></COLLADA>";
		std::string path = write("xxe.dae", doc);
		// Requests from an earlier row would otherwise be counted against this one.
		entity_requests.clear();
		// The loader is a setting of the whole process, so the one in place is kept and put back.
		// Left installed, the recording loader would refuse external files to later users of
		// libxml2 in this program.
		xmlExternalEntityLoader previous = xmlGetExternalEntityLoader();
		xmlSetExternalEntityLoader(recording_loader);
		Document document;
		// Only the result is kept here. The assertions wait until the loader is restored, so that
		// none added later can leave the function with the recording loader still in place.
		bool loaded = document.load(path);
		xmlSetExternalEntityLoader(previous);
		// The message is evaluated only when the expectation fails, that is when the list has an
		// entry, so front() is not called on an empty vector.
		EXPECT_TRUE(entity_requests.empty()) << entity_requests.front();
		EXPECT_FALSE(loaded);
		EXPECT_NE(document.get_error_text().find(c.error_part), std::string::npos) << document.get_error_text();
		// An error may quote the text it rejects, as the number errors do, so the message is
		// searched for the files' contents too.
		EXPECT_EQ(document.get_error_text().find("7 8 9"), std::string::npos);
	}
}
