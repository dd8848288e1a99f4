/*
 * Checks that IAPI_Layer answers by sending its questions out as signals, and that IAPIData keeps
 * plain values by path. Handler objects stand for the layers of a class: they are connected in
 * order, and an answer travels through a reference that a later handler may overwrite. Handlers
 * share one log, so the order of their calls can be compared as a whole. The last test follows an
 * object made by type name from its creation to the return of its memory.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_recorder.h"
#include "tests/types/iapi/persist_test_support.h"
#include "types/iapi/iapi_layer.h"

namespace {

typedef std::vector<std::string> Lines;

// One layer of a class: answers for the one path and method it knows, and
// writes down what it was asked.
class Handler : public SignalTarget {
public:
	std::string path; // the property this layer knows
	Variant value; // what it answers for it
	Lines *log;

	Handler(const char *p_path, const Variant &p_value, Lines *p_log) :
			path(p_path), value(p_value), log(p_log) {}

	// The order in which handlers are connected is the order in which they are called, and so
	// decides whose answer stands.
	void connect_to(IAPI_Layer *p_layer) {
		p_layer->set_signal.connect(Method2<const String &, const Variant &>(this, &Handler::on_set));
		p_layer->get_signal.connect(Method2<const String &, Variant &>(this, &Handler::on_get));
		p_layer->get_property_list_signal.connect(Method1<List<IAPI::PropertyInfo> *>(this, &Handler::on_list));
		p_layer->get_property_hint_signal.connect(Method2<const String &, IAPI::PropertyHint &>(this, &Handler::on_hint));
		p_layer->call_signal.connect(Method3<const String &, const List<Variant> &, Variant &>(this, &Handler::on_call));
		p_layer->get_method_list_signal.connect(Method1<List<IAPI::MethodInfo> *>(this, &Handler::on_methods));
		p_layer->init_signal.connect(Method(this, &Handler::on_init));
		p_layer->predelete_signal.connect(Method(this, &Handler::on_predelete));
	}

	// Logs every path it is given, its own or not, and does not change `value`; a get after a set
	// still gives the value from the constructor.
	void on_set(const String &p_path, const Variant &p_value) { log->push_back(path + " set " + utf8_of(p_path) + "=" + utf8_of(p_value.get_string())); }
	// For a foreign path the reference is left as it is, so that an answer from another handler
	// survives.
	void on_get(const String &p_path, Variant &r_value) {
		if (utf8_of(p_path) == path)
			r_value = value;
	}
	void on_list(List<IAPI::PropertyInfo> *p_list) { p_list->push_back(IAPI::PropertyInfo(value.get_type(), path.c_str())); }
	void on_hint(const String &p_path, IAPI::PropertyHint &r_hint) {
		if (utf8_of(p_path) == path)
			r_hint = IAPI::PropertyHint(IAPI::PropertyHint::HINT_RANGE, "0,10");
	}
	// Answers with the number of arguments, which shows that the whole list arrived: two arguments
	// to "count_name" give 2.
	void on_call(const String &p_method, const List<Variant> &p_params, Variant &r_result) {
		if (utf8_of(p_method) == "count_" + path)
			r_result = Variant(p_params.size());
	}
	void on_methods(List<IAPI::MethodInfo> *p_list) { p_list->push_back(IAPI::MethodInfo(("count_" + path).c_str())); }
	void on_init() { log->push_back(path + " init"); }
	void on_predelete() { log->push_back(path + " predelete"); }
};

class ChangeWatcher : public SignalTarget {
public:
	Lines changed;
	void on_changed(const String &p_path) { changed.push_back(utf8_of(p_path)); }
};

} // namespace

class IAPILayerTest : public PersistTest {};

TEST_F(IAPILayerTest, WithoutHandlersItAnswersNothingButStillSignalsChanges) {
	IAPI_Layer layer;
	ChangeWatcher watcher;
	layer.property_changed_signal.connect(Method1<const String &>(&watcher, &ChangeWatcher::on_changed));
	ReportRecorder recorder;
	layer.set("nobody/knows", Variant(1));
	EXPECT_EQ(watcher.changed, Lines{ "nobody/knows" });
	EXPECT_EQ(layer.get("nobody/knows").get_type(), Variant::NIL);
	EXPECT_EQ(layer.call("anything", List<Variant>()).get_type(), Variant::NIL);
	EXPECT_EQ(layer.get_property_hint("x").type, IAPI::PropertyHint::HINT_NONE);
	List<IAPI::PropertyInfo> properties;
	layer.get_property_list(&properties);
	EXPECT_EQ(properties.size(), 0);
	EXPECT_EQ(recorder.count(), 0u);
	EXPECT_TRUE(layer.is_type("IAPI_Layer"));
	EXPECT_TRUE(layer.is_type("IAPI"));
	EXPECT_EQ(utf8_of(layer.get_type()), "IAPI_Layer");
}

TEST_F(IAPILayerTest, EveryLayerAnswersInTurnAndTheLastOneWins) {
	Lines log;
	IAPI_Layer *layer = pool_new(IAPI_Layer);
	// Two handlers know "size". The first answers 1 and the second overwrites it with 2, so get()
	// gives 2; the third ignores that path.
	Handler base("size", Variant(1), &log), top("size", Variant(2), &log), extra("name", Variant("n"), &log);
	base.connect_to(layer);
	top.connect_to(layer);
	extra.connect_to(layer);
	ChangeWatcher watcher;
	layer->property_changed_signal.connect(Method1<const String &>(&watcher, &ChangeWatcher::on_changed));

	// Taking the object into its first handle is what sends the init signal, so the handlers have
	// to be connected before this point to hear it.
	IAPIRef ref(layer);
	EXPECT_EQ(log, (Lines{ "size init", "size init", "name init" }));
	log.clear();

	EXPECT_EQ(layer->get("size").get_int(), 2);
	EXPECT_EQ(utf8_of(layer->get("name").get_string()), "n");
	layer->set("size", Variant(5));
	// A set reaches all three handlers, including the one that knows only "name", while the change
	// is signalled just once.
	EXPECT_EQ(log, (Lines{ "size set size=5", "size set size=5", "name set size=5" }));
	EXPECT_EQ(watcher.changed, Lines{ "size" });

	List<IAPI::PropertyInfo> properties;
	layer->get_property_list(&properties);
	// The lists are joined without merging: "size" appears twice and "name" is third. The
	// assertion stops the test before an index past the end is read.
	ASSERT_EQ(properties.size(), 3);
	EXPECT_EQ(utf8_of(properties[2].path), "name");
	EXPECT_EQ(properties[2].type, Variant::STRING);
	EXPECT_EQ(layer->get_property_hint("name").type, IAPI::PropertyHint::HINT_RANGE);

	List<Variant> params;
	params.push_back(Variant(1));
	params.push_back(Variant(2));
	EXPECT_EQ(layer->call("count_name", params).get_int(), 2);
	List<IAPI::MethodInfo> methods;
	layer->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 3);

	log.clear();
	// This is the only handle, so the object ends here, after its handlers have heard the
	// predelete signal. The raw `layer` pointer must not be used afterwards.
	ref.unref();
	EXPECT_EQ(log, (Lines{ "size predelete", "size predelete", "name predelete" }));
}

TEST_F(IAPILayerTest, DataKeepsOneValuePerPath) {
	IAPIData data;
	data.set("a", Variant(1));
	data.set("a", Variant(2));
	EXPECT_EQ(data.get("a").get_int(), 2);
	List<IAPI::PropertyInfo> properties;
	data.get_property_list(&properties);
	// The second set replaced the value instead of adding a second entry, so the path is listed
	// once.
	ASSERT_EQ(properties.size(), 1);
	EXPECT_EQ(utf8_of(properties[0].path), "a");
	EXPECT_EQ(properties[0].type, Variant::INT);
	EXPECT_EQ(properties[0].usage_flags, 7u);
	EXPECT_TRUE(data.is_type("IAPIData"));
	EXPECT_TRUE(data.is_type("IAPI"));

	ReportRecorder recorder;
	EXPECT_EQ(data.get("never").get_type(), Variant::NIL);
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !data.has(p_path) ' failed. returned: Variant()" });
}

TEST_F(IAPILayerTest, DataMadeByTypeNameIsManagedAndGoesWithItsHandle) {
	// The count is taken before the object exists. Finding the same number at the end shows that
	// the object and its stored property gave all their blocks back.
	int blocks = static_pool->get_block_count();
	IAPIRef data = persist->instance_type("IAPIData");
	ASSERT_FALSE(data.is_null());
	EXPECT_NE(data.get_shared(), nullptr);
	EXPECT_EQ(utf8_of(data->get_type()), "IAPIData");
	data->set("a", Variant("x"));
	// A weak reference does not keep the object alive, so it turns null as soon as the only handle
	// lets go.
	WeakRef<IAPI> watch(data);
	data.unref();
	EXPECT_TRUE(watch.is_null());
	EXPECT_EQ(static_pool->get_block_count(), blocks);
}
