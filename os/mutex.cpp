/*
 * Makes mutexes through the installed hook; without one, reports and returns null.
 */
#include "os/mutex.h"

Mutex::CreateFunc Mutex::create_func = nullptr;

Mutex *Mutex::create() {
	FAIL_IF_V(!create_func, 0);
	return create_func();
}
