#include "tests/physics/physics_test_support.h"

#include <cmath>
#include <cstring>

#include "collision/plane_volume.h"
#include "collision/sphere_volume.h"
#include "types/performance_metrics.h"

void PhysicsTest::SetUp() {
	VolumeTest::SetUp();
	BroadPhaseBasic::register_driver();
}

void PhysicsTest::TearDown() {
	// Cleared so that the creator installed by SetUp does not carry over into later tests.
	BroadPhase::create_func = nullptr;
	// The octree times its moves; the area lives in the metrics' static
	// tables, in blocks of this test's pool.
	PerformanceMetrics::reset_for_tests();
	// Comes last, because the reset above gives back blocks that belong to the pool.
	VolumeTest::TearDown();
}

IRef<Volume> box_volume(const Vector3 &p_half_widths) {
	return IRef<Volume>(pool_new(ConvexPolygonVolume(p_half_widths)));
}

IRef<Volume> box_volume(real_t p_half_width) {
	return box_volume(Vector3(p_half_width, p_half_width, p_half_width));
}

IRef<Volume> sphere_volume(real_t p_radius) {
	return IRef<Volume>(pool_new(SphereVolume(p_radius)));
}

IRef<Volume> plane_volume(const Plane &p_plane) {
	return IRef<Volume>(pool_new(PlaneVolume(p_plane)));
}

RigidBody *make_body(IRef<Volume> p_volume, real_t p_mass, const Vector3 &p_at) {
	RigidBody *body = pool_new(RigidBody(p_volume, p_mass));
	body->set_transform(translated(p_at));
	return body;
}

::testing::AssertionResult near_relative(real_t p_got, real_t p_want) {
	// The tolerance grows with the wanted value but never falls below 1e-4: wanting 500 allows
	// 0.05, wanting 0.001 allows 0.0001. A NaN on either side fails the comparison.
	real_t scale = std::fabs(p_want) > 1 ? std::fabs(p_want) : 1;
	if (std::fabs(p_got - p_want) <= 1e-4f * scale)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "got " << p_got << ", want " << p_want;
}

bool same_bits(const Matrix4 &p_a, const Matrix4 &p_b) {
	// Stricter than comparing values: 0 and -0 count as different, while two NaNs with the same
	// bits count as equal.
	return memcmp(p_a.elements, p_b.elements, sizeof(p_a.elements)) == 0;
}

Variant RecordingOwner::call(String p_method, const List<Variant> &p_params) {
	Call logged;
	logged.method = p_method.utf8().get_data();
	// Each pass adds one entry to types, objects and arguments, so the same index means the same
	// argument in all three.
	for (const List<Variant>::Iterator *node = p_params.begin(); node; node = node->next()) {
		const Variant &argument = node->get();
		bool is_object = argument.get_type() == Variant::IOBJ;
		logged.types.push_back(argument.get_type());
		// This counted reference ends with the pass, so the logged pointer serves to tell which
		// object came and does not keep it alive.
		IObjRef object = is_object ? argument.get_IOBJ() : IObjRef();
		logged.objects.push_back(object.is_null() ? nullptr : object.ptr());
		logged.arguments.push_back(is_object ? Variant() : argument);
	}
	// Logged before the hook runs, so on_call finds the current call at the end of calls.
	calls.push_back(logged);
	if (on_call)
		on_call(this);
	return Variant();
}

IRef<RecordingOwner> RecordingOwner::make() {
	return IRef<RecordingOwner>(pool_new(RecordingOwner));
}

// Zero inverse inertia stands for infinite inertia, so an impulse cannot make the body spin.
Matrix4 PureStandIn::get_inv_inertia_tensor() {
	Matrix4 zero;
	zero.load_zero();
	return zero;
}

void PureStandIn::collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce) {
	collide_calls++;
	// A negative value leaves r_friction as it came, so 0 can still be chosen as a real friction.
	// The bounce is not touched.
	if (friction >= 0)
		r_friction = friction;
	for (const ContactPair &contact : contacts) {
		// The handler takes the two points of a contact side by side, A before B; the 1 counts
		// pairs, not points.
		Vector3 pair[2] = { contact.A, contact.B };
		p_handler->add_contact(pair, 1);
	}
}

Matrix4 ProbeBody::get_inv_inertia_tensor() {
	Matrix4 zero;
	zero.load_zero();
	return zero;
}

// Outside a world there are no settings to read gravity from, and the velocity stays as it is.
void ProbeBody::integrate_forces(real_t p_dt) {
	// A character body applies gravity itself, whatever its mass.
	if (get_world())
		linear_velocity += get_world()->get_world_settings()->get_gravity() * p_dt;
}

void ProbeBody::integrate_velocities(real_t p_dt) {
	// Moves the position and leaves the rotation alone: a speed of 2 over a p_dt of 0.5 shifts the
	// body by 1.
	transform.set_translation(transform.get_translation() + linear_velocity * p_dt);
	// Called after the new transform is stored, so that whoever is told reads the new position.
	transform_changed.call();
}

// Gives false when no hook is set or the hook is empty, and the slot then does its normal work.
// True means the body may be gone, so a caller must return without touching a member or calling
// RigidBody.
bool ScriptedBody::fire(const char *p_slot) {
	return hook && *hook && (*hook)(this, p_slot);
}

real_t ScriptedBody::get_friction() {
	return fire("get_friction") ? 0 : RigidBody::get_friction();
}

real_t ScriptedBody::get_inv_mass() {
	return fire("get_inv_mass") ? 0 : RigidBody::get_inv_mass();
}

Matrix4 ScriptedBody::get_transform() {
	return fire("get_transform") ? Matrix4() : RigidBody::get_transform();
}

Rect3 ScriptedBody::get_aabb() {
	return fire("get_aabb") ? Rect3() : RigidBody::get_aabb();
}

IRef<Volume> ScriptedBody::get_volume() {
	return fire("get_volume") ? IRef<Volume>() : RigidBody::get_volume();
}

Vector3 ScriptedBody::get_linear_velocity() {
	return fire("get_linear_velocity") ? Vector3() : RigidBody::get_linear_velocity();
}

Vector3 ScriptedBody::get_velocity_at_point(const Vector3 &p_point) {
	return fire("get_velocity_at_point") ? Vector3() : RigidBody::get_velocity_at_point(p_point);
}

void ScriptedBody::apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse) {
	if (!fire("apply_impulse"))
		RigidBody::apply_impulse(p_point, p_impulse);
}

// The result of fire can be ignored because nothing touches the body afterwards; RigidBody's own
// version is not called.
void ScriptedBody::notify_contact(PhysicsBody *p_other, const Vector3 &p_point, const Vector3 &p_normal) {
	fire("notify_contact");
}

// After a destroying hook the answer is true, so the caller still sees a body that claims to take
// part.
bool ScriptedBody::is_collidable() {
	return fire("is_collidable") ? true : RigidBody::is_collidable();
}

bool ScriptedBody::can_process() {
	return fire("can_process") ? true : RigidBody::can_process();
}

bool ScriptedBody::is_pure_collision() {
	return fire("is_pure_collision") ? false : RigidBody::is_pure_collision();
}

IRef<IAPI> ScriptedBody::get_owner() {
	return fire("get_owner") ? IRef<IAPI>() : RigidBody::get_owner();
}

int ScriptedBody::get_flags() {
	return fire("get_flags") ? FLAG_DYNAMIC : RigidBody::get_flags();
}

void ScriptedBody::integrate_forces(real_t p_dt) {
	if (!fire("integrate_forces"))
		RigidBody::integrate_forces(p_dt);
}

void ScriptedBody::integrate_velocities(real_t p_dt) {
	if (!fire("integrate_velocities"))
		RigidBody::integrate_velocities(p_dt);
}
