#include "audio/audio_server.h"

#include <cmath>

AudioServer *AudioServer::singleton = nullptr;

AudioServer *AudioServer::get_singleton() {
	return singleton;
}

// The volumes scale every level the audio thread mixes, as bytes cut
// without clamping: a NaN or an infinity is refused and a value outside 0..1
// is held at the nearer end, so that only 0..1 ever reaches the mix.

void AudioServer::set_music_volume(float p_volume) {
	FAIL_IF(!std::isfinite(p_volume));
	if (p_volume < 0.0f || p_volume > 1.0f) {
		REPORT("AudioServer::set_music_volume: volume outside 0..1, clamped.");
		p_volume = p_volume < 0.0f ? 0.0f : 1.0f;
	}
	music_volume.store(p_volume, std::memory_order_relaxed);
}

float AudioServer::get_music_volume() const {
	return music_volume.load(std::memory_order_relaxed);
}

void AudioServer::set_sfx_volume(float p_volume) {
	FAIL_IF(!std::isfinite(p_volume));
	if (p_volume < 0.0f || p_volume > 1.0f) {
		REPORT("AudioServer::set_sfx_volume: volume outside 0..1, clamped.");
		p_volume = p_volume < 0.0f ? 0.0f : 1.0f;
	}
	sfx_volume.store(p_volume, std::memory_order_relaxed);
}

float AudioServer::get_sfx_volume() const {
	return sfx_volume.load(std::memory_order_relaxed);
}

AudioServer::AudioServer() :
		music_volume(1.0f), sfx_volume(1.0f) {
	// The first server keeps the role while it lives. A later one (a
	// script's Lua__AudioServer) must not take it: the first one's audio
	// thread asks the singleton for the mixing rate as it mixes a stream,
	// and would call into the script's overrides from that thread; and
	// when the later one went, the engine's server would be left without
	// the role, so that no sound played for the rest of the run.
	if (!singleton)
		singleton = this;
}

AudioServer::~AudioServer() {
	if (singleton == this)
		singleton = nullptr;
}
