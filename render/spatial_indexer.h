// The culling interface between scene objects and the renderer. Every
// renderable scene node owns one SpatialObject in the renderer's
// SpatialIndexer: it sends the object a world-space box whenever its
// placement or visibility changes and gives it a draw callback. Once per
// camera the indexer's render() finds the objects in the view, lets them
// react (visible callbacks, where per-object lights are added), opens the
// scene on the Renderer and calls each visible object's draw callback with
// its lights set.
//
// Both classes are interfaces that scripts may subclass; DefaultIndexer and
// DefaultObject (default_indexer.h) are the engine's implementation. The
// virtual slots keep their order.
#pragma once

#include "render/light.h"
#include "types/gone_notice.h"
#include "types/iapi/iapi.h"
#include "types/list.h"
#include "types/math/convex_group.h"
#include "types/math/matrix4.h"
#include "types/math/rect3.h"
#include "types/signals/signals.h"

// What one render() hands every callback of that render.
struct SpatialRenderData {
	ConvexGroup frustum_planes; // the six planes of the camera's view, facing out
	Matrix4 inv_camera_matrix; // world space to camera space
};

class SpatialObject {
public:
	// Each replaces the object's previous callback of its kind.
	virtual void set_visible_callback(Method1<const SpatialRenderData &> p_method) = 0;
	virtual void set_draw_callback(Method1<const SpatialRenderData &> p_method) = 0;
	// The world-space box; a box with no volume (the zero box, sent while
	// the owner is hidden or out of the scene) keeps the object out of view.
	virtual void set_AABB(const Rect3 &p_aabb) = 0;
	// Held weakly: the owner may go first.
	virtual void set_owner(IRef<IAPI> p_owner) = 0;
	// A script may still hold an object its indexer freed (on removal): its
	// value dies here.
	virtual ~SpatialObject() { notify_object_gone(this, "SpatialObject"); }
};

class SpatialIndexer : public SignalTarget {
public:
	// Emitted by render() once the scene has begun, before the first draw
	// callback.
	Signal<Method> render_scene_signal;

	// The indexer keeps the object; its creator removes it with
	// remove_spatial_object.
	virtual SpatialObject *create_spatial_object() = 0;
	virtual void remove_spatial_object(SpatialObject *p_object) = 0;
	// Culls against the camera the Renderer holds and draws what is seen.
	virtual void render() = 0;
	// Lights the objects near the light for the render in progress.
	virtual void add_light(IRef<Light> p_light) = 0;
	// Global lights light every object of every render until removed.
	virtual void add_global_light(IRef<Light> p_light) = 0;
	virtual void remove_global_light(IRef<Light> p_light) = 0;
	// Fog for the following renders, in Renderer::render_set_fog's terms.
	virtual void set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source) = 0;
	// Appends the owners of the objects whose boxes the segment crosses.
	virtual void get_objects_in_segment(const Vector3 &p_from, const Vector3 &p_to, List<IAPIRef> *p_objects) = 0;
	virtual ~SpatialIndexer() {}
};
