#include "types/math/geometry_tools.h"

#include <cstdio>
#include <cstring>

#include "types/math/math_text.h"
#include "types/string/rstring.h"

namespace {

// What separate_objects knows about one input face. Edge e runs from vertex
// e to vertex e + 1 (mod 3); its link names the other face sharing it and
// that edge's index there, or -1, -1 while unshared.
struct FaceLink {
	bool valid = false; // all three edges linked
	int group = -1;
	struct {
		int face = -1;
		int edge = -1;
	} links[3];
	Face3 face;
};

// One face being marked: the link to follow next (3: all followed).
struct MarkStep {
	int face;
	int next_link;
};

// Vertices this close are the same point.
const real_t SHARED_VERTEX_EPSILON = 0.00001f;

// An unlinked edge (-1) on the way ends the marking of that face.
bool link_in_range(const FaceLink *p_faces, int p_index, int i, int len) {
	FAIL_INDEX_V(p_faces[p_index].links[i].face, len, false);
	return true;
}

// Gives p_start's group to it and to every face reachable through links, in
// depth-first order following links 0, 1, 2, exactly as a recursive walk
// would. The walk keeps its own stack (at most one entry per face), so a
// mesh of any size cannot overflow the thread's stack.
void mark_group(FaceLink *p_faces, int len, MarkStep *p_stack, int p_start, int p_group) {
	if (p_faces[p_start].group >= 0)
		return;
	p_faces[p_start].group = p_group;
	int depth = 0;
	p_stack[depth++] = { p_start, 0 };
	while (depth > 0) {
		MarkStep &step = p_stack[depth - 1];
		if (step.next_link == 3) {
			depth--;
			continue;
		}
		int i = step.next_link++;
		if (!link_in_range(p_faces, step.face, i, len)) {
			depth--; // faces reached so far keep their group
			continue;
		}
		int to = p_faces[step.face].links[i].face;
		if (p_faces[to].group >= 0)
			continue;
		p_faces[to].group = p_group;
		p_stack[depth++] = { to, 0 };
	}
}

bool edges_match(const Face3 &p_a, int p_edge_a, const Face3 &p_b, int p_edge_b) {
	// A shared edge runs the other way in the second face.
	return (p_b.vertex[(p_edge_b + 1) % 3] - p_a.vertex[p_edge_a]).length() < SHARED_VERTEX_EPSILON &&
			(p_b.vertex[p_edge_b] - p_a.vertex[(p_edge_a + 1) % 3]).length() < SHARED_VERTEX_EPSILON;
}

// Links every shared edge. Returns true when some edge turned out to be
// shared by a third face; linking stops there.
bool link_faces(FaceLink *p_faces, int p_count) {
	for (int i = 0; i < p_count; i++) {
		for (int j = i + 1; j < p_count; j++) {
			for (int e = 0; e < 3; e++) {
				for (int f = 0; f < 3; f++) {
					if (!edges_match(p_faces[i].face, e, p_faces[j].face, f))
						continue;
					if (p_faces[i].links[e].face != -1) {
						REPORT("already linked\n");
						return true;
					}
					if (p_faces[j].links[f].face != -1) {
						REPORT("already linked\n");
						return true;
					}
					p_faces[i].links[e].face = j;
					p_faces[i].links[e].edge = f;
					p_faces[j].links[f].face = i;
					p_faces[j].links[f].edge = e;
				}
			}
		}
	}
	return false;
}

} // namespace

DVector<DVector<Face3> > Geometry::separate_objects(const DVector<Face3> &p_faces) {
	int len = p_faces.size();
	DVector<FaceLink> link_vector;
	DVector<MarkStep> stack_vector;
	if (link_vector.resize(len) != OK || stack_vector.resize(len) != OK)
		return DVector<DVector<Face3> >(); // the vector has reported

	link_vector.write_lock();
	FaceLink *faces = link_vector.data();
	if (len > 0 && !faces)
		return DVector<DVector<Face3> >();
	if (len > 0) {
		p_faces.lock();
		const Face3 *input = p_faces.data();
		if (!input) {
			link_vector.unlock();
			return DVector<DVector<Face3> >(); // the lock has reported
		}
		for (int i = 0; i < len; i++)
			faces[i].face = input[i];
		p_faces.unlock();
	}

	printf("connect faces\n");
	bool error = link_faces(faces, len);
	if (error)
		link_vector.unlock();
	FAIL_IF_V(error, DVector< DVector< Face3 > >());

	for (int i = 0; i < len; i++)
		faces[i].valid = faces[i].links[0].face != -1 && faces[i].links[1].face != -1 && faces[i].links[2].face != -1;

	printf("group faces\n");
	int group = 0;
	stack_vector.write_lock();
	MarkStep *stack = stack_vector.data();
	for (int j = 0; j < len && stack; j++) {
		if (!faces[j].valid || faces[j].group >= 0)
			continue;
		mark_group(faces, len, stack, j, group);
		group++;
	}
	if (stack)
		stack_vector.unlock();
	printf("created %i groups\n", group);

	DVector<DVector<Face3> > result;
	bool built = result.resize(group) == OK;
	for (int g = 0; g < group && built; g++) {
		int count = 0;
		for (int i = 0; i < len; i++)
			count += faces[i].valid && faces[i].group == g;
		DVector<Face3> members;
		if (members.resize(count) != OK) {
			built = false;
			break;
		}
		members.write_lock();
		Face3 *to = members.data();
		if (!to) {
			built = false;
			break;
		}
		for (int i = 0, n = 0; i < len; i++) {
			if (faces[i].valid && faces[i].group == g)
				to[n++] = faces[i].face;
		}
		members.unlock();
		result.set(g, members);
	}
	link_vector.unlock();
	if (!built)
		return DVector<DVector<Face3> >();

	printf("creation successful\n");
	return result;
}

// The voxel grid of wrap_geometry, one byte per cell:
//   bit 0      solid: some face touches the cell
//   bit 1      reached from the border by the fill (outside)
//   bits 2-4   the fill's count of neighbours tried at this cell, 0..7
//   bits 5-7   the fill's way back: 1 y+1, 2 y-1, 3 x+1, 4 x-1, 5 z+1,
//              6 z-1, 7 this is where the walk started
namespace {

enum {
	CELL_SOLID = 1,
	CELL_REACHED = 2,
	COUNTER_SHIFT = 2,
	COUNTER_MASK = 7 << COUNTER_SHIFT,
	BACK_SHIFT = 5,
	BACK_START = 7,
};

struct Grid {
	Uint8 ***cell = nullptr; // [x][y][z]
	int len_x = 0;
	int len_y = 0;
	int len_z = 0;

	// False when the pools could not give it (they have reported); what was
	// made is freed again.
	bool allocate(int p_x, int p_y, int p_z) {
		len_x = p_x;
		len_y = p_y;
		len_z = p_z;
		cell = pool_new_array(Uint8**, len_x);
		if (!cell)
			return false;
		for (int x = 0; x < len_x; x++)
			cell[x] = nullptr;
		for (int x = 0; x < len_x; x++) {
			cell[x] = pool_new_array(Uint8*, len_y);
			if (!cell[x])
				return false;
			for (int y = 0; y < len_y; y++)
				cell[x][y] = nullptr;
			for (int y = 0; y < len_y; y++) {
				cell[x][y] = pool_new_array(Uint8, len_z);
				if (!cell[x][y])
					return false;
				memset(cell[x][y], 0, size_t(len_z));
			}
		}
		return true;
	}

	~Grid() {
		if (!cell)
			return;
		for (int x = 0; x < len_x && cell[x]; x++) {
			for (int y = 0; y < len_y && cell[x][y]; y++)
				pool_delete_array(cell[x][y]);
			pool_delete_array(cell[x]);
		}
		pool_delete_array(cell);
	}
};

// Marks solid every cell of the box (x, y, z) + (lx, ly, lz) that the face
// touches, halving the box on each axis longer than one cell. A box the
// face misses is dropped whole, so a face costs about its area in cells.
void plot_face(Grid &p_grid, const Face3 &p_face, const Vector3 &p_voxelsize, int x, int y, int z, int lx, int ly, int lz) {
	Rect3 box(Vector3(real_t(x), real_t(y), real_t(z)) * p_voxelsize, Vector3(real_t(lx), real_t(ly), real_t(lz)) * p_voxelsize);
	if (!p_face.intersects_aabb(box))
		return;
	if (lx == 1 && ly == 1 && lz == 1) {
		p_grid.cell[x][y][z] = CELL_SOLID;
		return;
	}

	int div_x = lx > 1 ? 2 : 1;
	int div_y = ly > 1 ? 2 : 1;
	int div_z = lz > 1 ? 2 : 1;
	int half_x[2] = { div_x == 2 ? lx / 2 : lx, lx - lx / 2 };
	int half_y[2] = { div_y == 2 ? ly / 2 : ly, ly - ly / 2 };
	int half_z[2] = { div_z == 2 ? lz / 2 : lz, lz - lz / 2 };
	for (int i = 0; i < div_x; i++) {
		for (int j = 0; j < div_y; j++) {
			for (int k = 0; k < div_z; k++) {
				plot_face(p_grid, p_face, p_voxelsize, x + i * half_x[0], y + j * half_y[0], z + k * half_z[0], half_x[i], half_y[j], half_z[k]);
			}
		}
	}
}

// Marks reached every non-solid cell connected to (x, y, z) through faces of
// cells. A depth-first walk without a stack: each cell it enters keeps how
// many neighbours it has tried and the way back to the cell it came from, so
// the walk needs no memory beyond the grid.
void fill(Grid &p_grid, int x, int y, int z) {
	Uint8 ***cell = p_grid.cell;
	const int len_x = p_grid.len_x;
	const int len_y = p_grid.len_y;
	const int len_z = p_grid.len_z;
	if (cell[x][y][z] & (CELL_SOLID | CELL_REACHED))
		return;
	cell[x][y][z] |= BACK_START << BACK_SHIFT;

	while (true) {
		Uint8 &c = cell[x][y][z];
		int counter = (c & COUNTER_MASK) >> COUNTER_SHIFT;
		if (counter == 0)
			c |= CELL_REACHED;
		if (counter < 7) {
			counter++;
			c = Uint8((c & ~COUNTER_MASK) | (counter << COUNTER_SHIFT));
		}

		if (counter == 7) {
			// Every neighbour tried: go back the way this cell was entered.
			switch (c >> BACK_SHIFT) {
				case 1:
					y++;
					FAIL_IF(y>=len_y);
					break;
				case 2:
					y--;
					FAIL_IF(y<0);
					break;
				case 3:
					x++;
					FAIL_IF(x>=len_x);
					break;
				case 4:
					x--;
					FAIL_IF(x<0);
					break;
				case 5:
					z++;
					FAIL_IF(z>=len_z);
					break;
				case 6:
					z--;
					FAIL_IF(z<0);
					break;
				case BACK_START:
					return;
				default:
					FAIL_ALWAYS();
			}
			continue;
		}

		int nx = x, ny = y, nz = z, back;
		switch (counter) {
			case 1: ny++; back = 2; break;
			case 2: ny--; back = 1; break;
			case 3: nx++; back = 4; break;
			case 4: nx--; back = 3; break;
			case 5: nz++; back = 6; break;
			case 6: nz--; back = 5; break;
			default:
				FAIL_ALWAYS();
		}
		if (nx < 0 || nx >= len_x || ny < 0 || ny >= len_y || nz < 0 || nz >= len_z)
			continue;
		Uint8 &next = cell[nx][ny][nz];
		if (next & (CELL_SOLID | CELL_REACHED))
			continue;
		next = Uint8((next & ~(7 << BACK_SHIFT)) | (back << BACK_SHIFT));
		x = nx;
		y = ny;
		z = nz;
	}
}

// Where the hull's triangles go: only counted while `to` is null, then
// written there, each vertex scaled back from cells to units.
struct FaceSink {
	Face3 *to = nullptr; // null while counting
	int count = 0;
	Vector3 voxelsize;
	Vector3 pos;

	void add(const Vector3 &p_a, const Vector3 &p_b, const Vector3 &p_c) {
		if (to)
			to[count] = Face3(p_a * voxelsize + pos, p_b * voxelsize + pos, p_c * voxelsize + pos);
		count++;
	}
};

// The corners of a cell's side, per direction +x, +y, +z, -x, -y, -z; each
// side is the triangles (c0, c1, c2) and (c2, c3, c0).
const int SIDE_DIRECTION[6][3] = { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 }, { -1, 0, 0 }, { 0, -1, 0 }, { 0, 0, -1 } };
const int SIDE_CORNER[6][4][3] = {
	{ { 1, 1, 1 }, { 1, 1, 0 }, { 1, 0, 0 }, { 1, 0, 1 } },
	{ { 1, 1, 1 }, { 0, 1, 1 }, { 0, 1, 0 }, { 1, 1, 0 } },
	{ { 1, 1, 1 }, { 1, 0, 1 }, { 0, 0, 1 }, { 0, 1, 1 } },
	{ { 0, 0, 0 }, { 0, 1, 0 }, { 0, 1, 1 }, { 0, 0, 1 } },
	{ { 0, 0, 0 }, { 0, 0, 1 }, { 1, 0, 1 }, { 1, 0, 0 } },
	{ { 0, 0, 0 }, { 1, 0, 0 }, { 1, 1, 0 }, { 0, 1, 0 } },
};

// A cell not reached from outside (solid, or empty but enclosed) shows a
// side wherever the outside touches it.
void add_cell_faces(const Grid &p_grid, FaceSink &p_sink, int x, int y, int z) {
	const int len_x = p_grid.len_x;
	const int len_y = p_grid.len_y;
	const int len_z = p_grid.len_z;
	FAIL_INDEX(x, len_x);
	FAIL_INDEX(y, len_y);
	FAIL_INDEX(z, len_z);
	if (p_grid.cell[x][y][z] & CELL_REACHED)
		return;

	for (int d = 0; d < 6; d++) {
		int nx = x + SIDE_DIRECTION[d][0];
		int ny = y + SIDE_DIRECTION[d][1];
		int nz = z + SIDE_DIRECTION[d][2];
		bool outside = nx < 0 || nx >= len_x || ny < 0 || ny >= len_y || nz < 0 || nz >= len_z;
		if (!outside && !(p_grid.cell[nx][ny][nz] & CELL_REACHED))
			continue;
		Vector3 c[4];
		for (int k = 0; k < 4; k++)
			c[k] = Vector3(real_t(x + SIDE_CORNER[d][k][0]), real_t(y + SIDE_CORNER[d][k][1]), real_t(z + SIDE_CORNER[d][k][2]));
		p_sink.add(c[0], c[1], c[2]);
		p_sink.add(c[2], c[3], c[0]);
	}
}

void add_hull_faces(const Grid &p_grid, FaceSink &p_sink) {
	for (int x = 0; x < p_grid.len_x; x++) {
		for (int y = 0; y < p_grid.len_y; y++) {
			for (int z = 0; z < p_grid.len_z; z++)
				add_cell_faces(p_grid, p_sink, x, y, z);
		}
	}
}

int cells_for(real_t p_size) {
	// 50 units or more: one cell, deliberately, so a huge room cannot ask
	// for a huge grid.
	return p_size < 50 ? int(p_size) + 1 : 1;
}

} // namespace

DVector<Face3> Geometry::wrap_geometry(const DVector<Face3> &p_faces) {
	int face_count = p_faces.size();
	p_faces.lock();
	const Face3 *faces = p_faces.data();
	if (face_count > 0 && !faces)
		return DVector<Face3>(); // the lock has reported

	Rect3 box;
	for (int i = 0; i < face_count; i++) {
		if (i == 0)
			box = faces[i].get_aabb();
		else
			box.merge_with(faces[i].get_aabb());
	}
	box.pos -= Vector3(0.01f, 0.01f, 0.01f);
	box.size += Vector3(0.02f, 0.02f, 0.02f);
	print_text(String("AABB Size: ") + to_text(box));

	Grid grid;
	Vector3 voxelsize = box.size / Vector3(real_t(cells_for(box.size.x)), real_t(cells_for(box.size.y)), real_t(cells_for(box.size.z)));
	print_text(String("voxelsize: ") + to_text(voxelsize));
	if (!grid.allocate(cells_for(box.size.x), cells_for(box.size.y), cells_for(box.size.z))) {
		if (faces)
			p_faces.unlock();
		return DVector<Face3>();
	}

	for (int i = 0; i < face_count; i++) {
		Face3 face = faces[i];
		for (int v = 0; v < 3; v++)
			face.vertex[v] -= box.pos;
		plot_face(grid, face, voxelsize, 0, 0, 0, grid.len_x, grid.len_y, grid.len_z);
	}
	if (faces)
		p_faces.unlock();

	for (int x = 0; x < grid.len_x; x++) {
		for (int y = 0; y < grid.len_y; y++) {
			fill(grid, x, y, 0);
			fill(grid, x, y, grid.len_z - 1);
		}
	}
	for (int z = 0; z < grid.len_z; z++) {
		for (int y = 0; y < grid.len_y; y++) {
			fill(grid, 0, y, z);
			fill(grid, grid.len_x - 1, y, z);
		}
	}
	for (int x = 0; x < grid.len_x; x++) {
		for (int z = 0; z < grid.len_z; z++) {
			fill(grid, x, 0, z);
			fill(grid, x, grid.len_y - 1, z);
		}
	}

	// Counted, then written into a vector of exactly that size.
	FaceSink sink;
	sink.voxelsize = voxelsize;
	sink.pos = box.pos;
	add_hull_faces(grid, sink);
	DVector<Face3> result;
	if (sink.count == 0 || result.resize(sink.count) != OK)
		return result;
	result.write_lock();
	sink.to = result.data();
	if (!sink.to)
		return DVector<Face3>(); // no lock was taken; reported
	sink.count = 0;
	add_hull_faces(grid, sink);
	result.unlock();
	return result;
}
