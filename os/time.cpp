/*
 * Tracks the newest Time; destroying an older one leaves it registered.
 */
#include "os/time.h"

Time *Time::singleton = nullptr;

Time *Time::get_singleton() {
	return singleton;
}

Time::Time() {
	singleton = this;
}

Time::~Time() {
	if (singleton == this)
		singleton = nullptr;
}
