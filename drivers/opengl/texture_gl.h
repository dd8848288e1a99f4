// Texture_GL: the OpenGL driver's texture, one GL texture object. Inactive
// until the first create (directly or through load), which names the object
// for the texture's whole life; later creates re-specify its storage. The
// rasterizer binds get_gl_tex_id() to GL_TEXTURE_2D.
//
// Pixels come in through paste_area: the image must fit inside the texture
// and have its format, or one that widens to it without loss (grey to
// grey-alpha, RGB or RGBA; grey-alpha to RGBA; RGB to RGBA, alpha 255).
// Rows are moved with GL's pixel alignment at 1, so rows of any width are
// read and written exactly.
//
// Stored as its file (STORAGE_FILE: "file" and "flags" are the creation
// parameters) or as its size and format (STORAGE_BUILT_IN); textures take no
// property writes. GL calls need the main thread's context.
#pragma once

#include "render/texture.h"

class Texture_GL : public Texture {
public:
	Sint32 gl_internal_format = 0; // 1 to 4 components, or GL_INTENSITY
	Sint32 gl_format = 0; // GL_LUMINANCE, GL_LUMINANCE_ALPHA, GL_RGB or GL_RGBA
	bool alpha = false;
	bool active = false; // a GL texture object exists; never cleared
	Sint32 flags = 0; // of the last create
	String file; // the source image's path
	Sint32 width = 0; // pixels, as GL holds them
	Sint32 height = 0;
	Uint32 tex_id = 0; // the GL name; 0 while inactive
	Sint32 storage_mode = STORAGE_FILE;
	Sint32 format = Image::FORMAT_GRAYSCALE; // an Image format

	static String get_type_static() { return "Texture_GL"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || Texture::is_type(p_type); }
	String persist_as() const override { return Texture::get_type_static(); }

	// Refused for every path: a texture is set through its operations and
	// its creation parameters.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	// Nothing while inactive.
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;
	// "needs_presave", "make_local_files" and "import" (path, flags).
	Variant call(String p_method, const List<Variant> &p_params) override;
	void get_method_list(List<MethodInfo> *p_list) override;

	Error load(const Image &p_image, int p_flags = FLAGS_DEFAULT) override;
	Error load(const String &p_path, int p_flags = FLAGS_DEFAULT) override;
	// The size goes to GL unchanged (no power-of-two rounding, no limit of
	// our own); a size GL does not give storage for is refused and the
	// texture keeps what it had. Indexed formats are refused.
	Error create(int p_width, int p_height, Image::Format p_format, int p_flags = FLAGS_DEFAULT) override;
	Error paste_area(int p_x, int p_y, const Image &p_image) override;
	// The whole texture as RGB, whatever area is asked for; a texture
	// larger than an Image can be is refused.
	Error copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image) const override;
	String get_file() const override { return file; }
	int get_flags() const override { return flags; }
	Image::Format get_format() const override { return Image::Format(format); }
	int get_width() const override { return width; }
	int get_height() const override { return height; }
	void set_storage_mode(int p_mode) override { storage_mode = p_mode; }
	int get_storage_mode() const override { return storage_mode; }
	void set_storage_file(const String &p_path) override { file = p_path; }
	bool has_alpha() const override { return alpha; }

	bool is_active() const { return active; }
	Uint32 get_gl_tex_id() const { return tex_id; }

	// The instance function of the persistent type "Texture": loads "file"
	// (a content path, checked as such) with "flags", or creates "width" x
	// "height" of the named "format"; else the texture stays inactive.
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	Texture_GL() {}
	~Texture_GL() override;

private:
	// Copies the source file into the texture folder and stores the texture
	// in the object database under "textures/" and the file's name; nil.
	Variant make_local_files();
};
