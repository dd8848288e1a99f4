// Test support: the least of the scene graph that the spatial indexer's
// users need, until the real nodes exist.
//
// CameraStandIn::render is a camera's render step: MATRIX_PROJECTION = its
// projection, MATRIX_CAMERA = its global transform, then the renderer's
// spatial indexer renders.
//
// VisualNodeStandIn is a visual node's side of the indexer: entering the
// scene it asks the renderer for the indexer, creates its spatial object
// (reporting "Condition ' !so ' failed." when none comes), connects its draw
// method and makes itself the owner; it sends its local box placed by its
// global transform, or the zero box while hidden; its destruction removes the
// object. Its draw method appends "draw <name>" to `log` and then runs
// `on_draw`. Held through an IRef, as scene nodes are.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "render/renderer.h"
#include "render/spatial_indexer.h"

class CameraStandIn {
public:
	Matrix4 projection;
	Matrix4 global_transform;

	void render() {
		Renderer *r = Renderer::get_singleton();
		r->render_set_matrix(Renderer::MATRIX_PROJECTION, projection);
		r->render_set_matrix(Renderer::MATRIX_CAMERA, global_transform);
		r->get_spatial_indexer()->render();
	}
};

class VisualNodeStandIn : public IAPI {
	SpatialIndexer *indexer = nullptr;
	SpatialObject *so = nullptr;
	Rect3 local_box = Rect3(Vector3(-0.5f, -0.5f, -0.5f), Vector3(1, 1, 1));
	Matrix4 global_transform;
	bool visible = true;

	void send_box() {
		if (!so)
			return;
		Rect3 box;
		if (visible) {
			box = local_box;
			global_transform.transform_aabb(box);
		}
		so->set_AABB(box);
	}

public:
	std::string name;
	std::vector<std::string> *log = nullptr;
	std::function<void(const SpatialRenderData &)> on_draw;

	String get_type() const override { return "VisualNodeStandIn"; }
	void set(String p_path, const Variant &p_value) override {}
	Variant get(String p_path) override { return Variant(); }
	void get_property_list(List<PropertyInfo> *p_list) override {}

	SpatialObject *get_spatial_object() const { return so; }

	void enter_scene() {
		indexer = Renderer::get_singleton()->get_spatial_indexer();
		so = indexer->create_spatial_object();
		FAIL_IF(!so);
		so->set_draw_callback(Method1<const SpatialRenderData &>(this, &VisualNodeStandIn::draw));
		so->set_owner(IRef<IAPI>(this));
		send_box();
	}

	// Out of the scene: the object goes, as in the destructor.
	void exit_scene() {
		if (so)
			indexer->remove_spatial_object(so);
		so = nullptr;
	}

	void set_global_transform(const Matrix4 &p_transform) {
		global_transform = p_transform;
		send_box();
	}
	void set_visible(bool p_visible) {
		visible = p_visible;
		send_box();
	}

	void draw(const SpatialRenderData &p_data) {
		if (log)
			log->push_back("draw " + name);
		if (on_draw)
			on_draw(p_data);
	}

	~VisualNodeStandIn() { exit_scene(); }
};
