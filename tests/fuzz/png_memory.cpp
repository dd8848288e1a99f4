// The PNG decoder in memory: PNG_MemCompress::uncompress of the input.
//
// A decoded image holds exactly its sizes' worth of bytes, and coding it
// again and decoding that gives the same image back; a refused input gives
// the empty image; either way the pools end as they were.
#include <cstring>

#include "fileio/png_mem_compress.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *p_argc, char ***p_argv) {
	start_engine();
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	PoolBalance balance;
	DVector<Uint8> bytes;
	if (bytes.resize(int(p_size)) != OK)
		return 0;
	for (size_t i = 0; i < p_size; i++)
		bytes.set(int(i), p_data[i]);

	Image image = PNG_MemCompress::uncompress(bytes);
	FUZZ_CHECK(!bytes.is_locked());
	if (image.empty())
		return 0;
	FUZZ_CHECK(image.get_width() <= Image::MAX_WIDTH && image.get_height() <= Image::MAX_HEIGHT);
	FUZZ_CHECK(image.get_data().size() == image.get_width() * image.get_height() * Image::get_format_pixel_size(image.get_format()));
	// The indexed formats are not written.
	if (image.get_format() == Image::FORMAT_INDEXED || image.get_format() == Image::FORMAT_INDEXED_ALPHA)
		return 0;
	Image again = PNG_MemCompress::uncompress(PNG_MemCompress::compress(image));
	FUZZ_CHECK(again.get_width() == image.get_width() && again.get_height() == image.get_height());
	FUZZ_CHECK(again.get_format() == image.get_format());
	DVector<Uint8> want = image.get_data(), got = again.get_data();
	FUZZ_CHECK(got.size() == want.size());
	want.lock();
	got.lock();
	bool same = memcmp(want.data(), got.data(), size_t(want.size())) == 0;
	got.unlock();
	want.unlock();
	FUZZ_CHECK(same);
	return 0;
}
