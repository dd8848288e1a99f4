#include "scene/nodes/particle_system_node.h"

#include <cmath>

#include "render/renderer.h"
#include "scene/nodes/camera_node.h"
#include "types/math/math_funcs.h"

String ParticleSystemNode::get_type_static() {
	return "ParticleSystemNode";
}

String ParticleSystemNode::get_type() const {
	return get_type_static();
}

bool ParticleSystemNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || VisualNode::is_type(p_type);
}

const ParticleSystemNode::ParticleSystemDescriptor *ParticleSystemNode::get_descriptor(int p_index) const {
	// The vector reports a bad index itself.
	const ParticleSystemDescriptor &d = descriptors[p_index];
	return p_index >= 0 && p_index < descriptors.size() ? &d : nullptr;
}

/* Slots */

void ParticleSystemNode::start_system(const Vector3 &p_position, int p_descriptor, float p_life) {
	FAIL_INDEX(p_descriptor, descriptors.size());
	int slot = first_free_system;
	while (slot < MAX_SYSTEMS && systems[slot].active)
		slot++;
	first_free_system = slot;
	if (slot >= MAX_SYSTEMS)
		return; // every slot is busy: the request is dropped
	systems[slot] = ParticleSystem{ true, p_descriptor, p_position, 0, p_life };
	active_systems++;
}

void ParticleSystemNode::stop_system(int p_system) {
	FAIL_INDEX(p_system, MAX_SYSTEMS);
	if (!systems[p_system].active)
		return;
	systems[p_system].active = false;
	active_systems--;
	if (p_system < first_free_system)
		first_free_system = p_system;
}

void ParticleSystemNode::emit_system(int p_system, float p_delta) {
	ParticleSystem &s = systems[p_system];
	if (!s.active)
		return;
	if (s.life > 0) {
		s.life -= p_delta;
		if (s.life <= 0)
			s.life = -1;
	}
	if (!is_visible() || s.life < 0)
		return;
	const ParticleSystemDescriptor *d = get_descriptor(s.descriptor);
	if (!d)
		return;

	float due = p_delta * d->emission_rate + s.accumulator;
	float whole = std::trunc(due);
	s.accumulator = due - whole;
	int pool = particles.size();
	if (count >= pool)
		return; // the fraction stays; the whole particles are lost
	// A rate from a stored object may ask for more than the pool holds (or
	// for no number at all): the pool bounds the loop, never the request.
	int room = pool - count;
	int n = whole >= room ? room : (whole > 0 ? int(whole) : 0);

	const Vector3 origin = frame.get_translation();
	const Vector3 x = frame.get_x(), y = frame.get_y(), z = frame.get_z();
	for (int i = 0; i < n; i++) {
		Particle &p = particles[count];
		p.system = p_system;
		p.descriptor = s.descriptor;
		p.position = s.position + origin;
		// The nine draws, always in this order.
		float alpha = float(Math::random(-d->spread, d->spread));
		float beta = float(Math::random(-d->spread, d->spread));
		Vector3 direction = (y * std::cos(alpha) + x * std::sin(alpha)) * std::cos(beta) + z * std::sin(beta);
		p.velocity = direction * float(Math::random(d->speed_min, d->speed_max));
		p.energy = float(Math::random(d->energy_min, d->energy_max));
		p.age = 0;
		p.gravity = float(Math::random(d->gravity_min, d->gravity_max));
		p.radial_acc = float(Math::random(d->radial_acc_min, d->radial_acc_max));
		p.tang_acc = float(Math::random(d->tang_acc_min, d->tang_acc_max));
		p.size = float(Math::random(d->size_start, d->size_start + (d->size_end - d->size_start) * d->size_var));
		p.spin = float(Math::random(d->spin_start, d->spin_start + (d->spin_end - d->spin_start) * d->spin_var));
		if (p.energy != 0) {
			p.size_rate = (d->size_end - p.size) / p.energy;
			p.spin_rate = (d->spin_end - p.spin) / p.energy;
		} else {
			p.size_rate = 0;
			p.spin_rate = 0;
		}
		count++;
	}
}

/* The step */

void ParticleSystemNode::_process(Uint32 p_callback, float p_delta) {
	_process_callback(p_delta);
}

void ParticleSystemNode::_process_callback(float p_delta) {
	// A step that is not a number would stay in every slot's life and
	// fraction and every particle's energy: the slots would never emit or
	// end again, and the particles never die.
	FAIL_IF(!std::isfinite(p_delta));
	for (int i = 0; i < MAX_SYSTEMS; i++) {
		if (!systems[i].active)
			continue;
		emit_system(i, p_delta);
		// Released in the step its life ran out; its particles live on.
		if (systems[i].active && systems[i].life < 0)
			stop_system(i);
	}

	const Vector3 origin = frame.get_translation();
	const bool moving = is_visible();
	int k = 0;
	while (k < count) {
		Particle &p = particles[k];
		const ParticleSystemDescriptor *d = get_descriptor(p.descriptor);
		if (!d) {
			REPORT("Condition ' \"WTF descriptor is NULL!\\n\" ' failed. Continuing..:");
			k++;
			continue;
		}
		// A descriptor without energies makes particles that never die.
		if (d->energy_min != 0 || d->energy_max != 0) {
			p.energy -= p_delta;
			if (p.energy == 0)
				p.energy = -1;
		}
		p.age += p_delta;

		if (p.energy < 0) {
			int emit_when_dead = d->emit_when_dead;
			Vector3 died_at = p.position;
			count--;
			if (k != count)
				particles[k] = particles[count];
			if (emit_when_dead >= 0 && emit_when_dead < descriptors.size())
				start_system(died_at - origin, emit_when_dead, descriptors[emit_when_dead].life);
			continue; // place k holds another particle now
		}

		if (moving) {
			Vector3 a(0, -9.8f * p.gravity, 0);
			Vector3 r = p.position - origin;
			real_t length = r.length();
			if (length != 0)
				r /= length;
			a += r * p.radial_acc;
			Vector3 t = p.velocity.cross(Vector3(0, -9.8f, 0));
			length = t.length();
			if (length != 0)
				t /= length;
			a += t * p.tang_acc;
			p.velocity += a * p_delta;
			p.position += p.velocity * p_delta;
			p.size += p.size_rate * p_delta;
			p.spin += p.spin_rate * p_delta;
		}
		k++;
	}

	update_extents();
}

void ParticleSystemNode::_process_events(EventType p_event) {
	if (p_event != EVENT_MATRIX_CHANGED)
		return;
	frame = get_global_matrix();
	extents = Vector3();
	update_extents();
}

// The smallest power of two not below p_value; 1 for anything below 1 or
// not a number, and infinity past the float range (the loop always ends).
static float power_of_two_above(float p_value) {
	float power = 1;
	while (power < p_value)
		power *= 2;
	return power;
}

void ParticleSystemNode::update_extents() {
	const Vector3 origin = frame.get_translation();
	// The farthest any particle is from the origin, per axis.
	Vector3 e;
	const Vector<Particle> &a_particles = particles;
	for (int i = 0; i < count; i++) {
		CONTINUE_IF(i >= a_particles.size());
		Vector3 offset = a_particles[i].position - origin;
		offset.abs();
		// Written so that a coordinate that is not a number changes nothing.
		if (offset.x > e.x)
			e.x = offset.x;
		if (offset.y > e.y)
			e.y = offset.y;
		if (offset.z > e.z)
			e.z = offset.z;
	}

	if (e.is_zero() && extents.is_zero()) {
		const Rect3 unit(Vector3(-1, -1, -1), Vector3(2, 2, 2));
		// The indexer hears of the unit box once, not every step.
		if (!(get_local_AABB() == unit))
			set_local_AABB(unit);
		return;
	}

	// Each half size is the power of two above the farthest particle, and
	// never shrinks. The farthest particle is measured on its own, not
	// against the current half size: a power of two plus one would round up
	// to the next power, and the box would double every step with nothing
	// moving.
	Vector3 grown(power_of_two_above(std::trunc(e.x + 1)), power_of_two_above(std::trunc(e.y + 1)), power_of_two_above(std::trunc(e.z + 1)));
	grown.x = grown.x > extents.x ? grown.x : extents.x;
	grown.y = grown.y > extents.y ? grown.y : extents.y;
	grown.z = grown.z > extents.z ? grown.z : extents.z;
	if (grown == extents)
		return;
	extents = grown;
	set_local_AABB(Rect3(-grown, grown * 2));
}

/* Sizes */

void ParticleSystemNode::set_max_particles(int p_max) {
	if (p_max < 0)
		p_max = 0;
	// A size the pool cannot give is reported by the vector; the old pool stays.
	if (particles.resize(p_max) != OK)
		return;
	if (count > p_max)
		count = p_max;
}

void ParticleSystemNode::set_descriptors_number(int p_number) {
	int old = descriptors.size();
	// The vector reports a size it cannot take (below 0 among them), and
	// then nothing changes. The removed entries release their textures.
	if (descriptors.resize(p_number) != OK)
		return;

	if (p_number < 1) {
		// The live particles stay; they are reported each step until
		// descriptors come back.
		for (int i = 0; i < MAX_SYSTEMS; i++)
			stop_system(i);
	} else {
		for (int i = old; i < p_number; i++)
			descriptors[i] = ParticleSystemDescriptor();
		// A slot on a removed descriptor would emit from nothing: it stops
		// as stop_system stops it.
		for (int i = 0; i < MAX_SYSTEMS; i++) {
			if (systems[i].active && systems[i].descriptor >= p_number)
				stop_system(i);
		}
		if (active_systems < 1)
			start_system(Vector3(), 0, 0);
		int k = 0;
		while (k < count) {
			if (particles[k].descriptor >= p_number) {
				count--;
				if (k != count)
					particles[k] = particles[count];
			} else {
				k++;
			}
		}
	}
	// The property list changed.
	call_changed_signal("");
}

void ParticleSystemNode::set_descriptor_life(int p_descriptor, float p_life) {
	descriptors[p_descriptor].life = p_life;
	// Slot 0 restarts on descriptor 0 without counting as a new slot, and
	// every slot of this descriptor runs again with the new life. Loading
	// sets each descriptor's life in turn, so a loaded node ends with slot
	// 0 running on descriptor 0.
	systems[0] = ParticleSystem{ true, 0, Vector3(), 0, 0 };
	for (int i = 0; i < MAX_SYSTEMS; i++) {
		if (systems[i].descriptor == p_descriptor) {
			systems[i].life = p_life;
			systems[i].active = true;
		}
	}
}

/* Drawing */

// A colour channel from a blend: truncated toward zero and kept to its low
// 8 bits. A blend that is not a finite number, or beyond what an int holds
// (only from values no effect uses), gives 0 rather than an undefined
// conversion.
static Uint8 channel_of(double p_value) {
	if (!(std::fabs(p_value) < 2147483648.0))
		return 0;
	return Uint8(int(p_value) & 0xff);
}

void ParticleSystemNode::draw(const SpatialRenderData &p_data) {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	// Without a current camera the particles have no axes to face: nothing
	// is drawn (the simulation goes on regardless).
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	IRef<CameraNode> camera = loop ? loop->get_current_camera() : IRef<CameraNode>();
	if (camera.is_null())
		return;

	renderer->render_set_matrix(Renderer::MATRIX_WORLD, Matrix4());
	Matrix4 view = camera->get_global_matrix();
	Vector3 up(0, 1, 0), left(-1, 0, 0), back(0, 0, 1);
	view.transform_no_translation(up);
	view.transform_no_translation(left);
	view.transform_no_translation(back);
	renderer->render_primitive_set_material(renderer->get_indicator_material());

	const Vector3 normals[4] = { back, back, back, back };
	static const float uvs[8] = { 0, 0, 0, 1, 1, 1, 1, 0 };
	for (int i = 0; i < count; i++) {
		const Particle &p = particles[i];
		if (p.descriptor < 0)
			continue;
		const ParticleSystemDescriptor *d = get_descriptor(p.descriptor);
		if (!d)
			continue;
		const Vector3 corners[4] = {
			p.position + (up - left) * p.size,
			p.position + (-up - left) * p.size,
			p.position + (left - up) * p.size,
			p.position + (up + left) * p.size,
		};
		// A particle whose energy and age add up to nothing is at its start.
		float lived = p.energy + p.age;
		double t = lived != 0 ? p.age / lived : 0;
		double c = d->color_var;
		double k = c > 0.99 && t > 0.99 ? 1 : Math::pow(t, Math::pow(4, c));
		const Color &from = d->color_start;
		const Color &to = d->color_end;
		Color color(channel_of(from.r * (1 - k) + to.r * k), channel_of(from.g * (1 - k) + to.g * k),
				channel_of(from.b * (1 - k) + to.b * k), channel_of(from.a * (1 - k) + to.a * k));
		const Color colors[4] = { color, color, color, color };
		if (!d->texture.is_null())
			renderer->render_primitive_change_texture(d->texture);
		renderer->render_primitive(4, corners, normals, nullptr, colors, uvs);
	}
}

ParticleSystemNode::ParticleSystemNode() {
	event_signal.connect(Method1<EventType>(this, &ParticleSystemNode::_process_events));
	process_signal.connect(Method2<Uint32, float>(this, &ParticleSystemNode::_process));
	set_max_particles(1024);
	update_extents();
	set_descriptors_number(1);
	set_signal.connect(Method2<const String &, const Variant &>(this, &ParticleSystemNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &ParticleSystemNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &ParticleSystemNode::_get_property_list));
	get_property_hint_signal.connect(Method2<const String &, PropertyHint &>(this, &ParticleSystemNode::_get_property_hint));
	set_process_flags(MODE_FLAG_ALL | CALLBACK_FLAG_NORMAL);
	update_process_connections();
}

ParticleSystemNode::~ParticleSystemNode() {
	descriptors.resize(0);
	particles.resize(0);
}
