#include "render/renderer.h"

Renderer *Renderer::singleton = nullptr;
Renderer::CreateFunc Renderer::create_func = nullptr;

Renderer *Renderer::get_singleton() {
	return singleton;
}

Renderer *Renderer::create() {
	FAIL_IF_V(!create_func, 0);
	FAIL_IF_V(singleton, 0);
	return create_func();
}

// The ready-made resources are built by the OpenGL renderer's track; until
// then the base has none to give.
IRef<Material> Renderer::get_default_material() {
	return default_material;
}

IRef<Material> Renderer::get_gui_material() {
	return gui_material;
}

IRef<Material> Renderer::get_indicator_material() {
	return indicator_material;
}

IRef<Texture> Renderer::get_error_texture() {
	return error_texture;
}

IRef<Mesh> Renderer::get_test_cube() {
	return test_cube;
}

IRef<Mesh> Renderer::make_sphere(int p_lats, int p_lons) {
	return IRef<Mesh>();
}

Renderer::Renderer() {
	FAIL_IF(singleton && singleton!=this);
	singleton = this;
}

Renderer::~Renderer() {
	// A renderer refused at construction never was the singleton: its end
	// must not take the live one's place away.
	if (singleton == this)
		singleton = nullptr;
}
