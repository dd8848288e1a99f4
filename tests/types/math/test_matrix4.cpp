/*
 * Checks Matrix4 against hand-worked results and against identities that must hold between its own
 * operations, such as a matrix times its inverse. The small builders at the top feed the tests:
 * plain translations and scales whose answers can be read off, a rigid motion, and a full matrix
 * in which a swapped index would show. Elements are indexed column first, then row, so elements[3]
 * holds the translation and elements[i][3] runs along the bottom row. Computed floats are mostly
 * compared within a tolerance, while exact equality serves matrices that must stay untouched or
 * hold plain values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "tests/support/report_recorder.h"
#include "tests/types/math/math_expect.h"
#include "types/math/math_funcs.h"
#include "types/math/matrix4.h"
#include "types/math/rect3.h"

// Rounded to real_t, so its cosine is tiny but not exactly 0; results of quarter turns need a
// comparison with a tolerance.
static const real_t HALF_PI = real_t(Math_PI / 2);

static Matrix4 translated(real_t p_x, real_t p_y, real_t p_z) {
	Matrix4 m;
	m.load_translate(p_x, p_y, p_z);
	return m;
}

static Matrix4 scaled(real_t p_x, real_t p_y, real_t p_z) {
	Matrix4 m;
	m.load_scale(p_x, p_y, p_z);
	return m;
}

// Something with rotation, uneven scale, translation and a projective row,
// so no element of a product is trivially 0 or 1.
static Matrix4 dense() {
	// The arguments fill one column after another: column 0 is (2, 1, 0, 0.5) and the translation
	// column is (1, -2, 3, 2). The bottom row is therefore 0.5, 0, 1, 2.
	return Matrix4(2, 1, 0, 0.5f, -1, 3, 1, 0, 0.5f, 0, 4, 1, 1, -2, 3, 2);
}

// The rotations post-multiply, so the translation stays (1, -2, 3). With no scale the upper 3x3
// block is orthonormal, which inverse_transform relies on when it undoes transform.
static Matrix4 rigid() {
	Matrix4 m = translated(1, -2, 3);
	m.rotate_x(0.3f);
	m.rotate_y(-1.1f);
	m.rotate_z(2.0f);
	return m;
}

TEST(Matrix4, TransformsOfPoints) {
	struct Case {
		const char *what;
		std::function<Vector3()> run;
		Vector3 want;
	};
	const Case cases[] = {
		{ "load_translate", [] { return translated(10, 0, 0).transform_copy(Vector3(1, 2, 3)); }, Vector3(11, 2, 3) },
		{ "identity x rotate_z(pi/2)", [] { Matrix4 m; m.rotate_z(HALF_PI); return m.transform_copy(Vector3(1, 2, 3)); }, Vector3(-2, 1, 3) },
		{ "rotate_x turns y into z", [] { Matrix4 m; m.rotate_x(HALF_PI); return m.transform_copy(Vector3(0, 1, 0)); }, Vector3(0, 0, 1) },
		{ "rotate_y turns z into x", [] { Matrix4 m; m.rotate_y(HALF_PI); return m.transform_copy(Vector3(0, 0, 1)); }, Vector3(1, 0, 0) },
		{ "in-place transform", [] { Vector3 v(1, 1, 1); scaled(2, 3, 4).transform(v); return v; }, Vector3(2, 3, 4) },
		{ "no translation", [] { Vector3 v(1, 1, 1); Matrix4 m = translated(5, 5, 5); m.scale(2, 2, 2); m.transform_no_translation(v); return v; }, Vector3(2, 2, 2) },
		// In-place compositions post-multiply: they act in the local frame.
		{ "translate after a rotation moves along the turned axis", [] { Matrix4 m; m.rotate_z(HALF_PI); m.translate(1, 0, 0); return m.get_translation(); }, Vector3(0, 1, 0) },
		{ "scale after a translation keeps the translation", [] { Matrix4 m = translated(5, 0, 0); m.scale(2, 2, 2); return m.transform_copy(Vector3(1, 0, 0)); }, Vector3(7, 0, 0) },
		{ "translate_neg", [] { Matrix4 m = scaled(2, 2, 2); m.translate_neg(Vector3(1, 2, 3)); return m.get_translation(); }, Vector3(-2, -4, -6) },
		// load_rotate_euler turns about z first, then y, then x.
		{ "load_rotate_euler order", [] { Matrix4 m; m.load_rotate_euler(Vector3(HALF_PI, 0, HALF_PI)); return m.transform_copy(Vector3(1, 0, 0)); }, Vector3(0, 0, 1) },
		{ "rigid inverse_transform undoes transform", [] { Vector3 v = rigid().transform_copy(Vector3(4, 5, 6)); rigid().inverse_transform(v); return v; }, Vector3(4, 5, 6) },
		{ "inverse_transform_no_translation", [] { Matrix4 m; m.rotate_z(HALF_PI); m.set_translation(Vector3(9, 9, 9)); Vector3 v(0, 1, 0); m.inverse_transform_no_translation(v); return v; }, Vector3(1, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_VEC3_NEAR(c.run(), c.want);
	}
}

TEST(Matrix4, ProductAppliesTheRightOperandFirst) {
	Matrix4 a = rigid();
	Matrix4 b = dense();
	// Points are taken with w = 1 and w is not divided out, so the rule
	// holds whenever the matrix applied first keeps w at 1.
	Matrix4 affine = dense();
	// Column 1 of dense() already ends in 0, so replacing columns 0, 2 and 3 is enough to make the
	// bottom row 0, 0, 0, 1.
	affine.set_col(0, 2, 1, 0, 0);
	affine.set_col(2, 0.5f, 0, 4, 0);
	affine.set_col(3, 1, -2, 3, 1);
	const Vector3 p(0.5f, -1, 2);
	EXPECT_VEC3_NEAR((a * affine).transform_copy(p), a.transform_copy(affine.transform_copy(p)));
	// Here the projective matrix is applied last. Its w is dropped on both sides alike, so b needs
	// no affine copy.
	EXPECT_VEC3_NEAR((b * a).transform_copy(p), b.transform_copy(a.transform_copy(p)));

	Matrix4 in_place = a;
	in_place.mul(b);
	EXPECT_MATRIX4_NEAR(in_place, a * b);
	Matrix4 aliased = a;
	// The destination is also the left operand: a product written straight into it would read
	// elements it had already overwritten.
	aliased.mul(aliased, b);
	EXPECT_MATRIX4_NEAR(aliased, a * b);

	Matrix4 sum;
	sum.add(a, b);
	EXPECT_MATRIX4_NEAR(sum - b, a);
	sum.sub(a);
	EXPECT_MATRIX4_NEAR(sum, b);
}

TEST(Matrix4, RotationBuildersAgree) {
	const real_t angle = 0.7f;
	const struct {
		Vector3 axis;
		void (Matrix4::*rotate)(real_t);
	} axes[] = {
		{ Vector3(1, 0, 0), &Matrix4::rotate_x },
		{ Vector3(0, 1, 0), &Matrix4::rotate_y },
		{ Vector3(0, 0, 1), &Matrix4::rotate_z },
	};
	for (const auto &a : axes) {
		SCOPED_TRACE(describe(a.axis));
		Matrix4 elementary;
		(elementary.*a.rotate)(angle);
		Matrix4 about_axis;
		about_axis.load_rotate(a.axis, angle);
		EXPECT_MATRIX4_NEAR(about_axis, elementary);

		// Starting from a full matrix shows on which side rotate multiplies: the turn must end up
		// to the right of dense(), not to its left.
		Matrix4 composed = dense();
		composed.rotate(a.axis, angle);
		EXPECT_MATRIX4_NEAR(composed, dense() * elementary);
	}

	// A general axis keeps the axis fixed and turns the rest.
	Vector3 axis = Vector3(1, 2, 2) / 3;
	Matrix4 m;
	m.load_rotate(axis, 1.3f);
	EXPECT_VEC3_NEAR(m.transform_copy(axis), axis);
	// (2, -1, 0) is perpendicular to the axis, since 2 - 2 + 0 = 0, and a rotation about that axis
	// must keep it so.
	EXPECT_NEAR(m.transform_copy(Vector3(2, -1, 0)).dot(axis), 0, MATH_TOLERANCE);
}

TEST(Matrix4, InverseOfInvertibleMatrices) {
	Matrix4 permutation(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1); // zero diagonal: needs pivoting
	Matrix4 projection;
	projection.set_projection(60, 1.5f, 0.5f, 50);
	// The last scale has determinant 0.001 * 0.001 * 1 = 1e-6. It sits just above the 1e-7
	// threshold and must still be inverted; its counterpart in the next test falls below it.
	const Matrix4 cases[] = { Matrix4(), dense(), rigid(), permutation, projection, scaled(0.001f, 0.001f, 1) };
	for (const Matrix4 &m : cases) {
		SCOPED_TRACE(describe(m));
		Matrix4 inv = m;
		ASSERT_TRUE(inv.set_as_inverse());
		// Both orders are multiplied out, so an error that shows on one side alone is still
		// caught.
		EXPECT_MATRIX4_NEAR(m * inv, Matrix4());
		EXPECT_MATRIX4_NEAR(inv * m, Matrix4());
		EXPECT_MATRIX4_NEAR(m.inverse(), inv);
	}

	Matrix4 s = scaled(2, 4, 8);
	EXPECT_TRUE(s.set_as_inverse());
	EXPECT_MATRIX4_NEAR(s, scaled(0.5f, 0.25f, 0.125f));
}

TEST(Matrix4, InverseRefusesSingularMatrices) {
	Matrix4 zero_column = dense();
	zero_column.set_col(1, 0, 0, 0, 0);
	Matrix4 zero;
	zero.load_zero();
	Matrix4 dependent = dense();
	dependent.set_col(2, 4, 2, 0, 1); // twice column 0
	const Matrix4 cases[] = {
		zero_column,
		zero,
		dependent,
		scaled(0.0001f, 0.0001f, 1), // determinant 1e-8: below the 1e-7 threshold
	};
	for (const Matrix4 &m : cases) {
		SCOPED_TRACE(describe(m));
		Matrix4 inv = m;
		EXPECT_FALSE(inv.set_as_inverse());
	}

	// A matrix holding a NaN anywhere has no inverse: refused, not answered
	// with a matrix of NaNs.
	for (int i = 0; i < 16; i++) {
		SCOPED_TRACE(i);
		Matrix4 m = dense();
		// i counts through the columns: i = 6 puts the NaN in column 1, row 2. A NaN compares
		// false with everything, so a test of the form "smaller than the threshold" alone would
		// let it through.
		m.elements[i / 4][i % 4] = NAN;
		EXPECT_FALSE(m.set_as_inverse());
	}
}

TEST(Matrix4, ProjectionBuilders) {
	Matrix4 p;
	// Half of 90 degrees has cotangent 1, which gives the two leading ones. The depth terms are
	// -(100 + 1) / (100 - 1) and -2 * 100 * 1 / (100 - 1).
	p.set_projection(90, 1, 1, 100);
	Matrix4 want;
	want.load_zero();
	want.elements[0][0] = 1;
	want.elements[1][1] = 1;
	want.elements[2][2] = -101.0f / 99;
	want.elements[2][3] = -1;
	want.elements[3][2] = -200.0f / 99;
	EXPECT_MATRIX4_NEAR(p, want);

	Matrix4 f;
	// At near distance 1, sides at -1 and 1 open exactly 90 degrees, so the frustum must equal the
	// projection above.
	f.set_frustum(-1, 1, -1, 1, 1, 100);
	EXPECT_MATRIX4_NEAR(f, want);
	f.set_frustum(0, 2, -1, 3, 1, 10);
	// The off-centre terms are (2 + 0) / (2 - 0) = 1 and (3 - 1) / (3 + 1) = 0.5; the x scale is 2
	// * 1 / (2 - 0) = 1.
	EXPECT_VEC3_NEAR(Vector3(f.elements[2][0], f.elements[2][1], f.elements[0][0]), Vector3(1, 0.5f, 1));

	// Zero depth range, field of view or aspect: the matrix stays.
	Matrix4 kept = dense();
	kept.set_projection(90, 1, 5, 5);
	kept.set_projection(0, 1, 1, 100);
	kept.set_projection(90, 0, 1, 100);
	EXPECT_EQ(kept, dense());

	Matrix4 o;
	o.set_orthogonal(-1, 1, -1, 1, -1, 1);
	EXPECT_EQ(o, scaled(1, 1, -1));
	o.set_orthogonal(0, 4, 0, 2, 1, 3);
	// The right, top, far corner lands on (1, 1, 1). Depth is measured along -z, so far = 3 is z =
	// -3: 3 - (3 + 1) / (3 - 1) = 1.
	EXPECT_VEC3_NEAR(o.transform_copy(Vector3(4, 2, -3)), Vector3(1, 1, 1));
	EXPECT_VEC3_NEAR(o.transform_copy(Vector3(0, 0, -1)), Vector3(-1, -1, -1));
}

TEST(Matrix4, LookAt) {
	Matrix4 m;
	// The result places the camera in the world; it is not the view matrix, which would be its
	// inverse. Its z axis points from target to eye, here +x, and x = up cross z = (0, 0, -1).
	m.set_lookat(Vector3(5, 0, 0), Vector3(0, 0, 0), Vector3(0, 1, 0));
	// The camera looks along its -z: a point 5 ahead of it is the target.
	EXPECT_VEC3_NEAR(m.transform_copy(Vector3(0, 0, -5)), Vector3(0, 0, 0));
	EXPECT_VEC3_NEAR(m.get_y(), Vector3(0, 1, 0));
	EXPECT_VEC3_NEAR(m.get_x(), Vector3(0, 0, -1));
	EXPECT_VEC3_NEAR(m.get_translation(), Vector3(5, 0, 0));
	EXPECT_EQ(m.elements[3][3], 1);
}

TEST(Matrix4, EulerRotationRoundTrip) {
	struct Case {
		real_t a, b, c;
		bool ok;
		Vector3 want;
	};
	const Case cases[] = {
		{ 0.2f, 0.1f, 0.3f, true, Vector3(0.2f, 0.1f, 0.3f) },
		{ -0.5f, 1.2f, -2.0f, true, Vector3(-0.5f, 1.2f, -2.0f) },
		// Gimbal lock: only the sum or the difference survives.
		{ HALF_PI, 0.1f, 0.3f, false, Vector3(HALF_PI, 0.4f, 0) },
		{ -HALF_PI, 0.1f, 0.3f, false, Vector3(-HALF_PI, -0.2f, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(describe(Vector3(c.a, c.b, c.c)));
		// Starts from a full matrix, so any translation that set_euler_rotation failed to reset
		// would show.
		Matrix4 m = dense();
		m.set_euler_rotation(c.a, c.b, c.c);
		EXPECT_VEC3_NEAR(m.get_translation(), Vector3());
		// The 9s are markers: an angle that get_euler_rotation left unwritten would fail the
		// comparison. In gimbal lock it returns false yet still writes angles, with the third at
		// 0: 0.1 + 0.3 = 0.4 at +pi/2, 0.1 - 0.3 = -0.2 at -pi/2.
		real_t a = 9, b = 9, cc = 9;
		EXPECT_EQ(m.get_euler_rotation(a, b, cc), c.ok);
		EXPECT_VEC3_NEAR(Vector3(a, b, cc), c.want);
	}

	// The two conventions are transposed: load_rotate_euler's angles do not
	// come back.
	Matrix4 m;
	m.load_rotate_euler(Vector3(0.1f, 0.2f, 0.3f));
	real_t a, b, c;
	EXPECT_TRUE(m.get_euler_rotation(a, b, c));
	EXPECT_NEAR(a, -0.160, 0.001);
	EXPECT_NEAR(b, -0.156, 0.001);
	EXPECT_NEAR(c, -0.323, 0.001);
}

TEST(Matrix4, BoxesAndPlanes) {
	Matrix4 turn;
	turn.rotate_z(HALF_PI);
	Matrix4 moved_turn = turn;
	moved_turn.set_translation(Vector3(10, 0, 0));
	const Rect3 box(Vector3(0, 0, 0), Vector3(1, 2, 3));

	Rect3 r = box;
	moved_turn.transform_aabb(r);
	// The quarter turn maps (x, y) to (-y, x), so x 0..1, y 0..2 becomes x -2..0, y 0..1. Adding
	// 10 to x gives 8..10.
	EXPECT_VEC3_NEAR(r.pos, Vector3(8, 0, 0));
	EXPECT_VEC3_NEAR(r.size, Vector3(2, 1, 3));
	r = box;
	moved_turn.transform_aabb_no_translation(r);
	EXPECT_VEC3_NEAR(r.pos, Vector3(-2, 0, 0));
	EXPECT_VEC3_NEAR(r.size, Vector3(2, 1, 3));
	moved_turn.transform_aabb(r = box);
	// The round trip restores the box only because a quarter turn keeps it aligned with the axes.
	// At other angles the enclosing box grows each time.
	moved_turn.inverse_transform_aabb(r);
	EXPECT_VEC3_NEAR(r.pos, box.pos);
	EXPECT_VEC3_NEAR(r.size, box.size);

	Plane p(Vector3(0, 1, 0), 1);
	translated(0, 2, 0).transform(p);
	EXPECT_VEC3_NEAR(p.normal, Vector3(0, 1, 0));
	EXPECT_NEAR(p.d, 3, MATH_TOLERANCE);
	p = Plane(Vector3(0, 2, 0), 2); // y = 1, with a normal of length 2
	turn.transform(p);
	EXPECT_VEC3_NEAR(p.normal, Vector3(-1, 0, 0));
	EXPECT_NEAR(p.d, 4, MATH_TOLERANCE); // the point normal*d moved to (-4, 0, 0)
}

TEST(Matrix4, AccessorsAndSetCol) {
	Matrix4 m = dense();
	m.set_col(1, 5, 6, 7, 8);
	EXPECT_EQ(m.get(1, 2), 7);
	EXPECT_EQ(m.get_y(), Vector3(5, 6, 7));

	ReportRecorder recorder;
	Matrix4 before = m;
	// One index just past the last column and one below the first: each must be reported and write
	// nothing.
	m.set_col(4, 1, 1, 1, 1);
	m.set_col(-1, 1, 1, 1, 1);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Index col out of size (4).", "Index col out of size (4)." }));
	EXPECT_EQ(m, before);

	m.set(0, 3, 42);
	EXPECT_EQ(m.elements[0][3], 42);
	m.transpose();
	EXPECT_EQ(m.elements[3][0], 42);
	// This slot held 7 from set_col before the transpose.
	EXPECT_EQ(m.elements[1][2], 0); // was column 2, row 1

	Matrix4 t = dense();
	t.clear_rotation_scaling();
	EXPECT_VEC3_NEAR(t.get_translation(), dense().get_translation());
	EXPECT_EQ(t.elements[2][3], dense().elements[2][3]);
	t.clear_translation();
	// The bottom row outlives clear_rotation_scaling, as the check on elements[2][3] shows, so it
	// is set to 0, 0, 0, 1 by hand before the matrix can count as identity.
	t.elements[0][3] = t.elements[1][3] = t.elements[2][3] = 0;
	t.elements[3][3] = 1;
	EXPECT_TRUE(t.is_identity());
	EXPECT_TRUE(t == Matrix4::IDENTITY);
	t.load_zero();
	EXPECT_TRUE(t.is_zero());
	EXPECT_FALSE(t.is_identity());
}

TEST(Matrix4, Orthonormalize) {
	Matrix4 m = dense();
	m.orthonormalize();
	Vector3 rows[3];
	for (int i = 0; i < 3; i++)
		rows[i] = Vector3(m.elements[0][i], m.elements[1][i], m.elements[2][i]);
	for (int i = 0; i < 3; i++) {
		EXPECT_NEAR(rows[i].length(), 1, MATH_TOLERANCE);
		for (int j = 0; j < i; j++)
			EXPECT_NEAR(rows[i].dot(rows[j]), 0, MATH_TOLERANCE);
	}
	// Gram-Schmidt keeps the first row's direction.
	EXPECT_VEC3_NEAR(rows[0], Vector3(2, -1, 0.5f).get_normalized());
	EXPECT_VEC3_NEAR(m.get_translation(), dense().get_translation());
	// dense() has 0.5 here and 2 in the corner below, so both values show that orthonormalize
	// resets the bottom row.
	EXPECT_EQ(m.elements[0][3], 0);
	EXPECT_EQ(m.elements[3][3], 1);

	ReportRecorder recorder;
	// Scaling z by 0 leaves the third row without a direction. It is reported once and stays zero,
	// while the other two rows are still normalized.
	Matrix4 flat = scaled(2, 3, 0);
	flat.orthonormalize();
	EXPECT_EQ(recorder.messages(), std::vector<std::string>({ "Null length in vector" }));
	EXPECT_MATRIX4_NEAR(flat, scaled(1, 1, 0));
}

TEST(Matrix4, RebuildFromRotatedVectorAndRoll) {
	struct Case {
		const char *what;
		Vector3 first, second;
	};
	// In the last three cases the vectors are parallel, so their cross product is zero and gives
	// no axis to turn about. The lengths differ on purpose, since only directions should count.
	const Case cases[] = {
		{ "general", Vector3(0, 0, 2), Vector3(1, 1, 0) },
		{ "equal directions", Vector3(0, 3, 0), Vector3(0, 1, 0) },
		{ "opposite directions", Vector3(1, 2, 3), Vector3(-2, -4, -6) },
		{ "opposite along z", Vector3(0, 0, 1), Vector3(0, 0, -1) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Matrix4 m;
		m.rebuild_from_rotated_vector_and_roll(c.first, c.second, 0.6f);
		// A rotation that takes the second direction onto the first.
		EXPECT_VEC3_NEAR(m.transform_copy(c.second.get_normalized()), c.first.get_normalized());
		// The triple product is the determinant of the 3x3 part; a mirrored result would give -1.
		EXPECT_NEAR(m.get_x().cross(m.get_y()).dot(m.get_z()), 1, MATH_TOLERANCE);
		EXPECT_NEAR(m.get_x().dot(m.get_y()), 0, MATH_TOLERANCE);
	}

	// With equal directions only the roll is left.
	Matrix4 m;
	m.rebuild_from_rotated_vector_and_roll(Vector3(0, 0, 1), Vector3(0, 0, 1), HALF_PI);
	EXPECT_VEC3_NEAR(m.transform_copy(Vector3(1, 0, 0)), Vector3(0, 1, 0));
}

TEST(Matrix4, Billboards) {
	Matrix4 view = translated(0, 0, -10);
	Matrix4 model = translated(1, 2, 3);

	Matrix4 plain;
	plain.set_spherical_billboard(nullptr, view, model, nullptr);
	EXPECT_VEC3_NEAR(plain.get_x(), Vector3(1, 0, 0));
	EXPECT_VEC3_NEAR(plain.get_translation(), Vector3(1, 2, 3));

	Matrix4 inv_view = rigid();
	Matrix4 given;
	given.set_spherical_billboard(&inv_view, view, model, nullptr);
	// view has no rotation, so a turned z axis can only have come from the inverse passed in.
	EXPECT_VEC3_NEAR(given.get_z(), inv_view.get_z());
	EXPECT_VEC3_NEAR(given.get_translation(), Vector3(1, 2, 3));

	const Vector3 unit(1, 1, 1);
	Matrix4 sized;
	sized.set_spherical_billboard(nullptr, view, model, &unit);
	// The model sits at (1, 2, -7) from the camera.
	EXPECT_VEC3_NEAR(sized.get_y(), Vector3(0, std::sqrt(54.0f), 0));
	EXPECT_VEC3_NEAR(sized.get_translation(), Vector3(1, 2, 3));

	Matrix4 untouched = dense();
	untouched.set_cylindrical_billboard(view, model, rigid(), 1);
	EXPECT_EQ(untouched, dense());
}
