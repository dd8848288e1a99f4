// The PNG file loader: ImageLoader_PNG over the POSIX file access, reading
// the input written as a file.
//
// A decoded image holds exactly its sizes' worth of bytes; a refused file
// leaves the target image as it was; either way the pools end as they were.
#include "fileio/image_loader_png.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "tests/fuzz/fuzz_support.h"
#include "types/image/image.h"

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	String path = write_scratch_file("input.png", p_data, p_size);
	PoolBalance balance;
	ImageLoader_PNG loader;
	FileAccess *file = FileAccess::create();
	{
		Image image(3, 1, Image::FORMAT_GRAYSCALE);
		Error err = loader.load_image(path, &image, file);
		FUZZ_CHECK(!file->is_open());
		if (err == OK) {
			FUZZ_CHECK(image.get_width() <= Image::MAX_WIDTH && image.get_height() <= Image::MAX_HEIGHT);
			FUZZ_CHECK(image.get_data().size() == image.get_width() * image.get_height() * Image::get_format_pixel_size(image.get_format()));
		} else {
			FUZZ_CHECK(image.get_width() == 3 && image.get_format() == Image::FORMAT_GRAYSCALE);
		}
	}
	pool_delete(file);
	return 0;
}
