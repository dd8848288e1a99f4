// The handles that own engine objects.
//
// IRef<T> counts: every handle on an object shares the object's slot (an
// IObjShared record in the slot owner's table) and the slot's refcount is the
// number of such handles. The first handle registers the object with the
// owner and calls init(); the last one to go calls predelete(), gives the
// slot back and deletes the object.
//
// WeakRef<T> does not count: it remembers the slot and the slot's check
// number. The owner raises check on every take and every free, so a weak
// handle sees that its object is gone even after the slot went to another.
//
// Handles of different element types convert through a safe cast: when the
// object is not of the target type it reports and gives a null handle, and
// the source is left as it was.
//
// Invariants: a slot's refcount equals the number of IRef handles holding it
// (apart from the one moment noted in release()); an object's `shared`
// points at its slot exactly while the slot is taken for it; a WeakRef is
// valid exactly while its slot's check still equals its own.
//
// Nothing here is locked: handles are used by one thread at a time.
#pragma once

#include "os/memory.h"
#include "types/iapi/iobj.h"

// The owner singleton's slot for p_iobj; null (with a report) when there is
// no owner or it refuses the object.
IObjShared *iref_register_object(IObj *p_iobj);
// Gives the slot back to the owner and clears the object's `shared`. Without
// an owner it reports and does nothing.
void iref_unregister_object(IObjShared *p_shared);
// "Invalid Type Assignment (safe cast failed)".
void iref_report_failed_cast();

// For a slot marked `toggled`: one of its handles is kept by the object's
// own script value, which keeps the object alive while the script refers to
// it, while the object keeps that value for its overrides. Called with true
// when a second handle comes (someone else holds the object now) and with
// false when the count falls back to 1 (the script value's handle alone is
// left). Installed by the script runtime; it touches no handle.
extern void (*iref_toggle_hook)(IObj *p_object, bool p_held);

// The base of every handle. The script runtime keeps objects in its values
// as IRefBase handles.
class IRefBase {
public:
	// The slot the handle holds; null for a null handle.
	virtual IObjShared *get_shared() const = 0;
	virtual ~IRefBase() {}
};

template <class T>
class IRef : public IRefBase {
	IObjShared *shared = nullptr;

	template <class U>
	friend class IRef;

	// The object's own slot when it already has one; otherwise a new slot
	// from the owner, then init(). An object the owner refuses stays the
	// caller's: neither initialised nor deleted.
	void take(T *p_object) {
		if (!p_object)
			return;
		IObj *obj = p_object;
		if (obj->shared) {
			shared = obj->shared;
			shared->refcount++;
			if (shared->toggled && shared->refcount == 2)
				iref_toggle_hook(obj, true);
			return;
		}
		IObjShared *slot = iref_register_object(obj);
		if (!slot) {
			REPORT("Can't register object!");
			return;
		}
		slot->refcount = 1;
		slot->toggled = false;
		if (!obj->shared)
			obj->shared = slot;
		shared = slot;
		obj->init();
	}

	void switch_to(IObjShared *p_shared) {
		if (p_shared == shared)
			return;
		release();
		if (!p_shared)
			return;
		shared = p_shared;
		shared->refcount++;
		if (shared->toggled && shared->refcount == 2)
			iref_toggle_hook(shared->iobj, true);
	}

	void release() {
		if (!shared)
			return;
		IObjShared *slot = shared;
		shared = nullptr;
		if (slot->refcount > 1) {
			slot->refcount--;
			if (slot->toggled && slot->refcount == 1)
				iref_toggle_hook(slot->iobj, false);
			return;
		}
		// The last handle. Its count stays on the slot while predelete runs,
		// so that handles the hook makes and drops again (a temporary handle
		// on the object itself, say) cannot bring the count to 0 and delete
		// the object under the hook. A handle the hook keeps keeps the object.
		IObj *obj = slot->iobj;
		obj->predelete();
		slot->refcount--;
		if (slot->refcount > 0)
			return;
		iref_unregister_object(slot);
		pool_delete(obj);
	}

	// The source's slot, when its object is a T.
	void cast_from(IObjShared *p_shared) {
		if (!p_shared)
			return;
		if (!dynamic_cast<T *>(p_shared->iobj)) {
			iref_report_failed_cast();
			return;
		}
		switch_to(p_shared);
	}

public:
	IObjShared *get_shared() const override { return shared; }

	bool is_null() const { return !shared; }

	// The object; null, with a report, for a null handle.
	T *ptr() const {
		FAIL_IF_V(!shared, 0);
		return static_cast<T *>(shared->iobj);
	}
	T *operator->() const { return ptr(); }

	// Releases the handle, which is null afterwards.
	void unref() { release(); }

	// Replaces the handle's object by a new T from the static pool.
	void create() {
		T *obj = pool_new(T);
		IRef<T> made(obj);
		// A new object that no slot took is nobody else's: it goes here.
		if (obj && made.is_null())
			pool_delete(obj);
		*this = made;
	}

	IRef &operator=(const IRef &p_other) {
		switch_to(p_other.shared);
		return *this;
	}

	IRef() {}
	IRef(T *p_object) { take(p_object); }
	IRef(const IRef &p_other) { switch_to(p_other.shared); }
	// The safe cast, down (IRef<IObj> to IRef<Leaf>), up or across: the
	// run-time type of the source's object decides.
	template <class U>
	IRef(const IRef<U> &p_other) { cast_from(p_other.shared); }
	~IRef() { release(); }
};

typedef IRef<IObj> IObjRef;

template <class T>
class WeakRef : public IRefBase {
	IObjShared *shared = nullptr; // the slot when the weak handle was made
	Sint32 check = 0; // that slot's check at that moment

	bool is_valid() const { return shared && shared->check == check; }

	// The parameter's name is the report's text: "!shared".
	static IObjShared *shared_of(IObjShared *shared) {
		FAIL_IF_V(!shared, 0);
		return shared;
	}

	void watch(IObjShared *p_shared) {
		shared = p_shared;
		check = p_shared ? p_shared->check : 0;
	}

public:
	// The slot while the weak handle is valid, else null.
	IObjShared *get_shared() const override { return is_valid() ? shared : nullptr; }

	bool is_null() const { return !is_valid(); }

	// The object while valid, else null (no report).
	T *ptr() const { return is_valid() ? static_cast<T *>(shared->iobj) : nullptr; }

	// A new counting handle on the object while valid, else a null one.
	IRef<T> get() const { return IRef<T>(ptr()); }
	operator IRef<T>() const { return get(); }

	WeakRef() {}
	// Null unless the object already has a slot.
	WeakRef(T *p_object) {
		if (p_object)
			watch(static_cast<IObj *>(p_object)->shared);
	}
	WeakRef(const IRef<T> &p_ref) { watch(shared_of(p_ref.get_shared())); }
};
