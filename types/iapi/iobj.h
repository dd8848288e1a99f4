// IObj: the root of every engine object. It gives the object its type name,
// a type test that follows the class chain, the hooks the handles call when
// the object becomes managed (init) and when its last handle goes
// (predelete), and the pair that writes it to a byte stream and reads it back.
//
// Lifecycle: constructed unmanaged (`shared` null) -> the first IRef takes
// it: the slot owner gives it a slot, init() -> handles come and go -> the
// last handle: predelete(), the slot goes back, the object is deleted through
// the static pool. An object taken by a handle is never deleted any other way.
//
// Every class deriving from IObj answers the same pair: get_type() gives its
// own name, is_type() accepts that name and otherwise asks its base, and a
// static get_type_static() gives the same name. Script-defined classes
// override these, which is why they are virtual.
//
// This file also holds the slot record (IObjShared) and the interface of the
// slot owner (IObjOwner) that the handles in iref.h work with.
#pragma once

#include "types/signals/signal_target.h"
#include "types/string/rstring.h"
#include "types/typedefs.h"

class Serializer;
class Deserializer;
class IObj;

// Names a stored object in the object database; OBJ_INVALID_ID when the
// object is not stored.
typedef Sint32 ObjID;
enum {
	OBJ_INVALID_ID = -1
};

// One handle slot, a record in the slot owner's table. The owner sets `iobj`
// and raises `check` when it gives the slot to an object, and clears `iobj`
// and raises `check` again when the slot comes back; the handles keep
// `refcount`. A weak handle that remembered `check` therefore sees the change
// even when the slot has since gone to another object.
struct IObjShared {
	IObj *iobj = nullptr; // null while the slot is free
	Sint32 refcount = 0; // IRef handles sharing the slot
	Sint32 check = 0; // +1 per take and per free; only the owner's constructor resets it
	// Set while one of the handles is kept by the object's own script value
	// (iref_toggle_hook): the handles then tell when the count rises to 2
	// and when it falls back to 1.
	bool toggled = false;
};

// The keeper of the handle slots. One at a time: the constructor makes the
// new owner the singleton unless another one already is (reported), and only
// the singleton's destructor leaves the engine without an owner.
class IObjOwner {
	static IObjOwner *singleton;

public:
	// Null when no owner exists.
	static IObjOwner *get_singleton();

	// The owner's own lock. No handle operation takes it.
	virtual void lock() = 0;
	virtual void unlock() = 0;
	// A free slot given to p_iobj (iobj set, check raised), or null when the
	// owner cannot or will not manage the object.
	virtual IObjShared *register_object(IObj *p_iobj) = 0;
	// Takes the slot back (iobj cleared, check raised).
	virtual void unregister_object(IObjShared *p_iobj) = 0;

	IObjOwner();
	virtual ~IObjOwner();
};

class IObj : public SignalTarget {
	// The object's slot while it is managed, else null. Written only by the
	// handle code, which is why it is private and the handles are friends.
	IObjShared *shared = nullptr;

	template <class T>
	friend class IRef;
	template <class T>
	friend class WeakRef;
	friend void iref_unregister_object(IObjShared *p_shared);

public:
	static String get_type_static();

	virtual String get_type() const;
	// Exact, case-sensitive: IObj accepts only "IObj".
	virtual bool is_type(const String &p_type) const;
	// The name the object is stored and re-created under.
	virtual String persist_as() const;
	virtual Error serialize(Serializer *p_serializer, unsigned int p_usage) = 0;
	virtual Error deserialize(Deserializer *p_deserializer) = 0;
	// Called once, right after the first handle has registered the object.
	virtual void init();
	// Called when the last handle goes, before the slot is freed and the
	// object deleted. A handle made here keeps the object alive.
	virtual void predelete();
	virtual ObjID get_ID() const = 0;

	IObj() {}
	// Disconnects the object from every signal (through SignalTarget) and
	// tells the script layer it went (gone_notice.h).
	virtual ~IObj();

	// A copy would share the original's slot pointer: objects are not copied.
	IObj(const IObj &) = delete;
	IObj &operator=(const IObj &) = delete;
};
