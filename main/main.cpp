/*
 * Holds the creator hook and the singleton pointer behind Main, and computes a video mode's aspect
 * ratio.
 */
#include "main/main.h"

#include "main/engine_types.h"
#include "types/error_macros.h"

Main *Main::singleton = nullptr;
Main::CreateFunc Main::create_func = nullptr;

float VideoMode::get_aspect() const {
	if (height == 0)
		return 0.0f;
	// Converted before dividing: 640 by 480 gives about 1.33, where integers would give 1.
	return float(width) / float(height);
}

Main *Main::create(const VideoMode &p_preferred) {
	FAIL_IF_V(!create_func, 0);
	return create_func(p_preferred);
}

Main *Main::get_singleton() {
	return singleton;
}

Main::Main() {
	register_engine_types();
	singleton = this;
}

Main::~Main() {
	// Nothing may find a main object that is gone.
	if (singleton == this)
		singleton = nullptr;
}
