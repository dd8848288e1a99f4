// The mesh node's five editing calls. They are offline tools (an importer,
// an editor, a level script), never run per frame, and they print their
// progress on standard output.
//
// Meshes come from stored objects and scripts, so their arrays are read as
// they are: a read of a missing or wrongly typed array reports and reads
// nothing, and merge_surfaces, which reads through indices into several
// arrays at once, checks every surface whole before it changes anything.
#include "scene/nodes/mesh_node.h"

#include <cstdio>
#include <utility>

#include "collision/convex_polygon_volume.h"
#include "collision/triangle_mesh_volume.h"
#include "render/surface_tool.h"
#include "scene/nodes/collision_node.h"
#include "types/math/geometry_tools.h"

IRef<Node> MeshNode::add_collision_node(const String &p_name, IRef<Volume> p_volume) {
	IRef<CollisionNode> node = pool_new(CollisionNode);
	if (node.is_null())
		return IRef<Node>();
	node->set_name(p_name);
	// A mesh node without an owner gives none: the body then has none.
	IRef<Node> owner = get_owner();
	if (!owner.is_null())
		node->set_owner(owner);
	node->set_volume(p_volume);
	add_child(node);
	return node;
}

// The faces of the mesh, with the progress lines both collision builders
// print first.
static DVector<Face3> faces_for_collision(const IRef<Mesh> &p_mesh) {
	printf("makeing nodes\n");
	DVector<Face3> faces = p_mesh->get_faces();
	printf("faces %i\n", faces.size());
	return faces;
}

// A convex volume built from p_faces, or null when it could not be made or
// came out without faces, edges or vertices (degenerate input).
static IRef<Volume> convex_volume(const DVector<Face3> &p_faces) {
	ConvexPolygonVolume *convex = pool_new(ConvexPolygonVolume(p_faces));
	if (!convex)
		return IRef<Volume>();
	if (convex->get_face_count() == 0 || convex->get_edge_count() == 0 || convex->get_vertex_count() == 0) {
		pool_delete(convex);
		return IRef<Volume>();
	}
	return IRef<Volume>(volume_make_ref(convex));
}

void MeshNode::make_collision_nodes() {
	DVector<Face3> faces = faces_for_collision(mesh);
	DVector<DVector<Face3>> groups = Geometry::separate_objects(faces);
	printf("objects %i\n", groups.size());

	for (int i = 0; i < groups.size(); i++) {
		DVector<Face3> group = groups[i];
		IRef<Volume> volume;
		if (ConvexPolygonVolume::is_geometry_convex(group)) {
			// A degenerate convex part is skipped; the next keeps its own number.
			volume = convex_volume(group);
			if (volume.is_null())
				continue;
		} else {
			volume = volume_make_ref(pool_new(TriangleMeshVolume(group)));
			CONTINUE_IF(volume.is_null());
		}
		if (add_collision_node(get_name() + "_col_" + String::num(i), volume).is_null())
			continue;
		printf("added collision node\n");
	}
}

void MeshNode::force_make_trimesh_node() {
	DVector<Face3> faces = faces_for_collision(mesh);
	IRef<Volume> volume = volume_make_ref(pool_new(TriangleMeshVolume(faces)));
	FAIL_IF(volume.is_null());
	IRef<Node> node = add_collision_node(get_name() + "_trimesh_col", volume);
	if (node.is_null())
		return;
	node->set("display", true);
	printf("added collision node\n");
}

/* Vertex edits */

// Transforms the (x, y, z) triples of array p_type of p_surface and writes
// the array back; a partial triple at the end is left alone.
static void transform_triples(Surface *p_surface, int p_type, const Matrix4 &p_matrix, bool p_translate) {
	Variant stored = p_surface->get_array(p_type);
	if (stored.get_type() == Variant::NIL) // a surface without vertices
		return;
	DVector<double> values = stored.get_real_array();
	int count = values.size() / 3;
	if (count == 0)
		return;
	values.write_lock();
	double *w = values.data();
	for (int i = 0; w && i < count; i++) {
		Vector3 v = Vector3(real_t(w[i * 3]), real_t(w[i * 3 + 1]), real_t(w[i * 3 + 2]));
		if (p_translate)
			p_matrix.transform(v);
		else
			p_matrix.transform_no_translation(v);
		w[i * 3] = v.x;
		w[i * 3 + 1] = v.y;
		w[i * 3 + 2] = v.z;
	}
	values.unlock();
	Variant array;
	array.set_real_array(values);
	p_surface->set_array(p_type, array);
}

void MeshNode::apply_global_matrix() {
	Matrix4 global = get_global_matrix();
	// The node's handlers of its matrix change below may take its mesh away
	// or give it another: the baked mesh is held here, and the bounds are
	// those of whatever mesh the node has afterwards.
	IRef<Mesh> baked = mesh;
	for (int i = 0; i < baked->get_surface_count(); i++) {
		IRef<Surface> surface = baked->get_surface(i);
		if (surface.is_null())
			continue;
		transform_triples(surface.ptr(), Surface::ARRAY_VERTEX, global, true);
		// Normals turn and scale with the vertices, unnormalised.
		if (surface->get_format() & Surface::FORMAT_ARRAY_NORMAL)
			transform_triples(surface.ptr(), Surface::ARRAY_NORMAL, global, false);
	}
	set_global_matrix(Matrix4());
	set_local_AABB(mesh.is_null() ? Rect3() : mesh->get_AABB());
}

void MeshNode::flip_faces() {
	for (int i = 0; i < mesh->get_surface_count(); i++) {
		IRef<Surface> surface = mesh->get_surface(i);
		if (surface.is_null() || surface->get_primitive_type() != Surface::PRIMITIVE_TRIANGLES)
			continue;
		Variant array;
		if (surface->get_format() & Surface::FORMAT_ARRAY_INDEX) {
			// Each triangle's first two indices change places.
			Variant stored = surface->get_array(Surface::ARRAY_INDEX);
			if (stored.get_type() == Variant::NIL)
				continue;
			DVector<int> indices = stored.get_int_array();
			int triangles = indices.size() / 3;
			if (triangles == 0)
				continue;
			indices.write_lock();
			int *w = indices.data();
			for (int t = 0; w && t < triangles; t++)
				std::swap(w[t * 3], w[t * 3 + 1]);
			indices.unlock();
			array.set_int_array(indices);
			surface->set_array(Surface::ARRAY_INDEX, array);
		} else {
			// Only the positions of each triangle's first two vertices change
			// places; their other arrays stay where they were.
			Variant stored = surface->get_array(Surface::ARRAY_VERTEX);
			if (stored.get_type() == Variant::NIL)
				continue;
			DVector<double> positions = stored.get_real_array();
			int triangles = positions.size() / 9;
			if (triangles == 0)
				continue;
			positions.write_lock();
			double *w = positions.data();
			for (int t = 0; w && t < triangles; t++) {
				for (int k = 0; k < 3; k++)
					std::swap(w[t * 9 + k], w[t * 9 + 3 + k]);
			}
			positions.unlock();
			array.set_real_array(positions);
			surface->set_array(Surface::ARRAY_VERTEX, array);
		}
	}
}

/* Merging */

namespace {

// One surface's arrays as merge_surfaces reads them, locked while the
// record lives.
struct MergeSource {
	int count = 0; // vertices to add: the index count, or the vertex count
	DVector<int> indices; // empty unless indexed
	DVector<double> positions;
	DVector<double> normals;
	DVector<int> colors;
	DVector<double> uvs;

	// r_values becomes p_array when it is of the type and holds at least
	// p_need values; nothing is needed of an empty surface, whose arrays
	// do not exist.
	static bool take(const Variant &p_array, Sint64 p_need, DVector<double> &r_values) {
		if (p_need == 0)
			return true;
		if (p_array.get_type() != Variant::REAL_ARRAY || p_array.size() < p_need)
			return false;
		r_values = p_array.get_real_array();
		return true;
	}
	static bool take(const Variant &p_array, Sint64 p_need, DVector<int> &r_values) {
		if (p_need == 0)
			return true;
		if (p_array.get_type() != Variant::INT_ARRAY || p_array.size() < p_need)
			return false;
		r_values = p_array.get_int_array();
		return true;
	}

	// Reads the arrays of p_format from p_surface; false when one does not
	// hold its values for the surface's vertices or an index points past
	// them.
	bool read(Surface *p_surface, int p_format) {
		Sint64 length = p_surface->get_array_len();
		bool indexed = p_format & Surface::FORMAT_ARRAY_INDEX;
		count = indexed ? p_surface->get_index_array_len() : int(length);
		if (length < 0 || count < 0)
			return false;
		if (!take(p_surface->get_array(Surface::ARRAY_VERTEX), length * 3, positions))
			return false;
		if ((p_format & Surface::FORMAT_ARRAY_NORMAL) && !take(p_surface->get_array(Surface::ARRAY_NORMAL), length * 3, normals))
			return false;
		if ((p_format & Surface::FORMAT_ARRAY_COLOR) && !take(p_surface->get_array(Surface::ARRAY_COLOR), length, colors))
			return false;
		if ((p_format & Surface::FORMAT_ARRAY_TEX_UV_0) && !take(p_surface->get_array(Surface::ARRAY_TEX_UV_0), length * 2, uvs))
			return false;
		if (!indexed)
			return true;
		if (!take(p_surface->get_array(Surface::ARRAY_INDEX), count, indices))
			return false;
		indices.lock();
		const int *r = indices.data();
		bool in_range = true;
		for (int k = 0; r && k < count && in_range; k++)
			in_range = r[k] >= 0 && r[k] < length;
		indices.unlock();
		return in_range;
	}

	// Adds the surface's vertices to p_tool, each with its normal, colour
	// and first texture coordinates as the format has them.
	void add_to(SurfaceTool &p_tool, int p_format) {
		indices.lock();
		positions.lock();
		normals.lock();
		colors.lock();
		uvs.lock();
		const int *index = indices.data();
		const double *p = positions.data();
		const double *n = normals.data();
		const int *c = colors.data();
		const double *uv = uvs.data();
		for (int k = 0; p && k < count; k++) {
			int v = index ? index[k] : k;
			if (uv)
				p_tool.set_uv(0, Vector3(real_t(uv[v * 2]), real_t(uv[v * 2 + 1]), 0));
			if (c) {
				Uint32 argb = Uint32(c[v]);
				p_tool.set_color(Color((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF, argb >> 24));
			}
			if (n)
				p_tool.set_normal(Vector3(real_t(n[v * 3]), real_t(n[v * 3 + 1]), real_t(n[v * 3 + 2])));
			p_tool.add_vertex(Vector3(real_t(p[v * 3]), real_t(p[v * 3 + 1]), real_t(p[v * 3 + 2])));
		}
		uvs.unlock();
		colors.unlock();
		normals.unlock();
		positions.unlock();
		indices.unlock();
	}
};

} // namespace

void MeshNode::merge_surfaces() {
	int surface_count = mesh->get_surface_count();
	IRef<Surface> first = surface_count > 0 ? mesh->get_surface(0) : IRef<Surface>();
	if (first.is_null())
		return;
	int format = first->get_format();
	IRef<Material> material = first->get_material();

	// Every surface is checked, and its arrays read, before anything changes.
	Vector<MergeSource> sources;
	for (int i = 0; i < surface_count; i++) {
		IRef<Surface> surface = mesh->get_surface(i);
		if (surface.is_null() || surface->get_primitive_type() != Surface::PRIMITIVE_TRIANGLES || surface->get_format() != format)
			return;
		MergeSource source;
		if (!source.read(surface.ptr(), format)) {
			char message[96];
			snprintf(message, sizeof(message), "merge_surfaces: surface %i has inconsistent arrays", i);
			REPORT(message);
			return;
		}
		FAIL_IF(sources.push_back(source));
	}

	SurfaceTool tool(format & ~Surface::FORMAT_ARRAY_INDEX);
	for (int i = 0; i < sources.size(); i++)
		sources[i].add_to(tool, format);
	// The tool has reported why it made no surface; the mesh stays whole.
	IRef<Surface> merged = tool.commit();
	if (merged.is_null())
		return;
	merged->set_material(material);
	mesh->set_surface_count(0);
	mesh->add_surface(merged);
}
