// Test support for engine objects and their handles: a slot owner with its
// own small table, a chain of test classes Base <- Mid <- Leaf (and an
// unrelated Other) that count what the handles do to them, and a fixture that
// installs the pools and the owner and checks that every test gives back all
// the static-pool blocks it took.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/types/signals/signal_test_support.h"
#include "types/iapi/iref.h"

// A slot owner like the real one in what the handles see: the lowest free
// slot is given, check is raised on every take and every free. It accepts any
// IObj unless told to refuse. The table is the fixture's, so a test can end
// the owner while handles still point into it.
class TestSlotOwner : public IObjOwner {
public:
	enum { SLOTS = 4 };

	IObjShared *slots; // SLOTS records, not owned
	bool refuse = false;
	int registered = 0;
	int unregistered = 0;
	std::vector<std::string> *log = nullptr; // "register", "unregister" when set

	void lock() override {}
	void unlock() override {}
	IObjShared *register_object(IObj *p_iobj) override;
	void unregister_object(IObjShared *p_iobj) override;

	// The table index of p_slot, -1 when it is not one of ours.
	int index_of(const IObjShared *p_slot) const;

	explicit TestSlotOwner(IObjShared *p_slots) :
			slots(p_slots) {}
};

// Base keeps class-wide tallies of the hooks and destructions, and an
// optional log shared with the owner, so a test can read the order of events.
class Base : public IObj {
public:
	static int inits;
	static int predeletes;
	static int destroyed;
	static std::vector<std::string> *log;
	// Run from predelete when set; gets the object being released.
	static void (*predelete_hook)(Base *p_self);
	static void reset_tallies();

	ObjID id = OBJ_INVALID_ID;
	int received = 0; // values delivered to on_value

	void on_value(int p_value) { received += p_value; }

	static String get_type_static() { return "Base"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || IObj::is_type(p_type); }
	Error serialize(Serializer *p_serializer, unsigned int p_usage) override { return OK; }
	Error deserialize(Deserializer *p_deserializer) override { return OK; }
	ObjID get_ID() const override { return id; }
	void init() override;
	void predelete() override;

	~Base() override;
};

class Mid : public Base {
public:
	static String get_type_static() { return "Mid"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || Base::is_type(p_type); }
};

class Leaf : public Mid {
public:
	static String get_type_static() { return "Leaf"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || Mid::is_type(p_type); }
};

// Unrelated to the chain; stored under another name than its type.
class Other : public IObj {
public:
	static String get_type_static() { return "Other"; }
	String get_type() const override { return get_type_static(); }
	bool is_type(const String &p_type) const override { return p_type == get_type_static() || IObj::is_type(p_type); }
	String persist_as() const override { return "Stored"; }
	Error serialize(Serializer *p_serializer, unsigned int p_usage) override { return OK; }
	Error deserialize(Deserializer *p_deserializer) override { return OK; }
	ObjID get_ID() const override { return OBJ_INVALID_ID; }
};

class IObjTest : public SignalPoolTest {
protected:
	IObjShared slot_table[TestSlotOwner::SLOTS];
	TestSlotOwner *owner = nullptr;
	int blocks_at_start = 0;

	IObjShared *slot(int p_index) { return &slot_table[p_index]; }
	// Ends the owner early; TearDown then has nothing to end.
	void remove_owner();

	void SetUp() override;
	void TearDown() override;
};
