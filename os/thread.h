// A thread made through its creator hook. Its body is a Method with no
// parameter (plain, or bound to a datum through an adapter) that runs once on
// the new thread. The caller owns the Thread: it waits for it with
// wait_to_finish and then deletes it (pool_delete); deleting it neither
// waits for nor stops the thread.
#pragma once

#include "types/signals/method.h"
#include "types/typedefs.h"

class Thread {
public:
	enum Priority {
		PRIORITY_HIGH = 0,
		PRIORITY_NORMAL = 1,
		PRIORITY_LOW = 2,
	};

	struct Settings {
		int priority;
		Settings() :
				priority(PRIORITY_NORMAL) {}
	};

	typedef Uint32 ID;

	typedef Thread *(*CreateFunc)(const Method &p_body, Settings p_settings);
	typedef ID (*GetThreadIDFunc)();
	typedef void (*WaitToFinishFunc)(Thread *p_thread);

	// Filled by start-up with the driver's functions; null until then.
	static CreateFunc create_func;
	static GetThreadIDFunc get_thread_ID_func;
	static WaitToFinishFunc wait_to_finish_func;

	// A running thread, or null (without a report) when no driver is installed.
	static Thread *create(const Method &p_body, Settings p_settings = Settings());
	// The calling thread's id; 0 without a driver.
	static ID get_thread_ID();
	// Blocks until p_thread's body has returned; does nothing without a driver.
	static void wait_to_finish(Thread *p_thread);

	virtual ~Thread() {}
};
