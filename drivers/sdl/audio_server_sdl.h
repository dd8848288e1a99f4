// The audio output driver over SDL 1.2: the software audio server, whose
// blocks are fed to an SDL audio device from SDL's audio thread.
//
// The device is opened at construction from the settings "audio/sw_mixing_rate",
// "audio/sw_bits" (8 selects 8-bit output, anything else 16-bit),
// "audio/sw_stereo" and "audio/sw_buffer_size", and what the device granted
// is printed. When it cannot be opened the server still exists: it mixes
// when asked and its lock works, but nothing is heard.
//
// SDL's audio thread calls fill_device_buffer with SDL's audio lock held;
// lock and unlock are that lock, so the script thread holding it keeps the
// callback out while it changes what the mixer reads.
#pragma once

#include "audio/audio_server_software.h"

class AudioServer_SDL : public AudioServerSoftware {
public:
	enum { MIX_BUFFER_FRAMES = 1024 };

private:
	Sint32 mix_buffer[MIX_BUFFER_FRAMES * 2]; // left, right; reused block by block
	// What the device granted; read by the audio thread only once it runs.
	int device_rate = 0; // Hz
	bool device_eight_bit = false; // signed 8-bit output, else signed 16-bit
	int device_channels = 0; // 0 while no device is open
	int device_buffer_size = 0; // frames
	bool active = false; // the device is open
	bool subsystem_started = false; // SDL's audio subsystem was started here
	// lock() calls that no unlock() has undone yet; the script thread's alone.
	int held = 0;

	static void audio_callback(void *p_self, Uint8 *p_stream, int p_len);

public:
	// What the audio thread runs: mixes as many frames as p_len bytes hold,
	// in blocks of at most MIX_BUFFER_FRAMES, and writes them in the
	// device's format. One channel gets the mean of left and right; a channel
	// count other than 1 or 2 (or no device) gets silence.
	void fill_device_buffer(Uint8 *p_stream, int p_len);
	bool is_active() const { return active; }

	void lock() override;
	void unlock() override;
	// Releases, with a report, what lock() calls left held: a script that
	// raised an error between its lock and its unlock. Closing the device
	// waits for the audio thread, which waits for the lock: the program
	// would never end. Called on the script thread before SDL closes the
	// device, and by the destructor.
	void release_held_lock();

	// p_sample_ram: bytes of sample memory.
	explicit AudioServer_SDL(int p_sample_ram);
	~AudioServer_SDL() override;
};
