#include <gtest/gtest.h>

#include <cmath>

#include "tests/types/math/math_expect.h"
#include "types/math/math_funcs.h"
#include "types/math/matrix4.h"
#include "types/math/quat.h"

static Quat unit(real_t p_x, real_t p_y, real_t p_z, real_t p_w) {
	Quat q(p_x, p_y, p_z, p_w);
	q.normalize();
	return q;
}

// A spread of unit quaternions: small and large angles, and the ones whose
// matrices have a negative trace (converted through the largest diagonal).
static const Quat samples[] = {
	Quat(),
	unit(1, 2, 3, 4),
	unit(0.9f, -0.1f, 0.3f, 0.05f),
	unit(-0.2f, 0.8f, 0.1f, -0.1f),
	unit(0.1f, 0.2f, -0.9f, 0.2f),
	Quat(1, 0, 0, 0),
	Quat(0, 1, 0, 0),
	Quat(0, 0, 1, 0),
};

TEST(Quat, FromMatrixGivesBackTheQuaternion) {
	Quat from_identity;
	from_identity.set(Matrix4());
	EXPECT_EQ(from_identity, Quat(0, 0, 0, 1));

	for (const Quat &q : samples) {
		SCOPED_TRACE(describe(q));
		Quat back;
		back.set(Matrix4(q));
		if (back.dot(q) < 0)
			back.neg();
		EXPECT_QUAT_NEAR(back, q);
	}
}

TEST(Quat, FromAxisAndAngle) {
	Quat q(Vector3(0, 0, 0), 1);
	EXPECT_TRUE(q.is_identity());
	q.set(Vector3(0, 0, 2), real_t(Math_PI));
	EXPECT_QUAT_NEAR(q, Quat(0, 0, -1, 0));

	// The half angle is negated: the quaternion turns the other way from
	// the matrix of the same axis and angle.
	Matrix4 turned;
	turned.rotate_z(-0.8f);
	EXPECT_MATRIX4_NEAR(Matrix4(Quat(Vector3(0, 0, 3), 0.8f)), turned);
}

TEST(Quat, ProductsComposeRotations) {
	EXPECT_QUAT_NEAR(Quat(1, 0, 0, 0) * Quat(0, 1, 0, 0), Quat(0, 0, 1, 0)); // i j = k
	for (const Quat &a : samples) {
		for (const Quat &b : samples) {
			SCOPED_TRACE(describe(a) + " x " + describe(b));
			EXPECT_MATRIX4_NEAR(Matrix4(a * b), Matrix4(a) * Matrix4(b));
			// In place, every product term uses the values before the change.
			Quat in_place = a;
			in_place.mul(b);
			EXPECT_EQ(in_place, a * b);
			Quat aliased = a;
			aliased.mul(aliased, b);
			EXPECT_EQ(aliased, a * b);
		}
	}
}

TEST(Quat, InverseNormalizeAndNegated) {
	EXPECT_EQ(Quat(0, 0, 0, 2).inverse(), Quat(0, 0, 0, 1)); // by the length, not its square
	Quat tiny(0, 0, 0, 0.0000001f);
	tiny.normalize();
	EXPECT_TRUE(tiny.is_identity());
	Quat zero(0, 0, 0, 0);
	zero.set_as_inverse();
	EXPECT_TRUE(zero.is_identity());

	for (const Quat &q : samples) {
		SCOPED_TRACE(describe(q));
		EXPECT_QUAT_NEAR(q * q.inverse(), Quat());
		EXPECT_QUAT_NEAR(q.get_negated(), q.inverse());
		Quat c = q;
		c.cnj();
		EXPECT_QUAT_NEAR(c, q.inverse());
		EXPECT_QUAT_NEAR(q.ln().exp(), q);
	}
	Quat scaled(0, 3, 0, 4);
	EXPECT_QUAT_NEAR(scaled.get_negated(), Quat(0, -0.6f, 0, 0.8f));
	EXPECT_QUAT_NEAR(Quat().ln(), Quat(0, 0, 0, 0));
	EXPECT_QUAT_NEAR(Quat(0, 0, 0, 0).exp(), Quat());
}

TEST(Quat, Slerp) {
	const Quat from = unit(0.1f, 0.2f, 0.3f, 0.9f);
	const Quat to = unit(-0.4f, 0.1f, 0.5f, 0.6f);
	const Quat opposite = -to; // the same rotation through the other hemisphere

	Quat q = from;
	q.slerp(to, 0);
	EXPECT_QUAT_NEAR(q, from);
	q = from;
	q.slerp(to, 1);
	EXPECT_QUAT_NEAR(q, to);
	q.slerp(from, opposite, 1);
	EXPECT_QUAT_NEAR(q, to); // the shorter path ends at -opposite

	Quat same = from;
	same.slerp(from, 0.3f);
	EXPECT_QUAT_NEAR(same, from);

	// Halfway between no turn and a quarter turn about z is an eighth turn.
	Quat half;
	half.slerp(Quat(), Quat(Vector3(0, 0, 1), real_t(Math_PI / 2)), 0.5f);
	EXPECT_QUAT_NEAR(half, Quat(Vector3(0, 0, 1), real_t(Math_PI / 4)));

	// blend takes the shorter path by negating the weight: the same result.
	for (const Quat &target : { to, opposite }) {
		SCOPED_TRACE(describe(target));
		for (real_t t : { 0.0f, 0.25f, 0.7f, 1.0f }) {
			Quat s, b = from;
			s.slerp(from, target, t);
			b.blend(target, t);
			EXPECT_QUAT_NEAR(b, s);
		}
	}
}

TEST(Quat, TransformEulerAnglesAndAxes) {
	for (const Quat &q : samples) {
		SCOPED_TRACE(describe(q));
		Vector3 v(1, -2, 3);
		q.transform(v);
		EXPECT_VEC3_NEAR(v, Matrix4(q).transform_copy(Vector3(1, -2, 3)));

		// The three columns of its own matrix give the quaternion back.
		Matrix4 m(q);
		Quat axes;
		axes.set_from_axes(m.get_x(), m.get_y(), m.get_z());
		if (axes.dot(q) < 0)
			axes.neg();
		EXPECT_QUAT_NEAR(axes, q);
	}

	const real_t a = 0.4f;
	const real_t s = std::sin(a / 2), c = std::cos(a / 2);
	EXPECT_VEC3_NEAR(Quat(s, 0, 0, c).get_euler_angles(), Vector3(a, 0, 0));
	EXPECT_VEC3_NEAR(Quat(0, s, 0, c).get_euler_angles(), Vector3(0, a, 0));
	EXPECT_VEC3_NEAR(Quat(0, 0, s, c).get_euler_angles(), Vector3(0, 0, a));
	// At the pole the sine may round past 1: still a number.
	Vector3 pole = unit(0, 1, 0, 1).get_euler_angles();
	EXPECT_NEAR(pole.y, Math_PI / 2, 1e-3);
}

TEST(Quat, ComponentArithmetic) {
	const Quat q(1, -2, 3, -4);
	EXPECT_EQ(q.squared(), 30);
	EXPECT_NEAR(q.length(), std::sqrt(30.0), 1e-5);
	EXPECT_EQ(q.dot(Quat(1, 1, 1, 1)), -2);
	EXPECT_EQ(q + Quat(1, 1, 1, 1), Quat(2, -1, 4, -3));
	EXPECT_EQ(q + 1, Quat(2, -1, 4, -3));
	EXPECT_EQ(q - 1, Quat(0, -3, 2, -5));
	EXPECT_EQ(q - q, Quat(0, 0, 0, 0));
	EXPECT_EQ(q * 2, Quat(2, -4, 6, -8));
	EXPECT_EQ(-q, Quat(-1, 2, -3, 4));

	Quat r = q;
	r.abs();
	EXPECT_EQ(r, Quat(1, 2, 3, 4));
	r.neg();
	EXPECT_EQ(r, Quat(-1, -2, -3, -4));
	r.cnj();
	EXPECT_EQ(r, Quat(1, 2, 3, -4));
	r.add(q);
	EXPECT_EQ(r, Quat(2, 0, 6, -8));
	r.sub(q, q);
	EXPECT_TRUE(r.is_zero());
	r.load_identity();
	EXPECT_TRUE(r.is_identity());
	r.load_zero();
	EXPECT_TRUE(r.is_zero());
}
