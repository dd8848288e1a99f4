// PNG coding in memory: an Image to the bytes of a PNG file and back, so
// pictures can travel and be stored as compact bytes. Grey, grey-alpha, RGB
// and RGBA images are written at 8 bits per channel without interlacing;
// reading takes what the PNG file loader takes. Every failure gives an empty
// result.
#pragma once

#include "types/dvector.h"
#include "types/image/image.h"

class PNG_MemCompress {
public:
	// Empty for the indexed formats, or when the image's bytes are fewer
	// than its sizes need.
	static DVector<Uint8> compress(const Image &p_image);
	// An empty image for damaged or cut bytes, depths other than 8 and
	// images above 4096 x 4096.
	static Image uncompress(const DVector<Uint8> &p_data);
};
