#include "render/renderer.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "types/math/math_funcs.h"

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

/* Ready-made resources */

// A new material of this renderer with p_settings written in order through
// its properties; the properties not named keep the material's defaults.
// A renderer that makes no material (one a script defines may answer
// nothing) gives none.
static IRef<Material> make_material(Renderer *p_renderer, std::initializer_list<MaterialSetting> p_settings) {
	IRef<Material> material = p_renderer->create_material();
	FAIL_IF_V(material.is_null(), material);
	write_material_settings(material.ptr(), p_settings);
	return material;
}

IRef<Material> Renderer::get_default_material() {
	if (default_material.is_null()) {
		default_material = make_material(this, {
				{ "color/ambient", Variant(Color(50, 50, 50, 255)) },
				{ "color/diffuse", Variant(Color(190, 190, 190, 255)) },
				{ "color/specular", Variant(Color(255, 255, 255, 255)) },
				{ "color/emission", Variant(Color(0, 0, 0, 255)) },
				{ "flags/visible", Variant(true) },
				{ "flags/double_sided", Variant(false) },
				{ "flags/invert_normals", Variant(false) },
				{ "flags/shaded", Variant(true) },
				{ "flags/draw_z", Variant(true) },
				{ "flags/test_z", Variant(int(DEPTH_TEST_LESS)) },
				{ "flags/wireframe", Variant(false) },
				{ "vars/transparency", Variant(0.0) },
				{ "vars/shininess", Variant(0.2) },
				{ "vars/line_thickness", Variant(1.0) },
				{ "vars/normalmap_depth", Variant(0.5) },
		});
	}
	return default_material;
}

IRef<Material> Renderer::get_gui_material() {
	if (gui_material.is_null()) {
		gui_material = make_material(this, {
				{ "color/ambient", Variant(Color(255, 255, 255, 255)) },
				{ "color/diffuse", Variant(Color(255, 255, 255, 255)) },
				{ "color/specular", Variant(Color(255, 255, 255, 255)) },
				{ "color/emission", Variant(Color(0, 0, 0, 255)) },
				{ "flags/visible", Variant(true) },
				{ "flags/double_sided", Variant(true) },
				{ "flags/invert_normals", Variant(false) },
				{ "flags/shaded", Variant(false) },
				{ "flags/draw_z", Variant(false) },
				{ "flags/test_z", Variant(false) }, // reads as DEPTH_TEST_NONE
				{ "flags/wireframe", Variant(false) },
				{ "vars/transparency", Variant(0.0) },
				{ "vars/shininess", Variant(0.2) },
				{ "vars/line_thickness", Variant(1.0) },
				{ "vars/normalmap_depth", Variant(0.5) },
		});
	}
	return gui_material;
}

IRef<Material> Renderer::get_indicator_material() {
	if (indicator_material.is_null()) {
		indicator_material = make_material(this, {
				{ "flags/visible", Variant(true) },
				{ "flags/double_sided", Variant(true) },
				{ "flags/invert_normals", Variant(false) },
				{ "flags/shaded", Variant(false) },
				{ "flags/draw_z", Variant(true) },
				{ "flags/wireframe", Variant(false) },
				{ "vars/transparency", Variant(0.0) },
				{ "vars/shininess", Variant(0.0) },
				{ "vars/line_thickness", Variant(1.0) },
		});
	}
	return indicator_material;
}

// A 256 x 256 picture that cannot be mistaken for content: a blue-to-black
// diagonal ramp under a grid, two pixels wide, every 32 pixels.
IRef<Texture> Renderer::get_error_texture() {
	if (error_texture.is_null()) {
		Image image(256, 256, Image::FORMAT_RGB);
		for (int x = 0; x < 256; x++) {
			for (int y = 0; y < 256; y++) {
				Uint8 b = Uint8(255 - (x + y) / 2);
				bool grid = x % 32 < 2 || y % 32 < 2;
				image.put_pixel(x, y, grid ? Color(Uint8(y), b, Uint8(x), 255) : Color(b, Uint8(x), Uint8(y), 255));
			}
		}
		IRef<Texture> texture = create_texture();
		FAIL_IF_V(texture.is_null(), texture);
		texture->load(image, Texture::FLAGS_DEFAULT);
		error_texture = texture;
	}
	return error_texture;
}

// A REAL_ARRAY variant of p_count values.
static Variant real_array(const double *p_values, int p_count) {
	DVector<double> values;
	values.resize(p_count);
	values.write_lock();
	double *w = values.data();
	for (int i = 0; w && i < p_count; i++)
		w[i] = p_values[i];
	values.unlock();
	Variant array;
	array.set_real_array(values);
	return array;
}

// The cube from -1 to +1, 6 vertices a face and none shared, each triangle
// clockwise seen from outside (the renderer's front faces), with the error
// texture.
IRef<Mesh> Renderer::get_test_cube() {
	if (!test_cube.is_null())
		return test_cube;
	Renderer *r = get_singleton();
	FAIL_IF_V(!r, test_cube);
	IRef<Surface> surface = r->create_surface();
	FAIL_IF_V(surface.is_null(), test_cube);
	surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL | Surface::FORMAT_ARRAY_TEX_UV_0 | Surface::FORMAT_ARRAY_INDEX, 0, 36, 36, 0);

	double vertices[36 * 3], normals[36 * 3], uvs[36 * 2];
	int vertex = 0;
	const int p[4] = { 1, 1, -1, -1 };
	const int q[4] = { 1, -1, -1, 1 };
	const int face_slots[6] = { 0, 1, 2, 2, 3, 0 };
	const double face_uvs[6][2] = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 1 }, { 1, 0 }, { 0, 0 } };
	for (int f = 0; f < 6; f++) {
		int s = f < 3 ? 1 : -1;
		int a = f % 3;
		double corners[4][3];
		for (int k = 0; k < 4; k++) {
			double *corner = corners[f < 3 ? k : 3 - k];
			corner[a] = s;
			corner[(a + 1) % 3] = s * p[k];
			corner[(a + 2) % 3] = s * q[k];
		}
		for (int v = 0; v < 6; v++, vertex++) {
			for (int c = 0; c < 3; c++) {
				vertices[vertex * 3 + c] = corners[face_slots[v]][c];
				normals[vertex * 3 + c] = c == a ? s : 0;
			}
			uvs[vertex * 2] = face_uvs[v][0];
			uvs[vertex * 2 + 1] = face_uvs[v][1];
		}
	}
	surface->set_array(Surface::ARRAY_VERTEX, real_array(vertices, 36 * 3));
	surface->set_array(Surface::ARRAY_NORMAL, real_array(normals, 36 * 3));
	surface->set_array(Surface::ARRAY_TEX_UV_0, real_array(uvs, 36 * 2));
	DVector<int> indices;
	indices.resize(36);
	for (int i = 0; i < indices.size(); i++)
		indices.set(i, i);
	Variant index_array;
	index_array.set_int_array(indices);
	surface->set_array(Surface::ARRAY_INDEX, index_array);

	IRef<Material> material = create_material();
	FAIL_IF_V(material.is_null(), test_cube);
	material->set("textures/diffuse", Variant(IObjRef(get_error_texture())));
	surface->set_material(material);

	IRef<Mesh> mesh = r->create_mesh();
	FAIL_IF_V(mesh.is_null(), test_cube);
	mesh->add_surface(surface);
	test_cube = mesh;
	return test_cube;
}

IRef<Mesh> Renderer::make_sphere(int p_lats, int p_lons) {
	FAIL_IF_V(p_lats<1 || p_lons<1, IRef<Mesh>());
	Renderer *r = get_singleton();
	FAIL_IF_V(!r, IRef<Mesh>());
	// 24 bytes a vertex in the surface: beyond that no surface can hold it.
	// The grid alone fits in 64 bits; six vertices a cell may not, and any
	// grid past 2^31 cells is too large anyway.
	const Sint64 cells = (Sint64(p_lats) + 1) * (Sint64(p_lons) + 1);
	const Sint64 count = cells > 0x7FFFFFFF ? Sint64(0x7FFFFFFF) : 6 * cells - 6;
	FAIL_IF_V(count*24>0x7FFFFFFF, IRef<Mesh>());

	IRef<Surface> surface = r->create_surface();
	FAIL_IF_V(surface.is_null(), IRef<Mesh>());
	surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL, 0, int(count), Surface::NO_INDEX_ARRAY, 0);

	DVector<double> points;
	points.resize(int(count * 3));
	points.write_lock();
	double *w = points.data();
	int written = 0;
	Vector3 prev_p, prev_q; // carried from each step to the next, also across rings
	for (int i = 0; w && i <= p_lats; i++) {
		double phi0 = ((double(i) - 1) / p_lats - 0.5) * Math_PI;
		double phi1 = (double(i) / p_lats - 0.5) * Math_PI;
		for (int m = p_lons; m >= 0; m--) {
			double theta = (double(m) - 1) * 2 * Math_PI / p_lons;
			Vector3 rr(real_t(cos(theta) * cos(phi0)), real_t(sin(phi0)), real_t(sin(theta) * cos(phi0)));
			Vector3 t(real_t(cos(theta) * cos(phi1)), real_t(sin(phi1)), real_t(sin(theta) * cos(phi1)));
			if (!(i == 0 && m == p_lons)) {
				const Vector3 six[6] = { prev_p, rr, prev_q, rr, prev_p, t };
				for (const Vector3 &v : six) {
					w[written * 3 + 0] = v.x;
					w[written * 3 + 1] = v.y;
					w[written * 3 + 2] = v.z;
					written++;
				}
			}
			prev_p = t;
			prev_q = rr;
		}
	}
	points.unlock();
	Variant array;
	array.set_real_array(points);
	// On a unit sphere the normal is the position.
	surface->set_array(Surface::ARRAY_VERTEX, array);
	surface->set_array(Surface::ARRAY_NORMAL, array);

	IRef<Mesh> mesh = r->create_mesh();
	FAIL_IF_V(mesh.is_null(), mesh);
	mesh->add_surface(surface);
	printf("added being %i\n", written);
	return mesh;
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
