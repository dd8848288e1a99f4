// The audio lock keeps the mixer (on the audio thread) out while the script
// thread changes what it reads. The audio server installs its lock and unlock
// here when it opens the device; until then there is no audio thread and
// taking the lock does nothing.
#pragma once

typedef void (*AudioLockFunc)();

// Both null until the audio server installs its own.
extern AudioLockFunc audio_lock_func;
extern AudioLockFunc audio_unlock_func;

void audio_lock();
void audio_unlock();

// Takes the audio lock for the length of a scope.
class AudioLockGuard {
public:
	AudioLockGuard() { audio_lock(); }
	~AudioLockGuard() { audio_unlock(); }
	AudioLockGuard(const AudioLockGuard &) = delete;
	AudioLockGuard &operator=(const AudioLockGuard &) = delete;
};
