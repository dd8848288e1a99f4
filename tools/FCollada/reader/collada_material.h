// Materials, their effects and the textures those use. Only the common
// profile is read: it becomes an EffectStandard, whose colours and factors
// keep the defaults below when the document leaves them out. Every texture
// has its image (a texture that resolves to none fails the load), and an
// image's file name is already a usable path: "file://" removed, "%XX"
// decoded and a relative name joined to the document's folder.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ColladaReader {

class Loader;

typedef std::array<float, 4> Color; // red, green, blue, alpha

// Numbers the importer compares.
enum ProfileType {
	PROFILE_COMMON = 4,
};

enum TransparencyMode {
	TRANSPARENCY_A_ONE = 0,
	TRANSPARENCY_RGB_ZERO = 1,
};

enum TextureChannel {
	CHANNEL_AMBIENT = 0,
	CHANNEL_BUMP = 1,
	CHANNEL_DIFFUSE = 2,
	CHANNEL_EMISSION = 3,
	CHANNEL_SPECULAR = 4,
	CHANNEL_TRANSPARENT = 5,
	CHANNEL_REFLECTION = 6,
	CHANNEL_COUNT = 7,
};

class Image {
	friend class Loader;

	std::string id;
	std::string name;
	std::string filename;

public:
	const std::string &get_id() const { return id; }
	const std::string &get_name() const { return name; }
	const std::string &get_filename() const { return filename; }
};

class Texture {
	friend class Loader;

	const Image *image = nullptr;
	std::string texcoord; // the texcoord attribute, as written

public:
	const Image *get_image() const { return image; }
	const std::string &get_texcoord() const { return texcoord; }
};

// The common profile of an effect.
class EffectStandard {
	friend class Loader;

	Color ambient = { 0.0f, 0.0f, 0.0f, 1.0f };
	Color diffuse = { 0.0f, 0.0f, 0.0f, 1.0f };
	Color specular = { 0.0f, 0.0f, 0.0f, 1.0f };
	Color emission = { 0.0f, 0.0f, 0.0f, 1.0f };
	float emission_factor = 1.0f;
	bool emission_is_factor = false; // <emission> held a <float>, now the factor
	Color transparent = { 0.0f, 0.0f, 0.0f, 1.0f };
	float transparency_factor = 1.0f;
	TransparencyMode transparency_mode = TRANSPARENCY_A_ONE;
	float shininess = 0.0f;
	std::vector<std::unique_ptr<Texture>> textures[CHANNEL_COUNT];

public:
	ProfileType get_type() const { return PROFILE_COMMON; }
	const Color &get_ambient_color() const { return ambient; }
	const Color &get_diffuse_color() const { return diffuse; }
	const Color &get_specular_color() const { return specular; }
	const Color &get_emission_color() const { return emission; }
	float get_emission_factor() const { return emission_factor; }
	bool is_emission_factor() const { return emission_is_factor; }
	const Color &get_transparent_color() const { return transparent; }
	float get_transparency_factor() const { return transparency_factor; }
	TransparencyMode get_transparency_mode() const { return transparency_mode; }
	float get_shininess() const { return shininess; }
	// Textures of a channel in document order; 0 for an unknown channel.
	size_t get_texture_count(int p_channel) const;
	const Texture *get_texture(int p_channel, size_t p_index) const;
};

class Effect {
	friend class Loader;

	std::string id;
	std::string name;
	std::unique_ptr<EffectStandard> common; // null without a profile_COMMON

public:
	const std::string &get_id() const { return id; }
	const std::string &get_name() const { return name; }
	// The first profile of that type, or null.
	const EffectStandard *find_profile(int p_type) const;
};

class Material {
	friend class Loader;

	std::string id;
	std::string name;
	const Effect *effect = nullptr; // never null once loaded

public:
	const std::string &get_id() const { return id; }
	const std::string &get_name() const { return name; }
	const Effect *get_effect() const { return effect; }
};

} // namespace ColladaReader
