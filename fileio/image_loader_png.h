// Reads PNG files of 8 bits per channel through a FileAccess: grey,
// grey-alpha, RGB, RGBA and palette images (the last as FORMAT_INDEXED
// indices, without the palette), interlaced or not. Other depths are refused
// with ERR_UNAVAILABLE; a damaged file gives ERR_FILE_CORRUPT and an image
// above 4096 x 4096 ERR_INVALID_DATA, both before the target image is touched.
#pragma once

#include "fileio/image_loader.h"

class ImageLoader_PNG : public ImageFormatLoader {
public:
	Error load_image(String p_path, Image *p_image, FileAccess *p_file) override;
};
