// CameraFollowNode: a rig that drags a camera behind itself. It keeps a
// follow point that trails the rig's origin: its horizontal distance from
// the origin (measured against up_vector's direction, whatever its length)
// is held between min_distance and max_distance, and its height above the
// origin settles back at vadjust_speed per second (a step loses at most
// the whole height and never gains any). Once per frame in game mode (paused or not) the
// camera is placed at the follow point, or where a ray from the target
// toward it first meets static geometry, looking at the origin plus
// lookat_adjust. The follow point itself never takes the ray's answer, so
// the camera comes back as soon as the view clears.
//
// The camera is the rig's from construction: the rig holds it through its
// own handle and attaches it as its child named "follower" when the rig is
// first registered (a node without a handle slot takes no children). A
// script that takes the child away leaves the rig placing it all the same;
// the camera goes once neither the rig nor a child list holds it.
//
// Without a running loop, or a loop without a physics world, the ray finds
// nothing.
#pragma once

#include "scene/nodes/camera_node.h"
#include "types/math/finite.h"

class CameraFollowNode : public Node {
	IRef<CameraNode> camera; // made by the constructor, attached by init
	Vector3 follow_position = Vector3(0, 0, 0.01f); // world position of the camera before the ray test
	float min_distance = 4.0f; // horizontal, from the rig origin
	float max_distance = 7.0f; // applied last: it wins when the bounds cross
	float vadjust_speed = 1.0f; // share of the height lost per second
	Vector3 up_vector = Vector3(0, 1, 0); // the vertical, and up for aiming
	Vector3 lookat_adjust; // from the rig origin to the point looked at

	void _process(Uint32 p_callback, float p_delta);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Attaches the camera as the child "follower", then runs the inherited
	// init.
	void init() override;

	// One update: see the class comment. A step that is not a finite number
	// is refused (reported). Scripts may override it.
	virtual void process(float p_delta);

	// Values that are not finite are refused (reported, the old one kept):
	// the rig would place its camera nowhere at every frame.
	void set_max_distance(float p_distance) {
		FAIL_IF(!is_finite(p_distance));
		max_distance = p_distance;
	}
	float get_max_distance() const { return max_distance; }
	void set_min_distance(float p_distance) {
		FAIL_IF(!is_finite(p_distance));
		min_distance = p_distance;
	}
	float get_min_distance() const { return min_distance; }
	void set_vadjust_speed(float p_speed) {
		FAIL_IF(!is_finite(p_speed));
		vadjust_speed = p_speed;
	}
	float get_vadjust_speed() const { return vadjust_speed; }
	void set_up_vector(const Vector3 &p_up) {
		FAIL_IF(!is_finite(p_up));
		up_vector = p_up;
	}
	Vector3 get_up_vector() const { return up_vector; }
	void set_lookat_adjust(const Vector3 &p_adjust) {
		FAIL_IF(!is_finite(p_adjust));
		lookat_adjust = p_adjust;
	}
	Vector3 get_lookat_adjust() const { return lookat_adjust; }
	// Swings the follow point about up_vector through the rig origin,
	// counterclockwise for positive angles (radians).
	void rotate(float p_angle);
	IRef<CameraNode> get_camera() const { return camera; }

	CameraFollowNode();
};
