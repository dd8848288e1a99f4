// The software audio server of the audio fuzz targets: no device, so no
// audio thread, and its lock has nothing to keep out.
#pragma once

#include "audio/audio_server_software.h"

class QuietAudioServer : public AudioServerSoftware {
public:
	void lock() override {}
	void unlock() override {}
	QuietAudioServer() :
			AudioServerSoftware(1 << 20) {}
};
