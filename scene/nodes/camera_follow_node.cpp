#include "scene/nodes/camera_follow_node.h"

#include "scene/nodes/scene_physics.h"

String CameraFollowNode::get_type_static() {
	return "CameraFollowNode";
}

String CameraFollowNode::get_type() const {
	return get_type_static();
}

bool CameraFollowNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

void CameraFollowNode::init() {
	if (!camera.is_null())
		add_child(camera);
	Node::init();
}

void CameraFollowNode::rotate(float p_angle) {
	FAIL_IF(!is_finite(p_angle));
	// About the vertical's direction: a longer axis would stretch the follow
	// point along it at every turn.
	Matrix4 turn;
	turn.load_rotate(up_vector.get_normalized(), p_angle);
	const Vector3 origin = get_global_matrix().get_translation();
	follow_position = origin + turn.transform_copy(follow_position - origin);
}

void CameraFollowNode::_process(Uint32 p_callback, float p_delta) {
	process(p_delta);
}

void CameraFollowNode::process(float p_delta) {
	// The follow point carries every step into the next: a step that is not
	// a number would leave it nowhere for good, and the camera with it.
	FAIL_IF(!is_finite(p_delta));
	const Vector3 origin = get_global_matrix().get_translation();
	// Measured against the vertical's direction: a longer up_vector would
	// count the height more than once and add it back larger at every step,
	// so that the follow point climbs without end; a shorter one would pull
	// the height into the horizontal.
	const Vector3 up = up_vector.get_normalized();
	Vector3 offset = follow_position - origin;
	float height = offset.dot(up);
	Vector3 horizontal = offset - up * height;
	float reach = horizontal.length();
	// A zero offset stays zero: normalising it gives zero.
	if (reach > max_distance)
		horizontal = horizontal.get_normalized() * max_distance;
	else if (reach < min_distance)
		horizontal = horizontal.get_normalized() * min_distance;
	// A step loses at most the whole height: beyond it the follow point
	// would swing to the other side of the rig, further at every step, and
	// soon leave the range of a float. Nor does a step gain height (a
	// negative speed or step): the height would grow by its share at every
	// step, with no end.
	float share = vadjust_speed * p_delta;
	if (share > 1)
		share = 1;
	if (!(share > 0))
		share = 0;
	height -= height * share;
	follow_position = origin + up * height + horizontal;

	Vector3 eye = follow_position;
	const Vector3 target = origin + lookat_adjust;
	Vector3 hit;
	if (scene_physics_static_hit(target, eye, hit))
		eye = hit;

	if (camera.is_null())
		return;
	Matrix4 placement;
	placement.set_lookat(eye, target, up_vector);
	camera->set_global_matrix(placement);
}

CameraFollowNode::CameraFollowNode() {
	camera.create();
	if (!camera.is_null())
		camera->set_name("follower");
	process_signal.connect(Method2<Uint32, float>(this, &CameraFollowNode::_process));
	set_process_flags(MODE_FLAG_GAME | CALLBACK_FLAG_NORMAL);
	update_process_connections();
}
