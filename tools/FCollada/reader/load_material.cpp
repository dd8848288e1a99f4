// Materials, their effects' common profile, textures and images. A texture
// names a sampler2D newparam whose source names a surface newparam whose
// <init_from> names an image; exporters that skip the newparams name the
// image directly, and both are accepted.
#include "loader.h"

#include <cctype>

namespace ColladaReader {

// Keyed by the XML element, so each reference to the same <material> gets the one Material. It is
// built in a local owner and joins data and the cache only once its effect has loaded, so a
// failure returns null, leaves no half-built material behind and is not remembered.
Material *Loader::get_material(const xmlNode *p_element) {
	std::unordered_map<const xmlNode *, Material *>::const_iterator cached = material_cache.find(p_element);
	if (cached != material_cache.end()) {
		return cached->second;
	}
	std::unique_ptr<Material> material(new Material);
	material->id = xml::attribute(p_element, "id");
	material->name = xml::attribute(p_element, "name");
	const xmlNode *instance = xml::child(p_element, "instance_effect");
	if (!instance) {
		fail(p_element, "no <instance_effect>");
		return nullptr;
	}
	const xmlNode *effect = resolve_url(instance, xml::attribute(instance, "url"), "effect");
	material->effect = effect ? get_effect(effect) : nullptr;
	if (!material->effect) {
		return nullptr;
	}
	Material *result = material.get();
	// The raw pointer is taken before this move. Moving the owner does not move the object, so the
	// cached and returned pointers stay good as long as data keeps the entry.
	data.materials.push_back(std::move(material));
	material_cache.emplace(p_element, result);
	return result;
}

// Works like get_material, with one difference: an effect without <profile_COMMON> still loads,
// with common left unset, so readers must check it. A profile that fails to load drops the whole
// effect, and get_material then returns null as well.
Effect *Loader::get_effect(const xmlNode *p_element) {
	std::unordered_map<const xmlNode *, Effect *>::const_iterator cached = effect_cache.find(p_element);
	if (cached != effect_cache.end()) {
		return cached->second;
	}
	std::unique_ptr<Effect> effect(new Effect);
	effect->id = xml::attribute(p_element, "id");
	effect->name = xml::attribute(p_element, "name");
	const xmlNode *profile = xml::child(p_element, "profile_COMMON");
	if (profile) {
		effect->common.reset(new EffectStandard);
		if (!load_common_profile(p_element, profile, *effect->common)) {
			return nullptr;
		}
	}
	Effect *result = effect.get();
	data.effects.push_back(std::move(effect));
	effect_cache.emplace(p_element, result);
	return result;
}

// Has no failure path: an image without <init_from> is still stored and returned, with no filename
// set. load_texture relies on this and stores the result unchecked.
Image *Loader::get_image(const xmlNode *p_element) {
	std::unordered_map<const xmlNode *, Image *>::const_iterator cached = image_cache.find(p_element);
	if (cached != image_cache.end()) {
		return cached->second;
	}
	std::unique_ptr<Image> image(new Image);
	image->id = xml::attribute(p_element, "id");
	image->name = xml::attribute(p_element, "name");
	const xmlNode *init_from = xml::child(p_element, "init_from");
	// The path may be the text of <init_from> itself or sit in a <ref> child; the child wins when
	// present.
	if (init_from && xml::child(init_from, "ref")) {
		init_from = xml::child(init_from, "ref");
	}
	if (init_from) {
		image->filename = image_file_name(xml::trim(xml::text(init_from)));
	}
	Image *result = image.get();
	data.images.push_back(std::move(image));
	image_cache.emplace(p_element, result);
	return result;
}

// Gives 0 to 15, or -1 for anything that is not a hex digit, which image_file_name uses to tell a
// real escape from a plain percent sign.
static int hex_digit(char p_c) {
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return p_c - 'a' + 10;
	}
	if (p_c >= 'A' && p_c <= 'F') {
		return p_c - 'A' + 10;
	}
	return -1;
}

std::string Loader::image_file_name(const std::string &p_init_from) const {
	std::string name = p_init_from;
	if (name.compare(0, 7, "file://") == 0) {
		name.erase(0, 7);
		// file:///C:/x names the drive path C:/x.
		if (name.size() >= 3 && name[0] == '/' && std::isalpha((unsigned char)name[1]) && name[2] == ':') {
			name.erase(0, 1);
		}
	}
	std::string decoded;
	for (size_t i = 0; i < name.size(); i++) {
		int high, low;
		// Both digits must lie inside the string and be valid, otherwise the percent sign is kept
		// as written, so "50%.png" passes through unchanged. Decoding is a single pass: "%2520"
		// gives "%20", not a space.
		if (name[i] == '%' && i + 2 < name.size() && (high = hex_digit(name[i + 1])) >= 0 &&
				(low = hex_digit(name[i + 2])) >= 0) {
			decoded += char(high * 16 + low);
			// With the loop's own step this passes all three characters of the escape.
			i += 2;
		} else {
			decoded += name[i];
		}
	}
	// An empty path stays empty; joined below, it would name the folder itself.
	if (decoded.empty()) {
		return decoded;
	}
	// Tested on the decoded text, so an escaped leading slash or drive colon counts too.
	bool absolute = decoded[0] == '/' || decoded[0] == '\\' ||
			(decoded.size() >= 2 && std::isalpha((unsigned char)decoded[0]) && decoded[1] == ':');
	return absolute ? decoded : data.folder + "/" + decoded;
}

// The newparam with sid p_sid, looked up in the profile first, then in the
// effect, as the common profile's scoping has it.
static const xmlNode *find_newparam(const xmlNode *p_effect, const xmlNode *p_profile, const std::string &p_sid) {
	// Within one scope the first match in document order wins.
	const xmlNode *scopes[] = { p_profile, p_effect };
	for (const xmlNode *scope : scopes) {
		for (const xmlNode *c = xml::first_element(scope); c; c = xml::next_element(c)) {
			if (xml::is(c, "newparam") && xml::attribute(c, "sid") == p_sid) {
				return c;
			}
		}
	}
	return nullptr;
}

// Appends one texture to the channel's list, so a channel can hold several, in document order.
// Once a sampler2D is found the chain must be complete: a broken link fails the load and does not
// fall back to reading the name as an image id.
bool Loader::load_texture(const xmlNode *p_effect, const xmlNode *p_profile, const xmlNode *p_element, int p_channel,
		EffectStandard &r_standard) {
	std::string name = xml::attribute(p_element, "texture");
	const xmlNode *image = nullptr;
	// An unknown name hands a null newparam to xml::child, which must answer null for the direct
	// image lookup below to be reached.
	const xmlNode *sampler = xml::child(find_newparam(p_effect, p_profile, name), "sampler2D");
	if (sampler) {
		std::string surface_sid = xml::trim(xml::text(xml::child(sampler, "source")));
		const xmlNode *surface = xml::child(find_newparam(p_effect, p_profile, surface_sid), "surface");
		if (!surface) {
			return fail(p_element, "sampler \"" + name + "\" names no surface newparam \"" + surface_sid + "\"");
		}
		std::string image_id = xml::trim(xml::text(xml::child(surface, "init_from")));
		image = find_id(image_id, "image");
		if (!image) {
			return fail(p_element, "surface \"" + surface_sid + "\" names no image \"" + image_id + "\"");
		}
	} else {
		image = find_id(name, "image");
		if (!image) {
			return fail(p_element, "texture \"" + name + "\" names neither a sampler2D newparam nor an image");
		}
	}
	std::unique_ptr<Texture> texture(new Texture);
	texture->image = get_image(image);
	texture->texcoord = xml::attribute(p_element, "texcoord");
	r_standard.textures[p_channel].push_back(std::move(texture));
	return true;
}

// Goes through all children: each texture is added to the channel, while a later colour overwrites
// an earlier one. With r_color null, colours are passed over unread and only textures count. On
// failure r_color keeps what it held.
bool Loader::load_color_or_texture(const xmlNode *p_effect, const xmlNode *p_profile, const xmlNode *p_element,
		int p_channel, Color *r_color, EffectStandard &r_standard) {
	for (const xmlNode *c = xml::first_element(p_element); c; c = xml::next_element(c)) {
		const xmlNode *color = nullptr;
		if (xml::is(c, "color")) {
			color = c;
		} else if (xml::is(c, "param")) {
			// A colour kept in a newparam; an unknown ref leaves the default.
			const xmlNode *param = find_newparam(p_effect, p_profile, xml::attribute(c, "ref"));
			// float4 is preferred to float3, so an alpha is kept where there is one.
			color = xml::child(param, "float4") ? xml::child(param, "float4") : xml::child(param, "float3");
		} else if (xml::is(c, "texture")) {
			if (!load_texture(p_effect, p_profile, c, p_channel, r_standard)) {
				return false;
			}
		}
		if (color && r_color) {
			std::vector<float> values;
			if (!read_floats(color, values)) {
				return false;
			}
			if (values.size() != 3 && values.size() != 4) {
				return fail(color, "holds " + std::to_string(values.size()) + " values, not 3 or 4");
			}
			// Three values get alpha 1: "0.5 0.5 0.5" is read as opaque grey.
			Color result = { values[0], values[1], values[2], values.size() == 4 ? values[3] : 1.0f };
			*r_color = result;
		}
	}
	return true;
}

// The return value and r_found answer different questions: false means a number was there but
// could not be read, true with r_found false means there was none, and r_value then keeps its
// default. A <float> directly inside wins over a <param> reference.
bool Loader::load_float_param(const xmlNode *p_effect, const xmlNode *p_profile, const xmlNode *p_element, float &r_value,
		bool &r_found) {
	r_found = false;
	const xmlNode *value = xml::child(p_element, "float");
	if (!value) {
		const xmlNode *param = xml::child(p_element, "param");
		value = param ? xml::child(find_newparam(p_effect, p_profile, xml::attribute(param, "ref")), "float") : nullptr;
	}
	if (!value) {
		return true;
	}
	if (!read_fixed_floats(value, 1, &r_value)) {
		return false;
	}
	r_found = true;
	return true;
}

// A profile without a technique or a known shader element succeeds and keeps the defaults; the
// loops below then depend on first_element giving null for null.
bool Loader::load_common_profile(const xmlNode *p_effect, const xmlNode *p_profile, EffectStandard &r_standard) {
	const xmlNode *technique = xml::child(p_profile, "technique");
	const xmlNode *shader = nullptr;
	// Stops at the first shader element; any further one is ignored.
	for (const xmlNode *c = xml::first_element(technique); c && !shader; c = xml::next_element(c)) {
		if (xml::is(c, "constant") || xml::is(c, "lambert") || xml::is(c, "phong") || xml::is(c, "blinn")) {
			shader = c;
		}
	}
	// Pairs each element with its texture channel and the colour member it fills. A null member,
	// as for reflective, means only its textures are kept.
	static const struct {
		const char *element;
		int channel;
		Color EffectStandard::*color;
	} colors[] = {
		{ "ambient", CHANNEL_AMBIENT, &EffectStandard::ambient },
		{ "diffuse", CHANNEL_DIFFUSE, &EffectStandard::diffuse },
		{ "specular", CHANNEL_SPECULAR, &EffectStandard::specular },
		{ "reflective", CHANNEL_REFLECTION, nullptr },
		{ "transparent", CHANNEL_TRANSPARENT, &EffectStandard::transparent },
	};
	for (const xmlNode *c = xml::first_element(shader); c; c = xml::next_element(c)) {
		bool found = false;
		if (xml::is(c, "emission")) {
			// A plain number is tried first and marks emission as a factor. A <param> naming a
			// float4 has no <float>, so found stays false and the colour reader below takes it.
			if (!load_float_param(p_effect, p_profile, c, r_standard.emission_factor, found)) {
				return false;
			}
			if (found) {
				r_standard.emission_is_factor = true;
			} else if (!load_color_or_texture(p_effect, p_profile, c, CHANNEL_EMISSION, &r_standard.emission, r_standard)) {
				return false;
			}
		} else if (xml::is(c, "shininess")) {
			if (!load_float_param(p_effect, p_profile, c, r_standard.shininess, found)) {
				return false;
			}
		} else if (xml::is(c, "transparency")) {
			if (!load_float_param(p_effect, p_profile, c, r_standard.transparency_factor, found)) {
				return false;
			}
		}
		for (const auto &entry : colors) {
			if (!xml::is(c, entry.element)) {
				continue;
			}
			Color *color = entry.color ? &(r_standard.*entry.color) : nullptr;
			if (!load_color_or_texture(p_effect, p_profile, c, entry.channel, color, r_standard)) {
				return false;
			}
			// Any other opaque value, or none, leaves the mode at its default.
			if (entry.channel == CHANNEL_TRANSPARENT && xml::attribute(c, "opaque") == "RGB_ZERO") {
				r_standard.transparency_mode = TRANSPARENCY_RGB_ZERO;
			}
		}
	}
	// The common profile has no bump slot: exporters put one in an extra
	// technique of the profile's technique.
	for (const xmlNode *extra = xml::first_element(technique); extra; extra = xml::next_element(extra)) {
		if (!xml::is(extra, "extra")) {
			continue;
		}
		for (const xmlNode *t = xml::first_element(extra); t; t = xml::next_element(t)) {
			const xmlNode *bump = xml::is(t, "technique") ? xml::child(t, "bump") : nullptr;
			for (const xmlNode *c = xml::first_element(bump); c; c = xml::next_element(c)) {
				// Only textures are taken from a bump. Their names resolve through the same
				// newparams as the shader's, and one that cannot be resolved fails the whole
				// effect.
				if (xml::is(c, "texture") && !load_texture(p_effect, p_profile, c, CHANNEL_BUMP, r_standard)) {
					return false;
				}
			}
		}
	}
	return true;
}

} // namespace ColladaReader
