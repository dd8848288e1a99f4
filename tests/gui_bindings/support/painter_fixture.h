// Test support: a PainterRenderer over a TextureRecordingRenderer, in the
// pools and object registry of a ResourceTest. The painter is made with a
// 640 x 480 screen; the renderer's log is cleared once the painter's own
// bitmaps are made. Image files load through the PNG loader and the POSIX
// file driver, from the test's own folder.
#pragma once

#include <string>

#include "gui_bindings/painter_renderer.h"
#include "tests/gui_bindings/support/recording_texture.h"
#include "tests/render/support/resource_fixture.h"
#include "tests/support/temp_dir.h"

class PainterRendererTest : public ResourceTest {
protected:
	TextureRecordingRenderer *renderer = nullptr;
	PainterRenderer *painter = nullptr;
	TempDir dir;

	void SetUp() override;
	void TearDown() override;

	// The texture behind a bitmap: drawn once outside the log's view.
	RecordingTexture *texture_of(GUI::BitmapID p_bitmap);
	// Writes p_png (the bytes of a PNG file) as p_name in the test's folder
	// and returns its path.
	String write_file(const std::string &p_name, const std::string &p_png);
};

// Makes the image loaders read PNG files; once per process.
void register_png_loader();
