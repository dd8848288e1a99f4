// VisualNode: the base of every node that draws. It keeps one spatial object
// in the renderer's spatial indexer, whose box is the node's drawable bounds
// (local_aabb) placed by its global matrix, so that a camera's render culls
// it and calls its draw. Subclasses set the bounds and draw; the node keeps
// the indexer up to date on its own:
//
//   first handle (init)         the object is made, its box still zero
//   matrix changed, entering or
//   leaving the scene, visibility
//   or bounds changed           the box is sent again: the placed bounds
//                               while visible and inside the scene, else
//                               the zero box, which is never drawn
//   destruction                 the object is handed back to its indexer
//
// The renderer may come after the node: a node made while there is none gets
// its object at its next bounds update (entering the scene is one). The
// object belongs to the indexer that made it, so the node touches it only
// while the renderer singleton still gives that indexer: once that renderer
// is gone, the object is forgotten and the next update makes a new one. A
// node that no handle ever took makes no object.
#pragma once

#include "render/indexed_spatial_object.h"
#include "scene/nodes/node.h"
#include "types/dvector.h"
#include "types/math/face3.h"
#include "types/math/rect3.h"

class VisualNode : public Node {
	IndexedSpatialObject spatial; // none until made, and after its renderer went
	bool spatial_refused = false; // the indexer gave no object: the node stays without one
	Rect3 local_aabb; // bounds of what the node draws, in its own space
	bool visible = true;
	IRef<IAPI> extra_material; // a material that subclasses may apply

	void make_spatial_object();

	void _init();
	void _event(EventType p_event);
	void _draw(const SpatialRenderData &p_data);
	void _set(const String &p_path, const Variant &p_value);
	void _get(const String &p_path, Variant &r_value);
	void _get_property_list(List<PropertyInfo> *p_list);
	void _get_property_hint(const String &p_path, PropertyHint &r_hint);

protected:
	// Stores the bounds and sends the box again.
	void set_local_AABB(const Rect3 &p_aabb);
	// Sends the box: subclasses call it when what they draw changes.
	void update_spatial_bounds();
	// The indexer's object, null while the node has none.
	SpatialObject *get_spatial_object() const { return spatial.held(); }

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// Draws the node for the render pass described by p_data; runs inside the
	// indexer's render.
	virtual void draw(const SpatialRenderData &p_data) = 0;
	// What the node shows, as triangles in its own space; none here.
	virtual DVector<Face3> get_visible_geometry() const;

	bool is_visible() const { return visible; }
	void set_visible(bool p_visible);
	Rect3 get_local_AABB() const { return local_aabb; }
	void set_extra_material(IRef<IAPI> p_material) { extra_material = p_material; }
	IRef<IAPI> get_extra_material() const { return extra_material; }

	VisualNode();
	// Hands the object back to the indexer that made it, while it lives.
	~VisualNode() override;
};
