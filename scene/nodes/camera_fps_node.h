// CameraFPSNode: a rig that carries a camera around its own origin. It owns
// a CameraNode child and, once per frame in game mode (paused or not),
// places it on a sphere around the rig's origin by yaw, pitch and distance,
// aims it at the origin plus lookat_adjust, keeps it in front of static
// geometry with a ray from the target toward the desired eye, and moves it
// there at no more than `speed` units a second. The rig is not a camera:
// scripts make the camera current through get_camera().
//
// The camera is made when the rig is first registered (init) and placed in
// global mode, so it no longer follows the rig's transform: only the rig
// places it. Before that the rig has no camera, and process and
// force_position do nothing.
//
// Without a running loop, or a loop without a physics world, the ray finds
// nothing and the desired eye is used as it is.
#pragma once

#include "scene/nodes/camera_node.h"
#include "types/math/finite.h"

class CameraFPSNode : public Node {
	IRef<CameraNode> camera; // null until init
	Vector3 lookat_adjust = Vector3(0, -1, 0); // from the rig origin to the point looked at
	Vector3 up_vector = Vector3(0, 1, 0); // up for aiming the camera
	float distance = 0; // of the camera from the rig origin, within the bounds
	float max_distance = 1.7f;
	float min_distance = 0.5f;
	float speed = 0; // largest camera movement, units a second
	float pitch = 0; // about x, radians; clamped by process
	float pitch_min = -1.1780972f; // -3 pi / 8
	float pitch_max = 1.1780972f; // 3 pi / 8
	float yaw = 0; // about y, radians; process keeps it in [0, 2 pi)

	void _process(Uint32 p_callback, float p_delta);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Makes the camera, once; the inherited init does not run.
	void init() override;

	// One update: see the class comment. Scripts may override it.
	virtual void process(float p_delta);

	// Values that are not finite are refused (reported, the old one kept):
	// the rig would place its camera nowhere at every frame.
	void set_speed(float p_speed) {
		FAIL_IF(!is_finite(p_speed));
		speed = p_speed;
	}
	float get_speed() const { return speed; }
	// Raised to the minimum, then lowered to the maximum, which wins when
	// the bounds cross.
	void set_distance(float p_distance);
	float get_distance() const { return distance; }
	// Only values above 0 are taken; the distance follows into the bounds.
	void set_min_distance(float p_distance);
	void set_max_distance(float p_distance);
	float get_min_distance() const { return min_distance; }
	float get_max_distance() const { return max_distance; }
	// Adds to pitch and yaw; process clamps and wraps them.
	void rotate(float p_pitch, float p_yaw);
	void set_lookat_adjust(const Vector3 &p_adjust) {
		FAIL_IF(!is_finite(p_adjust));
		lookat_adjust = p_adjust;
	}
	// Puts the camera at p_position at once, keeping its orientation.
	void force_position(const Vector3 &p_position);
	IRef<CameraNode> get_camera() const { return camera; }

	CameraFPSNode();
};
