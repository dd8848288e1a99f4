/*
 * Checks methods that carry a bound last argument: a method built from one of the next arity and a
 * datum passes its call's arguments on and appends the datum. Handler turns what arrives into log
 * strings, so a test builds adapters, calls them directly or through a Signal, and compares the
 * log. Ownership is checked beside it, by SharedDatum's count and by the number of pool blocks.
 * The base block count has to be taken before the objects under test exist, or their blocks would
 * not show as growth.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/types/signals/signal_test_support.h"
#include "types/signals/signals.h"

namespace {

struct Item {
	int row;
};

// A receiver whose handlers write their arguments down as text, so comparing one string checks
// both the values and their order.
struct Handler : SignalTarget {
	std::vector<std::string> log;
	int datum_counts = 0; // the share count the last datum showed
	const String::CharType *text_units = nullptr;
	const String *text_ref = nullptr;

	void on_cell(double p_v, Item *p_item, int p_column) {
		log.push_back(std::to_string(int(p_v)) + "/" + (p_item ? std::to_string(p_item->row) : "null") + "/" + std::to_string(p_column));
	}
	// Takes the datum by value, so the count it records includes the parameter itself.
	void on_slot0(SharedDatum p_datum) {
		datum_counts = p_datum.get_count();
		log.push_back("slot" + std::to_string(p_datum.get_value()));
	}
	void on_int_slot(int p_v, SharedDatum p_datum) {
		datum_counts = p_datum.get_count();
		log.push_back(std::to_string(p_v) + "/slot" + std::to_string(p_datum.get_value()));
	}
	void on_ptr(int p_v, Item *p_item) { log.push_back(std::to_string(p_v) + "/" + (p_item ? std::to_string(p_item->row) : "null")); }
	// Each argument takes one decimal digit, so 1, 2, 3, 4 logs as 1234 and a swap would show.
	void on_3_ints(int p_a, int p_b, int p_c, int p_d) { log.push_back(std::to_string(p_a * 1000 + p_b * 100 + p_c * 10 + p_d)); }
	void on_int0(int p_datum) { log.push_back("int" + std::to_string(p_datum)); }
	void on_3(int p_a, bool p_b, void *p_c, int p_datum) {
		log.push_back(std::to_string(p_a) + (p_b ? "t" : "f") + (p_c ? "p" : "0") + "/" + std::to_string(p_datum));
	}
	void on_text(String p_text, int p_datum) {
		text_units = p_text.c_str();
		log.push_back(p_text.utf8().get_data() + std::string("/") + std::to_string(p_datum));
	}
	// The text comes by reference, so its address tells whether the caller's own object got
	// through both the signal and the adapter.
	void on_ref_text(const String &p_text, SharedDatum p_datum) {
		text_ref = &p_text;
		log.push_back("ref/slot" + std::to_string(p_datum.get_value()));
	}
	void on_plain_text(String p_text) { log.push_back(p_text.utf8().get_data()); }
	void on_6(unsigned long p_a, unsigned long p_b, bool p_c, bool p_d, int p_e, int p_datum) {
		log.push_back(std::to_string(p_a) + "," + std::to_string(p_b) + (p_c ? "t" : "f") + (p_d ? "t" : "f") + std::to_string(p_e) + "/" + std::to_string(p_datum));
	}
};

class BindTest : public SignalPoolTest {
protected:
	void SetUp() override {
		SignalPoolTest::SetUp();
		// The counter is static and would carry drops over from an earlier test.
		SharedDatum::dropped = 0;
	}
};

} // namespace

// The last parameter is bound first. A call to outer with 5.0 adds &item and calls inner, which
// adds 3 and calls plain, so on_cell gets (5.0, &item, 3).
TEST_F(BindTest, StackedAdaptersAppendTheirDatumsInOrder) {
	Handler h;
	Item item = { 12 };
	Method3<double, Item *, int> plain(&h, &Handler::on_cell);
	Method2<double, Item *> inner(plain, 3); // column
	Method1<double> outer(inner, &item);
	EXPECT_EQ(outer.get_instance(), plain.get_target());
	EXPECT_EQ(outer.get_instance(), static_cast<SignalTarget *>(&h));

	Signal<Method1<double>> edited;
	ASSERT_GE(edited.connect(outer), 0);
	EXPECT_EQ(h.get_connection_count(&edited), 1); // registered under the real receiver
	edited.call(5.0);
	EXPECT_EQ(h.log, std::vector<std::string>({ "5/12/3" }));
}

// A copy owns a clone of the whole adapter chain, so freeing the source, with both adapters it
// held, must not affect it.
TEST_F(BindTest, CloneOutlivesItsSource) {
	Handler h;
	Item item = { 4 };
	Method1<double> *source = pool_new(Method1<double>(Method2<double, Item *>(Method3<double, Item *, int>(&h, &Handler::on_cell), 8), &item));
	Method1<double> copy = *source;
	pool_delete(source);
	copy.call(1.0);
	EXPECT_EQ(h.log, std::vector<std::string>({ "1/4/8" }));
}

TEST_F(BindTest, SharedDatumCountFollowsTheConnection) {
	Handler h;
	int base = blocks();
	SharedDatum slot(9);
	SharedDatum other_copy = slot;
	const int c = slot.get_count();
	ASSERT_EQ(c, 2);

	Signal<Method1<int>> sig;
	int id;
	{
		// Both methods end with this block; from then on the connection's clone is what still
		// holds the datum.
		Method2<int, SharedDatum> plain(&h, &Handler::on_int_slot);
		Method1<int> bound(plain, slot);
		id = sig.connect(bound);
		ASSERT_GE(id, 0);
	}
	EXPECT_EQ(slot.get_count(), c + 1);
	// The connection record, the receiver's back-reference and one adapter.
	EXPECT_EQ(blocks(), base + 1 + 3); // the shared count, then those three

	sig.call(1);
	EXPECT_EQ(h.log, std::vector<std::string>({ "1/slot9" }));
	// The count is read while the parameter lives, so it is at least 4; how many copies are made
	// on the way is left open.
	EXPECT_GT(h.datum_counts, c + 1); // the handler got a copy of its own
	EXPECT_EQ(slot.get_count(), c + 1);

	sig.disconnect(id);
	EXPECT_EQ(slot.get_count(), c);
	EXPECT_EQ(blocks(), base + 1);
	EXPECT_EQ(SharedDatum::dropped, 0);
}

// Once slot goes out of scope the connection is the sole holder. Copies made for the call raise
// the count from 1 and bring it back, so the drop comes with clear().
TEST_F(BindTest, LastReleaseDropsTheSharedValue) {
	Handler h;
	Signal<Method> sig;
	{
		SharedDatum slot(3);
		sig.connect(Method(Method1<SharedDatum>(&h, &Handler::on_slot0), slot));
	}
	sig.call();
	EXPECT_EQ(h.log, std::vector<std::string>({ "slot3" }));
	EXPECT_EQ(SharedDatum::dropped, 0);
	sig.clear();
	EXPECT_EQ(SharedDatum::dropped, 1);
}

// Binding over an empty method still makes an adapter, so is_bound() is true although there is no
// receiver to call.
TEST_F(BindTest, EmptyInnerMethodCallsNothing) {
	SharedDatum slot(1);
	Method1<int> bound(Method2<int, SharedDatum>(), slot);
	ASSERT_TRUE(bound.is_bound());
	EXPECT_EQ(bound.get_instance(), nullptr);
	bound.call(5);
	EXPECT_EQ(slot.get_count(), 2); // the call's copy is gone again
}

// One signal per adapter kind, each delivering the signal's values and then
// the datum; a null pointer datum arrives as it is.
TEST_F(BindTest, EveryAdapterKindDeliversItsDatum) {
	// Outlives the signals in the inner block, so the counts after it show what their destructors
	// left behind.
	Handler h;
	Item item = { 6 };
	int base = blocks();
	{
		Signal<Method> s0;
		Signal<Method1<int>> s1;
		Signal<Method2<int, int>> s2;
		Signal<Method3<int, bool, void *>> s3;
		Signal<Method5<unsigned long, unsigned long, bool, bool, int>> s5;

		s0.connect(Method(Method1<int>(&h, &Handler::on_int0), 5));
		s1.connect(Method1<int>(Method2<int, Item *>(&h, &Handler::on_ptr), &item));
		s1.connect(Method1<int>(Method2<int, Item *>(&h, &Handler::on_ptr), nullptr));
		// Bound inside out: 4 becomes the fourth argument, then 3 the third, so call(1, 2) gives
		// 1234.
		s2.connect(Method2<int, int>(Method3<int, int, int>(Method4<int, int, int, int>(&h, &Handler::on_3_ints), 4), 3));
		s3.connect(Method3<int, bool, void *>(Method4<int, bool, void *, int>(&h, &Handler::on_3), 2));
		s5.connect(Method5<unsigned long, unsigned long, bool, bool, int>(
				Method6<unsigned long, unsigned long, bool, bool, int, int>(&h, &Handler::on_6), 1));

		s0.call();
		s1.call(7);
		s2.call(1, 2);
		s3.call(8, true, &item);
		s5.call(65, 0, false, true, 9);
	}
	EXPECT_EQ(h.log, std::vector<std::string>({ "int5", "7/6", "7/null", "1234", "8tp/2", "65,0ft9/1" }));
	EXPECT_EQ(h.get_signal_count(), 0);
	EXPECT_EQ(blocks(), base);
}

namespace {

// "path:line, type: expression" with a real line number.
::testing::AssertionResult described_as(const std::string &p_description, const std::string &p_path, const std::string &p_expression) {
	std::string head = p_path + ":";
	std::string tail = ", type: " + p_expression;
	// The strict size test comes first: it leaves room for at least one character between head and
	// tail and keeps the subtraction in the next compare from wrapping.
	bool ok = p_description.size() > head.size() + tail.size() && p_description.compare(0, head.size(), head) == 0 &&
			p_description.compare(p_description.size() - tail.size(), tail.size(), tail) == 0;
	if (ok) {
		std::string line = p_description.substr(head.size(), p_description.size() - head.size() - tail.size());
		ok = line.find_first_not_of("0123456789") == std::string::npos;
	}
	if (ok)
		return ::testing::AssertionSuccess();
	return ::testing::AssertionFailure() << "\"" << p_description << "\" is not " << p_path << ":<line>" << tail;
}

} // namespace

// The pool's log shows one description per allocation, in order. This pins both their text and how
// many a bind, a copy and a connect make.
TEST_F(BindTest, AllocationDescriptions) {
	Handler h;
	DescriptionLog &d = pool->descriptions;

	struct Case {
		const char *what;
		std::function<void()> bind_and_copy; // makes the adapter, then one clone
		const char *bound;
		const char *cloned;
	};
	// Bind2to3 wraps an empty method: the adapter is allocated whether or not there is something
	// to call.
	const Case cases[] = {
		{ "Bind0to1", [&] { Method m(Method1<int>(&h, &Handler::on_int0), 1); Method copy(m); },
				"Bind0to1<P1>(p_method1,p_data1)", "Bind0to1<P1>(method,data1)" },
		{ "Bind1to2", [&] { Method1<int> m(Method2<int, Item *>(&h, &Handler::on_ptr), nullptr); Method1<int> copy(m); },
				"(Bind1to2<P1, TBind>)(p_method, p_data)", "(Bind1to2<P1,P2>)(method, data)" },
		{ "Bind2to3", [&] { Method2<int, int> m(Method3<int, int, int>(), 1); Method2<int, int> copy(m); },
				"(Bind2to3<P1,P2, TBind>)(p_method, p_data)", "(Bind2to3<P1,P2,P3>)(method, data)" },
		{ "Bind3to4", [&] { Method3<int, bool, void *> m(Method4<int, bool, void *, int>(&h, &Handler::on_3), 1); Method3<int, bool, void *> copy(m); },
				"(Bind3to4<P1,P2,P3, TBind>)(p_method, p_data)", "(Bind3to4<P1,P2,P3,P4>)(method, data)" },
		{ "Bind5to6", [&] {
			 Method5<unsigned long, unsigned long, bool, bool, int> m(Method6<unsigned long, unsigned long, bool, bool, int, int>(&h, &Handler::on_6), 1);
			 Method5<unsigned long, unsigned long, bool, bool, int> copy(m); },
				"(Bind5to6<P1,P2,P3,P4,P5, TBind>)(p_method, p_data)", "(Bind5to6<P1,P2,P3,P4,P5,P6>)(method, data)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		d.clear();
		c.bind_and_copy();
		// One entry for the adapter and one for its clone; a third would mean a hidden extra copy.
		ASSERT_EQ(d.size(), 2u);
		EXPECT_TRUE(described_as(d[0], "types/signals/method.h", c.bound));
		EXPECT_TRUE(described_as(d[1], "types/signals/bind.h", c.cloned));
	}

	// A bound connection: the receiver's back-reference, the connection
	// record, and the record's clone of the adapter.
	Signal<Method1<int>> sig;
	Method1<int> m(Method2<int, Item *>(&h, &Handler::on_ptr), nullptr);
	// Cleared after m is built, so its own adapter is not among the three.
	d.clear();
	ASSERT_GE(sig.connect(m), 0);
	ASSERT_EQ(d.size(), 3u);
	EXPECT_TRUE(described_as(d[0], "types/signals/signal_target.cpp", "Connection"));
	EXPECT_TRUE(described_as(d[1], "types/signals/signals.h", "Connection"));
	EXPECT_TRUE(described_as(d[2], "types/signals/bind.h", "(Bind1to2<P1,P2>)(method, data)"));
}

TEST_F(BindTest, StringSignalsKeepTheCallersReferenceCount) {
	Handler h;
	String text("chat");
	SharedDatum slot(2);
	// text and slot already own their blocks here, so the signals must bring the total back to
	// this.
	int base = blocks();
	{
		Signal<Method1<String>> by_value;
		Signal<Method1<const String &>> by_ref;
		by_value.connect(Method1<String>(Method2<String, int>(&h, &Handler::on_text), 3));
		by_value.connect(Method1<String>(&h, &Handler::on_plain_text));
		by_ref.connect(Method1<const String &>(Method2<const String &, SharedDatum>(&h, &Handler::on_ref_text), slot));

		by_value.call(text);
		by_ref.call(text);
		EXPECT_EQ(h.text_units, text.c_str()); // shared with the caller, not copied out
		EXPECT_EQ(h.text_ref, &text);
		EXPECT_EQ(slot.get_count(), 2);
	}
	EXPECT_EQ(h.log, std::vector<std::string>({ "chat/3", "chat", "ref/slot2" }));
	EXPECT_EQ(slot.get_count(), 1);
	EXPECT_EQ(blocks(), base);
	// Comes after the signals are gone, when text should be the last holder. The check writes to
	// text, so it would itself end any sharing.
	EXPECT_TRUE(holds_block_alone(text));
}
