#include "scene/nodes/camera_fps_node.h"

#include "scene/nodes/scene_physics.h"
#include "types/math/math_funcs.h"

// How far the eye stays in front of what the ray met, and how near the
// target it may come.
static const float WALL_MARGIN = 0.2f;
static const float NEAREST_TO_TARGET = 1.0f;

String CameraFPSNode::get_type_static() {
	return "CameraFPSNode";
}

String CameraFPSNode::get_type() const {
	return get_type_static();
}

bool CameraFPSNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

void CameraFPSNode::init() {
	if (!camera.is_null())
		return;
	camera.create();
	FAIL_IF(camera.is_null());
	add_child(camera);
	// From now on only the rig places the camera.
	camera->set_matrix_mode(MATRIX_MODE_GLOBAL);
}

void CameraFPSNode::set_distance(float p_distance) {
	FAIL_IF(!is_finite(p_distance));
	distance = p_distance;
	if (distance < min_distance)
		distance = min_distance;
	if (distance > max_distance)
		distance = max_distance;
}

void CameraFPSNode::set_min_distance(float p_distance) {
	if (!(p_distance > 0))
		return;
	min_distance = p_distance;
	if (distance < p_distance)
		set_distance(p_distance);
}

void CameraFPSNode::set_max_distance(float p_distance) {
	if (!(p_distance > 0))
		return;
	max_distance = p_distance;
	if (distance > p_distance)
		set_distance(p_distance);
}

void CameraFPSNode::rotate(float p_pitch, float p_yaw) {
	FAIL_IF(!is_finite(p_pitch) || !is_finite(p_yaw));
	pitch += p_pitch;
	// Wrapped here as process wraps it: turns added up between two frames
	// could otherwise pass the range of a float, and an infinite yaw wraps
	// to no angle at all, for good.
	yaw = float(Math::fmod(yaw + p_yaw, 2 * Math_PI));
}

void CameraFPSNode::force_position(const Vector3 &p_position) {
	if (camera.is_null())
		return;
	Matrix4 placement = camera->get_global_matrix();
	placement.set_translation(p_position);
	camera->set_global_matrix(placement);
}

void CameraFPSNode::_process(Uint32 p_callback, float p_delta) {
	process(p_delta);
}

void CameraFPSNode::process(float p_delta) {
	if (camera.is_null())
		return;
	yaw = float(Math::fmod(yaw, 2 * Math_PI));
	if (yaw < 0)
		yaw = float(yaw + 2 * Math_PI);
	if (pitch < pitch_min)
		pitch = pitch_min;
	if (pitch > pitch_max)
		pitch = pitch_max;

	// Turned about x by the pitch first, then about y by the yaw.
	Matrix4 orbit;
	orbit.rotate_y(yaw);
	orbit.rotate_x(pitch);
	const Vector3 origin = get_global_matrix().get_translation();
	orbit.set_translation(origin);
	const Vector3 desired = orbit.transform_copy(Vector3(0, 0, distance));
	const Vector3 target = origin + lookat_adjust;
	const Vector3 current = camera->get_global_matrix().get_translation();

	Vector3 eye = desired;
	Vector3 hit;
	if (scene_physics_static_hit(target, desired, hit)) {
		eye = hit;
		if ((target - hit).length() > 0.1f)
			eye = hit + (target - hit).get_normalized() * WALL_MARGIN;
		if (eye.distance_to(target) < NEAREST_TO_TARGET)
			eye = target + (desired - target).get_normalized() * NEAREST_TO_TARGET;
	}

	if (!(eye == current)) {
		Vector3 way = eye - current;
		// Always toward the eye: a negative speed or step would carry the
		// camera away from it, further at every frame.
		float step = Math::absf(p_delta * speed);
		if (way.length() > step)
			eye = current + way.get_normalized() * step;
	}

	Matrix4 placement;
	placement.set_lookat(eye, target, up_vector);
	camera->set_global_matrix(placement);
}

CameraFPSNode::CameraFPSNode() {
	set_distance(1.7f);
	process_signal.connect(Method2<Uint32, float>(this, &CameraFPSNode::_process));
	set_process_flags(MODE_FLAG_GAME | CALLBACK_FLAG_NORMAL);
	update_process_connections();
}
