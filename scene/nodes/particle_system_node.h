// ParticleSystemNode: a visual node that emits, moves and draws particles,
// small quads that always face the current camera. Up to MAX_SYSTEMS
// emitters ("systems", the slots) run at once, each following one of the
// node's parameter sets (descriptors); every particle of the node lives in
// one pool of max_particles entries, in world coordinates, so a particle
// keeps its course when the node moves after emitting it.
//
// One step (_process_callback, on the node's normal process callback in
// every mode):
//   each active slot emits for the step (emit_system), and a slot whose
//     life ran out is released in that same step;
//   each live particle ages; one whose energy runs out dies (the last live
//     particle takes its place in the pool, and a descriptor's
//     emit_when_dead starts a slot where it died); the others move, grow
//     and spin, but only while the node is visible;
//   the bounds are measured again (update_extents).
// The bounds are a box around the node's origin whose half sizes are powers
// of two; they only grow, until the node moves and they start from zero.
//
// Every random field of a new particle comes from Math::random in a fixed
// order (alpha, beta, speed, energy, gravity, radial, tangential, size,
// spin), nine draws per particle and no other draw anywhere in the node, so
// a seed replays an effect exactly.
//
// Everything scripts and stored objects set goes through the reflective
// properties: "max_particles", "descriptors_number" and one path
// "systems/<i>/<parameter>" per descriptor parameter; a number parameter
// that is not a finite float is refused. Indices from those paths and from
// scripts are checked before use; a particle or slot never names a
// descriptor that the vector does not hold, except the particles that stay
// when descriptors_number becomes 0, which are reported each step and not
// drawn.
#pragma once

#include "render/texture.h"
#include "scene/nodes/visual_node.h"
#include "types/math/color.h"
#include "types/vector.h"

class ParticleSystemNode : public VisualNode {
public:
	enum {
		MAX_SYSTEMS = 16,
	};

	// One emitter slot.
	struct ParticleSystem {
		bool active = false;
		int descriptor = -1; // index into descriptors
		Vector3 position; // emission point, relative to the node origin
		float accumulator = 0; // fraction of a particle carried to the next step
		float life = -1.0f; // above 0: seconds of emission left; 0: endless; below 0: finished
	};

	struct Particle {
		int system = 0; // the slot that emitted it
		int descriptor = 0;
		Vector3 position; // world coordinates
		Vector3 velocity; // units per second
		float energy = 0; // seconds left to live
		float age = 0; // seconds since emission
		float gravity = 0; // multiple of 9.8
		float radial_acc = 0; // toward (below 0) or away from the node origin
		float tang_acc = 0;
		float size = 0; // half width of the quad
		float size_rate = 0; // per second
		float spin = 0; // kept and advanced, but quads are drawn unrotated
		float spin_rate = 0; // per second
	};

	struct ParticleSystemDescriptor {
		float life = 0; // of a slot started on it
		float spread = 0; // radians
		float energy_min = 1.3f, energy_max = 1.4f;
		float speed_min = 3.0f, speed_max = 3.5f;
		float gravity_min = 0, gravity_max = 0;
		float radial_acc_min = -0.5f, radial_acc_max = -0.5f;
		float tang_acc_max = 0, tang_acc_min = 0;
		float size_start = 0.25f, size_end = 0.14f, size_var = 0;
		float spin_start = 0, spin_end = 0, spin_var = 0;
		Color color_start = Color(255, 255, 255, 255);
		Color color_end = Color(255, 255, 255, 255);
		float color_var = 0;
		IRef<Texture> texture;
		int emit_when_dead = -1; // descriptor started where a particle dies, or -1
		float emission_rate = 10.0f; // particles per second
	};

private:
	Vector<Particle> particles; // the pool: max_particles entries
	int count = 0; // live particles, entries 0 to count-1; never above the pool size
	ParticleSystem systems[MAX_SYSTEMS];
	int active_systems = 0;
	int first_free_system = 0; // the search for a free slot starts here
	Vector<ParticleSystemDescriptor> descriptors;
	Matrix4 frame; // the global matrix as of the last move: origin and axes of emission
	Vector3 extents; // half sizes of the bounds; 0 until measured

	// The descriptor at p_index, or null after the vector reported the index.
	const ParticleSystemDescriptor *get_descriptor(int p_index) const;
	void emit_system(int p_system, float p_delta);
	void update_extents();
	void set_descriptor_life(int p_descriptor, float p_life);

	// Reads "systems/<i>/<parameter>": false (reported) for an index
	// outside the descriptors.
	bool read_system_path(const String &p_path, int &r_descriptor, String &r_parameter) const;
	void _process(Uint32 p_callback, float p_delta);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	int get_descriptors_number() const { return descriptors.size(); }
	void set_descriptors_number(int p_number);
	int get_max_particles() const { return particles.size(); }
	// Below 0 counts as 0; the particles beyond the new size are dropped.
	void set_max_particles(int p_max);
	// p_position is relative to the node origin. Nothing starts without a
	// free slot (silently) or with a descriptor the node lacks (reported).
	void start_system(const Vector3 &p_position, int p_descriptor, float p_life);
	void stop_system(int p_system);

	// One simulation step of p_delta seconds; a step that is not a finite
	// number is refused (reported).
	void _process_callback(float p_delta);
	void _process_events(EventType p_event);
	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, PropertyHint &r_hint);
	// Always the empty box.
	Rect3 get_static_volume() const { return Rect3(); }

	// Every live particle as a quad facing the loop's current camera, with
	// the renderer's indicator material; nothing at all without a current
	// camera.
	void draw(const SpatialRenderData &p_data) override;

	ParticleSystemNode();
	~ParticleSystemNode() override;
};
