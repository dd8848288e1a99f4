// SurfaceTool: builds a renderer Surface one vertex at a time, the way
// immediate-mode drawing does. The caller sets the current normal, uv
// layers, colour, weights and custom values, then adds a vertex at a
// position, and the vertex takes a copy of the current state. index() may
// then merge equal vertices into an index array, and commit() creates the
// surface through the Renderer and fills one array per format bit. The
// COLLADA importer and the mesh node build their surfaces with it.
//
// begin() sizes the current state from the format: setters outside those
// sizes report and change nothing. Custom layers are collected per vertex
// but no custom array is committed.
#pragma once

#include "render/surface.h"
#include "types/dvector.h"
#include "types/vector.h"

// One accumulated vertex.
struct SurfaceToolRecord {
	Vector3 position; // snapped to a 0.0001 grid
	Color color;
	Vector<Vector3> normals; // normal, binormal, tangent, as the format asks
	Vector<Vector3> uvs; // one per uv layer
	Vector<Variant> customs; // one per custom layer
	Uint8 weights[Surface::MAX_WEIGHT_BYTES] = {}; // (bone, weight) byte pairs, as given
};

class SurfaceTool {
	int primitive = Surface::PRIMITIVE_TRIANGLES;
	int format = 0; // FORMAT_ARRAY_ bits
	DVector<SurfaceToolRecord> vertex_array;
	Vector<int> index_array;

	Color last_color = Color(0, 0, 0, 255);
	Vector<Vector3> last_normal; // up to 3
	Vector<Vector3> last_uv; // up to 8
	Uint8 last_weights[Surface::MAX_WEIGHT_BYTES] = {};
	Vector<Variant> last_custom; // up to 4

	// Builds the commit form of array type p_type into r_array and gives the
	// length it must have: 0 for a type that stores nothing, and r_array
	// stays nil when the pool refuses it.
	int make_array(int p_type, const SurfaceToolRecord *p_records, int p_count, Variant &r_array) const;

public:
	enum {
		MAX_CUSTOM_LAYERS = 4,
	};

	// The primitive becomes triangles; the current state is sized for the
	// format. Vertices and indices already added stay.
	void begin(int p_format);

	void set_normal(const Vector3 &p_normal);
	void set_binormal(const Vector3 &p_binormal);
	void set_tangent(const Vector3 &p_tangent);
	void set_uv(int p_layer, const Vector3 &p_uv);
	void set_color(const Color &p_color);
	// Surface::MAX_WEIGHT_BYTES bytes.
	void set_weights(const Uint8 *p_weights);
	void set_custom(int p_layer, const Variant &p_value);

	// Appends a vertex with the current state; nothing is merged here.
	void add_vertex(const Vector3 &p_position);
	// Keeps the first of every set of equal vertices (positions, uvs and
	// normals within 0.00001; colour, weights and customs not compared) and
	// indexes the vertices as they were added.
	void index();
	// A new surface from the renderer, filled; null on failure.
	IRef<Surface> commit();

	explicit SurfaceTool(int p_format);
};
