/*
 * Checks the behaviour IAPI gives its subclasses, through a small class that lists a table of
 * properties and logs its set() calls. The writing cases run sample objects into a recording
 * serializer whose lines are shared with the error reports; the reading cases feed a script and
 * look at what reaches set() or the parameter table. The last tests build small graphs of objects
 * that refer to each other and compare the stored IDs the dependency walk gathers. Objects in
 * those graphs hold handles to one another, so a ring has to be broken by hand at the end of its
 * test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/report_recorder.h"
#include "tests/types/iapi/iobj_test_support.h"
#include "tests/types/iapi/stream_doubles.h"
#include "types/iapi/iapi.h"

namespace {

typedef IAPI::PropertyInfo PI;
typedef std::vector<std::string> Lines;

// An object whose properties are a table of (record, value) kept by the
// test; set() writes down each call.
class PropertyTable : public IAPI {
public:
	struct Property {
		PI info;
		Variant value;
	};
	std::vector<Property> properties;
	Lines sets; // "a int 1", one per set()

	String get_type() const override { return "PropertyTable"; }
	bool is_type(const String &p_type) const override { return p_type == "PropertyTable" || IAPI::is_type(p_type); }

	// Only logs the call and leaves the table alone, so the result of a deserialize shows in
	// `sets` and not through get().
	void set(String p_path, const Variant &p_value) override {
		sets.push_back(std::string(p_path.utf8().get_data()) + " " + describe_value(p_value));
	}
	Variant get(String p_path) override {
		for (const Property &p : properties) {
			if (p.info.path == p_path)
				return p.value;
		}
		return Variant();
	}
	void get_property_list(List<PropertyInfo> *p_list) override {
		for (const Property &p : properties)
			p_list->push_back(p.info);
	}

	// The record takes its type from the value, so the two agree; a NIL value gives a record of
	// type NIL.
	void add(const char *p_path, const Variant &p_value, Uint32 p_usage = PI::USAGE_DEFAULT) {
		properties.push_back({ PI(p_value.get_type(), p_path, p_usage), p_value });
	}
};

// The object of the serialization cases: "a" (INT 1, usage 7), "" (usage
// 4), "n" (NIL, usage 7) and "m" (INT 2, usage 32).
void fill_sample(PropertyTable &p_obj) {
	p_obj.add("a", Variant(1), 7);
	p_obj.properties.push_back({ PI(Variant::INT, "", 4), Variant(5) });
	p_obj.add("n", Variant(), 7);
	p_obj.add("m", Variant(2), 32);
}

// Reports go into the same lines as the recording serializer's calls, so a
// test sees their order.
Lines *report_lines = nullptr;
// The sink signature has no room for a context pointer, so the target lines come from
// report_lines. While that is null, reports are dropped.
void log_report(const char *p_file, int p_line, const char *p_message) {
	if (report_lines)
		report_lines->push_back(std::string("report ") + p_message);
}

// Swaps the error sink for its own lifetime and puts the previous one back, even when a test
// returns early. Declare it after the lines it writes to, so that it is destroyed first and the
// sink cannot point at a dead vector.
struct ReportsInto {
	ErrorSinkFunc previous;
	explicit ReportsInto(Lines *p_lines) {
		previous = error_sink;
		report_lines = p_lines;
		error_sink = log_report;
	}
	~ReportsInto() {
		error_sink = previous;
		report_lines = nullptr;
	}
};

class IAPITest : public IObjTest {};

} // namespace

TEST_F(IAPITest, RecordFlagsAndDefaults) {
	EXPECT_EQ(PI::USAGE_DEFAULT, 7);
	// 7 is 4 + 2 + 1 and 11 is 8 + 2 + 1, so the two masks have the bits 2 and 1 in common.
	EXPECT_EQ(PI::USAGE_SERIALIZE, 11);
	PI info;
	EXPECT_EQ(info.type, Variant::NIL);
	EXPECT_TRUE(info.path.empty());
	EXPECT_EQ(info.usage_flags, 7u);

	// The default value comes before the description in the arguments.
	IAPI::PropertyHint hint(IAPI::PropertyHint::HINT_RANGE, "0,1", 0.5, "gain");
	// The checks read a copy, so they cover the constructor's argument order and the copying of
	// all four fields at once.
	IAPI::PropertyHint copy = hint;
	EXPECT_EQ(copy.type, 1);
	EXPECT_EQ(copy.hint, "0,1");
	EXPECT_EQ(copy.description, "gain");
	EXPECT_EQ(copy.default_value.get_type(), Variant::REAL);
	EXPECT_EQ(copy.default_value.get_real(), 0.5);

	IAPI::MethodInfo method("play");
	EXPECT_EQ(method.name, "play");
	EXPECT_EQ(method.parameters.size(), 0);
	EXPECT_EQ(method.return_type, Variant::NIL);
	IAPI::MethodInfo::ParamInfo param;
	EXPECT_EQ(param.type, Variant::NIL);
	EXPECT_EQ(param.hint.type, IAPI::PropertyHint::HINT_NONE);
}

TEST_F(IAPITest, DefaultsOfAClassWithoutOverrides) {
	PropertyTable obj;
	// The recorder shows that the defaults are silent: an unknown path or method gives an empty
	// answer without a report.
	ReportRecorder recorder;
	IAPI::PropertyHint hint = obj.get_property_hint("anything");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_NONE);
	EXPECT_TRUE(hint.hint.empty());
	EXPECT_TRUE(hint.description.empty());
	EXPECT_EQ(hint.default_value.get_type(), Variant::NIL);
	EXPECT_EQ(obj.call("anything", List<Variant>()).get_type(), Variant::NIL);
	List<IAPI::MethodInfo> methods;
	obj.get_method_list(&methods);
	EXPECT_TRUE(methods.empty());
	EXPECT_TRUE(recorder.messages().empty());

	EXPECT_EQ(obj.get_ID(), OBJ_INVALID_ID);
	obj.set_ID(12);
	EXPECT_EQ(obj.get_ID(), 12);
	EXPECT_TRUE(obj.is_type("IAPI"));
	EXPECT_TRUE(obj.is_type("IObj"));
	// Type names are compared with their case.
	EXPECT_FALSE(obj.is_type("iapi"));
}

TEST_F(IAPITest, ChangedSignalCarriesThePath) {
	// The listener is declared before the object, so it outlives the signal that is connected to
	// it.
	struct Listener : SignalTarget {
		Lines paths;
		void on_changed(const String &p_path) { paths.push_back(p_path.utf8().get_data()); }
	} listener;
	PropertyTable obj;
	obj.property_changed_signal.connect(Method1<const String &>(&listener, &Listener::on_changed));
	obj.call_changed_signal("light/color");
	EXPECT_EQ(listener.paths, Lines{ "light/color" });
}

TEST_F(IAPITest, SerializeWritesTheTypeNameThenThePairsTheMaskSelects) {
	PropertyTable sample;
	fill_sample(sample);
	PropertyTable empty;
	struct Case {
		const char *name;
		PropertyTable *obj;
		unsigned int usage;
		Lines lines;
	};
	// The database mask meets usage 7 and the creation mask meets 32, so the first picks "a" and
	// "n" and the second picks "m". "n" passes the mask but has no value: it is reported, and not
	// even its path is written, as a path without a value would put a reader out of step. The
	// closing empty string is the mark on which deserialize stops, which is why an empty path
	// can't be written as a property.
	const Case cases[] = {
		// "m" does not meet the mask and is skipped silently; the empty
		// path is reported although its usage does not meet the mask either.
		{ "sample, database mask", &sample, PI::USAGE_DATABASE,
				{ "string PropertyTable",
						"string a", "variant int 1",
						"report Condition ' path==\"\" ' failed. Continuing..:",
						"report Condition ' v.get_type() == Variant::NIL ' failed. Continuing..:",
						"string " } },
		{ "sample, creation mask", &sample, PI::USAGE_CREATION_PARAM,
				{ "string PropertyTable",
						"report Condition ' path==\"\" ' failed. Continuing..:",
						"string m", "variant int 2",
						"string " } },
		{ "no properties", &empty, PI::USAGE_SERIALIZE, { "string PropertyTable", "string " } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RecordingSerializer out;
		Lines lines;
		out.log = &lines;
		ReportsInto reports(&lines);
		EXPECT_EQ(c.obj->serialize(&out, c.usage), OK);
		EXPECT_EQ(lines, c.lines);
	}
}

TEST_F(IAPITest, CreationParamsAreWrittenWithoutTypeNameOrNilTest) {
	PropertyTable sample;
	fill_sample(sample);
	PropertyTable with_nil;
	// "c" meets the creation mask and is written although its value is NIL, where serialize would
	// report it. "x" has the default flags alone and is left out. The sample's empty path causes
	// no report here, since its usage 4 does not meet the mask.
	with_nil.add("c", Variant(), PI::USAGE_CREATION_PARAM | PI::USAGE_DEFAULT);
	with_nil.add("x", Variant(3));
	struct Case {
		const char *name;
		PropertyTable *obj;
		Lines lines;
	};
	const Case cases[] = {
		{ "sample", &sample, { "string m", "variant int 2", "string " } },
		{ "a NIL parameter", &with_nil, { "string c", "variant void", "string " } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RecordingSerializer out;
		Lines lines;
		out.log = &lines;
		ReportsInto reports(&lines);
		EXPECT_EQ(c.obj->serialize_creation_params(&out), OK);
		EXPECT_EQ(lines, c.lines);
	}
}

TEST_F(IAPITest, DeserializeHandsEveryPairToSetUntilTheEmptyPath) {
	struct Case {
		const char *name;
		std::vector<ScriptStep> script;
		Lines sets;
		size_t steps_left;
	};
	// The steps left over show where reading stopped. In "no pairs" the script has three strings:
	// the first is taken as the type name, the second is the empty path that ends the pairs, and
	// "after" stays unread, which leaves 1.
	const Case cases[] = {
		{ "pairs in stream order",
				{ script_string("PropertyTable"), script_string("b"), script_value(Variant("x")), script_string("a"),
						script_value(Variant(1)), script_string("") },
				{ "b String x", "a int 1" }, 0 },
		// The type name is read and ignored, even when it looks like a path.
		{ "no pairs", { script_string("a"), script_string(""), script_string("after") }, {}, 1 },
		// A path the class does not list still reaches set().
		{ "an unknown path", { script_string("T"), script_string("nowhere"), script_value(Variant()), script_string("") },
				{ "nowhere void" }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PropertyTable obj;
		ScriptedDeserializer in({});
		in.script = c.script;
		EXPECT_EQ(obj.deserialize(&in), OK);
		EXPECT_EQ(obj.sets, c.sets);
		EXPECT_EQ(in.steps_left(), c.steps_left);
		EXPECT_FALSE(in.has_run_short());
	}
}

TEST_F(IAPITest, CreationParamsAreAddedToTheTable) {
	Table<String, Variant> params;
	// The table starts with two entries to show that reading merges: "kept" stays, "m" changes
	// from a string to INT 2 and "size" is new, which makes 3. The script opens directly with a
	// path, matching serialize_creation_params, which writes no type name.
	params.set("kept", Variant(9));
	params.set("m", Variant("old"));
	ScriptedDeserializer in({ script_string("m"), script_value(Variant(2)), script_string("size"), script_value(Variant(0.25)),
			script_string("") });
	EXPECT_EQ(IAPI::deserialize_creation_params(&in, params), OK);
	EXPECT_EQ(in.steps_left(), 0u);
	EXPECT_EQ(params.size(), 3);
	EXPECT_EQ(params.get("kept").get_int(), 9);
	EXPECT_EQ(params.get("m").get_type(), Variant::INT);
	EXPECT_EQ(params.get("m").get_int(), 2);
	EXPECT_EQ(params.get("size").get_real(), 0.25);
}

namespace {

// Objects for the dependency walks: each is managed (taken by handles held in
// the Variants that refer to it), so each is made from the static pool.
PropertyTable *make_node(ObjID p_id) {
	PropertyTable *node = pool_new(PropertyTable);
	node->set_ID(p_id);
	return node;
}

Variant ref_to(IObj *p_obj) {
	return Variant(IObjRef(p_obj));
}

// Copies the list into a vector with its order and duplicates intact, so one comparison covers
// both.
std::vector<ObjID> dependencies_of(IAPI *p_obj) {
	List<ObjID> list;
	p_obj->get_dependency_list(&list);
	std::vector<ObjID> ids;
	for (const List<ObjID>::Iterator *I = list.begin(); I; I = I->next())
		ids.push_back(I->get());
	return ids;
}

} // namespace

TEST_F(IAPITest, AnUnstoredObjectStandsForTheStoredObjectsItRefersTo) {
	// The root lives on the stack and must not be given to a handle; only the objects it refers to
	// are managed.
	PropertyTable root;
	IAPIRef stored = make_node(7);
	IAPIRef unstored = make_node(OBJ_INVALID_ID);
	static_cast<PropertyTable *>(unstored.ptr())->add("to", ref_to(stored.ptr()));
	root.add("count", Variant(3));
	root.add("link", ref_to(unstored.ptr()));
	// Stored IDs come once per reference, even the same object twice.
	root.add("again", ref_to(stored.ptr()));
	// The first 7 comes through the unstored object, which adds no ID of its own, and the second
	// from "again". The integer in "count" adds nothing.
	EXPECT_EQ(dependencies_of(&root), (std::vector<ObjID>{ 7, 7 }));
	// Emptying the tables releases their handles while the objects they refer to are still held by
	// the locals.
	root.properties.clear();
	static_cast<PropertyTable *>(unstored.ptr())->properties.clear();
}

TEST_F(IAPITest, ArraysAreSearchedOneLevelDeep) {
	IAPIRef first = make_node(7);
	IAPIRef deep = make_node(8);
	Variant inner(Variant::VARIANT_ARRAY, 1);
	inner.array_set(0, ref_to(deep.ptr()));
	Variant outer(Variant::VARIANT_ARRAY, 3);
	outer.array_set(0, ref_to(first.ptr()));
	outer.array_set(1, Variant(5));
	outer.array_set(2, inner);
	PropertyTable root;
	root.add("list", outer);
	// Element 0 gives 7 and the integer is passed over. Object 8 is missing because it sits in an
	// array inside the array, which the walk does not open.
	EXPECT_EQ(dependencies_of(&root), std::vector<ObjID>{ 7 });
}

TEST_F(IAPITest, AnObjectThatIsNoIAPIIsReportedAndSkipped) {
	IObjRef other = pool_new(Other);
	IAPIRef stored = make_node(4);
	PropertyTable root;
	root.add("other", Variant(other));
	root.add("stored", ref_to(stored.ptr()));
	ReportRecorder recorder;
	EXPECT_EQ(dependencies_of(&root), std::vector<ObjID>{ 4 });
	// The failed cast gives one report and no ID, and the walk goes on to the next property, which
	// gives 4.
	EXPECT_EQ(recorder.messages(), Lines{ "Invalid Type Assignment (safe cast failed)" });
}

// root -> a -> b -> a (and b -> root): without a record of the visited
// objects the walk would never end.
TEST_F(IAPITest, UnstoredObjectsThatReferToEachOtherEndTheWalk) {
	IAPIRef root = make_node(OBJ_INVALID_ID);
	IAPIRef a = make_node(OBJ_INVALID_ID);
	IAPIRef b = make_node(OBJ_INVALID_ID);
	IAPIRef stored = make_node(7);
	PropertyTable *r = static_cast<PropertyTable *>(root.ptr());
	PropertyTable *pa = static_cast<PropertyTable *>(a.ptr());
	PropertyTable *pb = static_cast<PropertyTable *>(b.ptr());
	r->add("a", ref_to(pa));
	pa->add("b", ref_to(pb));
	pa->add("stored", ref_to(stored.ptr()));
	pb->add("a", ref_to(pa));
	pb->add("root", ref_to(r));
	pb->add("stored", ref_to(stored.ptr()));

	// Starting at r, the walk enters a and then b, and each of those two refers to the stored
	// object once, hence two sevens. The references from b back to a and to the root are cut off
	// because both were visited already.
	EXPECT_EQ(dependencies_of(r), (std::vector<ObjID>{ 7, 7 }));
	// A second walk starts afresh.
	EXPECT_EQ(dependencies_of(pb), (std::vector<ObjID>{ 7, 7 }));

	// The handles in the properties hold each other: break the ring.
	r->properties.clear();
	// Clearing r alone is not enough: a and b refer to each other, and their handles would keep
	// both alive after the locals are gone.
	pa->properties.clear();
	pb->properties.clear();
}
