#include "scene/nodes/room_node.h"

#include <cstdio>

#include "render/renderer.h"
#include "types/math/finite.h"
#include "types/math/geometry_tools.h"
#include "types/vector.h"

String RoomNode::get_type_static() {
	return "RoomNode";
}

String RoomNode::get_type() const {
	return get_type_static();
}

bool RoomNode::is_type(const String &p_type) const {
	return p_type == get_type_static() || VisualNode::is_type(p_type);
}

// Appends p_node's faces, brought into the room's space. A node that
// claims to be a visual node and is not is refused (reported). A face with
// a corner that is not a finite number there (a stray NaN in a mesh, or
// coordinates beyond the float range) is left out and counted in
// r_dropped: the wrap bounds its grid by every face, so one such face
// would leave the whole shell empty.
static void add_faces(const IRef<Node> &p_node, const Matrix4 &p_to_room, DVector<Face3> &r_faces, bool &r_refused, int &r_dropped) {
	r_refused = false;
	if (!p_node->is_type("VisualNode"))
		return;
	IRef<VisualNode> vnode = p_node;
	r_refused = vnode.is_null();
	FAIL_IF(vnode.is_null());
	DVector<Face3> faces = vnode->get_visible_geometry();
	int count = faces.size();
	if (count == 0)
		return;
	// The node's own space to the world, then to the room's.
	Matrix4 to_room = p_to_room * vnode->get_global_matrix();
	int from = r_faces.size();
	if (r_faces.resize(from + count) != OK)
		return;
	faces.lock();
	r_faces.write_lock();
	const Face3 *src = faces.data();
	Face3 *dst = r_faces.data();
	int kept = 0;
	for (int i = 0; src && dst && i < count; i++) {
		Face3 face = src[i];
		bool finite = true;
		for (Vector3 &v : face.vertex) {
			to_room.transform(v);
			finite = finite && is_finite(v);
		}
		if (!finite) {
			r_dropped++;
			continue;
		}
		dst[from + kept++] = face;
	}
	r_faces.unlock();
	faces.unlock();
	if (kept < count)
		r_faces.resize(from + kept);
}

void RoomNode::collect_faces(const Matrix4 &p_to_room, DVector<Face3> &r_faces) {
	// Depth first with a stack of our own, children in order: a deep tree
	// costs memory, not the call stack. The handles keep every node alive
	// while a script's get_visible_geometry runs.
	Vector<IRef<Node>> pending;
	IRef<Node> self = self_ref();
	if (self.is_null() || pending.push_back(self))
		return;
	int dropped = 0;
	while (pending.size() > 0) {
		IRef<Node> node = pending[pending.size() - 1];
		pending.resize(pending.size() - 1);
		bool refused;
		add_faces(node, p_to_room, r_faces, refused, dropped);
		if (refused)
			continue; // and everything below it
		for (int i = node->get_child_count() - 1; i >= 0; i--) {
			if (pending.push_back(node->get_child_by_index(i)))
				return;
		}
	}
	if (dropped > 0) {
		char text[96];
		snprintf(text, sizeof(text), "%i faces with corners that are not finite numbers left out of the shell", dropped);
		REPORT(text);
	}
}

void RoomNode::generate_visibility() {
	Matrix4 to_room = get_global_matrix();
	// A room squashed flat has no space of its own to hold a shell.
	FAIL_IF(!to_room.set_as_inverse());
	DVector<Face3> faces;
	collect_faces(to_room, faces);
	DVector<Face3> shell = Geometry::wrap_geometry(faces);

	int count = shell.size();
	if (count > 0) {
		shell.lock();
		const Face3 *f = shell.data();
		if (f) {
			Rect3 box(f[0].vertex[0], Vector3());
			for (int i = 0; i < count; i++) {
				for (const Vector3 &v : f[i].vertex)
					box.expand_to(v);
			}
			shell.unlock();
			set_local_AABB(box);
		}
	}
	visibility_faces = shell;
}

void RoomNode::draw(const SpatialRenderData &p_data) {
	int count = visibility_faces.size();
	if (count == 0)
		return;
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF(!renderer);
	renderer->render_set_matrix(Renderer::MATRIX_WORLD, get_global_matrix());
	renderer->render_primitive_set_material(renderer->get_default_material());
	// Shared edges are drawn once per face.
	for (int i = 0; i < count; i++) {
		Face3 face = visibility_faces.get(i);
		for (int e = 0; e < 3; e++) {
			const Vector3 edge[2] = { face.vertex[e], face.vertex[(e + 1) % 3] };
			renderer->render_primitive(2, edge, nullptr, nullptr, nullptr, nullptr);
		}
	}
}

void RoomNode::_call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
	if (p_method == "generate_visibility")
		generate_visibility();
}

void RoomNode::_get_method_list(List<MethodInfo> *p_list) {
	p_list->push_back(MethodInfo("generate_visibility"));
}

RoomNode::RoomNode() {
	call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &RoomNode::_call));
	get_method_list_signal.connect(Method1<List<MethodInfo> *>(this, &RoomNode::_get_method_list));
}
