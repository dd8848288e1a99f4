// How a holder of a plain pointer to an object it does not own learns that
// the object went. Objects that scripts or other objects keep that way
// (engine objects, GUI frames and windows, the map data) tell of their end
// from their destructor:
//
//   ~Window()
//     notify_object_narrowed(this, "GUI::Window", "GUI::Window")
//                              first, where the teardown runs handlers:
//                              scripts may use it as a GUI::Window alone
//     gone_watches.end()       each GoneWatch on it turns null, then calls
//                              its holder back
//     ... the object's own teardown ...
//     notify_object_gone(this, "GUI::Window")
//                              last: the script layer turns every script
//                              value of the object, and every value that
//                              points into it, into a dead reference
//
// The script layer fills object_gone_hook while it has an interpreter state
// open; without one a notice costs a null test, and this library knows
// nothing of scripts. A GoneWatch and the list it is on belong to the main
// thread, like the objects that keep them.
#pragma once

#include <atomic>

#include "types/signals/method.h"

// p_family is the name under which scripts know the root of the object's
// class tree ("IObj", "GUI::Frame"): script values of the object were made
// under a class of that tree.
typedef void (*ObjectGoneHook)(const void *p_object, const char *p_family);
// Atomic because objects end on every thread, while the script layer sets
// the hook on its own.
extern std::atomic<ObjectGoneHook> object_gone_hook;

inline void notify_object_gone(const void *p_object, const char *p_family) {
	ObjectGoneHook hook = object_gone_hook.load(std::memory_order_relaxed);
	if (hook)
		hook(p_object, p_family);
}

// p_object, of the class tree p_family, is from here on only a p_class: its
// destructors have come down to p_class's, and the parts of the classes
// derived from it are gone. A destructor that runs handlers (a frame's
// deleted_signal, a container's children's, a window's frames') says so
// before it runs them: the script layer then lets its values of the object
// call only p_class's methods, so that a handler cannot reach a part that
// is gone (a line edit's text, from its frame's deleted_signal).
typedef void (*ObjectNarrowedHook)(const void *p_object, const char *p_family, const char *p_class);
extern std::atomic<ObjectNarrowedHook> object_narrowed_hook;

inline void notify_object_narrowed(const void *p_object, const char *p_family, const char *p_class) {
	ObjectNarrowedHook hook = object_narrowed_hook.load(std::memory_order_relaxed);
	if (hook)
		hook(p_object, p_family, p_class);
}

class GoneWatchList;

class GoneWatchBase {
	friend class GoneWatchList;

	void *object = nullptr; // null once the object went, or when none is watched
	GoneWatchList *list = nullptr; // the watched object's; null exactly when object is
	GoneWatchBase *prev = nullptr;
	GoneWatchBase *next = nullptr;
	Method on_gone; // empty: the holder only finds the pointer null

	void unlink();

protected:
	void watch(void *p_object, GoneWatchList *p_list);
	void *get_object() const { return object; }

	explicit GoneWatchBase(const Method &p_on_gone) :
			on_gone(p_on_gone) {}
	~GoneWatchBase() { unlink(); }

public:
	// A copy would be a second holder the first one's callback knows nothing of.
	GoneWatchBase(const GoneWatchBase &) = delete;
	GoneWatchBase &operator=(const GoneWatchBase &) = delete;
};

// GoneWatch<T>: a plain T * that turns null when its object ends. T keeps a
// GoneWatchList that get_gone_watches() gives and that its destructor ends.
// p_on_gone runs once the pointer is null; it must not destroy the watch.
template <class T>
class GoneWatch : public GoneWatchBase {
public:
	void set(T *p_object) { watch(p_object, p_object ? &p_object->get_gone_watches() : nullptr); }
	T *get() const { return static_cast<T *>(get_object()); }

	GoneWatch &operator=(T *p_object) {
		set(p_object);
		return *this;
	}
	operator T *() const { return get(); }
	T *operator->() const { return get(); }

	GoneWatch(T *p_object = nullptr, const Method &p_on_gone = Method()) :
			GoneWatchBase(p_on_gone) { set(p_object); }
};

// The watches on one object, which the object keeps as a member and ends
// first thing in its destructor.
class GoneWatchList {
	friend class GoneWatchBase;

	GoneWatchBase *first = nullptr;

public:
	// Every watch turns null and leaves the list, then its callback runs;
	// a callback may set or clear any watch, on this list too.
	void end();

	GoneWatchList() {}
	// In case the owner's destructor did not end it: the watches still turn
	// null, though only after the owner's own teardown.
	~GoneWatchList() { end(); }

	GoneWatchList(const GoneWatchList &) = delete;
	GoneWatchList &operator=(const GoneWatchList &) = delete;
};
