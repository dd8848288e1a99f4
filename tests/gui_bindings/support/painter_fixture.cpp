/*
 * Builds the renderer ahead of the painter that draws over it and takes them down in the opposite
 * order, inside the base fixture's own set-up and tear-down. A bitmap's texture is found by
 * drawing it and reading what the renderer then has bound.
 */
#include "tests/gui_bindings/support/painter_fixture.h"

#include "drivers/posix/file_access_posix.h"
#include "fileio/image_loader.h"
#include "fileio/image_loader_png.h"
#include "os/memory.h"

void register_png_loader() {
	static ImageLoader_PNG loader;
	static bool registered = false;
	if (!registered)
		ImageLoader::add_image_format_loader(&loader);
	registered = true;
}

void PainterRendererTest::SetUp() {
	ResourceTest::SetUp();
	FileAccessPosix::register_driver();
	register_png_loader();
	renderer = pool_new(TextureRecordingRenderer);
	painter = pool_new(PainterRenderer);
	painter->set_screen_size(GUI::Size(640, 480));
	renderer->clear();
}

void PainterRendererTest::TearDown() {
	if (painter)
		pool_delete(painter);
	if (renderer) {
		renderer->clear();
		pool_delete(renderer);
	}
	ResourceTest::TearDown();
}

RecordingTexture *PainterRendererTest::texture_of(GUI::BitmapID p_bitmap) {
	GUI::Rect local = painter->get_local_rect();
	bool clipping = painter->has_clip_rect();
	GUI::Rect clip = painter->get_clip_rect();
	// A local rect at the origin and no clipping keep the test's own settings from cutting the
	// bitmap away.
	painter->set_local_rect(GUI::Rect(0, 0, 640, 480));
	painter->set_clip_rect(false, GUI::Rect());
	size_t calls = renderer->calls.size();
	size_t primitives = renderer->primitives.size();
	painter->draw_bitmap(p_bitmap, GUI::Point(), GUI::Color(255, 255, 255));
	// Without a new primitive the bound texture may belong to an earlier draw, so the answer is
	// null.
	RecordingTexture *texture = renderer->primitives.size() > primitives ? renderer->bound_texture() : nullptr;
	// Cutting back to the old lengths drops just the entries this draw added; the renderer's bound
	// texture is not put back.
	renderer->calls.resize(calls);
	renderer->primitives.resize(primitives);
	painter->set_local_rect(local);
	painter->set_clip_rect(clipping, clip);
	return texture;
}

String PainterRendererTest::write_file(const std::string &p_name, const std::string &p_png) {
	dir.write_file(p_name, p_png);
	return String::from_utf8((dir / p_name).c_str());
}
