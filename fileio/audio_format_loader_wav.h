// Reads RIFF WAVE files holding PCM data (8, 16, 24 or 32 bits, mono or
// stereo) into the audio sample store. 8-bit files become signed 8-bit
// samples; wider ones become 16-bit samples holding each value's top 16 bits.
//
// Every size in the file is checked against the bytes the file really has
// before anything is created or allocated, so a damaged or forged file gives
// -1 with no sample left behind.
#pragma once

#include "fileio/audio_loader.h"

class AudioFormatLoaderWAV : public AudioFormatLoader {
public:
	AudioSampleID load_sample(String p_path, FileAccess *p_file) override;
};
