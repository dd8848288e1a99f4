/*
 * Keeps the Shell constructed last as singleton; destroying an earlier one leaves it registered.
 */
#include "os/shell.h"

Shell *Shell::singleton = nullptr;

Shell *Shell::get_singleton() {
	return singleton;
}

Shell::Shell() {
	singleton = this;
}

Shell::~Shell() {
	if (singleton == this)
		singleton = nullptr;
}
