// CollisionNode: a static collision shape at the node's place in the scene.
// It owns one StaticBody on its volume, from set_volume with a volume until
// the next set_volume or its destruction, and keeps it in step with the
// node:
//
//   set_volume      the body is made with the node's friction, bounce,
//                   collidable switch and flags, placed at once at the
//                   node's global matrix (teleport), registered while the
//                   node is inside the scene, and owned by the node's owner
//                   as it is at that moment (a later change of owner does
//                   not reach the body)
//   matrix changed  the body moves to the new global matrix: at once with
//                   "teleports", else through set_transform in the next step
//                   (so what stands on it is pushed and carried)
//   enter / exit    the body joins / leaves the scene's physics world
//
// The owner (a scene node) hears "collision_notify" for the body's contacts
// from the physics step; the collision node itself hears nothing.
//
// "display" draws a convex volume through the renderer's spatial indexer,
// for editing and debugging. The object belongs to the indexer that made
// it: the node touches it only while the renderer singleton still gives that
// indexer. Its box is pushed on matrix changes, volume changes and scene
// entry, never while there is no volume.
#pragma once

#include "collision/volume.h"
#include "physics/static_body.h"
#include "render/indexed_spatial_object.h"
#include "scene/nodes/node.h"

class CollisionNode : public Node {
	IRef<Volume> volume; // in node-local coordinates
	StaticBody *body = nullptr; // owned; exists exactly while a volume is set
	real_t friction = 1.0;
	real_t bounce = 0.0;
	int flags = PhysicsBody::FLAG_STATIC; // the body's extra flags
	bool collidable = true;
	bool teleports = false; // matrix changes teleport the body
	IndexedSpatialObject debug_object; // while "display" is on

	void destroy_body();
	void set_display(bool p_display);
	// The volume's world box to the debug object, when both exist.
	void push_debug_aabb();
	void _debug_draw(const SpatialRenderData &p_data);

	void _event(EventType p_event);
	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, PropertyHint &r_hint);

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Null while there is no volume.
	StaticBody *get_static_body() const { return body; }
	// Replaces the body: a null volume leaves none.
	void set_volume(IRef<Volume> p_volume);
	IRef<Volume> get_volume() const { return volume; }
	// Below 0 or not a finite number is reported and refused, as the body
	// refuses it.
	void set_friction(real_t p_friction);
	real_t get_friction() const { return friction; }
	void set_bounce(real_t p_bounce);
	real_t get_bounce() const { return bounce; }

	CollisionNode();
	// Destroys the body, hands the debug object back, releases the volume.
	~CollisionNode() override;
};
