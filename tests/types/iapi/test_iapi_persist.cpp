/*
 * Checks IAPI_Persist as the registry that gives live objects their slots, makes objects by type
 * name and loads them from a database. A load asks the database for the type, finds the registered
 * instance function, hands it the creation parameters and then lets the database fill the object.
 * An object of a shared type is remembered by its stored ID while it lives. The tests follow this
 * path through an in-memory database and a counting mutex, and compare slots, call counts and the
 * exact reports. The counters are static or global, so they have to be reset before they are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/report_recorder.h"
#include "tests/types/iapi/persist_test_support.h"

namespace {

typedef std::vector<std::string> Lines;

// A shared type: one live object per stored object.
class SharedData : public IAPIData {
public:
	String get_type() const override { return "Shared"; }
	bool is_type(const String &p_type) const override { return p_type == "Shared" || IAPIData::is_type(p_type); }
};

// SetUp sets this back to 0, so a test can compare it with plain numbers.
int shared_made = 0; // objects SharedData's instance function made

IAPIRef make_shared(const String &p_type, const Table<String, Variant> &p_params) {
	shared_made++;
	SharedData *obj = pool_new(SharedData);
	// The creation parameters become properties, so a test can see them.
	for (const String *key = p_params.next(nullptr); key; key = p_params.next(key))
		obj->set(*key, p_params.get(*key));
	return IAPIRef(obj);
}

// Stands for an instance function that fails: it is registered properly but gives a null handle.
IAPIRef make_nothing(const String &p_type, const Table<String, Variant> &p_params) {
	return IAPIRef();
}

// The extra property tells which instance function made an object, which is how a replaced
// registration would show.
IAPIRef make_marked(const String &p_type, const Table<String, Variant> &p_params) {
	IAPIRef obj = IAPIData::instance_func(p_type, p_params);
	obj->set("made_by", Variant("make_marked"));
	return obj;
}

// An engine object that is not an IAPI.
class Plain : public IObj {
public:
	Error serialize(Serializer *p_serializer, unsigned int p_usage) override { return OK; }
	Error deserialize(Deserializer *p_deserializer) override { return OK; }
	ObjID get_ID() const override { return OBJ_INVALID_ID; }
};

Lines names_of(const List<String> &p_list) {
	Lines names;
	for (const List<String>::Iterator *I = p_list.begin(); I; I = I->next())
		names.push_back(utf8_of(I->get()));
	return names;
}

} // namespace

class IAPIPersistTest : public PersistTest {
protected:
	MemoryDB db;

	void SetUp() override {
		// The base SetUp comes first because it makes the registry that the next calls use.
		PersistTest::SetUp();
		shared_made = 0;
		persist->register_type("Shared", make_shared, true);
		persist->set_db(&db);
	}
	void TearDown() override {
		// Runs while the registry still exists; the member itself is destroyed only after
		// TearDown, too late for the values it holds.
		db.clear();
		PersistTest::TearDown();
	}
};

TEST_F(IAPIPersistTest, SlotsAreSearchedFromTheOneTakenLastAndRunOutAt32768) {
	// The first slot after construction, taken again once freed.
	IObjShared *first = make_data().get_shared();
	IAPIRef again = make_data();
	EXPECT_EQ(again.get_shared(), first);

	std::vector<IAPIRef> alive;
	alive.push_back(again);
	// Counting starts at 1 because `again` already has slot 0. Slots lie next to each other, so
	// the object made in round i must be at first + i.
	for (int i = 1; i < IAPI_Persist::MAX_IAPIREFS; i++) {
		alive.push_back(make_data());
		// An assertion and not an expectation, so that one wrong slot does not cause thousands of
		// messages.
		ASSERT_EQ(alive.back().get_shared(), first + i) << "slot " << i;
	}

	ReportRecorder recorder;
	// With the table full the handle stays null. The search reports first, then the caller that
	// got no slot.
	EXPECT_TRUE(make_data().is_null());
	EXPECT_EQ(recorder.messages(), (Lines{ "No more iapi slots left.", "Can't register object!" }));

	// The search wraps past the last slot to the one freed.
	alive[5].unref();
	// The slot taken last was the final one, so a search that did not wrap would find nothing,
	// though slot 5 is free.
	EXPECT_EQ(make_data().get_shared(), first + 5);
}

TEST_F(IAPIPersistTest, OnlyIAPIObjectsGetASlot) {
	Plain *plain = pool_new(Plain);
	ReportRecorder recorder;
	IObjRef ref(plain);
	EXPECT_TRUE(ref.is_null());
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' !p_iobj->is_type(\"IAPI\") ' failed. returned: 0", "Can't register object!" }));
	// The refused handle never took ownership, so the object has to be deleted by hand.
	pool_delete(plain);
}

TEST_F(IAPIPersistTest, TakingAndFreeingASlotHoldTheLock) {
	// Setting up the fixture may have used the lock already, so the tallies start again here.
	// Taking a slot adds one lock and freeing it adds another, which makes 2.
	CountingMutex::reset();
	IAPIRef obj = IAPIRef(pool_new(IAPIData));
	EXPECT_EQ(CountingMutex::locks, 1);
	obj.unref();
	EXPECT_EQ(CountingMutex::locks, 2);
	EXPECT_EQ(CountingMutex::unlocks, 2);

	// Two threads creating objects at once never share a slot.
	const int per_thread = 2000;
	// Each thread fills its own vector, so the test adds no sharing of its own. Two times 2000
	// objects is far below the 32768 slots, so a null handle cannot come from a full table.
	std::vector<IAPIRef> made[2];
	auto create = [&](int p_thread) {
		for (int i = 0; i < per_thread; i++)
			made[p_thread].push_back(IAPIRef(pool_new(IAPIData)));
	};
	std::thread one(create, 0), two(create, 1);
	one.join();
	two.join();
	// A set drops duplicates: if two objects had been given one slot, it would hold fewer than
	// 4000 entries.
	std::set<IObjShared *> slots;
	for (const std::vector<IAPIRef> &list : made) {
		for (const IAPIRef &ref : list) {
			EXPECT_FALSE(ref.is_null());
			slots.insert(ref.get_shared());
		}
	}
	EXPECT_EQ(slots.size(), size_t(2 * per_thread));
	EXPECT_EQ(CountingMutex::locks, CountingMutex::unlocks);
}

TEST_F(IAPIPersistTest, TheRegistryKeepsFirstRegistrationsAndListsSorted) {
	IAPI::MethodInfo hints("create");
	hints.parameters.push_back(IAPI::MethodInfo::ParamInfo(Variant::INT, "size"));
	{
		// The recorder covers just the registrations. Only "IAPIData" is known already, from the
		// fixture, so one report is expected and the other three names are accepted.
		ReportRecorder recorder;
		persist->register_type("Texture", make_shared, false, hints);
		persist->register_type("IAPIData", make_marked);
		persist->register_type("AnimationSet", make_shared);
		persist->register_type("PNGTexture", make_shared, false, IAPI::MethodInfo(), "Texture");
		EXPECT_EQ(recorder.messages(), Lines{ "Condition ' type_info_table.has(p_type) ' failed." });
	}
	// The first instance function stays: no "made_by" property.
	List<IAPI::PropertyInfo> properties;
	persist->instance_type("IAPIData")->get_property_list(&properties);
	EXPECT_EQ(properties.size(), 0);

	List<String> list;
	// The old entry must be gone afterwards, which shows that the list is cleared before it is
	// filled.
	list.push_back("stale");
	persist->get_registered_types(&list);
	EXPECT_EQ(names_of(list), (Lines{ "AnimationSet", "IAPIData", "PNGTexture", "Shared", "Texture" }));
	persist->get_suppliers("Texture", &list);
	Lines suppliers = names_of(list);
	// Sorted here so that the check does not depend on the order of get_suppliers. "PNGTexture"
	// names "Texture" as its last argument when registered, and "Texture" counts as a supplier of
	// itself.
	std::sort(suppliers.begin(), suppliers.end());
	EXPECT_EQ(suppliers, (Lines{ "PNGTexture", "Texture" }));

	IAPI::MethodInfo got = persist->get_creation_param_hints("Texture");
	EXPECT_EQ(utf8_of(got.name), "create");
	ASSERT_EQ(got.parameters.size(), 1);
	EXPECT_EQ(utf8_of(got.parameters[0].name), "size");
}

TEST_F(IAPIPersistTest, UnknownTypesGiveNothing) {
	ReportRecorder recorder;
	EXPECT_TRUE(persist->instance_type("Nope").is_null());
	EXPECT_EQ(utf8_of(persist->get_creation_param_hints("Nope").name), "");
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' !type_info_table.has(p_type) ' failed. returned: IAPIRef()",
										   "Condition ' !type_info_table.has(p_type) ' failed. returned: IAPI::MethodInfo()" }));
}

TEST_F(IAPIPersistTest, ASecondRegistryNeverTakesCharge) {
	MemoryDB other_db;
	IAPI_Persist *second;
	{
		ReportRecorder recorder;
		// The constructor reports that a registry is already in charge and leaves both singletons
		// as they are. The database it was given is not taken over either: get_db() is null.
		second = pool_new(IAPI_Persist(&other_db));
		EXPECT_TRUE(recorder.has("Condition ' IAPI_Persist::singleton && IAPI_Persist::singleton!=this ' failed."));
	}
	EXPECT_EQ(IAPI_Persist::get_singleton(), persist);
	EXPECT_EQ(IObjOwner::get_singleton(), persist);
	EXPECT_EQ(second->get_db(), nullptr);
	// The end of the second registry must not clear singletons that point to the first; taking a
	// slot afterwards proves that the first still works.
	pool_delete(second);
	EXPECT_EQ(IAPI_Persist::get_singleton(), persist);
	EXPECT_EQ(IObjOwner::get_singleton(), persist);
	EXPECT_FALSE(make_data().is_null());
}

TEST_F(IAPIPersistTest, ItsEndReportsTheObjectsStillAlive) {
	// Registered by hand, so no handle points into the table that goes.
	IAPIData lingering;
	// The ID appears in the report, where the object is named by its type and ID as "IAPIData:12".
	lingering.set_ID(12);
	ASSERT_NE(persist->register_object(&lingering), nullptr);
	ReportRecorder recorder;
	pool_delete(persist);
	// Keeps the fixture's pointer from referring to the deleted registry.
	persist = nullptr;
	EXPECT_EQ(recorder.messages(), (Lines{ "IAPIRef still alive: IAPIData:12\n",
										   "*CRITICAL* IAPI_Persist uninitialized before all IAPIRefs were destroyed! *CRITICAL*" }));
	EXPECT_EQ(IAPI_Persist::get_singleton(), nullptr);
	EXPECT_EQ(IObjOwner::get_singleton(), nullptr);
}

TEST_F(IAPIPersistTest, ASharedObjectLoadsOnceWhileItLives) {
	// The two tables arrive by different ways: `params` goes to the instance function when the
	// object is made, `properties` is copied in later by the database's load.
	db.add(3, "Shared").params.set("size", Variant(4));
	db.objects[3].properties.set("name", Variant("crate"));

	IAPIRef a = persist->load(3);
	IAPIRef b = persist->load(3);
	ASSERT_FALSE(a.is_null());
	// The second load finds the live object, so one creation, one read of the parameters and one
	// database load serve both handles.
	EXPECT_EQ(a.ptr(), b.ptr());
	EXPECT_EQ(shared_made, 1);
	EXPECT_EQ(db.get_creation_params_calls, 1);
	EXPECT_EQ(db.load_calls, 1);
	EXPECT_EQ(a->get_ID(), 3);
	EXPECT_EQ(a->get("size").get_int(), 4); // from the creation parameters
	EXPECT_EQ(utf8_of(a->get("name").get_string()), "crate");

	// Both handles have to go. The cache keeps no object alive by itself, so the next load makes a
	// second object and asks the database again.
	a.unref();
	b.unref();
	IAPIRef c = persist->load(3);
	ASSERT_FALSE(c.is_null());
	EXPECT_EQ(shared_made, 2);
	EXPECT_EQ(db.load_calls, 2);
}

TEST_F(IAPIPersistTest, AGivenInstanceNeitherReadsNorFillsTheCache) {
	db.add(3, "Shared").properties.set("name", Variant("crate"));
	IAPIRef cached = persist->load(3);
	ASSERT_FALSE(cached.is_null());

	// Made directly from the pool, so it does not pass through make_shared and the counter stays
	// at 1.
	IAPIRef given = IAPIRef(pool_new(SharedData));
	IAPIRef got = persist->load(3, given);
	EXPECT_EQ(got.ptr(), given.ptr());
	EXPECT_NE(got.ptr(), cached.ptr());
	EXPECT_EQ(given->get_ID(), 3);
	EXPECT_EQ(utf8_of(given->get("name").get_string()), "crate");
	EXPECT_EQ(shared_made, 1);

	// Its end leaves the cache to the live shared object.
	got.unref();
	given.unref();
	// Two objects carried ID 3 for a while. The end of the given one must not remove the entry
	// that belongs to the other.
	EXPECT_EQ(persist->load(3).ptr(), cached.ptr());
	EXPECT_EQ(shared_made, 1);

	// Into a given instance while nothing is cached: still not cached.
	cached.unref();
	IAPIRef second = IAPIRef(pool_new(SharedData));
	EXPECT_EQ(persist->load(3, second).ptr(), second.ptr());
	IAPIRef fresh = persist->load(3);
	// `second` is alive and has ID 3, yet it was not entered in the cache, so this load has to
	// make an object and the count goes from 1 to 2.
	EXPECT_NE(fresh.ptr(), second.ptr());
	EXPECT_EQ(shared_made, 2);
}

// The cache gives a live object for the stored id it was loaded from. Once
// a load into it as a given instance has made it another record, it is not
// that id's object any more, whether it lives on or has gone and left its
// slot to an object of another kind.
TEST_F(IAPIPersistTest, AnObjectLoadedOverIsNoLongerGivenForItsOldId) {
	db.add(3, "Shared").properties.set("name", Variant("crate"));
	db.add(4, "Shared").properties.set("name", Variant("barrel"));
	// The assertion leaves only the lambda, not the test; it protects the lines below it from a
	// null handle.
	auto expect_crate = [](const IAPIRef &p_got) {
		ASSERT_FALSE(p_got.is_null());
		EXPECT_TRUE(p_got->is_type("Shared"));
		EXPECT_EQ(p_got->get_ID(), 3);
		EXPECT_EQ(utf8_of(p_got->get("name").get_string()), "crate");
	};

	IAPIRef first = persist->load(3);
	ASSERT_FALSE(first.is_null());
	// The object cached for 3 is filled from record 4 and stays alive. The next load of 3 must
	// notice this and make a new object, which is the second one made.
	ASSERT_EQ(persist->load(4, first).ptr(), first.ptr());
	IAPIRef again = persist->load(3);
	expect_crate(again);
	EXPECT_NE(again.ptr(), first.ptr());
	EXPECT_EQ(shared_made, 2);

	// Now the newer object is turned into record 4 as well, and its slot address is kept so that
	// its reuse can be recognised after both handles are gone.
	ASSERT_EQ(persist->load(4, again).ptr(), again.ptr());
	IObjShared *slot = again.get_shared();
	first.unref();
	again.unref();
	std::vector<IAPIRef> others;
	// Handles are collected until one lands in the old slot; keeping them alive makes each round
	// take a different slot. The limit of 100 ends the loop if that never happens, and the
	// assertion below then fails.
	while (others.size() < 100 && (others.empty() || others.back().get_shared() != slot))
		others.push_back(make_data());
	ASSERT_EQ(others.back().get_shared(), slot);
	// The old slot now holds a live IAPIData. A cache that looked only at whether the slot is in
	// use would hand that out for ID 3.
	expect_crate(persist->load(3));
	EXPECT_EQ(shared_made, 3);
}

TEST_F(IAPIPersistTest, AnInstanceOfAnotherTypeIsRefusedUnchanged) {
	db.add(3, "Shared").properties.set("name", Variant("crate"));
	IAPIRef plain = make_data();
	ReportRecorder recorder;
	// The type is tested before the instance is touched, so its ID stays invalid, it has no
	// properties and the database's load is not called.
	EXPECT_TRUE(persist->load(3, plain).is_null());
	EXPECT_EQ(recorder.messages(), Lines{ "Condition ' !p_instance->is_type(type) ' failed. returned: IAPIRef()" });
	EXPECT_EQ(plain->get_ID(), OBJ_INVALID_ID);
	List<IAPI::PropertyInfo> properties;
	plain->get_property_list(&properties);
	EXPECT_EQ(properties.size(), 0);
	EXPECT_EQ(db.load_calls, 0);
}

TEST_F(IAPIPersistTest, FailedLoadsGiveNullAndLeaveNoCacheEntry) {
	persist->register_type("Broken", make_nothing);
	db.add(1, "Unregistered");
	db.add(2, "Broken");
	db.add(3, "Shared");
	struct Case {
		const char *name;
		ObjID id;
		Error load_result;
		const char *report;
	};
	// The cases fail at successive stages: the database knows no type for 9, the type of 1 has no
	// registration, the instance function of 2 gives null, and the object of 3 is made but its
	// load returns an error. A failed load gives a null handle and a single report.
	const Case cases[] = {
		{ "no such id", 9, OK, "Condition ' err!=OK ' failed. returned: res" },
		{ "type not registered", 1, OK, "Condition ' !type_info_table.has(type) ' failed. returned: res" },
		{ "instance function gives nothing", 2, OK, "Condition ' res.is_null() ' failed. returned: IAPIRef()" },
		{ "the database cannot fill it", 3, ERR_FILE_CORRUPT, "Condition ' err!=OK ' failed. returned: IAPIRef()" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The in-memory database returns this after copying the properties, so in the last case
		// the object was already filled when it is dropped.
		db.load_result = c.load_result;
		ReportRecorder recorder;
		EXPECT_TRUE(persist->load(c.id).is_null());
		EXPECT_EQ(recorder.messages(), Lines{ c.report });
	}
	// The shared object that failed was not cached: the next load creates.
	db.load_result = OK;
	// The failed case made an object too, so the check looks for one more than the present count
	// instead of a fixed number.
	int made = shared_made;
	EXPECT_FALSE(persist->load(3).is_null());
	EXPECT_EQ(shared_made, made + 1);
}

TEST_F(IAPIPersistTest, LoadsByPathLockAgainInside) {
	db.add(4, "IAPIData").properties.set("k", Variant(2));
	db.paths["levels/one"] = 4;
	CountingMutex::reset();
	IAPIRef obj = persist->load("levels/one");
	ASSERT_FALSE(obj.is_null());
	EXPECT_EQ(obj->get_ID(), 4);
	EXPECT_EQ(obj->get("k").get_int(), 2);
	// Loading by path takes the lock and then loads by ID, which takes it again on the same
	// thread. The mutex therefore has to be re-entrant, and equal tallies show that it is fully
	// released.
	EXPECT_GE(CountingMutex::locks, 2);
	EXPECT_EQ(CountingMutex::locks, CountingMutex::unlocks);
}

TEST_F(IAPIPersistTest, SavesGoToTheDatabaseAndNothingWorksWithoutOne) {
	IAPIRef obj = make_data({ { "a", Variant(1) } });
	db.save_result = ERR_FILE_CANT_WRITE;
	// The database's error comes back unchanged.
	EXPECT_EQ(persist->save("x", obj), ERR_FILE_CANT_WRITE);
	EXPECT_EQ(db.save_calls, 1);

	persist->set_db(nullptr);
	ReportRecorder recorder;
	// 3 is the value of the ERR_UNCONFIGURED named in the report. All three calls stop at the
	// missing database.
	EXPECT_EQ(persist->save("x", obj), 3);
	EXPECT_TRUE(persist->load(0).is_null());
	EXPECT_TRUE(persist->load("x").is_null());
	EXPECT_EQ(recorder.messages(), (Lines{ "Condition ' !db ' failed. returned: ERR_UNCONFIGURED", "Condition ' !db ' failed. returned: IAPIRef()",
										   "Condition ' !db ' failed. returned: IAPIRef()" }));
}

// The database hears where each outermost load begins and ends, around every
// call of it, nested loads included, whatever the load's outcome.
IAPIRef load_of_seven(const String &p_type, const Table<String, Variant> &p_params) {
	// An instance function is not handed the registry, so it goes through the singleton. The
	// handle to 7 is dropped at once; only the nested load matters.
	IAPI_Persist::get_singleton()->load(7);
	return IAPIData::instance_func(p_type, p_params);
}

TEST_F(IAPIPersistTest, TheDatabaseHearsWhereEachOuterLoadBeginsAndEnds) {
	persist->register_type("IAPIData", IAPIData::instance_func);
	persist->register_type("Outer", load_of_seven);
	db.add(7, "IAPIData");
	db.add(8, "Outer");
	db.paths["outer"] = 8;

	EXPECT_FALSE(persist->load(7).is_null());
	EXPECT_EQ(db.load_begin_calls, 1);
	EXPECT_EQ(db.load_end_calls, 1);
	// The database notes this number inside get_type, so 1 shows that load_begin came before the
	// first question about the object.
	EXPECT_EQ(db.open_brackets_at_get_type, 1);

	EXPECT_FALSE(persist->load("outer").is_null()); // loads 7 while it is made
	// One call from the load of 7 above, one for 8 and one for the 7 nested in it make 3. The
	// begin and end counts rise only to 2, since the nested load opens no bracket of its own.
	EXPECT_EQ(db.get_type_calls, 3);
	EXPECT_EQ(db.load_begin_calls, 2);
	EXPECT_EQ(db.load_end_calls, 2);

	ReportRecorder recorder;
	EXPECT_TRUE(persist->load(99).is_null());
	// The unknown ID fails at the first question, and the bracket is still closed: both counts go
	// from 2 to 3.
	EXPECT_EQ(db.load_begin_calls, 3);
	EXPECT_EQ(db.load_end_calls, 3);
}
