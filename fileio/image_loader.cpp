/*
 * Passes a picture file and one shared FileAccess along a static table of loaders, of which only
 * the first loader_count slots are in use.
 */
#include "fileio/image_loader.h"

#include "os/file_access.h"

ImageScanLineLoader *ImageFormatLoader::open_image(String p_path, FileAccess *p_file) {
	return nullptr;
}

ImageFormatLoader *ImageLoader::loader[ImageLoader::MAX_LOADERS] = {};
int ImageLoader::loader_count = 0;

Error ImageLoader::load_image(String p_path, Image *p_image, FileAccess *p_file) {
	// Without a hook, create() reports and the loaders get no file access.
	FileAccessHolder file(p_file);
	FileAccess *f = file.get();

	// This stays the answer when no loader is registered and the loop never runs.
	Error err = ERR_FILE_UNRECOGNIZED;
	for (int i = 0; i < loader_count; i++) {
		err = loader[i]->load_image(p_path, p_image, f);
		if (err != ERR_FILE_UNRECOGNIZED)
			break;
	}
	return err;
}

ImageScanLineLoader *ImageLoader::open_image(String p_path, FileAccess *p_file) {
	return nullptr;
}

void ImageLoader::add_image_format_loader(ImageFormatLoader *p_loader) {
	// With loader_count at 8, slots 0 to 7 are taken and a ninth store would land past the array.
	FAIL_IF(loader_count >=MAX_LOADERS);
	loader[loader_count++] = p_loader;
}

void ImageLoader::reset_for_tests() {
	for (int i = 0; i < MAX_LOADERS; i++)
		loader[i] = nullptr;
	loader_count = 0;
}
