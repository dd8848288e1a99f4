#include "render/mesh.h"

#include <cstdio>

// Coordinate p_index of a vertex array. Stored indices may point anywhere: an
// element beyond the int range is asked for as -1, so the array's own index
// check reports it and reads 0, as it does for every other bad index.
static real_t coordinate(const Variant &p_vertices, Sint64 p_index) {
	return real_t(p_vertices.array_get_real(p_index > 0x7FFFFFFF ? -1 : int(p_index)));
}

Rect3 Mesh::get_AABB() const {
	Rect3 box;
	bool first = true;
	// The count is read again after every surface: a surface's box may be
	// computed by script code that changes the mesh.
	for (int i = 0; i < get_surface_count(); i++) {
		IRef<Surface> surface = get_surface(i);
		if (surface.is_null())
			continue;
		if (first) {
			box = surface->get_AABB();
			first = false;
		} else {
			box.merge_with(surface->get_AABB());
		}
	}
	return box;
}

DVector<Face3> Mesh::get_faces() const {
	DVector<Face3> faces;
	int face_count = 0;

	for (int i = 0; i < get_surface_count(); i++) {
		IRef<Surface> surface = get_surface(i);
		if (surface.is_null() || surface->get_primitive_type() != Surface::PRIMITIVE_TRIANGLES)
			continue;

		bool indexed = surface->get_format() & Surface::FORMAT_ARRAY_INDEX;
		int count = indexed ? surface->get_index_array_len() : surface->get_array_len();
		Variant indices;
		if (indexed)
			indices = surface->get_array(Surface::ARRAY_INDEX);

		printf("index array len %i, vertex array len %i\n", surface->get_index_array_len(), surface->get_array_len());
		Variant vertices = surface->get_array(Surface::ARRAY_VERTEX);
		printf("vertices size %i\n", vertices.size());

		int new_faces = count > 0 ? count / 3 : 0; // a trailing one or two corners make no face
		if (new_faces > 0 && faces.resize(face_count + new_faces) == OK) {
			faces.write_lock();
			Face3 *w = faces.data();
			for (int j = 0; w && j < new_faces * 3; j++) {
				// Reads of a missing or short array report and give 0: such a
				// surface contributes its faces at the origin.
				Sint64 v = indexed ? indices.array_get_int(j) : j;
				w[face_count + j / 3].vertex[j % 3] = Vector3(coordinate(vertices, v * 3), coordinate(vertices, v * 3 + 1), coordinate(vertices, v * 3 + 2));
			}
			faces.unlock();
			face_count += new_faces;
		}
		printf("surface %i - %i vertices - %i faces\n", i, count, face_count);
	}
	return faces;
}
