// RigidBodyNode: a dynamic body in the scene. The node owns one RigidBody on
// its volume, made by set_volume (or the "volume" property) with the node's
// mass, friction and bounce, and the two follow each other:
//
//   node -> body  every change of the node's matrix sets the body's
//                 transform at once; a new body starts at the node's global
//                 matrix
//   body -> node  after the steps of each game-mode frame (the post
//                 callback) the node's global matrix becomes the body's
//                 transform; that copy is not sent back to the body
//
// The node's matrix is its global one (MATRIX_MODE_GLOBAL): a body falls
// in world space whatever its parent does. The body is in the scene's
// physics world exactly while the node is inside the scene, and has no
// owner: nobody hears "collision_notify" for its own side of a contact.
#pragma once

#include "collision/volume.h"
#include "physics/rigid_body.h"
#include "scene/nodes/node.h"

class RigidBodyNode : public Node {
	IRef<Volume> volume;
	RigidBody *body = nullptr; // owned; exists exactly while a volume is set
	real_t friction = 1.0;
	real_t bounce = 0.0;
	real_t mass = 1.0;
	bool following = false; // the node is taking the body's transform

	void destroy_body();

	void _event(EventType p_event);
	void _process(Uint32 p_callback, float p_delta);
	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, PropertyHint &r_hint);
	void _get_method_list(List<MethodInfo> *p_list);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Replaces the body: a null volume leaves none.
	void set_volume(IRef<Volume> p_volume);
	IRef<Volume> get_volume() const { return volume; }
	void set_mass(real_t p_mass);
	real_t get_mass() const { return mass; }
	// Below 0 or not a finite number is reported and refused, as the body
	// refuses it.
	void set_friction(real_t p_friction);
	real_t get_friction() const { return friction; }
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const { return bounce; }

	RigidBodyNode();
	// Destroys the body, then releases the volume.
	~RigidBodyNode() override;
};
