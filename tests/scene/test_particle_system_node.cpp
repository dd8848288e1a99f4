// The particle system node: emission and the order of its random draws,
// the slots' life cycle, the pool, the bounds, the camera-facing quads and
// their colours, and the reflective properties.
//
// Particles are seen as the renderer sees them: the fixture's renderer
// turns every 4-point primitive back into a particle (the quad's centre
// and half width, its colour and normal), in pool order.
#include <gtest/gtest.h>

#include <cmath>

#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "scene/nodes/particle_system_node.h"
#include "tests/scene/effect_test_support.h"
#include "tests/support/report_recorder.h"
#include "tests/support/temp_dir.h"
#include "types/math/math_funcs.h"

namespace {

struct Quad {
	Vector3 center;
	float size; // half width
	Color color;
	Vector3 normal;
	bool textured; // texture coordinates came along
};

class QuadRenderer : public IndexingRenderer {
public:
	std::vector<Quad> quads;

	void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_binormal_tangents, const Color *p_colors, const float *p_uvs) override {
		IndexingRenderer::render_primitive(p_points, p_vertices, p_normals, p_binormal_tangents, p_colors, p_uvs);
		if (p_points != 4)
			return;
		Quad quad;
		// Opposite corners: P + s(U - L) and P + s(L - U), U and L unit and
		// perpendicular.
		quad.center = (p_vertices[0] + p_vertices[2]) / 2;
		quad.size = (p_vertices[0] - quad.center).length() / std::sqrt(2.0f);
		quad.color = p_colors ? p_colors[0] : Color();
		quad.normal = p_normals ? p_normals[0] : Vector3();
		quad.textured = p_uvs != nullptr;
		quads.push_back(quad);
	}
};

std::string color_text(const Color &p_c) {
	return "(" + std::to_string(p_c.r) + ", " + std::to_string(p_c.g) + ", " + std::to_string(p_c.b) + ", " + std::to_string(p_c.a) + ")";
}

std::string box_text(const Rect3 &p_box) {
	return point_text(p_box.pos) + " size " + point_text(p_box.size);
}

const float STEP = 1.0f / 30.0f;

} // namespace

class ParticleSystemNodeTest : public EffectTest {
protected:
	QuadRenderer *quad_renderer = nullptr;
	RecordingLoop *loop = nullptr;
	IRef<CameraNode> camera;

	void SetUp() override {
		EffectTest::SetUp();
		pool_delete(renderer);
		quad_renderer = pool_new(QuadRenderer);
		renderer = quad_renderer;
		loop = new RecordingLoop;
		camera = pool_new(CameraNode);
		camera->set_as_current();
	}
	void TearDown() override {
		camera = IRef<CameraNode>();
		delete loop;
		EffectTest::TearDown();
	}

	static IRef<ParticleSystemNode> make_system() {
		IRef<ParticleSystemNode> node = pool_new(ParticleSystemNode);
		node->set_name("sparks");
		return node;
	}
	static void param(const IRef<ParticleSystemNode> &p_node, int p_descriptor, const char *p_name, const Variant &p_value) {
		p_node->set(String::from_utf8(("systems/" + std::to_string(p_descriptor) + "/" + p_name).c_str()), p_value);
	}
	// A descriptor whose particles sit where they are emitted and live long.
	static void make_still(const IRef<ParticleSystemNode> &p_node, int p_descriptor) {
		for (const char *name : { "speed_min", "speed_max", "radial_acc_min", "radial_acc_max" })
			param(p_node, p_descriptor, name, 0.0);
		param(p_node, p_descriptor, "energy_min", 100.0);
		param(p_node, p_descriptor, "energy_max", 100.0);
	}
	// The live particles, in pool order, as one draw shows them.
	std::vector<Quad> particles(const IRef<ParticleSystemNode> &p_node) {
		quad_renderer->quads.clear();
		p_node->draw(SpatialRenderData());
		return quad_renderer->quads;
	}
	size_t live(const IRef<ParticleSystemNode> &p_node) { return particles(p_node).size(); }
};

TEST_F(ParticleSystemNodeTest, ANewNodeInsideTheSceneEmitsEveryThirdStepAlongItsYAxis) {
	struct Case {
		const char *what;
		Matrix4 placement;
		Vector3 axis; // the node's Y axis in the world
	};
	Matrix4 turned;
	turned.rotate_z(float(Math_PI / 2));
	turned.set_translation(Vector3(5, 0, 0));
	const Case cases[] = {
		{ "at the origin", Matrix4(), Vector3(0, 1, 0) },
		{ "moved and turned about z", turned, Vector3(-1, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<Node> root = make("root");
		IRef<ParticleSystemNode> node = make_system();
		node->set_local_matrix(c.placement);
		root->add_child(node);
		root->set_inside_scene(true);
		loop->set_process_flags(SceneMainLoop::MODE_FLAG_GAME);
		const Vector3 origin = c.placement.get_translation();

		std::vector<size_t> counts;
		for (int i = 0; i < 9; i++) {
			loop->iteration(STEP);
			counts.push_back(live(node));
		}
		EXPECT_EQ(counts, (std::vector<size_t>{ 0, 0, 1, 1, 1, 2, 2, 2, 3 }));

		// The oldest particle: along the axis at 3.0 to 3.5 units a second
		// (a little less, pulled back by the radial acceleration), shrinking
		// from 0.25 toward 0.14, dead after 1.3 to 1.4 seconds. Until the
		// first death the pool is in emission order.
		Quad first = particles(node)[0];
		Vector3 out = first.center - origin;
		EXPECT_NEAR(out.get_normalized().dot(c.axis), 1.0f, 1e-5f);
		int steps = 7; // steps it has lived, its emission step included
		EXPECT_GT(out.length(), 3.0f * STEP * steps * 0.95f);
		EXPECT_LT(out.length(), 3.5f * STEP * steps);
		EXPECT_LT(first.size, 0.25f);
		EXPECT_GT(first.size, 0.14f);

		// When it dies, the youngest (and largest) takes its place.
		float last_size = first.size;
		while (steps < 60) {
			loop->iteration(STEP);
			std::vector<Quad> now = particles(node);
			ASSERT_FALSE(now.empty());
			if (now[0].size > last_size)
				break;
			EXPECT_GT(now[0].size, 0.14f);
			last_size = now[0].size;
			steps++;
		}
		EXPECT_LE(steps * STEP, 1.4f + 1e-4f);
		EXPECT_GT((steps + 1) * STEP, 1.3f - 1e-4f);
		root->set_inside_scene(false);
	}
}

TEST_F(ParticleSystemNodeTest, EachParticleDrawsItsNineFieldsInOrder) {
	IRef<ParticleSystemNode> node = make_system();
	node->stop_system(0);
	// Every range is wide and apart from the others, so a field drawn out
	// of turn lands far from its replay.
	const std::pair<const char *, double> settings[] = {
		{ "spread", 0.5 }, { "speed_min", 3 }, { "speed_max", 4 }, { "energy_min", 2 }, { "energy_max", 3 },
		{ "gravity_min", 0.1 }, { "gravity_max", 0.2 }, { "radial_acc_min", -5 }, { "radial_acc_max", 5 },
		{ "tang_acc_min", 10 }, { "tang_acc_max", 20 }, { "size_start", 1 }, { "size_end", 2 }, { "size_var", 1 },
		{ "spin_start", 0 }, { "spin_end", 7 }, { "spin_var", 1 }, { "emission_rate", 8 },
	};
	for (const auto &s : settings)
		param(node, 0, s.first, s.second);
	const Vector3 start(1, 0, 0);
	node->start_system(start, 0, 0);

	RandomReplay replay;
	ASSERT_TRUE(replay.known);
	const float delta = 0.25f; // two particles, one step
	node->_process_callback(delta);

	std::vector<Quad> drawn = particles(node);
	ASSERT_EQ(drawn.size(), 2u);
	for (int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		float alpha = float(replay.random(-0.5f, 0.5f));
		float beta = float(replay.random(-0.5f, 0.5f));
		float speed = float(replay.random(3, 4));
		float energy = float(replay.random(2, 3));
		float gravity = float(replay.random(0.1f, 0.2f));
		float radial = float(replay.random(-5, 5));
		float tangential = float(replay.random(10, 20));
		float size = float(replay.random(1, 2));
		replay.random(0, 7); // spin: kept, never drawn

		// The node is at the origin with no turn: the axes are x, y, z.
		Vector3 direction = (Vector3(0, 1, 0) * std::cos(alpha) + Vector3(1, 0, 0) * std::sin(alpha)) * std::cos(beta) + Vector3(0, 0, 1) * std::sin(beta);
		Vector3 velocity = direction * speed;
		Vector3 a(0, -9.8f * gravity, 0);
		a += start.get_normalized() * radial;
		a += velocity.cross(Vector3(0, -9.8f, 0)).get_normalized() * tangential;
		velocity += a * delta;
		Vector3 position = start + velocity * delta;
		EXPECT_TRUE(near(drawn[i].center, position)) << point_text(drawn[i].center) << " " << point_text(position);
		EXPECT_NEAR(drawn[i].size, size + (2 - size) / energy * delta, 1e-5f);
	}
}

TEST_F(ParticleSystemNodeTest, ASlotWithALifeEmitsForItThenItsParticlesGoOn) {
	IRef<ParticleSystemNode> node = make_system();
	make_still(node, 0);
	param(node, 0, "speed_min", 1.0);
	param(node, 0, "speed_max", 1.0);
	param(node, 0, "emission_rate", 8.0);
	node->stop_system(0);
	node->start_system(Vector3(), 0, 0.5f);

	std::vector<size_t> counts;
	for (int i = 0; i < 6; i++) {
		node->_process_callback(0.125f);
		counts.push_back(live(node));
	}
	// The fourth step takes the last of the life: no emission there.
	EXPECT_EQ(counts, (std::vector<size_t>{ 1, 2, 3, 3, 3, 3 }));
	float before = particles(node)[0].center.y;
	node->_process_callback(0.125f);
	EXPECT_FLOAT_EQ(particles(node)[0].center.y, before + 0.125f) << "the particles go on";

	// The slot was released: sixteen starts find sixteen free slots (one
	// emits per step each), and a seventeenth finds none.
	node->set_max_particles(1024);
	for (int i = 0; i < 17; i++)
		node->start_system(Vector3(0, 0, float(i + 1)), 0, 0);
	node->_process_callback(0.125f);
	EXPECT_EQ(live(node), 3u + 16u);
}

TEST_F(ParticleSystemNodeTest, ASmallerPoolKeepsTheFirstParticlesAndCapsEmission) {
	IRef<ParticleSystemNode> node = make_system();
	make_still(node, 0);
	param(node, 0, "speed_min", 1.0);
	param(node, 0, "speed_max", 1.0);
	param(node, 0, "emission_rate", 8.0);
	for (int i = 0; i < 50; i++)
		node->_process_callback(0.125f);
	ASSERT_EQ(live(node), 50u);

	node->set("max_particles", 10);
	EXPECT_EQ(node->get("max_particles").get_int(), 10);
	std::vector<Quad> kept = particles(node);
	ASSERT_EQ(kept.size(), 10u);
	// The oldest ten: the farthest out, in emission order.
	for (int i = 0; i < 10; i++)
		EXPECT_FLOAT_EQ(kept[i].center.y, 0.125f * (50 - i)) << i;
	node->_process_callback(0.125f);
	EXPECT_EQ(live(node), 10u);

	node->set("max_particles", -5);
	EXPECT_EQ(node->get_max_particles(), 0);
	EXPECT_EQ(live(node), 0u);
	node->_process_callback(0.125f);
	EXPECT_EQ(live(node), 0u);
}

TEST_F(ParticleSystemNodeTest, DyingParticlesStartSlotsUntilSixteenAreBusy) {
	IRef<ParticleSystemNode> node = make_system();
	node->set_local_matrix(translated(Vector3(10, 0, 0)));
	node->set("descriptors_number", 2);
	// Descriptor 0: one particle a step, up at one unit a second, dead after
	// two steps, starting descriptor 1 where it dies.
	for (const char *name : { "radial_acc_min", "radial_acc_max" })
		param(node, 0, name, 0.0);
	param(node, 0, "speed_min", 1.0);
	param(node, 0, "speed_max", 1.0);
	param(node, 0, "energy_min", 0.25);
	param(node, 0, "energy_max", 0.25);
	param(node, 0, "emission_rate", 8.0);
	param(node, 0, "emit_when_dead", 1);
	// Descriptor 1: red particles that stay where they are emitted.
	make_still(node, 1);
	param(node, 1, "emission_rate", 8.0);
	param(node, 1, "color_start", Color(255, 0, 0, 255));
	param(node, 1, "color_end", Color(255, 0, 0, 255));

	std::vector<int> red_per_step;
	int red_before = 0;
	for (int i = 0; i < 20; i++) {
		node->_process_callback(0.125f);
		int red = 0;
		for (const Quad &q : particles(node)) {
			if (q.color == Color(255, 0, 0, 255)) {
				red++;
				EXPECT_TRUE(near(q.center, Vector3(10, 0.125f, 0))) << "where the particle died: " << point_text(q.center);
			}
		}
		red_per_step.push_back(red - red_before);
		red_before = red;
	}
	// One more slot per death, from the step after it; slot 0 keeps
	// emitting, so fifteen slots are left for descriptor 1.
	EXPECT_EQ(red_per_step, (std::vector<int>{ 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15, 15, 15 }));
}

TEST_F(ParticleSystemNodeTest, AHiddenNodeEmitsNothingAndItsParticlesOnlyAgeAndDie) {
	IRef<ParticleSystemNode> node = make_system();
	param(node, 0, "energy_min", 1.0);
	param(node, 0, "energy_max", 1.0);
	param(node, 0, "emission_rate", 4.0);
	node->_process_callback(0.25f);
	std::vector<Quad> before = particles(node);
	ASSERT_EQ(before.size(), 1u);

	node->set_visible(false);
	for (int i = 0; i < 2; i++) {
		node->_process_callback(0.25f);
		std::vector<Quad> now = particles(node);
		ASSERT_EQ(now.size(), 1u) << i;
		EXPECT_TRUE(near(now[0].center, before[0].center));
		EXPECT_EQ(now[0].size, before[0].size);
	}
	node->_process_callback(0.25f);
	EXPECT_EQ(live(node), 0u) << "its energy ran out";
	node->set_visible(true);
	node->_process_callback(0.25f);
	EXPECT_EQ(live(node), 1u);
}

TEST_F(ParticleSystemNodeTest, TheBoundsGrowInPowersOfTwoUntilTheNodeMoves) {
	IRef<ParticleSystemNode> node = make_system();
	EXPECT_EQ(box_text(node->get_local_AABB()), "(-1, -1, -1) size (2, 2, 2)");
	make_still(node, 0);
	node->stop_system(0);
	node->_process_callback(STEP);
	EXPECT_EQ(box_text(node->get_local_AABB()), "(-1, -1, -1) size (2, 2, 2)") << "no particle";

	// One particle at the origin keeps the unit box.
	node->start_system(Vector3(), 0, 0);
	node->_process_callback(0.5f);
	node->stop_system(0);
	ASSERT_EQ(live(node), 5u);
	EXPECT_EQ(box_text(node->get_local_AABB()), "(-1, -1, -1) size (2, 2, 2)");

	node->start_system(Vector3(3.2f, 0, 0), 0, 0);
	node->_process_callback(0.1f);
	node->stop_system(0);
	EXPECT_EQ(box_text(node->get_local_AABB()), "(-4, -1, -1) size (8, 2, 2)");
	// Nothing crosses a power of two: the box stays.
	for (int i = 0; i < 3; i++)
		node->_process_callback(0.1f);
	EXPECT_EQ(box_text(node->get_local_AABB()), "(-4, -1, -1) size (8, 2, 2)");
	node->start_system(Vector3(0, -3.5f, 0), 0, 0);
	node->_process_callback(0.1f);
	node->stop_system(0);
	EXPECT_EQ(box_text(node->get_local_AABB()), "(-4, -4, -1) size (8, 8, 2)");

	// Moved, the node measures again around its new origin; the particles
	// stay where they are in the world.
	node->set_local_matrix(translated(Vector3(1.6f, -1.75f, 0)));
	EXPECT_EQ(box_text(node->get_local_AABB()), "(-2, -2, -1) size (4, 4, 2)");
	EXPECT_TRUE(near(particles(node).back().center, Vector3(0, -3.5f, 0)));
}

TEST_F(ParticleSystemNodeTest, ParticlesFaceTheCurrentCamera) {
	IRef<ParticleSystemNode> node = make_system();
	make_still(node, 0);
	node->stop_system(0);
	node->start_system(Vector3(1, 2, 3), 0, 0);
	param(node, 0, "emission_rate", 4.0);
	param(node, 0, "size_start", 0.5);
	param(node, 0, "size_end", 0.5);
	node->_process_callback(0.25f);

	renderer->get_indicator_material(); // made on first use
	renderer->calls.clear();
	node->draw(SpatialRenderData());
	EXPECT_EQ(renderer->calls, (Lines{
									   "render_set_matrix(2, [1 0 0 0 | 0 1 0 0 | 0 0 1 0 | 0 0 0 1])",
									   "render_primitive_set_material(Material_GL)",
									   "render_primitive(4, [(1.5, 2.5, 3) (1.5, 1.5, 3) (0.5, 1.5, 3) (0.5, 2.5, 3)], [(0, 0, 1) (0, 0, 1) (0, 0, 1) (0, 0, 1)], null, "
									   "[(255, 255, 255, 255) (255, 255, 255, 255) (255, 255, 255, 255) (255, 255, 255, 255)], [0 0 0 1 1 1 1 0])",
							   }));

	// A camera turned a quarter about y: the quad turns with it.
	Matrix4 turned;
	turned.rotate_y(float(Math_PI / 2));
	camera->set_global_matrix(turned);
	std::vector<Quad> drawn = particles(node);
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_TRUE(near(drawn[0].normal, Vector3(1, 0, 0)));
	EXPECT_EQ(renderer->calls.back().rfind("render_primitive(4, [(1, 2.5, 2.5) (1, 1.5, 2.5) ", 0), 0u) << renderer->calls.back();

	// With a texture, it is set before the particle.
	param(node, 0, "texture", Variant(IObjRef(renderer->create_texture())));
	renderer->calls.clear();
	node->draw(SpatialRenderData());
	EXPECT_EQ(renderer->names(), (Lines{ "render_set_matrix", "render_primitive_set_material", "render_primitive_change_texture", "render_primitive" }));
}

TEST_F(ParticleSystemNodeTest, WithoutACameraNothingIsDrawnAndTheSimulationGoesOn) {
	IRef<ParticleSystemNode> node = make_system();
	node->_process_callback(0.5f);
	camera = IRef<CameraNode>(); // the current camera goes
	ReportRecorder recorder;
	renderer->calls.clear();
	node->draw(SpatialRenderData());
	EXPECT_EQ(renderer->calls, Lines{});
	EXPECT_EQ(recorder.messages(), Lines{});
	node->_process_callback(0.5f);

	camera = pool_new(CameraNode);
	camera->set_as_current();
	EXPECT_EQ(live(node), 10u);
}

TEST_F(ParticleSystemNodeTest, ColoursBlendFromStartToEndOverTheLife) {
	// One particle of energy 1, emitted in the first step; t is its age
	// over its whole life.
	struct Case {
		const char *what;
		double color_var;
		float delta;
		int steps;
		const char *color;
	};
	const Case cases[] = {
		{ "half way, linear: the midpoint", 0, 0.25f, 2, "(50, 100, 125, 127)" },
		{ "half way, var 1: the fourth power", 1, 0.25f, 2, "(6, 12, 15, 15)" },
		{ "a quarter, linear", 0, 0.25f, 1, "(25, 50, 62, 63)" },
		{ "past 0.99 with var 1: the end", 1, 1.0f / 128, 127, "(100, 200, 250, 255)" },
		{ "past 0.99 with var 0.98: still a blend", 0.98, 1.0f / 128, 127, "(96, 193, 242, 247)" },
		{ "past 0.99, linear", 0, 1.0f / 128, 127, "(99, 198, 248, 253)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<ParticleSystemNode> node = make_system();
		param(node, 0, "energy_min", 1.0);
		param(node, 0, "energy_max", 1.0);
		param(node, 0, "emission_rate", 1.0 / c.delta);
		param(node, 0, "color_start", Color(0, 0, 0, 0));
		param(node, 0, "color_end", Color(100, 200, 250, 255));
		param(node, 0, "color_var", c.color_var);
		node->_process_callback(c.delta);
		node->stop_system(0);
		for (int i = 1; i < c.steps; i++)
			node->_process_callback(c.delta);
		std::vector<Quad> drawn = particles(node);
		ASSERT_EQ(drawn.size(), 1u);
		EXPECT_EQ(color_text(drawn[0].color), c.color);
	}

	// Particles that never die are drawn in the end colour once they aged.
	IRef<ParticleSystemNode> node = make_system();
	param(node, 0, "energy_min", 0.0);
	param(node, 0, "energy_max", 0.0);
	param(node, 0, "emission_rate", 4.0);
	param(node, 0, "size_start", 0.5);
	param(node, 0, "color_end", Color(10, 20, 30, 40));
	node->_process_callback(0.25f);
	node->stop_system(0);
	for (int i = 0; i < 40; i++)
		node->_process_callback(0.25f);
	std::vector<Quad> drawn = particles(node);
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(color_text(drawn[0].color), "(10, 20, 30, 40)");
	EXPECT_FLOAT_EQ(drawn[0].size, 0.5f) << "and keep their size";

	// A step back to age 0 (scripts call steps of their own): no life at
	// all to share out, so the particle is at its start colour.
	node->_process_callback(-10.25f);
	drawn = particles(node);
	ASSERT_EQ(drawn.size(), 1u);
	EXPECT_EQ(color_text(drawn[0].color), "(255, 255, 255, 255)");
}

TEST_F(ParticleSystemNodeTest, PropertiesReadAndRefuseAsListed) {
	IRef<ParticleSystemNode> node = make_system();
	Lines listed = listed_from(node.ptr(), "max_particles");
	EXPECT_EQ(listed, (Lines{ "max_particles 2 7", "descriptors_number 2 7", "systems/0/life 3 7", "systems/0/spread 3 7",
							"systems/0/emission_rate 3 7", "systems/0/energy_min 3 7", "systems/0/energy_max 3 7",
							"systems/0/speed_min 3 7", "systems/0/speed_max 3 7", "systems/0/gravity_min 3 7",
							"systems/0/gravity_max 3 7", "systems/0/radial_acc_min 3 7", "systems/0/radial_acc_max 3 7",
							"systems/0/tang_acc_min 3 7", "systems/0/tang_acc_max 3 7", "systems/0/size_start 3 7",
							"systems/0/size_end 3 7", "systems/0/size_var 3 7", "systems/0/texture 100 7",
							"systems/0/color_start 50 7", "systems/0/color_end 50 7", "systems/0/color_var 3 7",
							"systems/0/emit_when_dead 2 7" }));
	EXPECT_EQ(node->get_process_flags(), 15);

	// The defaults, read back; emit_when_dead, an INT, reads as a REAL.
	const std::pair<const char *, double> defaults[] = {
		{ "life", 0 }, { "spread", 0 }, { "emission_rate", 10 }, { "energy_min", 1.3 }, { "energy_max", 1.4 },
		{ "speed_min", 3 }, { "speed_max", 3.5 }, { "gravity_min", 0 }, { "gravity_max", 0 }, { "radial_acc_min", -0.5 },
		{ "radial_acc_max", -0.5 }, { "tang_acc_min", 0 }, { "tang_acc_max", 0 }, { "size_start", 0.25 }, { "size_end", 0.14 },
		{ "size_var", 0 }, { "color_var", 0 }, { "emit_when_dead", -1 }, { "spin_start", 0 }, { "spin_end", 0 }, { "spin_var", 0 },
	};
	for (const auto &d : defaults) {
		Variant value = node->get(String("systems/0/") + d.first);
		EXPECT_EQ(value.get_type(), Variant::REAL) << d.first;
		EXPECT_FLOAT_EQ(float(value.get_real()), float(d.second)) << d.first;
	}
	EXPECT_TRUE(node->get("systems/0/color_start").get_color() == Color(255, 255, 255, 255));
	EXPECT_TRUE(node->get("systems/0/texture").get_IOBJ().is_null());
	EXPECT_EQ(node->get("max_particles").get_int(), 1024);

	ChangeLog changes;
	changes.watch(node.ptr());
	node->set("descriptors_number", 3);
	EXPECT_EQ(changes.paths, (Lines{ "", "descriptors_number" }));
	EXPECT_EQ(listed_from(node.ptr(), "max_particles").size(), listed.size() + 42);
	EXPECT_FLOAT_EQ(float(node->get("systems/2/speed_max").get_real()), 3.5f);

	struct Refusal {
		const char *path;
		Variant value;
		Lines reports;
	};
	const Refusal refusals[] = {
		{ "systems/5/spread", Variant(1), { "Index sys out of size (this->get_descriptors_number())." } },
		{ "systems/-1/spread", Variant(1), { "Index sys out of size (this->get_descriptors_number())." } },
		{ "systems/0/bogus", Variant(1), { "bogus" } },
		{ "systems/0", Variant(1), { "" } },
		{ "systems/0/spread", Variant(String("wide")), { "Incompatible Types" } },
		{ "systems/0/color_start", Variant(5), { "Condition ' _type!=COLOR ' failed. returned: Color()" } },
		{ "systems/0/texture", Variant(IObjRef(renderer->create_material())), { "Invalid Type Assignment (safe cast failed)" } },
		{ "elsewhere/0/spread", Variant(1), {} },
	};
	for (const Refusal &r : refusals) {
		SCOPED_TRACE(r.path);
		ReportRecorder recorder;
		node->set(r.path, r.value);
		EXPECT_EQ(recorder.messages(), r.reports);
	}
	EXPECT_FLOAT_EQ(float(node->get("systems/0/spread").get_real()), 0.0f);
	EXPECT_TRUE(node->get("systems/0/color_start").get_color() == Color(0, 0, 0, 255)) << "opaque black";
	EXPECT_TRUE(node->get("systems/0/texture").get_IOBJ().is_null());
	{
		ReportRecorder recorder;
		EXPECT_EQ(node->get("systems/3/life").get_type(), Variant::NIL);
		EXPECT_EQ(recorder.messages(), Lines{ "Index sys out of size (this->get_descriptors_number())." });
		EXPECT_EQ(node->get("systems/0/bogus").get_type(), Variant::NIL);
		EXPECT_EQ(recorder.count(), 1u);
	}

	struct Hint {
		const char *path;
		int type;
		const char *hint;
	};
	const Hint hints[] = {
		{ "descriptors_number", IAPI::PropertyHint::HINT_RANGE, "0,16,1" },
		{ "systems/3/texture", IAPI::PropertyHint::HINT_IOBJ_TYPE, "Texture" },
		{ "systems/3/emit_when_dead", IAPI::PropertyHint::HINT_RANGE, "-1,15,1" },
		{ "max_particles", IAPI::PropertyHint::HINT_NONE, "" },
		{ "systems/0/life", IAPI::PropertyHint::HINT_NONE, "" },
		{ "process_flags", IAPI::PropertyHint::HINT_FLAGS, "" },
	};
	for (const Hint &h : hints) {
		SCOPED_TRACE(h.path);
		IAPI::PropertyHint hint = node->get_property_hint(h.path);
		EXPECT_EQ(hint.type, h.type);
		if (h.type != IAPI::PropertyHint::HINT_FLAGS) {
			EXPECT_EQ(utf8_of(hint.hint), h.hint);
		}
	}
}

TEST_F(ParticleSystemNodeTest, FewerDescriptorsTakeTheirSlotsAndParticlesAlong) {
	IRef<ParticleSystemNode> node = make_system();
	node->set("descriptors_number", 3);
	for (int d = 0; d < 3; d++) {
		make_still(node, d);
		param(node, d, "emission_rate", 4.0);
		param(node, d, "color_start", Color(Uint8(d), 0, 0, 255));
		param(node, d, "color_end", Color(Uint8(d), 0, 0, 255));
	}
	// Setting a life restarts slot 0 on descriptor 0 and every slot of that
	// descriptor: slot 0 stays the only one.
	node->_process_callback(0.25f);
	EXPECT_EQ(live(node), 1u) << "no further slot";
	node->start_system(Vector3(), 1, 0);
	node->start_system(Vector3(), 2, 0);
	node->_process_callback(0.25f);
	ASSERT_EQ(live(node), 4u);

	node->set("descriptors_number", 1);
	std::vector<Quad> left = particles(node);
	ASSERT_EQ(left.size(), 2u);
	for (const Quad &q : left)
		EXPECT_EQ(q.color.r, 0);
	{
		ReportRecorder recorder;
		node->_process_callback(0.25f);
		EXPECT_EQ(recorder.messages(), Lines{}) << "slots 1 and 2 stopped rather than emitting from nothing";
	}
	EXPECT_EQ(live(node), 3u);

	// A slot that only ran on removed descriptors leaves none running: one
	// starts again on descriptor 0.
	node->set("descriptors_number", 2);
	node->stop_system(0);
	node->start_system(Vector3(0, 5, 0), 1, 0);
	node->set("descriptors_number", 1);
	node->_process_callback(0.25f);
	EXPECT_EQ(live(node), 4u);
}

TEST_F(ParticleSystemNodeTest, WithoutDescriptorsParticlesStayAndAreReportedEachStep) {
	IRef<ParticleSystemNode> node = make_system();
	make_still(node, 0);
	param(node, 0, "emission_rate", 4.0);
	node->_process_callback(0.25f);
	node->_process_callback(0.25f);
	ASSERT_EQ(live(node), 2u);

	node->set("descriptors_number", 0);
	EXPECT_EQ(node->get_descriptors_number(), 0);
	const std::string vector_report = "Condition ' p_index<0 || p_index>=element_count ' failed. returned: aux";
	const std::string lost = "Condition ' \"WTF descriptor is NULL!\\n\" ' failed. Continuing..:";
	{
		ReportRecorder recorder;
		node->_process_callback(0.25f);
		EXPECT_EQ(recorder.messages(), (Lines{ vector_report, lost, vector_report, lost }));
		recorder.clear();
		renderer->calls.clear();
		node->draw(SpatialRenderData());
		EXPECT_EQ(renderer->names(), (Lines{ "render_set_matrix", "render_primitive_set_material" })) << "nothing drawn";
		EXPECT_EQ(recorder.messages(), (Lines{ vector_report, vector_report }));
	}
	// A descriptor again: they live on, and a slot starts.
	node->set("descriptors_number", 1);
	ReportRecorder recorder;
	node->_process_callback(0.25f);
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(live(node), 4u) << "two kept, two emitted at the new default rate of 10";

	// Negative counts are the vector's to refuse; nothing changes.
	recorder.clear();
	node->set("descriptors_number", -2);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' p_size<0 ' failed. returned: ERR_INVALID_PARAMETER" });
	EXPECT_EQ(node->get_descriptors_number(), 1);
}

TEST_F(ParticleSystemNodeTest, BadIndicesFromScriptsStartAndStopNothing) {
	IRef<ParticleSystemNode> node = make_system();
	ReportRecorder recorder;
	node->start_system(Vector3(), 1, 0);
	node->start_system(Vector3(), -1, 0);
	node->stop_system(16);
	node->stop_system(-1);
	EXPECT_EQ(recorder.messages(), (Lines{ "Index p_descriptor out of size (descriptors.size()).", "Index p_descriptor out of size (descriptors.size()).",
										   "Index p_system out of size (MAX_SYSTEMS).", "Index p_system out of size (MAX_SYSTEMS)." }));
	recorder.clear();
	node->_process_callback(0.5f);
	EXPECT_EQ(recorder.messages(), Lines{});
	EXPECT_EQ(live(node), 5u);
	EXPECT_TRUE(node->get_static_volume() == Rect3());
}

TEST_F(ParticleSystemNodeTest, OutlandishValuesStayWithinThePool) {
	struct Case {
		const char *what;
		double rate;
		double speed;
	};
	const Case cases[] = {
		{ "a rate past any count", 1e30, 1 },
		{ "a rate that is not a number", NAN, 1 },
		{ "a negative rate", -50, 1 },
		{ "speeds past the float range", 10, 1e38 },
		{ "speeds that are not numbers", 10, NAN },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<ParticleSystemNode> node = make_system();
		node->set_max_particles(8);
		param(node, 0, "emission_rate", c.rate);
		param(node, 0, "speed_min", c.speed);
		param(node, 0, "speed_max", c.speed);
		for (int i = 0; i < 5; i++)
			node->_process_callback(0.25f);
		EXPECT_LE(live(node), 8u);
	}
}

// A number parameter that is not a finite float, or a step that is not a
// finite number, is refused with one report: taken, it would stay in the
// slot's fraction or the particles' energies, and the slot would never
// emit again, nor its particles die.
TEST_F(ParticleSystemNodeTest, ValuesThatAreNotFiniteAreRefusedAndEmissionGoesOn) {
	struct Case {
		const char *what;
		const char *parameter; // null: the step itself
		double value;
	};
	const Case cases[] = {
		{ "a rate that is not a number", "emission_rate", NAN },
		{ "an endless rate", "emission_rate", INFINITY },
		{ "a rate past the float range", "emission_rate", 1e39 },
		{ "an energy that is not a number", "energy_min", NAN },
		{ "an endless energy", "energy_max", -INFINITY },
		{ "a life that is not a number", "life", NAN },
		{ "a step that is not a number", nullptr, NAN },
		{ "an endless step", nullptr, INFINITY },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		IRef<ParticleSystemNode> node = make_system();
		param(node, 0, "emission_rate", 8.0);
		node->_process_callback(0.125f);
		ASSERT_EQ(live(node), 1u);

		ReportRecorder recorder;
		if (c.parameter)
			param(node, 0, c.parameter, c.value);
		else
			node->_process_callback(float(c.value));
		EXPECT_EQ(recorder.messages(), Lines{ c.parameter ? "Condition ' !std::isfinite(value) ' failed." : "Condition ' !std::isfinite(p_delta) ' failed." });
		if (c.parameter) {
			Variant kept = node->get(String("systems/0/") + c.parameter);
			EXPECT_TRUE(std::isfinite(kept.get_real())) << kept.get_real();
		}

		// One particle a step; a particle dies 1.3 to 1.4 s after it came.
		recorder.clear();
		for (int i = 0; i < 8; i++)
			node->_process_callback(0.125f);
		EXPECT_EQ(live(node), 9u);
		for (int i = 0; i < 8; i++)
			node->_process_callback(0.125f);
		EXPECT_GE(live(node), 10u);
		EXPECT_LE(live(node), 11u);
		EXPECT_EQ(recorder.messages(), Lines{});
	}
}

TEST_F(ParticleSystemNodeTest, ALoadedNodeRunsSlotZeroOnDescriptorZero) {
	TempDir dir;
	SQL_Client_SQLite client(String::from_utf8((dir / "objects.db").c_str()));
	IAPI_DB_SQL db(&client);
	ASSERT_EQ(db.create_schema(IAPI_DB_SQL::SCHEMA_SQLITE), OK);
	persist->set_db(&db);
	persist->register_type("ParticleSystemNode", [](const String &, const Table<String, Variant> &) { return IAPIRef(pool_new(ParticleSystemNode)); });
	{
		IRef<ParticleSystemNode> node = make_system();
		node->set("max_particles", 20);
		node->set("descriptors_number", 2);
		param(node, 0, "life", 0.5);
		param(node, 1, "life", 2.0);
		param(node, 1, "color_end", Color(1, 2, 3, 4));
		param(node, 1, "emit_when_dead", 0);
		param(node, 0, "spin_end", 9.0); // not listed: not stored
		ASSERT_EQ(persist->save("sparks", node), OK);
	}
	IRef<ParticleSystemNode> loaded = persist->load(String("sparks"));
	ASSERT_FALSE(loaded.is_null());
	EXPECT_EQ(loaded->get_max_particles(), 20);
	EXPECT_EQ(loaded->get_descriptors_number(), 2);
	EXPECT_FLOAT_EQ(float(loaded->get("systems/0/life").get_real()), 0.5f);
	EXPECT_FLOAT_EQ(float(loaded->get("systems/1/life").get_real()), 2.0f);
	EXPECT_TRUE(loaded->get("systems/1/color_end").get_color() == Color(1, 2, 3, 4));
	EXPECT_EQ(loaded->get("systems/1/emit_when_dead").get_real(), 0.0);
	EXPECT_EQ(loaded->get("systems/0/spin_end").get_real(), 0.0);
	// With two descriptors the last life set restarted slot 0 endless.
	for (int i = 0; i < 30; i++)
		loaded->_process_callback(0.1f);
	EXPECT_GE(live(loaded), 13u);
	persist->set_db(nullptr);
}

TEST_F(ParticleSystemNodeTest, SettingALifeRestartsSlotZeroAndTheSlotsOfItsDescriptor) {
	IRef<ParticleSystemNode> node = make_system();
	make_still(node, 0);
	param(node, 0, "emission_rate", 8.0);
	node->stop_system(0);
	node->_process_callback(0.125f);
	ASSERT_EQ(live(node), 0u);

	// Slot 0 runs again on descriptor 0, now with a life of two steps: it
	// emits in the first and runs out in the second.
	param(node, 0, "life", 0.25);
	EXPECT_FLOAT_EQ(float(node->get("systems/0/life").get_real()), 0.25f);
	for (int i = 0; i < 4; i++)
		node->_process_callback(0.125f);
	EXPECT_EQ(live(node), 1u);
}
