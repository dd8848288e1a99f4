// The picture-file registry: up to MAX_LOADERS format loaders, asked in the
// order they were registered until one answers with anything but
// ERR_FILE_UNRECOGNIZED. So a loader that knows the file but cannot read it
// (a PNG of an unsupported depth, say) ends the search with its own error.
// Loaders are not owned: whoever registers one keeps it for the whole run,
// and none is ever removed.
#pragma once

#include "types/dvector.h"
#include "types/image/image.h"
#include "types/string/rstring.h"

class FileAccess;

// A reader that gives a picture one scan line at a time: its size and
// format, then its lines from the top. No loader offers one yet; the
// interface keeps its place for those that will.
class ImageScanLineLoader {
public:
	virtual int get_width() = 0;
	virtual int get_height() = 0;
	virtual Image::Format get_format() = 0;
	// The next line's pixels into r_line; ERR_FILE_EOF after the last.
	virtual Error get_scanline(DVector<Uint8> &r_line) = 0;
	virtual ~ImageScanLineLoader() {}
};

class ImageFormatLoader {
public:
	// Opens p_path on p_file itself and closes it before returning. Fills
	// p_image and returns OK; ERR_FILE_UNRECOGNIZED passes the file on to
	// the next loader, any other error ends the search.
	virtual Error load_image(String p_path, Image *p_image, FileAccess *p_file) = 0;
	// The line-by-line form; null when the loader has none.
	virtual ImageScanLineLoader *open_image(String p_path, FileAccess *p_file);
	virtual ~ImageFormatLoader() {}
};

class ImageLoader {
public:
	enum { MAX_LOADERS = 8 };

private:
	static ImageFormatLoader *loader[MAX_LOADERS];
	static int loader_count;

public:
	// Without p_file a FileAccess is made through its creator hook for the
	// call and freed before returning. ERR_FILE_UNRECOGNIZED, without a
	// report of its own, when no loader takes the file.
	static Error load_image(String p_path, Image *p_image, FileAccess *p_file = nullptr);
	// Asks no loader: always null.
	static ImageScanLineLoader *open_image(String p_path, FileAccess *p_file = nullptr);
	static void add_image_format_loader(ImageFormatLoader *p_loader);

	// Forgets every loader. Tests only: the engine never unregisters one.
	static void reset_for_tests();
};
