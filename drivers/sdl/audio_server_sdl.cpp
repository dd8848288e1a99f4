#include "drivers/sdl/audio_server_sdl.h"

#include <cstdio>
#include <cstring>

#include "audio/audio_math.h"
#include "types/global_vars.h"

#include <SDL.h>

static Variant audio_setting(const char *p_key) {
	GlobalVars *vars = GlobalVars::get_singleton();
	return vars ? vars->get(p_key) : Variant();
}

AudioServer_SDL::AudioServer_SDL(int p_sample_ram) :
		AudioServerSoftware(p_sample_ram) {
	memset(mix_buffer, 0, sizeof(mix_buffer));
	if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0)
		REPORT("SDL Error initializing audio");
	else
		subsystem_started = true;

	SDL_AudioSpec desired, obtained;
	memset(&desired, 0, sizeof(desired));
	memset(&obtained, 0, sizeof(obtained));
	desired.freq = audio_setting("audio/sw_mixing_rate").get_int();
	desired.format = audio_setting("audio/sw_bits").get_int() == 8 ? AUDIO_S8 : AUDIO_S16;
	desired.channels = audio_setting("audio/sw_stereo").get_bool() ? 2 : 1;
	desired.samples = Uint16(audio_setting("audio/sw_buffer_size").get_int());
	desired.callback = audio_callback;
	desired.userdata = this;

	if (SDL_OpenAudio(&desired, &obtained) < 0) {
		fprintf(stderr, "Couldn't open audio: %s\n", SDL_GetError());
		active = false;
		return;
	}
	// The device starts paused; the callback first runs after the pause is
	// lifted, and the lock publishes these to its thread.
	SDL_LockAudio();
	device_rate = obtained.freq;
	device_eight_bit = obtained.format == AUDIO_S8;
	device_channels = obtained.channels;
	device_buffer_size = obtained.samples;
	active = true;
	SDL_UnlockAudio();
	printf("Audio Open SUCCESS:\n\tMix Rate: %i\n\tBit Depth: %s\n\tStereo: %s\n\tBuffer Size: %i\n", device_rate,
			device_eight_bit ? "8" : "16", device_channels == 2 ? "yes" : "no", device_buffer_size);
	SDL_PauseAudio(0);
}

AudioServer_SDL::~AudioServer_SDL() {
	release_held_lock();
	// The audio thread ends here, before the mixer and the store go.
	if (active)
		SDL_CloseAudio();
	if (subsystem_started)
		SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioServer_SDL::lock() {
	SDL_LockAudio();
	held++;
}

void AudioServer_SDL::unlock() {
	if (held > 0)
		held--;
	SDL_UnlockAudio();
}

void AudioServer_SDL::release_held_lock() {
	if (held == 0)
		return;
	char text[160];
	snprintf(text, sizeof(text), "the audio lock was still held (%d lock() without its unlock()): released, or the audio device could never close", held);
	REPORT(text);
	while (held > 0) {
		held--;
		SDL_UnlockAudio();
	}
}

void AudioServer_SDL::audio_callback(void *p_self, Uint8 *p_stream, int p_len) {
	static_cast<AudioServer_SDL *>(p_self)->fill_device_buffer(p_stream, p_len);
}

void AudioServer_SDL::fill_device_buffer(Uint8 *p_stream, int p_len) {
	memset(p_stream, 0, size_t(p_len));
	if (device_channels < 1)
		return;
	int frames = p_len / device_channels;
	if (!device_eight_bit)
		frames /= 2;
	// Whatever the channel count, the mixer moves on by the frames the
	// device plays, so that effects keep time.
	bool write = device_channels == 1 || device_channels == 2;
	Uint8 *out = p_stream;
	while (frames > 0) {
		int chunk = frames < MIX_BUFFER_FRAMES ? frames : MIX_BUFFER_FRAMES;
		mix(device_rate, mix_buffer, chunk);
		frames -= chunk;
		if (!write)
			continue;
		// Samples are 24-bit: 16-bit output keeps bits 8 to 23, 8-bit output
		// bits 16 to 23; one channel is the mean of both at the same level.
		int values = device_channels == 2 ? chunk * 2 : chunk;
		for (int i = 0; i < values; i++) {
			Sint32 v;
			if (device_channels == 2)
				v = device_eight_bit ? shift_right(mix_buffer[i], 16) : shift_right(mix_buffer[i], 8);
			else
				v = shift_right(mix_buffer[i * 2] + mix_buffer[i * 2 + 1], device_eight_bit ? 17 : 9);
			if (device_eight_bit) {
				*out++ = Uint8(Sint8(v));
			} else {
				// AUDIO_S16: little-endian whatever the machine.
				Uint16 u = Uint16(Sint16(v));
				*out++ = Uint8(u & 0xFF);
				*out++ = Uint8(u >> 8);
			}
		}
	}
}
