/*
 * Forwards each lock or unlock call to its installed function, if any.
 */
#include "audio/audio_lock.h"

AudioLockFunc audio_lock_func = nullptr;
AudioLockFunc audio_unlock_func = nullptr;

void audio_lock() {
	if (audio_lock_func)
		audio_lock_func();
}

void audio_unlock() {
	if (audio_unlock_func)
		audio_unlock_func();
}
