// Frames of the OpenGL renderer against a bare GL loop drawing the same
// thing, in one window in one run (under Xvfb: Mesa's llvmpipe).
//
// Scene of N cubes (N = 100, 1,000, 4,000): one 36-vertex cube surface
// (positions and normals, no index array, in a GL buffer object) with one
// untextured lit material, one white directional light, each cube at its own
// world matrix: a grid of small cubes filling the view.
//
//   BM_engine_frame/N    frame_begin, clear, projection and camera,
//                        render_scene_begin, render_set_lights, per cube
//                        render_set_matrix(MATRIX_WORLD) and render_mesh,
//                        render_scene_end, frame_end, glFinish
//   BM_engine_record/N   the recording alone (frame_begin to
//                        render_scene_end)
//   BM_engine_replay/N   the replay alone: frame_end and glFinish of a frame
//                        recorded once
//   BM_raw_frame/N       the same picture by hand: clear, projection, the
//                        same material and light state and the same vertex
//                        buffer set once, then per cube glLoadMatrixf and
//                        glDrawArrays, then glFinish
//
// Scene of N distinct meshes (N = 1,000, 10,000), placed as the cubes: each
// its own mesh, surface, vertex buffer (a copy of the cube's) and material
// (all alike), as a level's objects are:
//
//   BM_engine_meshes/N   the frame as BM_engine_frame, one render_mesh per
//                        mesh
//   BM_raw_meshes/N      the same picture by hand: the state set once, then
//                        per mesh its buffer bound, its two array pointers,
//                        glLoadMatrixf and glDrawArrays, then glFinish
//
// Before measuring, each scene checks that both draw the same picture. After the
// table the program prints the engine/raw frame ratio per N (the aim: within
// 1.3).
#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <vector>

#include "bench/bench_pools.h"
#include "bench/ratio_reporter.h"
#include "bench/second_thread.h"
#include "drivers/opengl/renderer_gl14.h"
#include "drivers/opengl/surface_gl14.h"
#include "types/iapi/iapi_persist.h"

namespace {

const int SIZES[] = { 100, 1000, 4000 };
const int MESH_SIZES[] = { 1000, 10000 };
const Color BACKGROUND(30, 30, 40, 255);

// The window, the registry and the renderer, made once for the whole run.
struct Stage {
	Renderer_GL14 *renderer = nullptr;
	IRef<Surface_GL14> cube;
	IRef<Mesh> mesh;
	IRef<Light> light;
	Matrix4 projection;

	Stage() {
		pools();
		bool video = false;
		for (int attempt = 0; attempt < 10 && !video; attempt++) {
			video = SDL_Init(SDL_INIT_VIDEO) == 0;
			if (!video)
				SDL_Delay(100);
		}
		if (!video || !SDL_SetVideoMode(640, 480, 0, SDL_OPENGL) || glewInit() != GLEW_OK) {
			fprintf(stderr, "no OpenGL window (%s): run under Xvfb\n", SDL_GetError());
			exit(1);
		}
		pool_new(IAPI_Persist(nullptr));
		renderer = pool_new(Renderer_GL14);

		// The test cube's positions and normals, without its texture and
		// index array.
		IRef<Surface> test_cube = renderer->get_test_cube()->get_surface(0);
		cube.create();
		cube->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL, 0, 36);
		cube->set_array(Surface::ARRAY_VERTEX, test_cube->get_array(Surface::ARRAY_VERTEX));
		cube->set_array(Surface::ARRAY_NORMAL, test_cube->get_array(Surface::ARRAY_NORMAL));
		cube->set_material(renderer->create_material());
		mesh = renderer->create_mesh();
		mesh->add_surface(IRef<Surface>(cube));

		light = renderer->create_light();
		light->set_diffuse(Color(255, 255, 255, 255));
		Matrix4 tilt;
		tilt.rotate_x(0.6f);
		light->set_matrix(tilt);
		projection.set_projection(60, 4.0f / 3.0f, 1, 200);
	}
};

Stage &stage() {
	static Stage *made = new Stage; // never freed: no exit reports in the output
	return *made;
}

// N distinct meshes, made once for the largest N: each the cube's surface
// in a buffer of its own, with a material of its own.
const std::vector<IRef<Mesh>> &distinct_meshes() {
	static std::vector<IRef<Mesh>> *made = new std::vector<IRef<Mesh>>;
	if (!made->empty())
		return *made;
	Stage &s = stage();
	const int most = *std::max_element(std::begin(MESH_SIZES), std::end(MESH_SIZES));
	for (int i = 0; i < most; i++) {
		IRef<Surface_GL14> surface;
		surface.create();
		surface->create(Surface::PRIMITIVE_TRIANGLES, Surface::FORMAT_ARRAY_VERTEX | Surface::FORMAT_ARRAY_NORMAL, 0, 36);
		surface->set_array(Surface::ARRAY_VERTEX, s.cube->get_array(Surface::ARRAY_VERTEX));
		surface->set_array(Surface::ARRAY_NORMAL, s.cube->get_array(Surface::ARRAY_NORMAL));
		surface->set_material(s.renderer->create_material());
		IRef<Mesh> mesh = s.renderer->create_mesh();
		mesh->add_surface(IRef<Surface>(surface));
		made->push_back(mesh);
	}
	return *made;
}

// N world matrices: a square grid of cubes of half-size 0.3 at z = -60,
// turned so three faces show; past 64 a side they shrink with the grid, so
// that no two overlap (where they would, the engine's and the raw loop's
// matrices, multiplied apart, may round the depths of the faces that meet
// differently).
const std::vector<Matrix4> &placements(int p_count) {
	static std::map<int, std::vector<Matrix4>> made;
	std::vector<Matrix4> &matrices = made[p_count];
	if (!matrices.empty())
		return matrices;
	int side = int(std::ceil(std::sqrt(double(p_count))));
	for (int i = 0; i < p_count; i++) {
		Matrix4 m;
		m.set_translation(Vector3((i % side - side / 2.0f) * 60.0f / side, (i / side - side / 2.0f) * 45.0f / side, -60));
		m.rotate_y(0.7f);
		m.rotate_x(0.5f);
		const float scale = side <= 64 ? 0.3f : 0.3f * 64 / side;
		m.scale(scale, scale, scale);
		matrices.push_back(m);
	}
	return matrices;
}

// p_distinct: each cube its own mesh rather than all the one.
void record(int p_count, bool p_distinct = false) {
	Stage &s = stage();
	Renderer_GL14 *r = s.renderer;
	r->frame_begin();
	r->render_clear(Renderer::CLEAR_COLOR_DEPTH, BACKGROUND, 1);
	r->render_set_matrix(Renderer::MATRIX_PROJECTION, s.projection);
	r->render_set_matrix(Renderer::MATRIX_CAMERA, Matrix4());
	r->render_scene_begin();
	r->render_set_lights(&s.light, 1);
	const IRef<Skeleton> no_skeleton;
	const IRef<Material> no_material;
	const std::vector<Matrix4> &matrices = placements(p_count);
	for (int i = 0; i < p_count; i++) {
		r->render_set_matrix(Renderer::MATRIX_WORLD, matrices[size_t(i)]);
		r->render_mesh(p_distinct ? distinct_meshes()[size_t(i)] : s.mesh, no_skeleton, no_material);
	}
	r->render_scene_end();
}

void engine_frame(int p_count, bool p_distinct = false) {
	record(p_count, p_distinct);
	stage().renderer->frame_end();
	glFinish();
}

void engine_meshes(int p_count) {
	engine_frame(p_count, true);
}

// The vertex buffers of the distinct meshes, in their order.
const std::vector<GLuint> &distinct_buffers() {
	static std::vector<GLuint> *ids = new std::vector<GLuint>;
	if (ids->empty()) {
		for (const IRef<Mesh> &mesh : distinct_meshes())
			ids->push_back(IRef<Surface_GL14>(mesh->get_surface(0))->vertex_id);
	}
	return *ids;
}

// The state the engine's replay leaves for this scene, set by hand: the
// default material of a new material, the light, the arrays of the cube's
// buffer (positions then normals, 24 bytes a vertex). p_distinct: each cube
// from its own mesh's buffer.
void raw_frame(int p_count, bool p_distinct = false) {
	Stage &s = stage();
	glDepthMask(GL_TRUE);
	glClearColor(BACKGROUND.r / 255.0f, BACKGROUND.g / 255.0f, BACKGROUND.b / 255.0f, 1);
	glClearDepth(1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	glMatrixMode(GL_PROJECTION);
	glLoadMatrixf(&s.projection.elements[0][0]);

	glMatrixMode(GL_MODELVIEW);
	glPushMatrix();
	glLoadIdentity();
	const Light_GL *light = IRef<Light_GL>(s.light).ptr();
	Vector3 direction(0, 1, 0);
	light->matrix.transform_no_translation(direction);
	direction.normalize();
	const float ambient[4] = { light->ambient.r / 255.0f, light->ambient.g / 255.0f, light->ambient.b / 255.0f, 1 };
	const float white[4] = { 1, 1, 1, 1 };
	const float black[4] = { 0, 0, 0, 1 };
	const float position[4] = { direction.x, direction.y, direction.z, 0 };
	glEnable(GL_LIGHT0);
	glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
	glLightfv(GL_LIGHT0, GL_DIFFUSE, white);
	glLightfv(GL_LIGHT0, GL_SPECULAR, black);
	glLightfv(GL_LIGHT0, GL_POSITION, position);
	glPopMatrix();

	const Material_GL *material = s.cube->material.ptr();
	float color[4] = { material->ambient.r / 255.0f, material->ambient.g / 255.0f, material->ambient.b / 255.0f, 1 };
	glEnable(GL_COLOR_MATERIAL);
	glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
	glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, color);
	glColor4f(material->diffuse.r / 255.0f, material->diffuse.g / 255.0f, material->diffuse.b / 255.0f, 1);
	const float specular[4] = { material->specular.r / 255.0f, material->specular.g / 255.0f, material->specular.b / 255.0f, 1 };
	glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
	glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, black);
	glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, material->shininess * 255.0f);
	glEnable(GL_CULL_FACE);
	glCullFace(GL_BACK);
	glEnable(GL_LIGHTING);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_LESS);
	glDisable(GL_BLEND);
	glDisable(GL_TEXTURE_2D);

	glBindBufferARB(GL_ARRAY_BUFFER_ARB, s.cube->vertex_id);
	glEnableClientState(GL_VERTEX_ARRAY);
	glVertexPointer(3, GL_FLOAT, 24, nullptr);
	glEnableClientState(GL_NORMAL_ARRAY);
	glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void *>(12));
	const std::vector<Matrix4> &matrices = placements(p_count);
	for (int i = 0; i < p_count; i++) {
		if (p_distinct) {
			glBindBufferARB(GL_ARRAY_BUFFER_ARB, distinct_buffers()[size_t(i)]);
			glVertexPointer(3, GL_FLOAT, 24, nullptr);
			glNormalPointer(GL_FLOAT, 24, reinterpret_cast<const void *>(12));
		}
		glLoadMatrixf(&matrices[size_t(i)].elements[0][0]);
		glDrawArrays(GL_TRIANGLES, 0, 36);
	}
	glDisableClientState(GL_VERTEX_ARRAY);
	glDisableClientState(GL_NORMAL_ARRAY);
	glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
	glFinish();
}

void raw_meshes(int p_count) {
	raw_frame(p_count, true);
}

// The frame's pixels, read back before any swap.
std::vector<unsigned char> pixels() {
	std::vector<unsigned char> rgb(640 * 480 * 3);
	glReadBuffer(GL_BACK);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glReadPixels(0, 0, 640, 480, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
	return rgb;
}

// Both ways must give the same picture (within a step of rounding), and
// every cube must be in it.
void check(int p_count, bool p_distinct) {
	engine_frame(p_count, p_distinct);
	std::vector<unsigned char> engine = pixels();
	raw_frame(p_count, p_distinct);
	std::vector<unsigned char> raw = pixels();
	int differ = 0, covered = 0;
	for (size_t i = 0; i < engine.size(); i += 3) {
		bool same = true;
		for (int c = 0; c < 3; c++)
			same = same && std::abs(int(engine[i + c]) - int(raw[i + c])) <= 2;
		differ += !same;
		covered += engine[i] != BACKGROUND.r || engine[i + 1] != BACKGROUND.g || engine[i + 2] != BACKGROUND.b;
	}
	fprintf(stderr, "N = %d%s: %d pixels covered, %d differ between the engine and the raw loop\n", p_count, p_distinct ? " distinct meshes" : "", covered, differ);
	if (differ > 0 || covered < p_count) {
		fprintf(stderr, "check failed: the two loops must draw the same cubes\n");
		exit(1);
	}
}

void BM_engine_frame(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	for (auto _ : p_state)
		engine_frame(count);
}

void BM_engine_record(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	for (auto _ : p_state) {
		record(count);
		benchmark::ClobberMemory();
	}
	stage().renderer->frame_begin();
}

void BM_engine_replay(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	record(count);
	for (auto _ : p_state) {
		stage().renderer->frame_end();
		glFinish();
	}
	stage().renderer->frame_begin();
}

void BM_raw_frame(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	for (auto _ : p_state)
		raw_frame(count);
}

void BM_engine_meshes(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	for (auto _ : p_state)
		engine_meshes(count);
}

void BM_raw_meshes(benchmark::State &p_state) {
	int count = int(p_state.range(0));
	for (auto _ : p_state)
		raw_meshes(count);
}

void sizes(benchmark::internal::Benchmark *p_benchmark) {
	for (int n : SIZES)
		p_benchmark->Arg(n);
	p_benchmark->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

void mesh_sizes(benchmark::internal::Benchmark *p_benchmark) {
	for (int n : MESH_SIZES)
		p_benchmark->Arg(n);
	p_benchmark->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
}

} // namespace

BENCHMARK(BM_engine_frame)->Apply(sizes);
BENCHMARK(BM_engine_record)->Apply(sizes);
BENCHMARK(BM_engine_replay)->Apply(sizes);
BENCHMARK(BM_raw_frame)->Apply(sizes);
BENCHMARK(BM_engine_meshes)->Apply(mesh_sizes);
BENCHMARK(BM_raw_meshes)->Apply(mesh_sizes);

int main(int argc, char **argv) {
	// The repetitions of the engine and of the raw loop interleaved at
	// random: the shared machine's load then weighs on both alike.
	std::vector<char *> args(argv, argv + argc);
	char interleave[] = "--benchmark_enable_random_interleaving=true";
	args.insert(args.begin() + 1, interleave);
	argc = int(args.size());
	args.push_back(nullptr);
	argv = args.data();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	SecondThread second_thread;
	for (int n : SIZES)
		check(n, false);
	for (int n : MESH_SIZES)
		check(n, true);

	RatioReporter reporter("BM_engine_", "BM_raw_", isatty(1) ? RatioReporter::OO_Defaults : RatioReporter::OO_Tabular);
	benchmark::RunSpecifiedBenchmarks(&reporter);
	reporter.print_ratios(std::cout, "engine/raw frame time ratios (the aim: 1.3 or below)");

	benchmark::Shutdown();
	return 0;
}
