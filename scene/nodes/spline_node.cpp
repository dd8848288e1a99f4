#include "scene/nodes/spline_node.h"

#include "render/renderer.h"
#include "render/spatial_indexer.h"

String SplineNode::get_type_static() {
	return "SplineNode";
}

String SplineNode::get_type() const {
	return get_type_static();
}

bool SplineNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || Node::is_type(p_type);
}

void SplineNode::set_display(bool p_display) {
	Renderer *renderer = Renderer::get_singleton();
	SpatialIndexer *indexer = renderer ? renderer->get_spatial_indexer() : nullptr;
	if (p_display) {
		FAIL_IF(!renderer);
		FAIL_IF(!indexer);
		// A second connection of the same method is refused by the signal,
		// so turning the display on twice still draws once.
		indexer->render_scene_signal.connect(Method(this, &SplineNode::draw_control_polygon));
	} else if (indexer) {
		// An indexer that went with its renderer took the connection along.
		indexer->render_scene_signal.disconnect(Method(this, &SplineNode::draw_control_polygon));
	}
	display = p_display;
}

void SplineNode::draw_control_polygon() {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	const Color colors[2] = { display_color, display_color };
	int count = spline.get_point_count();
	for (int i = 0; i + 1 < count; i++) {
		const Vector3 segment[2] = { spline.get_point(i), spline.get_point(i + 1) };
		renderer->render_primitive(2, segment, nullptr, nullptr, colors, nullptr);
	}
}

void SplineNode::_set(const String &p_path, const Variant &p_value) {
	if (p_path == "display") {
		set_display(p_value.get_bool());
	} else if (p_path == "display_color") {
		display_color = p_value.get_color();
	} else if (p_path == "spline_points") {
		FAIL_IF(p_value.get_type() != Variant::REAL_ARRAY);
		DVector<double> values = p_value.get_real_array();
		// Trailing values that make no whole point are ignored.
		int count = values.size() / 3;
		spline.set_point_count(count);
		// A refused resize is reported by the spline's vector; only the
		// points it holds are written.
		count = spline.get_point_count() < count ? spline.get_point_count() : count;
		values.lock();
		const double *v = values.data();
		for (int i = 0; i < count; i++)
			spline.set_point(i, Vector3(real_t(v[3 * i]), real_t(v[3 * i + 1]), real_t(v[3 * i + 2])));
		values.unlock();
	}
	// "spline_pulls" is listed, so stored scenes carry it, but it holds
	// nothing: a value set there is dropped.
}

void SplineNode::_get(const String &p_path, Variant &r_value) {
	if (p_path == "display") {
		r_value = display;
	} else if (p_path == "display_color") {
		r_value = display_color;
	} else if (p_path == "spline_points") {
		int count = spline.get_point_count();
		// No points read as nil: a Variant holds no empty array, and would
		// report the attempt on every get (every save makes two).
		if (count == 0)
			return;
		DVector<double> values;
		if (values.resize(3 * count) != OK)
			return;
		values.write_lock();
		double *v = values.data();
		for (int i = 0; i < count && v; i++) {
			Vector3 point = spline.get_point(i);
			v[3 * i] = point.x;
			v[3 * i + 1] = point.y;
			v[3 * i + 2] = point.z;
		}
		values.unlock();
		r_value.set_real_array(values);
	}
	// "spline_pulls" reads as nil.
}

void SplineNode::_get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::BOOL, "display", PropertyInfo::USAGE_EDITING));
	p_list->push_back(PropertyInfo(Variant::COLOR, "display_color", PropertyInfo::USAGE_EDITING));
	p_list->push_back(PropertyInfo(Variant::REAL_ARRAY, "spline_points"));
	p_list->push_back(PropertyInfo(Variant::REAL_ARRAY, "spline_pulls"));
}

SplineNode::SplineNode() {
	set_signal.connect(Method2<const String &, const Variant &>(this, &SplineNode::_set));
	get_signal.connect(Method2<const String &, Variant &>(this, &SplineNode::_get));
	get_property_list_signal.connect(Method1<List<PropertyInfo> *>(this, &SplineNode::_get_property_list));
}
