// The node's placement. In local mode the stored matrix is the local
// transform and the cache holds the global one; in global mode the stored
// matrix is the global transform and the cache holds the local one. Either
// way:
//   global = parent's global * local * pose
// with the pose left out while it is the identity. The cache is rebuilt on
// the first read after invalidate_global_matrix marked it dirty; reads run
// no handler, so they walk the parents through bare pointers.
#include "scene/nodes/node.h"

#include "types/math/finite.h"
#include "types/performance_metrics.h"

namespace {

// Times a placement change as its metrics area, once however deeply the
// change nests: a handler of the matrix event that moves another node (a
// camera following its target, say) sets a matrix inside the first, and the
// metrics refuse a second begin of a running area with a report. The
// outermost change's time holds the nested ones.
class PlacementTiming {
	int &depth;
	const char *area;

public:
	PlacementTiming(int &r_depth, const char *p_area) :
			depth(r_depth), area(p_area) {
		if (depth++ == 0)
			PerformanceMetrics::begin_area(PerformanceMetrics::SECTION_PROCESS, area);
	}
	~PlacementTiming() {
		if (--depth == 0)
			PerformanceMetrics::end_area(PerformanceMetrics::SECTION_PROCESS, area);
	}
};

int local_matrix_depth = 0;
int pose_matrix_depth = 0;

} // namespace

Matrix4 Node::get_global_matrix() {
	if (matrix_mode == MATRIX_MODE_GLOBAL)
		return pose_enabled ? matrix * pose_matrix : matrix;
	if (matrix_dirty) {
		Node *up = parent.ptr();
		cached_matrix = up ? up->get_global_matrix() * matrix : matrix;
		if (pose_enabled)
			cached_matrix = cached_matrix * pose_matrix;
		matrix_dirty = false;
	}
	return cached_matrix;
}

// A placement that is not finite is refused here, where a script hands it
// over: stored, it would reach every child's placement and the spatial
// index, which would report it every frame.
void Node::set_global_matrix(const Matrix4 &p_matrix) {
	FAIL_IF(!is_finite(p_matrix));
	Node *up = parent.ptr();
	if (up && matrix_mode == MATRIX_MODE_LOCAL)
		matrix = up->get_global_matrix().inverse() * p_matrix;
	else
		matrix = p_matrix;
	invalidate_global_matrix();
}

Matrix4 Node::get_local_matrix() {
	if (matrix_mode == MATRIX_MODE_LOCAL)
		return matrix;
	if (matrix_dirty) {
		Node *up = parent.ptr();
		cached_matrix = up ? up->get_global_matrix().inverse() * matrix : matrix;
		matrix_dirty = false;
	}
	return cached_matrix;
}

void Node::set_local_matrix(const Matrix4 &p_matrix) {
	FAIL_IF(!is_finite(p_matrix));
	PlacementTiming timing(local_matrix_depth, "set_local_matrix");
	Node *up = parent.ptr();
	// In global mode the stored matrix is what makes p_matrix the local one.
	if (up && matrix_mode == MATRIX_MODE_GLOBAL)
		matrix = up->get_global_matrix() * p_matrix;
	else
		matrix = p_matrix;
	invalidate_global_matrix();
}

void Node::set_matrix_mode(int p_mode) {
	FAIL_IF(p_mode!=MATRIX_MODE_LOCAL && p_mode!=MATRIX_MODE_GLOBAL);
	Matrix4 global = get_global_matrix();
	matrix_mode = p_mode;
	set_global_matrix(global);
}

void Node::set_pose_matrix(const Matrix4 &p_matrix) {
	FAIL_IF(!is_finite(p_matrix));
	PlacementTiming timing(pose_matrix_depth, "set_pose_matrix");
	pose_matrix = p_matrix;
	pose_enabled = !p_matrix.is_identity();
	invalidate_global_matrix();
}
