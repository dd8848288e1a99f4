// Animations of documents: tracks named by node paths and joints, keys
// relative to the bind pose, and the animation loader over the importer.
#include <cstdio>
#include <sstream>

#include "tests/tools/FCollada/import_test_support.h"
#include "tools/FCollada/collada.h"
#include "tools/FCollada/collada_animation_loader.h"

namespace {

// An <animation> of one channel: p_target (node id "/" transform sid
// "." component) keyed at p_times with p_values.
std::string channel(const std::string &p_id, const std::string &p_target, const std::vector<float> &p_times, const std::vector<float> &p_values) {
	return "<animation id=\"" + p_id + "\">" + float_source(p_id + "-in", p_times, 1) + float_source(p_id + "-out", p_values, 1) +
			"<sampler id=\"" + p_id + "-sampler\"><input semantic=\"INPUT\" source=\"#" + p_id + "-in\"/>"
			"<input semantic=\"OUTPUT\" source=\"#" + p_id + "-out\"/></sampler>"
			"<channel source=\"#" + p_id + "-sampler\" target=\"" + p_target + "\"/></animation>";
}

std::string node(const std::string &p_name, const std::string &p_inside = "", const char *p_type = nullptr) {
	std::string type = p_type ? std::string(" sid=\"") + p_name + "\" type=\"" + p_type + "\"" : std::string();
	return "<node id=\"" + p_name + "\" name=\"" + p_name + "\"" + type + ">" + p_inside + "</node>";
}

std::string translate(float p_x, float p_y, float p_z) {
	std::ostringstream text;
	text << "<translate sid=\"tr\">" << p_x << " " << p_y << " " << p_z << "</translate>";
	return text.str();
}

// The scene of most tests:
//   Arm            animated plain node, before Body
//   Rig            plain node at (0, 0, 2), holding the joints
//     Hip          joint, bind pose T(0, 5, 0)
//       Knee       joint, bind pose T(0, 6, 0)
//     Arm          joint, named like the plain node
//     Extra        joint of the second skin only
//   Body           instance_controller over Hip, Knee, Arm; then one over Extra
//   Door           at (1, 0, 0), tr.X keyed at 0, 0.5 and 2
//   Box            at (0, 0, 5), transforms without keys
//     Lid          tr.Y keyed at 0 and 1
//   Still          transforms without keys
std::string animated_document() {
	std::string libraries =
			"<library_animations>" + channel("arm-x", "Arm/tr.X", { 0, 1 }, { 0, 1 }) +
			channel("door-x", "Door/tr.X", { 0, 0.5f, 2 }, { 1, 2, 3 }) + channel("lid-y", "Lid/tr.Y", { 0, 1 }, { 0, 3 }) +
			"</library_animations>"
			"<library_geometries>" + geometry("body", { 0, 0, 0, 1, 0, 0, 0, 1, 0 }) + "</library_geometries>"
			"<library_controllers>" +
			skin("skin", "body", "Hip Knee Arm",
					"1 0 0 0 0 1 0 -5 0 0 1 0 0 0 0 1  1 0 0 0 0 1 0 -6 0 0 1 0 0 0 0 1  1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", "1",
					"1 1 1", "0 0 1 0 2 0") +
			skin("extra-skin", "body", "Extra", "", "1", "1 1 1", "0 0 0 0 0 0") + "</library_controllers>";
	std::string nodes = node("Arm", translate(0, 0, 0)) +
			node("Rig", translate(0, 0, 2) + node("Hip", translate(0, 1, 0) + node("Knee", translate(0, 1, 0), "JOINT"), "JOINT") +
							"<node id=\"arm-joint\" name=\"Arm\" sid=\"Arm\" type=\"JOINT\"/>" +
							node("Extra", "", "JOINT")) +
			"<node id=\"Body\" name=\"Body\"><instance_controller url=\"#skin\"/><instance_controller url=\"#extra-skin\"/></node>" +
			node("Door", translate(1, 0, 0)) + node("Box", translate(0, 0, 5) + node("Lid", translate(0, 0, 0))) +
			node("Still", translate(1, 2, 3));
	return document(libraries, nodes);
}

// "offset:(x, y, z)" of each location key of the track.
std::vector<std::string> location_keys(const IRef<Animation> &p_animation, const char *p_track) {
	std::vector<std::string> keys;
	int track = p_animation->get_track_index(p_track);
	if (track < 0)
		return keys;
	DVector<double> values = p_animation->get("tracks/" + String::num(track) + "/loc_keys").get_real_array();
	for (int i = 0; i + 3 < values.size(); i += 4) {
		char text[96];
		snprintf(text, sizeof(text), "%g:(%g, %g, %g)", values.get(i), values.get(i + 1) + 0.0, values.get(i + 2) + 0.0, values.get(i + 3) + 0.0);
		keys.push_back(text);
	}
	return keys;
}

int rotation_key_count(const IRef<Animation> &p_animation, const char *p_track) {
	int track = p_animation->get_track_index(p_track);
	return track < 0 ? -1 : p_animation->get("tracks/" + String::num(track) + "/rot_keys").get_real_array().size() / 5;
}

std::vector<std::string> track_names(const IRef<Animation> &p_animation) {
	std::vector<std::string> names;
	for (int i = 0; i < p_animation->get_track_count(); i++)
		names.push_back(utf8_of(p_animation->get_track_name(i)));
	return names;
}

// The "adding track" lines of an output.
std::vector<std::string> added_tracks(const std::string &p_output) {
	std::vector<std::string> lines;
	std::istringstream text(p_output);
	std::string line;
	while (std::getline(text, line)) {
		if (line.rfind("adding track ", 0) == 0)
			lines.push_back(line.substr(13));
	}
	return lines;
}

class AnimationImportTest : public ImportTest {
protected:
	std::string output;

	IRef<Animation> import(const std::string &p_path) {
		testing::internal::CaptureStdout();
		IRef<Animation> animation = Collada::import_animation(String::from_utf8(p_path.c_str()));
		fflush(stdout);
		output = testing::internal::GetCapturedStdout();
		return animation;
	}
};

} // namespace

TEST_F(AnimationImportTest, TracksOfAnimatedNodesAndOfJoints) {
	ReportRecorder recorder;
	IRef<Animation> animation = import(write_doc("walk.dae", animated_document()));
	ASSERT_FALSE(animation.is_null());
	// The joint named like the track "Arm" that exists already is left out
	// with the engine's report; only the first controller instance counts.
	EXPECT_EQ(track_names(animation), std::vector<std::string>({ "Arm", "Body:Hip", "Body:Knee", "Door", "Box/Lid" }));
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Condition ' p_anim->has_track(p_scene->GetName().c_str()) ' failed. returned: -1" }));
	// One line per node whose track was looked at, whether or not it got keys.
	EXPECT_EQ(added_tracks(output), std::vector<std::string>({ "Arm", "Rig", "Body:Hip", "Body:Knee", "Door", "Box", "Box/Lid", "Still" }));
	EXPECT_FLOAT_EQ(animation->get_length(), 2.0f);
}

TEST_F(AnimationImportTest, KeysAreRelativeToTheBindPose) {
	IRef<Animation> animation = import(write_doc("walk.dae", animated_document()));
	ASSERT_FALSE(animation.is_null());
	struct Case {
		const char *track;
		std::vector<std::string> keys;
	};
	const Case cases[] = {
		// Door rests where it stands, at (1, 0, 0): keys 1, 2, 3 along x.
		{ "Door", { "0:(0, 0, 0)", "0.5:(1, 0, 0)", "2:(2, 0, 0)" } },
		// Lid rests at Box's place, relative to Box.
		{ "Box/Lid", { "0:(0, 0, 0)", "1:(0, 3, 0)" } },
		// Hip has no keys: its first transform, T(0, 1, 0), against its rest
		// T(0, 5, 0) seen from Rig at (0, 0, 2).
		{ "Body:Hip", { "0:(0, -4, 2)" } },
		// Knee rests at T(0, 1, 0) from Hip, where its transform puts it.
		{ "Body:Knee", { "0:(0, 0, 0)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.track);
		EXPECT_EQ(location_keys(animation, c.track), c.keys);
		EXPECT_EQ(rotation_key_count(animation, c.track), int(c.keys.size()));
	}
}

TEST_F(AnimationImportTest, ADocumentWithoutAnimatedNodesGivesAnEmptyAnimation) {
	std::string nodes = node("Plain") + node("Placed", translate(1, 2, 3));
	IRef<Animation> animation = import(write_doc("still.dae", document("", nodes)));
	ASSERT_FALSE(animation.is_null());
	EXPECT_EQ(animation->get_track_count(), 0);
	EXPECT_EQ(animation->get_length(), 0.0f);
}

TEST_F(AnimationImportTest, DocumentsThatCannotBeImportedGiveNull) {
	std::string no_scene = "<?xml version=\"1.0\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">"
						   "<library_visual_scenes><visual_scene id=\"s\"/></library_visual_scenes></COLLADA>";
	struct Case {
		const char *name;
		std::string path;
		std::vector<std::string> last_reports; // after the reader's text, when the load failed
		bool load_fails;
	};
	const Case cases[] = {
		{ "missing file", docs / "missing.dae", { "Condition ' !load_success ' failed. returned: IRef<Animation>()" }, true },
		{ "not COLLADA", write_doc("text.dae", "<html/>"), { "Condition ' !load_success ' failed. returned: IRef<Animation>()" }, true },
		{ "no visual scene", write_doc("library.dae", no_scene), { "Condition ' !root ' failed. returned: IRef<Animation>()" }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ReportRecorder recorder;
		EXPECT_TRUE(import(c.path).is_null());
		std::vector<std::string> reports = recorder.messages();
		ASSERT_EQ(reports.size(), c.load_fails ? 2u : 1u);
		EXPECT_EQ(reports.back(), c.last_reports.back());
		if (c.load_fails) {
			EXPECT_NE(reports[0].find(c.path.substr(c.path.find_last_of('/') + 1)), std::string::npos) << reports[0];
		}
	}
}

TEST_F(AnimationImportTest, TheLoaderResolvesThePathAndImports) {
	res.write_file("walk.dae", animated_document());
	IRef<Animation> direct = import(res / "walk.dae");
	ASSERT_FALSE(direct.is_null());

	// Registered as start-up registers it.
	AnimationFormatLoaderCollada loader;
	AnimationLoader::add_loader(&loader);
	testing::internal::CaptureStdout();
	IRef<Animation> loaded = AnimationLoader::load_animation("res://walk.dae");
	testing::internal::GetCapturedStdout();
	AnimationLoader::reset_for_tests();

	ASSERT_FALSE(loaded.is_null());
	EXPECT_NE(loaded.ptr(), direct.ptr());
	EXPECT_EQ(track_names(loaded), track_names(direct));
	for (const std::string &track : track_names(direct))
		EXPECT_EQ(location_keys(loaded, track.c_str()), location_keys(direct, track.c_str())) << track;
	EXPECT_EQ(loaded->get_length(), direct->get_length());
}
