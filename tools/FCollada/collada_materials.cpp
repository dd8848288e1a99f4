// Materials and textures of polygon groups: the common-profile effect of the
// bound material becomes a renderer Material, and each texture it uses a
// Texture, from the object database when it holds one, else copied into the
// game's texture folder and loaded from there.
//
// Image names come from the document, so both ends of that copy are content
// paths, checked where they really lead, links and ".." resolved: the copy
// reads only a file inside the game's resources ("res://") or below the
// document's own folder (a document kept outside the resources still has
// the images beside it), and writes only inside the texture folder. A
// document cannot make the importer read or write anything else.
#include "tools/FCollada/collada_import.h"

#include <filesystem>
#include <system_error>

#include "fileio/iapi_db.h"
#include "os/dir_access.h"
#include "render/renderer.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"

namespace ColladaImport {

/* Textures */

String bare_name(const String &p_file) {
	int at = p_file.find_last("\\");
	if (at == -1)
		at = p_file.find_last("/");
	return at == -1 ? p_file : p_file.right(at);
}

namespace fs = std::filesystem;

// p_path where it really leads: absolute, with every link, "." and ".."
// resolved as far as the path exists, the rest normalised as written, and
// no trailing "/". Empty when that cannot be worked out.
static fs::path real_path(const std::string &p_path) {
	std::error_code error;
	fs::path absolute = fs::absolute(p_path, error);
	if (error)
		return fs::path();
	fs::path real = fs::weakly_canonical(absolute, error);
	if (error)
		return fs::path();
	return real.has_filename() ? real : real.parent_path();
}

// Whether the real path p_path lies below the real folder p_folder, compared
// name by name, so "/res2/x" is not below "/res". Nothing lies below the
// root of the file system here: a folder that is the root holds everything.
static bool lies_below(const fs::path &p_path, const fs::path &p_folder) {
	if (p_path.empty() || !p_folder.has_relative_path())
		return false;
	fs::path::const_iterator at = p_path.begin();
	for (const fs::path &name : p_folder) {
		if (at == p_path.end() || *at != name)
			return false;
		++at;
	}
	return at != p_path.end();
}

// An engine path (prefixes resolved by the settings) where it really leads.
static fs::path real_engine_path(const String &p_path) {
	return real_path(GlobalVars::get_singleton()->translate_path(p_path).utf8().get_data());
}

static void refuse_image(const char *p_why, const std::string &p_file) {
	String text = String(p_why) + to_string(p_file);
	REPORT(text.utf8().get_data());
}

// The file the copy reads for the image file p_file: the real file it names,
// when that lies inside the game's resources or below the document's folder
// p_folder. The reader joined a relative name to p_folder; anything else the
// document named as an absolute path. Empty, with a report, when refused.
static fs::path image_source(const std::string &p_file, const std::string &p_folder) {
	std::string folder = p_folder + "/";
	bool relative = p_file.compare(0, folder.size(), folder) == 0;
	std::string named = relative ? p_file.substr(folder.size()) : p_file;
	if (named.find('\\') != std::string::npos) {
		refuse_image("image file refused (backslash): ", named);
		return fs::path();
	}
	if (named.find("://") != std::string::npos) {
		refuse_image("image file refused (scheme): ", named);
		return fs::path();
	}
	// Absolute here means from the root of this file system: a drive
	// letter names nothing on it.
	fs::path real = relative || (!p_file.empty() && p_file[0] == '/') ? real_path(p_file) : fs::path();
	if (!lies_below(real, real_engine_path("res://")) && !lies_below(real, real_path(p_folder))) {
		refuse_image("image file outside the game's resources refused: ", p_file);
		return fs::path();
	}
	return real;
}

// Where the copy of the image p_file to p_target ("tex://" + its bare name)
// reads from, in r_from; its end is checked too, since the copy replaces
// what it finds and a link below the texture folder must not carry it
// elsewhere. An image already at its place in the texture folder leaves
// r_from empty: a copy onto itself would empty it. False, after a report,
// when the copy is refused.
static bool image_copy_source(const std::string &p_file, const std::string &p_folder, const String &p_target, String &r_from) {
	fs::path source = image_source(p_file, p_folder);
	if (source.empty())
		return false;
	fs::path target = real_engine_path(p_target);
	if (!lies_below(target, real_engine_path("tex://"))) {
		String text = "texture copy outside the texture folder refused: " + p_target;
		REPORT(text.utf8().get_data());
		return false;
	}
	r_from = String();
	if (source == target)
		return true;
	// The file system's bytes back into the text the file drivers encode.
	if (r_from.parse_utf8(source.string().c_str())) {
		refuse_image("image file name is not UTF-8: ", p_file);
		return false;
	}
	return true;
}

IRef<Texture> import_texture(const ColladaReader::Texture *p_texture, const std::string &p_folder) {
	const ColladaReader::Image *image = p_texture->get_image();
	FAIL_IF_V(!image, IRef<Texture>());
	String file = to_string(image->get_filename());
	String bare = bare_name(file);
	FAIL_IF_V(bare.empty(), IRef<Texture>());
	// "tex://" means nothing without the settings, which resolve it.
	GlobalVars *vars = GlobalVars::get_singleton();
	FAIL_IF_V(!vars, IRef<Texture>());
	String target = "tex://" + bare;
	if (vars->translate_content_path(target).empty())
		return IRef<Texture>();

	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	IAPI_DB *db = persist ? persist->get_db() : nullptr;
	if (db && db->get_ID("textures/" + bare) != -1) {
		IRef<Texture> tex = persist->load("textures/" + bare);
		FAIL_IF_V(tex.is_null(), tex);
		return tex;
	}

	String from;
	if (!image_copy_source(image->get_filename(), p_folder, target, from))
		return IRef<Texture>();
	if (!from.empty()) {
		DirAccess *dir = DirAccess::create();
		FAIL_IF_V(!dir, IRef<Texture>());
		Error err = dir->copy(from, target);
		pool_delete(dir);
		FAIL_IF_V(err, IRef<Texture>());
	}

	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF_V(!renderer, IRef<Texture>());
	IRef<Texture> tex = renderer->create_texture();
	if (!tex.is_null())
		tex->load(target, Texture::FLAGS_DEFAULT);
	return tex;
}

/* Materials */

IRef<Material> import_material(const ColladaReader::MaterialInstance *p_instance, const std::string &p_folder) {
	const ColladaReader::Material *material = p_instance->get_material();
	FAIL_IF_V(!material, IRef<Material>());
	const ColladaReader::Effect *effect = material->get_effect();
	FAIL_IF_V(!effect, IRef<Material>());
	const ColladaReader::EffectStandard *prof = effect->find_profile(ColladaReader::PROFILE_COMMON);
	if (!prof)
		return IRef<Material>();

	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF_V(!renderer, IRef<Material>());
	IRef<Material> mat = renderer->create_material();
	if (mat.is_null())
		return mat;

	mat->set("color/ambient", Variant(to_color(prof->get_ambient_color())));
	mat->set("color/diffuse", Variant(to_color(prof->get_diffuse_color())));
	mat->set("color/specular", Variant(to_color(prof->get_specular_color())));

	float factor = prof->get_emission_factor();
	Color emission;
	if (prof->is_emission_factor()) {
		Uint8 grey = color_byte(factor);
		emission = Color(grey, grey, grey, grey);
	} else {
		const ColladaReader::Color &c = prof->get_emission_color();
		emission = Color(color_byte(c[0] * factor), color_byte(c[1] * factor), color_byte(c[2] * factor), color_byte(c[3] * factor));
	}
	mat->set("color/emission", Variant(emission));

	// 0 is opaque, whichever way the document says it.
	const ColladaReader::Color &transparent = prof->get_transparent_color();
	float transparency_factor = prof->get_transparency_factor();
	float transparency;
	if (prof->get_transparency_mode() == ColladaReader::TRANSPARENCY_A_ONE)
		transparency = 1.0f - transparency_factor * transparent[3];
	else
		transparency = (transparent[0] + transparent[1] + transparent[2]) / 3.0f * transparency_factor;
	mat->set("vars/transparency", Variant(transparency));
	mat->set("vars/shininess", Variant(prof->get_shininess()));

	struct Slot {
		int channel;
		const char *property;
	};
	static const Slot slots[] = {
		{ ColladaReader::CHANNEL_DIFFUSE, "textures/diffuse" },
		{ ColladaReader::CHANNEL_REFLECTION, "textures/reflection" },
		{ ColladaReader::CHANNEL_BUMP, "textures/normalmap" },
	};
	for (const Slot &slot : slots) {
		if (prof->get_texture_count(slot.channel) == 0)
			continue;
		IRef<Texture> tex = import_texture(prof->get_texture(slot.channel, 0), p_folder);
		mat->set(slot.property, Variant(IObjRef(tex)));
	}
	return mat;
}

} // namespace ColladaImport
