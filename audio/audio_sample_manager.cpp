/*
 * Clears the store pointer on destruction only if it still names the dying store, sparing a
 * successor's registration.
 */
#include "audio/audio_sample_manager.h"

AudioSampleManager *AudioSampleManager::singleton = nullptr;

AudioSampleManager *AudioSampleManager::get_singleton() {
	return singleton;
}

AudioSampleManager::AudioSampleManager() {
	singleton = this;
}

AudioSampleManager::~AudioSampleManager() {
	if (singleton == this)
		singleton = nullptr;
}
