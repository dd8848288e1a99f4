// Materials and textures of polygon groups: the common-profile effect of the
// bound material becomes a renderer Material, and each texture it uses a
// Texture, from the object database when it holds one, else copied into the
// game's texture folder and loaded from there.
//
// Image names come from the document, so both ends of that copy are content
// paths: the copy lands at "tex://" + the bare name only when that names a
// file inside the texture folder, and reads only a file named relative to
// the document's own folder. A document cannot make the importer read or
// write anything else.
#include "tools/FCollada/collada_import.h"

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

// The copy's source: the file must lie in the document's folder, named
// relative to it as content paths are.
static bool source_inside_folder(const String &p_file, const std::string &p_folder) {
	String folder = to_string(p_folder) + "/";
	if (p_file.left(folder.length()) != folder) {
		String text = "image file outside the document's folder refused: " + p_file;
		REPORT(text.utf8().get_data());
		return false;
	}
	String relative = p_file.right(folder.length() - 1);
	return !GlobalVars::get_singleton()->translate_content_path(relative).empty();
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

	if (!source_inside_folder(file, p_folder))
		return IRef<Texture>();
	DirAccess *dir = DirAccess::create();
	FAIL_IF_V(!dir, IRef<Texture>());
	Error err = dir->copy(file, target);
	pool_delete(dir);
	FAIL_IF_V(err, IRef<Texture>());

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
