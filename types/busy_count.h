// How many of an object's own calls are running that go on with the object
// after they have run code that may try to free it (a script's override, a
// script's handler), nested ones included. While any runs, a script may not
// free the object (the script bindings ask is_busy); an owner that lets go
// of it meanwhile (Lua's collector) hands over how to free it, which the end
// of the outermost call then does.
#pragma once

class BusyCount {
	int count = 0;
	// Null unless an owner let go of the object while it was busy.
	void (*idle_release)(void *) = nullptr;
	void *idle_release_object = nullptr;

public:
	bool is_busy() const { return count > 0; }
	// p_release(p_object) frees the object once the outermost call ended.
	void set_idle_release(void *p_object, void (*p_release)(void *)) {
		idle_release_object = p_object;
		idle_release = p_release;
	}

	void begin() { count++; }
	// Ends one call. The end of the outermost may free the object, and this
	// count with it: nothing of either is touched after.
	void end() {
		if (--count > 0 || !idle_release)
			return;
		void (*release)(void *) = idle_release;
		idle_release = nullptr;
		release(idle_release_object);
	}

	// Marks the object busy for the scope of one call. It must be the first
	// local of the call: its end may free the object, and nothing of the
	// object may be touched after it.
	class Scope {
		BusyCount &busy;

	public:
		explicit Scope(BusyCount &p_busy) :
				busy(p_busy) { busy.begin(); }
		~Scope() { busy.end(); }
		Scope(const Scope &) = delete;
		Scope &operator=(const Scope &) = delete;
	};
};
