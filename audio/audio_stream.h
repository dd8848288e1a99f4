// AudioStream: music and long sounds that are decoded or synthesised while
// they play, as opposed to samples held whole in the sample store. A stream
// feeds the audio server's output streams while it plays.
//
// Every stream has the same three states and the same script face:
//
//   STOP  --play-->  PLAY  <--pause/play-->  PAUSE
//     ^                |                       |
//     +------stop------+----------stop---------+
//
// play, pause and stop (and the calls of the same names) only ask
// set_status; what a state means is the implementation's. The audio type
// chooses the server volume that scales the stream: MUSIC streams follow
// the music volume, every other value the effects volume.
#pragma once

#include <atomic>

#include "types/iapi/iapi.h"

class AudioStream : public IAPI {
	// Stored as given: anything but MUSIC counts as SFX. Players on the
	// audio thread read it while a script may set it.
	std::atomic<int> audio_type{ MUSIC };
	bool loop = true; // start again at the end

public:
	enum {
		MUSIC = 0,
		SFX = 1,
	};

	enum Status {
		PLAY = 0,
		PAUSE = 1,
		STOP = 2,
	};

	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// "play", "pause" and "stop" set the status and answer NIL;
	// "needs_presave" answers true; anything else NIL.
	Variant call(String p_method, const List<Variant> &p_params) override;
	// "play", "pause" and "stop", without parameters.
	void get_method_list(List<MethodInfo> *p_list) override;

	virtual int get_status() const = 0;
	virtual void set_status(int p_status) = 0;
	virtual String get_name() const = 0;
	virtual void set_volume(float p_volume) = 0;
	virtual float get_volume() const = 0;
	virtual int get_length() const = 0;
	virtual int get_pos() const = 0;
	virtual int seek(int p_pos) = 0;
	// How often the stream has started again at its end.
	virtual int get_repeats() const = 0;
	virtual int get_BPM() const = 0;
	virtual Uint64 get_BPM_sync() const = 0;

	void play() { set_status(PLAY); }
	void pause() { set_status(PAUSE); }
	void stop() { set_status(STOP); }

	void set_loop(bool p_loop) { loop = p_loop; }
	bool has_loop() const { return loop; }
	void set_audio_type(int p_type) { audio_type.store(p_type, std::memory_order_relaxed); }
	int get_audio_type() const { return audio_type.load(std::memory_order_relaxed); }

	AudioStream() {}
};
