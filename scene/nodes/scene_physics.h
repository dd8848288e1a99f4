// How the body nodes (collision and rigid body) meet the scene's physics
// world: a node's body is in the world of the running SceneMainLoop exactly
// while the node is inside the scene. The world is looked up each time and
// never kept, and a body leaves the world that registered it, whichever
// loop runs now.
#pragma once

#include "physics/physics.h"
#include "scene/main/scene_main_loop.h"

// Registers p_body with the running loop's world; nothing without a loop
// or a world, or when the body is already in one.
inline void scene_physics_register(PhysicsBody *p_body) {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	Physics *world = loop ? loop->get_physics() : nullptr;
	if (world && !p_body->get_world())
		world->register_body(p_body);
}

// Takes p_body out of the world it is registered in, if any.
inline void scene_physics_remove(PhysicsBody *p_body) {
	Physics *world = p_body->get_world();
	if (world)
		world->remove_body(p_body);
}

// Whether the segment from p_from to p_to meets a static body of the running
// loop's world, with the first point met in r_point. Without a loop or a
// world nothing is met.
inline bool scene_physics_static_hit(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point) {
	SceneMainLoop *loop = SceneMainLoop::get_singleton();
	Physics *world = loop ? loop->get_physics() : nullptr;
	if (!world)
		return false;
	Vector3 normal;
	return world->intersect_segment(p_from, p_to, r_point, normal, PhysicsBody::FLAG_STATIC) != nullptr;
}
