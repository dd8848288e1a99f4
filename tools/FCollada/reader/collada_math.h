// The reader's own small matrix arithmetic. A matrix is handed over as 16
// floats in the memory order of the engine's Matrix4: column after column,
// element [column * 4 + row], translation in elements 12, 13 and 14, column
// vectors transformed, and multiply(A, B) applying B first. Keeping the math
// here lets the reader stand alone like the outside kit it replaces.
#pragma once

#include <array>

namespace ColladaReader {

typedef std::array<float, 16> Matrix;

Matrix matrix_identity();
// A x B: the transform that applies B first, then A.
Matrix matrix_multiply(const Matrix &p_a, const Matrix &p_b);
// Full 4x4 inverse. A singular matrix gives false and leaves r_inverse as
// the identity.
bool matrix_invert(const Matrix &p_matrix, Matrix &r_inverse);
// p_point (x, y, z, 1) through the matrix; r_result gets x, y, z.
void matrix_transform_point(const Matrix &p_matrix, const float *p_point, float *r_result);

// The elementary transforms a scene node is made of, in document terms.
Matrix matrix_translation(float p_x, float p_y, float p_z);
Matrix matrix_scale(float p_x, float p_y, float p_z);
// Right-handed rotation of p_degrees about the axis (normalised here; a zero
// axis gives the identity).
Matrix matrix_rotation(float p_x, float p_y, float p_z, float p_degrees);
// Places an object at p_eye looking at p_target (its -Z towards the target,
// its +Y towards p_up): the inverse of a viewing transform.
Matrix matrix_look_at(const float *p_eye, const float *p_target, const float *p_up);
// Text order of a <matrix> element is row after row; this reads it.
Matrix matrix_from_rows(const float *p_rows);

} // namespace ColladaReader
