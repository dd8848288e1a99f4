#include "drivers/opengl/texture_gl.h"

#include "drivers/opengl/creation_params.h"
#include "fileio/iapi_db.h"
#include "fileio/image_loader.h"
#include "fileio/load_failure.h"
#include "os/dir_access.h"
#include "types/global_vars.h"
#include "types/iapi/iapi_persist.h"

#include <GL/glew.h>

#include <cstdio>

static const char *const format_names[] = { "grayscale", "grayscale_alpha", "rgb", "rgba", "indexed", "indexed_alpha" };

// The GL formats of an image format; false for the formats GL has no
// texture of (the indexed ones, and anything outside the table).
static bool choose_formats(Image::Format p_format, int p_flags, GLint &r_internal, GLenum &r_pixels, bool &r_alpha) {
	switch (p_format) {
		case Image::FORMAT_GRAYSCALE:
			r_pixels = GL_LUMINANCE;
			r_alpha = p_flags & Texture::FLAG_USE_GRAYSCALE_AS_INTENSITY;
			r_internal = r_alpha ? GL_INTENSITY : 1;
			return true;
		case Image::FORMAT_GRAYSCALE_ALPHA:
			r_internal = 2;
			r_pixels = GL_LUMINANCE_ALPHA;
			r_alpha = true;
			return true;
		case Image::FORMAT_RGB:
			r_internal = 3;
			r_pixels = GL_RGB;
			r_alpha = false;
			return true;
		case Image::FORMAT_RGBA:
			r_internal = 4;
			r_pixels = GL_RGBA;
			r_alpha = true;
			return true;
		default:
			return false;
	}
}

/* Storage */

Error Texture_GL::create(int p_width, int p_height, Image::Format p_format, int p_flags) {
	FAIL_IF_V(p_width<0 || p_height<0, ERR_INVALID_PARAMETER);
	// A side beyond the driver's limit is refused here: drivers are not
	// all as careful with it as GL says they must be.
	GLint max_size = 0;
	glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max_size);
	FAIL_IF_V(p_width>max_size || p_height>max_size, ERR_INVALID_PARAMETER);
	GLint internal_format;
	GLenum pixel_format;
	bool has_alpha;
	if (!choose_formats(p_format, p_flags, internal_format, pixel_format, has_alpha)) {
		REPORT("Method/Function Failed.");
		return ERR_INVALID_PARAMETER;
	}

	if (!active) {
		GLuint id = 0;
		glGenTextures(1, &id);
		tex_id = id;
		active = true;
	}
	glBindTexture(GL_TEXTURE_2D, tex_id);
	if (p_flags & FLAG_MIPMAPS)
		glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexImage2D(GL_TEXTURE_2D, 0, internal_format, p_width, p_height, 0, pixel_format, GL_UNSIGNED_BYTE, nullptr);

	// GL refuses a size beyond its limits or its memory and keeps the old
	// storage; so does the texture, or width and height would no longer say
	// how many pixels there are to read back.
	GLint made_width = -1, made_height = -1;
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &made_width);
	glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &made_height);
	if (made_width != p_width || made_height != p_height) {
		char text[96];
		snprintf(text, sizeof(text), "OpenGL gave no texture storage of %i x %i", p_width, p_height);
		REPORT(text);
		return ERR_OUT_OF_MEMORY;
	}

	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	if (p_flags & FLAG_FILTER) {
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		if (p_flags & FLAG_MIPMAPS)
			glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	}
	GLint wrap = (p_flags & FLAG_REPEAT) ? GL_REPEAT : GL_CLAMP_TO_EDGE;
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);

	gl_internal_format = internal_format;
	gl_format = Sint32(pixel_format);
	alpha = has_alpha;
	flags = p_flags;
	width = p_width;
	height = p_height;
	format = p_format;
	return OK;
}

// Whether pixels of p_from become pixels of p_to without losing anything.
static bool widens_to(Image::Format p_from, Image::Format p_to) {
	switch (p_from) {
		case Image::FORMAT_GRAYSCALE:
			return p_to == Image::FORMAT_GRAYSCALE_ALPHA || p_to == Image::FORMAT_RGB || p_to == Image::FORMAT_RGBA;
		case Image::FORMAT_GRAYSCALE_ALPHA:
		case Image::FORMAT_RGB:
			return p_to == Image::FORMAT_RGBA;
		default:
			return false;
	}
}

// The checks of paste_area, each spelled as its report reads. The area is
// summed in 64 bits: a stored position near the int limit must not wrap
// past the check.
static Error check_paste_format(const Image &p_image, int format) {
	FAIL_IF_V(p_image.get_format()!=format, ERR_INVALID_PARAMETER);
	return OK;
}

static Error check_paste_area(Sint64 p_x, Sint64 p_y, const Image &p_image, int width, int height) {
	FAIL_IF_V(p_x<0 || p_y<0 || p_x+p_image.get_width()>width || p_y+p_image.get_height()>height, ERR_INVALID_PARAMETER);
	return OK;
}

// An image may share a byte vector shorter than its sizes claim; GL would
// read on past its end.
static Error check_image_bytes(const Image &p_image, const DVector<Uint8> &p_data) {
	Sint64 needed = Sint64(p_image.get_width()) * p_image.get_height() * Image::get_format_pixel_size(p_image.get_format());
	if (p_data.size() < needed) {
		char text[128];
		snprintf(text, sizeof(text), "image of %i x %i pixels holds only %i bytes", p_image.get_width(), p_image.get_height(), p_data.size());
		REPORT(text);
		return ERR_INVALID_PARAMETER;
	}
	return OK;
}

Error Texture_GL::paste_area(int p_x, int p_y, const Image &p_image) {
	FAIL_IF_V(!active, ERR_UNCONFIGURED);
	Image pixels = p_image;
	if (widens_to(pixels.get_format(), Image::Format(format)))
		pixels.convert(Image::Format(format));
	Error err = check_paste_format(pixels, format);
	if (err != OK)
		return err;
	err = check_paste_area(p_x, p_y, pixels, width, height);
	if (err != OK)
		return err;

	DVector<Uint8> data = pixels.get_data();
	err = check_image_bytes(pixels, data);
	if (err != OK)
		return err;

	data.lock();
	glBindTexture(GL_TEXTURE_2D, tex_id);
	glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
	glTexSubImage2D(GL_TEXTURE_2D, 0, p_x, p_y, pixels.get_width(), pixels.get_height(), GLenum(gl_format), GL_UNSIGNED_BYTE, data.data());
	data.unlock();
	return OK;
}

static Error check_read_buffer(const DVector<Uint8> &imgdata, Sint64 width, Sint64 height) {
	FAIL_IF_V(imgdata.size() != (width*height*3), ERR_OUT_OF_MEMORY);
	return OK;
}

Error Texture_GL::copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image) const {
	FAIL_IF_V(!active, ERR_UNCONFIGURED);
	printf("COPYAREA IS AT WORK! WHEEE\n");
	// create takes any size GL takes; an Image holds 1 to 4096 pixels a side.
	FAIL_IF_V(width<1 || height<1 || width>Image::MAX_WIDTH || height>Image::MAX_HEIGHT, ERR_INVALID_PARAMETER);

	DVector<Uint8> imgdata;
	Sint64 bytes = Sint64(width) * height * 3;
	if (bytes <= 0x7FFFFFFF)
		imgdata.resize(int(bytes));
	Error err = check_read_buffer(imgdata, width, height);
	if (err != OK)
		return err;

	imgdata.write_lock();
	Uint8 *w = imgdata.data();
	if (w) {
		glBindTexture(GL_TEXTURE_2D, tex_id);
		glPixelStorei(GL_PACK_ALIGNMENT, 1);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, w);
	}
	imgdata.unlock();
	FAIL_IF_V(!w, ERR_OUT_OF_MEMORY);
	r_image = Image(width, height, Image::FORMAT_RGB, imgdata);
	return OK;
}

Error Texture_GL::load(const Image &p_image, int p_flags) {
	// The paste below can fail only on the bytes (the size and format are
	// the image's own): checked before create, a refused image leaves the
	// texture as it was.
	Error err = check_image_bytes(p_image, p_image.get_data());
	FAIL_IF_V(err, err);
	err = create(p_image.get_width(), p_image.get_height(), p_image.get_format(), p_flags);
	FAIL_IF_V(err, err);
	err = paste_area(0, 0, p_image);
	FAIL_IF_V(err, err);
	return OK;
}

Error Texture_GL::load(const String &p_path, int p_flags) {
	Image image;
	Error err = ImageLoader::load_image(p_path, &image);
	// The loaders' reports name the step; this one names the file.
	if (err != OK)
		report_load_failure("image", p_path, err);
	FAIL_IF_V(err != OK, err);
	err = load(image, p_flags);
	FAIL_IF_V(err != OK, err);
	file = p_path;
	return OK;
}

/* Reflection */

void Texture_GL::set(String p_path, const Variant &p_value) {
	FAIL_ALWAYS();
}

Variant Texture_GL::get(String p_path) {
	if (p_path == "file")
		return Variant(file);
	if (p_path == "flags")
		return Variant(flags);
	if (p_path == "width")
		return Variant(width);
	if (p_path == "height")
		return Variant(height);
	if (p_path == "format" && format >= 0 && format < int(sizeof(format_names) / sizeof(format_names[0])))
		return Variant(format_names[format]);
	FAIL_ALWAYS_V(Variant());
}

void Texture_GL::get_property_list(List<PropertyInfo> *p_list) {
	if (!active)
		return;
	if (storage_mode == STORAGE_FILE) {
		p_list->push_back(PropertyInfo(Variant::STRING, "file", PropertyInfo::USAGE_CREATION_PARAM));
		p_list->push_back(PropertyInfo(Variant::INT, "width", PropertyInfo::USAGE_EDITING));
		p_list->push_back(PropertyInfo(Variant::INT, "height", PropertyInfo::USAGE_EDITING));
		p_list->push_back(PropertyInfo(Variant::INT, "flags", PropertyInfo::USAGE_CREATION_PARAM));
	} else if (storage_mode == STORAGE_BUILT_IN) {
		Uint32 usage = PropertyInfo::USAGE_EDITING | PropertyInfo::USAGE_CREATION_PARAM;
		p_list->push_back(PropertyInfo(Variant::INT, "width", usage));
		p_list->push_back(PropertyInfo(Variant::INT, "height", usage));
		p_list->push_back(PropertyInfo(Variant::STRING, "format", usage));
		p_list->push_back(PropertyInfo(Variant::INT, "flags", PropertyInfo::USAGE_CREATION_PARAM));
	}
}

IAPI::PropertyHint Texture_GL::get_property_hint(String p_path) {
	// The editing range is advice: create passes any size to GL.
	if (p_path == "width" || p_path == "height")
		return PropertyHint(PropertyHint::HINT_RANGE, "0,2048");
	if (p_path == "flags")
		return PropertyHint(PropertyHint::HINT_FLAGS, "Reserved (not in use), Mipmaps, Repeat, Compress, Filters, Intensity, Normalmap", Variant(FLAGS_DEFAULT));
	return PropertyHint();
}

void Texture_GL::get_method_list(List<MethodInfo> *p_list) {
	MethodInfo import("import");
	import.parameters.push_back(MethodInfo::ParamInfo(Variant::STRING, "path", PropertyHint(PropertyHint::HINT_FILE, "*.png;*.tga")));
	import.parameters.push_back(MethodInfo::ParamInfo(Variant::INT, "flags", PropertyHint(PropertyHint::HINT_FLAGS, "Scissor Alpha,Use Mipmaps,Repeat,Compress,Filter,Use as Intensity,Use as Normalmap", Variant(FLAGS_DEFAULT))));
	p_list->push_back(import);
}

Variant Texture_GL::call(String p_method, const List<Variant> &p_params) {
	if (p_method == "needs_presave")
		return Variant(true);
	if (p_method == "make_local_files")
		return make_local_files();
	if (p_method == "import") {
		FAIL_IF_V(p_params.size()<2, Variant());
		return Variant(int(load(p_params[0].get_string(), p_params[1].get_int())));
	}
	return Variant();
}

/* Local files */

// A refused file name is reported and changes nothing.
static bool usable_file_name(const String &p_name, const String &p_file) {
	// The name becomes a path below the texture folder: it must name one
	// file there, not the folder, its parent or a place further down.
	if (!p_name.empty() && p_name != "." && p_name != ".." && p_name.find("/") == -1)
		return true;
	REPORT((String("make_local_files: no file name in ") + p_file).utf8().get_data());
	return false;
}

Variant Texture_GL::make_local_files() {
	if (storage_mode != STORAGE_FILE)
		return Variant();
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	IAPI_DB *db = persist ? persist->get_db() : nullptr;
	// The database saves a handle: the texture's own, never a new one that
	// would take an unmanaged texture and delete it when it goes.
	IAPIRef self = WeakRef<IAPI>(this).get();

	if (file.find("://") == 3) {
		if (file.find("tex://") != 0)
			return Variant();
		FAIL_IF_V(!db, Variant());
		FAIL_IF_V(self.is_null(), Variant());
		Error err = db->save(self, "textures/" + file.right(file.find_last("/")));
		FAIL_IF_V(err, Variant());
		return Variant();
	}

	int cut = file.find_last("\\");
	if (cut == -1)
		cut = file.find_last("/");
	String name = cut == -1 ? file : file.right(cut);
	if (!usable_file_name(name, file))
		return Variant();
	// Every check comes before the copy: a refused call leaves the texture
	// and the texture folder as they were.
	FAIL_IF_V(!db, Variant());
	FAIL_IF_V(self.is_null(), Variant());
	DirAccess *dir = DirAccess::create();
	FAIL_IF_V(!dir, Variant());
	bool source_is_file = dir->file_exists(file);
	Error err = source_is_file ? dir->copy(file, "tex://" + name) : ERR_FILE_NOT_FOUND;
	pool_delete(dir);
	if (!source_is_file) {
		REPORT((String("make_local_files: not a readable file: ") + file).utf8().get_data());
		return Variant();
	}
	FAIL_IF_V(err, Variant());
	file = "tex://" + name;
	err = db->save(self, "textures/" + name);
	FAIL_IF_V(err, Variant());
	return Variant();
}

/* Persistence */

// Paths in stored objects are content: they may name only game resources.
static bool is_content_path(const String &p_path) {
	GlobalVars *vars = GlobalVars::get_singleton();
	FAIL_IF_V(!vars, false);
	return !vars->translate_content_path(p_path).empty();
}

IAPIRef Texture_GL::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<Texture_GL> texture;
	texture.create();
	if (texture.is_null())
		return texture;

	int flags = has_creation_param(p_params, "flags") ? p_params.get("flags").get_int() : int(FLAGS_DEFAULT);
	String file = p_params.has("file") ? p_params.get("file").get_string() : String();
	if (!file.empty()) {
		if (is_content_path(file))
			texture->load(file, flags);
	} else if (p_params.has("format")) {
		bool has_width = has_creation_param(p_params, "width");
		bool has_height = has_creation_param(p_params, "height");
		if (has_width && has_height) {
			String name = p_params.get("format").get_string();
			Image::Format format = Image::FORMAT_RGBA;
			for (int i = 0; i < int(sizeof(format_names) / sizeof(format_names[0])); i++) {
				if (name == format_names[i])
					format = Image::Format(i);
			}
			// Stored by size and format, so it is stored that way again.
			texture->set_storage_mode(STORAGE_BUILT_IN);
			texture->create(p_params.get("width").get_int(), p_params.get("height").get_int(), format, flags);
		}
	}
	return texture;
}

Texture_GL::~Texture_GL() {
	if (active) {
		GLuint id = tex_id;
		glDeleteTextures(1, &id);
	}
}
