/*
 * Tests Vector's contents, error reports and memory use together. The pool of the fixture counts
 * blocks and can be told to refuse allocations, while a ReportRecorder collects the failure
 * messages raised after it is constructed. A typical test builds a vector, makes valid and invalid
 * calls, then compares the elements and the exact message list, so a missing, extra or reordered
 * report fails it. Refusal switches are set just before the calls meant to fail and cleared before
 * the vector is used further.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "types/string/rstring.h"
#include "types/vector.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/report_recorder.h"

namespace {

class VectorTest : public FailingPoolTest {};

// Copies the elements into standard types so that EXPECT_EQ compares content and order at once. It
// reads valid indices only, so calling it between failing calls adds no report to a recorder.
std::vector<std::string> items(const Vector<String> &p_vector) {
	std::vector<std::string> result;
	for (int i = 0; i < p_vector.size(); i++)
		result.push_back(p_vector[i].utf8().get_data());
	return result;
}

Vector<String> make(std::initializer_list<const char *> p_texts) {
	Vector<String> v;
	for (const char *t : p_texts)
		v.push_back(t);
	return v;
}

// Counts live objects. Copy construction must count too, or destroying copies would drive the
// total below the real number; assignment creates no object and leaves it alone. The counter is
// static, so tests reset it first.
struct Traced {
	static int alive;
	Traced() { alive++; }
	Traced(const Traced &) { alive++; }
	Traced &operator=(const Traced &) = default;
	~Traced() { alive--; }
};
int Traced::alive = 0;

} // namespace

TEST_F(VectorTest, EmptyVectorOwnsNothing) {
	Vector<int> v;
	EXPECT_EQ(v.size(), 0);
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(pool->get_block_count(), 0);
}

TEST_F(VectorTest, InsertAndRemove) {
	Vector<String> v = make({ "a", "b", "c" });
	ReportRecorder recorder;
	EXPECT_EQ(v.insert(0, "x"), OK);
	// The size is 4 after the first insert, so position 4 appends. With five elements position 5
	// would still be valid, and 6 is the first refused.
	EXPECT_EQ(v.insert(4, "y"), OK);
	EXPECT_EQ(items(v), (std::vector<std::string>{ "x", "a", "b", "c", "y" }));
	EXPECT_EQ(v.insert(6, "z"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(v.insert(-1, "z"), ERR_INVALID_PARAMETER);
	v.remove(0);
	EXPECT_EQ(items(v), (std::vector<std::string>{ "a", "b", "c", "y" }));
	v.remove(4);
	v.remove(-1);
	EXPECT_EQ(items(v), (std::vector<std::string>{ "a", "b", "c", "y" }));
	EXPECT_EQ(v.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(items(v), (std::vector<std::string>{ "a", "b", "c", "y" }));
	std::vector<std::string> want = {
		"Index p_pos out of size (size()+1).",
		"Index p_pos out of size (size()+1).",
		"Index p_index out of size (element_count).",
		"Index p_index out of size (element_count).",
		"Condition ' p_size<0 ' failed. returned: ERR_INVALID_PARAMETER",
	};
	EXPECT_EQ(recorder.messages(), want);

	// An element of the vector itself, copied in before the block moves.
	v.push_back(v[0]);
	// The push left a, b, c, y, a, so v[4] is the appended "a"; inserting it at 1 shifts b and
	// everything after it.
	v.insert(1, v[4]);
	EXPECT_EQ(items(v), (std::vector<std::string>{ "a", "a", "b", "c", "y", "a" }));
}

TEST_F(VectorTest, BadIndicesReportAndChangeNothing) {
	Vector<String> v = make({ "a" });
	ReportRecorder recorder;
	EXPECT_TRUE(v.get(-1).empty());
	v.set(1, "x");
	String &bad = v[1];
	EXPECT_TRUE(bad.empty());
	// A write through the reference from a failed index must neither reach an element nor show up
	// in the next failed read.
	bad = "scribbled";
	const Vector<String> &view = v;
	EXPECT_TRUE(view[-1].empty()); // reset before each such return
	EXPECT_EQ(items(v), (std::vector<std::string>{ "a" }));
	EXPECT_EQ(recorder.count(), 4u);
	for (const std::string &m : recorder.messages())
		EXPECT_EQ(m, "Condition ' p_index<0 || p_index>=element_count ' failed. returned: aux");
}

TEST_F(VectorTest, PtrGivesTheElementsInOrderAndNullWhenEmpty) {
	Vector<Sint32> v;
	EXPECT_EQ(v.ptr(), nullptr);
	for (int i = 0; i < 4; i++)
		v.push_back(i * 10);
	const Sint32 *elements = v.ptr();
	ASSERT_NE(elements, nullptr);
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(elements[i], v.get(i));
	v.resize(0);
	EXPECT_EQ(v.ptr(), nullptr);
}

TEST_F(VectorTest, BlockIsExactlyTheElements) {
	Vector<Sint32> v;
	for (int i = 0; i < 5; i++)
		v.push_back(i);
	// Five elements of 4 bytes make 20, which leaves no room for a header or spare capacity.
	// Removing one must shrink the block to 16.
	EXPECT_EQ(Memory::get_static_mem_usage(), 20);
	v.remove(2);
	EXPECT_EQ(Memory::get_static_mem_usage(), 16);
	EXPECT_EQ(v.get(2), 3);

	Traced::alive = 0;
	{
		Vector<Traced> traced;
		traced.resize(3);
		EXPECT_EQ(Traced::alive, 3);
		traced.resize(0);
		EXPECT_EQ(Traced::alive, 0);
		EXPECT_EQ(pool->get_block_count(), 1); // only v's block
		// Leaves two objects alive so that the destructor at the end of the scope has something to
		// destroy.
		traced.resize(2);
		EXPECT_EQ(Traced::alive, 2);
	}
	EXPECT_EQ(Traced::alive, 0);
}

TEST_F(VectorTest, CopiesAreIndependent) {
	Vector<String> a = make({ "a", "b" });
	Vector<String> b(a);
	Vector<String> c = make({ "x", "y", "z" });
	// The target holds more elements than the source, so assignment must also drop the surplus
	// "z".
	c = a;
	b.set(0, "changed");
	EXPECT_EQ(items(a), (std::vector<std::string>{ "a", "b" }));
	EXPECT_EQ(items(b), (std::vector<std::string>{ "changed", "b" }));
	EXPECT_EQ(items(c), (std::vector<std::string>{ "a", "b" }));
}

TEST_F(VectorTest, FailedGrowthMovesNothing) {
	Vector<String> v = make({ "a", "b" });
	ReportRecorder recorder;
	pool->fail_realloc = true;
	EXPECT_EQ(v.insert(0, "x"), ERR_OUT_OF_MEMORY);
	EXPECT_TRUE(v.push_back("y"));
	EXPECT_EQ(v.resize(3), ERR_OUT_OF_MEMORY);
	pool->fail_realloc = false;
	EXPECT_EQ(items(v), (std::vector<std::string>{ "a", "b" }));
	// Three failing calls give four reports, because push_back reports the failure of its inner
	// resize as well as its own.
	std::vector<std::string> want = {
		"Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY",
		"Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY",
		"Condition ' resize(element_count+1) ' failed. returned: true",
		"Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY",
	};
	EXPECT_EQ(recorder.messages(), want);

	recorder.clear();
	Vector<int> empty;
	// An empty vector has no block to reallocate, so its growth takes the plain allocation path,
	// which needs this separate switch and reports ptr rather than ptrnew.
	pool->fail_from = pool->allocations;
	EXPECT_EQ(empty.resize(4), ERR_OUT_OF_MEMORY);
	pool->fail_from = -1;
	EXPECT_EQ(empty.size(), 0);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !ptr ' failed. returned: ERR_OUT_OF_MEMORY" }));
}

TEST_F(VectorTest, FailedShrinkKeepsTheOldBlockAtTheNewSize) {
	Traced::alive = 0;
	Vector<Traced> v;
	v.resize(4);
	ReportRecorder recorder;
	pool->fail_realloc = true;
	// Unlike a failed growth, a failed shrink returns an error although the size has already
	// changed.
	EXPECT_EQ(v.resize(1), ERR_OUT_OF_MEMORY);
	pool->fail_realloc = false;
	EXPECT_EQ(v.size(), 1);
	EXPECT_EQ(Traced::alive, 1); // the cut elements are destroyed once and no longer counted
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY" }));
	v.resize(0);
	EXPECT_EQ(Traced::alive, 0);
	EXPECT_EQ(pool->get_block_count(), 0);
}

TEST_F(VectorTest, SizesBeyondThePoolAreRefusedNotWrapped) {
	ReportRecorder recorder;
	Vector<Sint64> v;
	EXPECT_EQ(v.resize(INT_MAX), ERR_OUT_OF_MEMORY); // 2^34 bytes
	v.push_back(1);
	// In 32 bits this byte count would wrap to 0 and look like a tiny request. The push before it
	// gave the vector a block, so this call tests reallocation, where the first tested allocation.
	EXPECT_EQ(v.resize(1 << 29), ERR_OUT_OF_MEMORY); // exactly 2^32 bytes
	EXPECT_EQ(v.size(), 1);
	EXPECT_EQ(v.get(0), 1);
	std::vector<std::string> want = {
		"Condition ' !ptr ' failed. returned: ERR_OUT_OF_MEMORY",
		"Condition ' !ptrnew ' failed. returned: ERR_OUT_OF_MEMORY",
	};
	EXPECT_EQ(recorder.messages(), want);
}
