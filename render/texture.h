// Texture: a two-dimensional picture the renderer can draw with, as the
// scene, the GUI bridge, materials and scripts see it. A texture starts empty
// (from the renderer's create_texture or the persistent type "Texture") and
// takes its pixels from an Image or an image file; a driver keeps the pixels
// where its hardware wants them.
//
// The virtual slots keep this order after the sixteen of IAPI: scripts
// derive from the class.
#pragma once

#include "types/iapi/iapi.h"
#include "types/image/image.h"

class Texture : public IAPI {
public:
	// Bits of the flags, combined by OR.
	enum {
		FLAG_RESERVED = 1, // not in use
		FLAG_MIPMAPS = 2,
		FLAG_REPEAT = 4, // wrap; clamp to the edge without it
		FLAG_COMPRESS = 8, // not in use
		FLAG_FILTER = 16, // linear magnification; trilinear with mipmaps
		FLAG_USE_GRAYSCALE_AS_INTENSITY = 32,
		FLAG_USE_GRAYSCALE_AS_NORMALMAP = 64, // not in use
		FLAGS_DEFAULT = FLAG_MIPMAPS | FLAG_REPEAT | FLAG_FILTER, // 22
	};

	// How a stored texture finds its pixels again.
	enum StorageMode {
		STORAGE_FILE = 0, // by the path of its image file
		STORAGE_BUILT_IN = 1, // made in memory: by its size and format
	};

	static String get_type_static() { return "Texture"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || IAPI::is_type(p_type); }

	// create with the image's size and format, then paste_area at (0, 0).
	virtual Error load(const Image &p_image, int p_flags = FLAGS_DEFAULT) = 0;
	// The image file through the image loaders, then load of the image; on
	// success the path becomes the texture's file.
	virtual Error load(const String &p_path, int p_flags = FLAGS_DEFAULT) = 0;
	// (Re)specifies the storage; the pixels are undefined until pasted.
	virtual Error create(int p_width, int p_height, Image::Format p_format, int p_flags = FLAGS_DEFAULT) = 0;
	virtual Error paste_area(int p_x, int p_y, const Image &p_image) = 0;
	// Reads the pixels back as an RGB image.
	virtual Error copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image) const = 0;
	virtual String get_file() const = 0;
	virtual int get_flags() const = 0;
	virtual Image::Format get_format() const = 0;
	virtual int get_width() const = 0;
	virtual int get_height() const = 0;
	virtual void set_storage_mode(int p_mode) = 0;
	virtual int get_storage_mode() const = 0;
	// Sets the file without loading it.
	virtual void set_storage_file(const String &p_path) = 0;
	virtual bool has_alpha() const = 0;
};
