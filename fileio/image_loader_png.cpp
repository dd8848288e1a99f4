#include "fileio/image_loader_png.h"

#include <climits>
#include <cstdio>

#include "fileio/png_reader.h"
#include "os/file_access.h"
#include "types/image/image.h"

namespace {

// Fails at once, reading nothing, when the file holds fewer bytes than
// asked: the count is the file's own claim (a chunk length), and a claim of
// 2 GB must not be read out to the end byte by byte.
bool read_from_file(void *p_source, Uint8 *p_to, size_t p_bytes) {
	FileAccess *file = static_cast<FileAccess *>(p_source);
	unsigned int pos = file->get_pos();
	unsigned int len = file->get_len();
	if (pos > len || p_bytes > size_t(len - pos) || p_bytes > size_t(INT_MAX))
		return false;
	file->get_buffer(p_to, int(p_bytes));
	return !file->eof_reached();
}

} // namespace

Error ImageLoader_PNG::load_image(String p_path, Image *p_image, FileAccess *p_file) {
	// The registry hands on a null file access when no driver is installed.
	FAIL_IF_V(!p_file, ERR_INVALID_PARAMETER);
	Error err = p_file->open(p_path, FileAccess::READ);
	FAIL_IF_V(err, err);

	PNGReader reader(read_from_file, p_file);
	bool png = reader.create_read_struct();
	if (!png)
		p_file->close();
	FAIL_IF_V(!png, ERR_OUT_OF_MEMORY);
	if (!reader.create_info_struct()) {
		p_file->close();
		REPORT("Out of Memory");
		return ERR_OUT_OF_MEMORY;
	}

	Image image;
	PNGReader::Result result = reader.decode(&image);
	p_file->close();
	switch (result) {
		case PNGReader::DECODED:
			*p_image = image;
			return OK;
		case PNGReader::ERROR_DEPTH:
			REPORT("Unavailable Depth");
			return ERR_UNAVAILABLE;
		case PNGReader::ERROR_COLOR_TYPE:
			return ERR_UNAVAILABLE;
		case PNGReader::ERROR_TOO_LARGE:
			return ERR_INVALID_DATA;
		case PNGReader::ERROR_OUT_OF_MEMORY:
			return ERR_OUT_OF_MEMORY;
		case PNGReader::ERROR_DAMAGED:
		case PNGReader::ERROR_SOURCE:
			break;
	}
	String::Shared path = p_path.utf8();
	char text[512];
	snprintf(text, sizeof(text), "PNG file '%s' is damaged: %s", path.get_data(), reader.get_error_text());
	REPORT(text);
	return ERR_FILE_CORRUPT;
}
