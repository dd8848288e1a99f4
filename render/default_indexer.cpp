#include "render/default_indexer.h"

void DefaultObject::set_visible_callback(Method1<const SpatialRenderData &> p_method) {
	visible_signal.clear();
	visible_connection = visible_signal.connect(p_method);
}

void DefaultObject::set_draw_callback(Method1<const SpatialRenderData &> p_method) {
	draw_signal.clear();
	draw_connection = draw_signal.connect(p_method);
}

void DefaultObject::set_AABB(const Rect3 &p_aabb) {
	Rect3 aabb = p_aabb;
	aabb_signal.call(aabb);
}

void DefaultObject::set_owner(IRef<IAPI> p_owner) {
	// A weak handle made from a null one reports; no owner is simply none.
	owner = p_owner.is_null() ? WeakRef<IAPI>() : WeakRef<IAPI>(p_owner);
}

void DefaultObject::aabb_changed(Rect3 &p_aabb) {
	indexer->octree.move(this, p_aabb);
}

SpatialObject *DefaultIndexer::create_spatial_object() {
	DefaultObject *object = octree.create(Rect3());
	if (!object)
		return nullptr;
	object->indexer = this;
	if (object->aabb_signal.connect(Method1<Rect3 &>(object, &DefaultObject::aabb_changed)) < 0) {
		// An object whose boxes never reach the octree could never be seen.
		octree.erase(object);
		return nullptr;
	}
	return object;
}

void DefaultIndexer::remove_spatial_object(SpatialObject *p_object) {
	FAIL_IF(!p_object);
	DefaultObject *object = static_cast<DefaultObject *>(p_object);
	if (!rendering) {
		octree.erase(object);
		return;
	}
	if (object->removed)
		return;
	// render() still walks visible_buffer, which may hold the object: cut it
	// off from every callback and every cell now, free it when the render
	// ends. Disconnecting by id (not clear()) also works from the object's
	// own callback, while its signal is emitting.
	if (object->visible_connection >= 0)
		object->visible_signal.disconnect(object->visible_connection);
	if (object->draw_connection >= 0)
		object->draw_signal.disconnect(object->draw_connection);
	object->visible_connection = -1;
	object->draw_connection = -1;
	object->aabb_signal.disconnect_target(object);
	octree.move(object, Rect3());
	object->removed = true;
	object->next_removed = removed_first;
	removed_first = object;
}

void DefaultIndexer::free_removed_objects() {
	while (removed_first) {
		DefaultObject *object = removed_first;
		removed_first = object->next_removed;
		octree.erase(object);
	}
}

void DefaultIndexer::render() {
	Renderer *r = Renderer::get_singleton();
	FAIL_IF(!r);
	FAIL_IF(rendering);

	IRef<Light> lights[DefaultObject::MAX_LIGHTS];
	int global_count = 0;
	for (const IRef<Light> &light : global_lights) {
		if (!light.is_null())
			lights[global_count++] = light;
	}
	light_pass++;

	SpatialRenderData data;
	data.inv_camera_matrix = r->render_get_matrix(Renderer::MATRIX_CAMERA).inverse();
	// The camera's inverse is applied first, then the projection.
	data.frustum_planes.create_from_projection(r->render_get_matrix(Renderer::MATRIX_PROJECTION) * data.inv_camera_matrix);

	int count = octree.cull_convex(data.frustum_planes, visible_buffer, BUFFER_SIZE);
	if (count == 0)
		return;

	// Held until the render returns, however it returns: a script's draw
	// can raise a Lua error through it, which the script that asked for the
	// render (camera:render() under pcall) catches, and the indexer must
	// render again after it and free what the callbacks removed.
	struct Rendering {
		DefaultIndexer &indexer;
		explicit Rendering(DefaultIndexer &p_indexer) :
				indexer(p_indexer) { indexer.rendering = true; }
		~Rendering() {
			indexer.rendering = false;
			indexer.free_removed_objects();
		}
		Rendering(const Rendering &) = delete;
		Rendering &operator=(const Rendering &) = delete;
	} rendering_now(*this);
	for (int i = 0; i < count; i++) {
		DefaultObject *object = visible_buffer[i];
		if (!object->removed)
			object->visible_signal.call(data);
	}

	r->render_set_fog(fog_mode, fog_density, fog_start, fog_end, fog_index, fog_color, fog_source);
	r->render_scene_begin();
	render_scene_signal.call();

	for (int i = 0; i < count; i++) {
		DefaultObject *object = visible_buffer[i];
		if (object->removed)
			continue;
		int light_count = global_count;
		if (object->light_pass == light_pass) {
			for (int l = 0; l < object->light_count && light_count < DefaultObject::MAX_LIGHTS; l++)
				lights[light_count++] = object->lights[l];
		}
		r->render_set_lights(lights, light_count);
		object->draw_signal.call(data);
	}

	r->render_scene_end();
	r->render_set_fog(Renderer::FOG_DISABLED, fog_density, fog_start, fog_end, fog_index, fog_color, fog_source);
}

void DefaultIndexer::add_light(IRef<Light> p_light) {
	FAIL_IF(p_light.is_null());
	Vector3 origin = p_light->get_matrix().get_translation();
	real_t range = p_light->get_range();
	Rect3 reach(origin - Vector3(range, range, range), Vector3(range, range, range) * 2);
	int count = octree.cull_aabb(reach, light_buffer, BUFFER_SIZE);
	for (int i = 0; i < count; i++) {
		DefaultObject *object = light_buffer[i];
		if (object->light_pass != light_pass) {
			object->light_pass = light_pass;
			object->light_count = 0;
		}
		if (object->light_count < DefaultObject::MAX_LIGHTS)
			object->lights[object->light_count++] = p_light;
	}
}

void DefaultIndexer::add_global_light(IRef<Light> p_light) {
	if (p_light.is_null())
		return;
	IRef<Light> *empty = nullptr;
	for (IRef<Light> &slot : global_lights) {
		if (slot.get_shared() == p_light.get_shared())
			return;
		if (!empty && slot.is_null())
			empty = &slot;
	}
	if (empty)
		*empty = p_light;
}

void DefaultIndexer::remove_global_light(IRef<Light> p_light) {
	if (p_light.is_null())
		return;
	for (IRef<Light> &slot : global_lights) {
		if (slot.get_shared() == p_light.get_shared())
			slot.unref();
	}
}

void DefaultIndexer::set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source) {
	fog_mode = p_mode;
	fog_density = p_density;
	fog_start = p_start;
	fog_end = p_end;
	fog_index = p_index;
	fog_color = p_color;
	fog_source = p_source;
}

void DefaultIndexer::get_objects_in_segment(const Vector3 &p_from, const Vector3 &p_to, List<IAPIRef> *objects) {
	FAIL_IF(!objects);
	FAIL_IF(rendering);
	int count = octree.cull_segment(p_from, p_to, visible_buffer, BUFFER_SIZE);
	for (int i = 0; i < count; i++)
		objects->push_back(visible_buffer[i]->owner.get());
}

DefaultIndexer::DefaultIndexer() :
		octree(1.0, 0.5) {
}

DefaultIndexer::~DefaultIndexer() {
}
