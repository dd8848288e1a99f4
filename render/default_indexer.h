// DefaultIndexer: the engine's spatial indexer, its objects kept in an
// Octree by their world boxes. The OpenGL renderer owns one.
//
// render(), per camera:
//   read the camera and projection matrices; frustum = the projection's
//     planes of P x inverse(C)
//   cull the octree with the frustum into visible_buffer (nothing found:
//     nothing more, not even fog)
//   each visible object's visible callback   (may add_light to objects)
//   render_set_fog, render_scene_begin, render_scene_signal
//   each visible object: render_set_lights (global lights, then the lights
//     added to it in this render, at most 8), then its draw callback
//   render_scene_end, render_set_fog with fog disabled
//
// Per-object lights are stamped with the render's light pass instead of
// being cleared: a render raises the pass before the visible callbacks, so
// only lights added during that render count, and nothing is reset per
// object per frame.
//
// During a render the collected pointers are walked after the callbacks ran,
// so an object removed by a callback is only detached at once (callbacks
// disconnected, out of every cell) and freed when render() returns; segment
// queries and nested renders, which would overwrite visible_buffer, are
// refused while a render runs.
#pragma once

#include "render/renderer.h"
#include "render/spatial_indexer.h"
#include "types/math/octree.h"

class DefaultIndexer;

// The receiver of its own aabb_signal, which moves it in its indexer's
// octree: one indexer receiving the signals of all its objects would walk
// its list of connected signals on every connection, a cost that grows with
// the square of the scene.
class DefaultObject : public SpatialObject, public SignalTarget {
	friend class DefaultIndexer;

	DefaultIndexer *indexer = nullptr; // the one that made it
	int visible_connection = -1; // the ids of the callbacks' connections, -1 for none
	int draw_connection = -1;
	bool removed = false; // removed during a render, freed when it ends
	DefaultObject *next_removed = nullptr; // the indexer's chain of those

	// The handler of aabb_signal the indexer connects.
	void aabb_changed(Rect3 &p_aabb);

public:
	enum {
		MAX_LIGHTS = 8,
	};

	Uint32 light_pass = 0; // the indexer's light pass `lights` was filled in
	IRef<Light> lights[MAX_LIGHTS];
	int light_count = 0; // valid entries of `lights`
	WeakRef<IAPI> owner;
	Signal<Method1<const SpatialRenderData &>> visible_signal;
	Signal<Method1<const SpatialRenderData &>> draw_signal;
	Signal<Method1<Rect3 &>> aabb_signal; // connected by the indexer to its octree

	void set_visible_callback(Method1<const SpatialRenderData &> p_method) override;
	void set_draw_callback(Method1<const SpatialRenderData &> p_method) override;
	void set_AABB(const Rect3 &p_aabb) override;
	void set_owner(IRef<IAPI> p_owner) override;
};

class DefaultIndexer : public SpatialIndexer {
public:
	enum {
		BUFFER_SIZE = 8192, // objects one query can give
		MAX_GLOBAL_LIGHTS = 8,
	};

private:
	Octree<DefaultObject> octree;

	int fog_mode = Renderer::FOG_DISABLED;
	float fog_density = 1; // until set_fog: OpenGL's own defaults
	float fog_start = 0;
	float fog_end = 1;
	float fog_index = 0;
	Color fog_color = Color(0, 0, 0, 255);
	int fog_source = Renderer::SRC_FOG_DEFAULT;

	DefaultObject *visible_buffer[BUFFER_SIZE]; // frustum and segment queries
	DefaultObject *light_buffer[BUFFER_SIZE]; // add_light's, so it can run inside a render
	IRef<Light> global_lights[MAX_GLOBAL_LIGHTS]; // null slots are empty
	Uint32 light_pass = 0; // raised by every render

	bool rendering = false; // render() is calling back
	DefaultObject *removed_first = nullptr; // removed during this render

	friend class DefaultObject;
	void free_removed_objects();

public:
	SpatialObject *create_spatial_object() override;
	void remove_spatial_object(SpatialObject *p_object) override;
	void render() override;
	void add_light(IRef<Light> p_light) override;
	void add_global_light(IRef<Light> p_light) override;
	void remove_global_light(IRef<Light> p_light) override;
	void set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source) override;
	// The parameter's name is the text of its report.
	void get_objects_in_segment(const Vector3 &p_from, const Vector3 &p_to, List<IAPIRef> *objects) override;

	DefaultIndexer();
	// Frees the cells; every object must have been removed by its owner.
	~DefaultIndexer() override;
};
