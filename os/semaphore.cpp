/*
 * Makes semaphores through the installed hook; without one, reports and returns null.
 */
#include "os/semaphore.h"

Semaphore::CreateFunc Semaphore::create_func = nullptr;

Semaphore *Semaphore::create() {
	FAIL_IF_V(!create_func, 0);
	return create_func();
}
