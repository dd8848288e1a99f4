#include "audio/audio_server.h"

AudioServer *AudioServer::singleton = nullptr;

AudioServer *AudioServer::get_singleton() {
	return singleton;
}

void AudioServer::set_music_volume(float p_volume) {
	music_volume.store(p_volume, std::memory_order_relaxed);
}

float AudioServer::get_music_volume() const {
	return music_volume.load(std::memory_order_relaxed);
}

void AudioServer::set_sfx_volume(float p_volume) {
	sfx_volume.store(p_volume, std::memory_order_relaxed);
}

float AudioServer::get_sfx_volume() const {
	return sfx_volume.load(std::memory_order_relaxed);
}

AudioServer::AudioServer() :
		music_volume(1.0f), sfx_volume(1.0f) {
	singleton = this;
}

AudioServer::~AudioServer() {
	if (singleton == this)
		singleton = nullptr;
}
