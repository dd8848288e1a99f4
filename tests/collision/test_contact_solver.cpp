// Contact generation: one case per pair of feature sizes, the clipping cases
// on small squares, and the refusals.
#include <gtest/gtest.h>

#include <string>

#include "collision/contact_solver.h"
#include "tests/collision/collision_test_support.h"
#include "tests/collision/contact_test_support.h"
#include "tests/support/report_recorder.h"

namespace {

// A feature is given by its points, and their number picks the case: one is a vertex, two an edge,
// three or more a polygon whose order gives its winding.
typedef std::vector<Vector3> Feature;

// The square of half side p_half at height p_y, clockwise seen from above,
// so its plane's normal is (0, 1, 0); p_shift moves it along x and z.
Feature square(real_t p_half, real_t p_y, real_t p_shift = 0) {
	return { Vector3(p_shift - p_half, p_y, p_shift - p_half), Vector3(p_shift + p_half, p_y, p_shift - p_half),
		Vector3(p_shift + p_half, p_y, p_shift + p_half), Vector3(p_shift - p_half, p_y, p_shift + p_half) };
}

// Keeps the points and turns the winding, so the plane of a square from above comes out with the
// normal (0, -1, 0).
Feature reversed(Feature p_feature) {
	return Feature(p_feature.rbegin(), p_feature.rend());
}

// Runs the solver with a recorder as the handler and returns the pairs it was given. In each pair
// the first point belongs to p_A and the second to p_B, whichever of the two is the larger
// feature.
std::vector<ContactPair> generate(const Feature &p_A, const Feature &p_B) {
	RecordingContactHandler handler;
	ContactSolver::generate_contacts(&handler, p_A.data(), int(p_A.size()), p_B.data(), int(p_B.size()));
	return handler.pairs;
}

} // namespace

TEST(ContactSolver, EachPairOfFeatureSizesGivesItsContacts) {
	struct Case {
		const char *name;
		Feature A, B;
		std::vector<ContactPair> want;
	};
	const Vector3 p(0, 1, 0);
	// Against the edge from x = 0 to 2, a vertex at x = 0.5 lies a quarter of the way along and
	// lands on (0.5, 0, 0), while x = -1 and x = 3 fall at -0.5 and 1.5 and are held to the ends.
	// Against a polygon, a point 0.1 under its plane is kept and paired with its projection, one
	// 0.1 over is dropped, and one over by 0.000005 still counts as touching. An edge from x = -3
	// to 3 keeps the part from -2 to 2 under the square of half side 2.
	const Case cases[] = {
		{ "vertex, vertex: unchanged", { Vector3(1, 2, 3) }, { Vector3(4, 5, 6) }, { { Vector3(1, 2, 3), Vector3(4, 5, 6) } } },
		{ "vertex, edge shorter than 1e-10: its start", { p }, { Vector3(1, 0, 0), Vector3(1, 0, 1e-11f) }, { { p, Vector3(1, 0, 0) } } },
		{ "vertex, edge, before its start", { Vector3(-1, 1, 0) }, { Vector3(0, 0, 0), Vector3(2, 0, 0) }, { { Vector3(-1, 1, 0), Vector3(0, 0, 0) } } },
		{ "vertex, edge, past its end", { Vector3(3, 1, 0) }, { Vector3(0, 0, 0), Vector3(2, 0, 0) }, { { Vector3(3, 1, 0), Vector3(2, 0, 0) } } },
		{ "vertex, edge, between", { Vector3(0.5f, 1, 0) }, { Vector3(0, 0, 0), Vector3(2, 0, 0) }, { { Vector3(0.5f, 1, 0), Vector3(0.5f, 0, 0) } } },
		{ "edge, vertex", { Vector3(0, 0, 0), Vector3(2, 0, 0) }, { Vector3(3, 1, 0) }, { { Vector3(2, 0, 0), Vector3(3, 1, 0) } } },
		{ "parallel edges: none", { Vector3(0, 1, 0), Vector3(2, 1, 0) }, { Vector3(0, 0, 0), Vector3(2, 0, 0) }, {} },
		{ "crossing edges: one pair on both", { Vector3(0.5f, 1, -1), Vector3(0.5f, 1, 1) }, { Vector3(-1, 0, 0), Vector3(1, 0, 0) },
				{ { Vector3(0.5f, 1, 0), Vector3(0.5f, 0, 0) } } },
		{ "edges crossing past B's end: B's nearer end", { Vector3(3, 1, -1), Vector3(3, 1, 1) }, { Vector3(-1, 0, 0), Vector3(1, 0, 0) },
				{ { Vector3(3, 1, 0), Vector3(1, 0, 0) } } },
		{ "vertex facing a polygon it lies outside: still its projection", { Vector3(5, 1, 5) }, square(1, 0), { { Vector3(5, 1, 5), Vector3(5, 0, 5) } } },
		{ "polygon facing a vertex", square(1, 0), { Vector3(0.5f, -1, 0) }, { { Vector3(0.5f, 0, 0), Vector3(0.5f, -1, 0) } } },
		{ "square 0.1 under a larger one: its corners, projected", square(0.5f, -0.1f), square(2, 0),
				{ { Vector3(-0.5f, -0.1f, -0.5f), Vector3(-0.5f, 0, -0.5f) }, { Vector3(0.5f, -0.1f, -0.5f), Vector3(0.5f, 0, -0.5f) },
						{ Vector3(0.5f, -0.1f, 0.5f), Vector3(0.5f, 0, 0.5f) }, { Vector3(-0.5f, -0.1f, 0.5f), Vector3(-0.5f, 0, 0.5f) } } },
		{ "square 0.1 above it: none", square(0.5f, 0.1f), square(2, 0), {} },
		{ "square within the tolerance above it: kept", square(0.5f, 0.000005f), square(2, 0),
				{ { Vector3(-0.5f, 0, -0.5f), Vector3(-0.5f, 0, -0.5f) }, { Vector3(0.5f, 0, -0.5f), Vector3(0.5f, 0, -0.5f) },
						{ Vector3(0.5f, 0, 0.5f), Vector3(0.5f, 0, 0.5f) }, { Vector3(-0.5f, 0, 0.5f), Vector3(-0.5f, 0, 0.5f) } } },
		{ "coplanar squares: equal points", square(0.5f, 0), square(2, 0),
				{ { Vector3(-0.5f, 0, -0.5f), Vector3(-0.5f, 0, -0.5f) }, { Vector3(0.5f, 0, -0.5f), Vector3(0.5f, 0, -0.5f) },
						{ Vector3(0.5f, 0, 0.5f), Vector3(0.5f, 0, 0.5f) }, { Vector3(-0.5f, 0, 0.5f), Vector3(-0.5f, 0, 0.5f) } } },
		// A = [0, 2]^2 under B = [-1, 1]^2: the overlap [0, 1]^2, one corner
		// A's own, two on B's sides and one B's corner.
		{ "half-overlapping squares: the corners of the overlap", square(1, -0.1f, 1), square(1, 0),
				{ { Vector3(0, -0.1f, 0), Vector3(0, 0, 0) }, { Vector3(1, -0.1f, 0), Vector3(1, 0, 0) },
						{ Vector3(1, -0.1f, 1), Vector3(1, 0, 1) }, { Vector3(0, -0.1f, 1), Vector3(0, 0, 1) } } },
		// Wound the other way, B faces down: A lies under it from above, and
		// the sides still bound the same overlap.
		{ "the clipping polygon's winding turns only its plane", square(1, 0.1f, 1), reversed(square(1, 0)),
				{ { Vector3(0, 0.1f, 0), Vector3(0, 0, 0) }, { Vector3(1, 0.1f, 0), Vector3(1, 0, 0) },
						{ Vector3(1, 0.1f, 1), Vector3(1, 0, 1) }, { Vector3(0, 0.1f, 1), Vector3(0, 0, 1) } } },
		{ "edge crossing a face: cut at its sides", { Vector3(-3, -0.1f, 0), Vector3(3, -0.1f, 0) }, square(2, 0),
				{ { Vector3(-2, -0.1f, 0), Vector3(-2, 0, 0) }, { Vector3(2, -0.1f, 0), Vector3(2, 0, 0) } } },
		{ "face crossed by an edge: the face's points first", square(2, 0), { Vector3(-3, -0.1f, 0), Vector3(3, -0.1f, 0) },
				{ { Vector3(-2, 0, 0), Vector3(-2, -0.1f, 0) }, { Vector3(2, 0, 0), Vector3(2, -0.1f, 0) } } },
		{ "edge leaving a face: cut where it leaves", { Vector3(0, -0.1f, 0), Vector3(3, -0.1f, 0) }, square(2, 0),
				{ { Vector3(0, -0.1f, 0), Vector3(0, 0, 0) }, { Vector3(2, -0.1f, 0), Vector3(2, 0, 0) } } },
		{ "edge beside a face: none", { Vector3(3, -0.1f, -3), Vector3(3, -0.1f, 3) }, square(2, 0), {} },
		{ "edge above a face: none", { Vector3(-3, 0.1f, 0), Vector3(3, 0.1f, 0) }, square(2, 0), {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Made before the call, so a report fails the case, the ones that expect no contacts
		// included: finding none is a normal answer.
		ReportRecorder recorder;
		EXPECT_TRUE(same_pairs(generate(c.A, c.B), c.want));
		EXPECT_TRUE(recorder.messages().empty());
	}
}

TEST(ContactSolver, FeaturesWithoutPointsAreRefused) {
	struct Case {
		int A_count, B_count;
		const char *report;
	};
	const Case cases[] = {
		{ 0, 3, "Condition ' p_A_count<=0 ' failed." },
		{ 3, 0, "Condition ' p_B_count<=0 ' failed." },
		{ -1, 1, "Condition ' p_A_count<=0 ' failed." }, // a circular feature
	};
	// Both features borrow the same four points and each case has one bad count, so the report
	// shows which check refused it.
	const Feature points = square(1, 0);
	for (const Case &c : cases) {
		SCOPED_TRACE(::testing::Message() << c.A_count << ", " << c.B_count);
		RecordingContactHandler handler;
		ReportRecorder recorder;
		ContactSolver::generate_contacts(&handler, points.data(), c.A_count, points.data(), c.B_count);
		EXPECT_EQ(recorder.messages(), std::vector<std::string>{ c.report });
		// A refusal comes before any contact is handed over.
		EXPECT_EQ(handler.calls, 0);
	}

	// Nobody to tell: nothing is computed or reported.
	ReportRecorder recorder;
	// The count of 0 for A would be reported if the counts were looked at first; the silence shows
	// that the missing handler ends the call before that check.
	ContactSolver::generate_contacts(nullptr, points.data(), 0, points.data(), 4);
	EXPECT_TRUE(recorder.messages().empty());
}

// The clipping workspace is shared: a handler that generates contacts from
// inside add_contact would overwrite the points its caller is still walking.
TEST(ContactSolver, AHandlerCannotGenerateContactsFromInside) {
	// The pair from the table above that gives four contacts, so the nested call below is tried
	// four times.
	const Feature under = square(0.5f, -0.1f);
	const Feature over = square(2, 0);
	RecordingContactHandler inner;
	RecordingContactHandler outer;
	// Runs during the outer call, once for each contact it hands over. The nested call has good
	// arguments, so its refusal comes from the call in progress and not from its features.
	outer.on_contact = [&] {
		ContactSolver::generate_contacts(&inner, over.data(), 4, under.data(), 4);
	};
	ReportRecorder recorder;
	ContactSolver::generate_contacts(&outer, under.data(), 4, over.data(), 4);
	// The refused calls leave the outer one's points alone: its four contacts still arrive, and
	// each brought one report.
	EXPECT_EQ(outer.pairs.size(), 4u);
	EXPECT_EQ(inner.calls, 0);
	EXPECT_EQ(recorder.messages(), std::vector<std::string>(4, "Condition ' generating ' failed."));

	// Once the outer call is over, the function serves again.
	outer.on_contact = nullptr;
	// generate makes a handler of its own. If the solver's mark of a call in progress outlived the
	// outer call, this would return no pairs.
	EXPECT_EQ(generate(under, over).size(), 4u);
}
