// AudioStreamXM: an XM module played as a stream. It renders nothing
// itself: each of the song's channels (up to 32) plays the module's samples
// as voices of the server's mixer, and the player's clock is the mixer's
// chunk signal.
//
//   audio thread, mixer chunk:  chunk_signal -> tick_callback(us)
//     while a tick is due:        process_tick
//       first tick of a row:        process_row -> read_event per channel
//       every tick:                 process_effects -> step_envelope
//                                   update_voices (alloc, stop, volume,
//                                   pan, speed of each channel's voice)
//
// A tick lasts 2.5 s / BPM; a row lasts speed ticks (plus a pattern delay).
// The row of the current pattern is read on its first tick, effects run on
// every tick, and at the end of each tick every channel's voice is given
// its volume, panning and rate. Every step is integer arithmetic.
//
// Threads: the ticks run on the audio thread, inside chunk mixing, so they
// reach the mixer directly and a voice they stop is ramped out in that
// chunk. The script thread changes the status, loads the song and frees it
// only under the audio lock; the status the audio thread reads is atomic,
// and the player is reset (on PLAY from STOP) while the status is still
// STOP, when tick_callback does nothing. A load stops the stream first, so
// no channel is left holding an instrument that the load frees.
#pragma once

#include <atomic>

#include "audio/audio_stream.h"
#include "audio/xm_pattern.h"
#include "audio/xm_song.h"

class AudioMixer;
class FileAccess;

struct XM_EnvelopeState {
	Sint16 tick = 0; // within the current segment
	Uint8 point = 0; // index of the segment's first point
	Uint8 value = 0; // 0..127
	bool ended = false;
};

// One channel of the player. A reset clears every field and sets the voice
// to none.
struct XM_Channel {
	int voice = -1; // the mixer voice id, -1 for none
	XM_EnvelopeState volume_envelope;
	XM_EnvelopeState panning_envelope;
	const XM_Instrument *instrument = nullptr; // of the running note
	const XM_Sample *sample = nullptr; // of the running note
	int period = 0;
	int portamento_source = 0; // the period before the running note started
	int period_offset = 0; // vibrato and arpeggio of the current tick
	int portamento_target = 0;
	Uint8 last_note = 0; // the event's note of the last started note
	Uint8 last_instrument = 0; // 0-based
	Uint8 effect = 0; // of the current row
	Uint8 parameter = 0;
	bool active = false;
	bool key_off = false;
	Uint8 volume = 0; // 0..64
	Uint8 panning = 0; // 0..255
	Uint8 sample_index = 0; // within the instrument
	bool note_started = false; // on this row
	bool start_voice = false; // a new voice starts at the next voice update
	int sample_offset = 0; // frames; the mixer does not seek
	Sint16 tremolo_offset = 0; // of the current tick
	Uint16 fadeout = 0; // counts down from 65535 after key-off
	Sint16 note = 0; // the event's note plus the sample's relative note
	Sint8 finetune = 0;
	Uint8 volume_command = 0; // the volume-column byte of the row, 0 for none
	Uint8 note_delay = 0; // ticks left before the voice is touched
	Uint8 portamento_up_memory = 0;
	Uint8 portamento_down_memory = 0;
	Uint8 tone_portamento_speed = 0;
	Sint8 vibrato_position = 0;
	Uint8 vibrato_speed = 0;
	Uint8 vibrato_depth = 0;
	Uint8 vibrato_waveform = 0;
	Sint8 tremolo_position = 0;
	Uint8 tremolo_speed = 0;
	Uint8 tremolo_depth = 0;
	Uint8 tremolo_waveform = 0;
	Uint8 volume_slide_memory = 0;
	Uint8 fine_portamento_up_memory = 0;
	Uint8 fine_portamento_down_memory = 0;
	Uint8 fine_volume_up_memory = 0;
	Uint8 fine_volume_down_memory = 0;
	Uint8 global_volume_slide_memory = 0;
	Uint8 panning_slide_memory = 0;
};

struct XM_PlayerData {
	XM_Channel channels[XM_MAX_CHANNELS];
	const XM_Song *song = nullptr; // the stream's
	// Ticks since the current row was read, 0 on its first. Wider than the
	// speed (a byte) plus the pattern delay, so it always reaches both.
	int tick = 0;
	Uint8 speed = 0; // ticks per row
	Uint8 bpm = 0; // 1..255
	Uint8 global_volume = 0; // 0..64
	Uint16 order_position = 0;
	Uint16 row = 0; // the next row to read
	Uint16 current_pattern = 0; // the pattern at the order position
	// The order the row being played belongs to: the order position has
	// already moved on when that row was its pattern's last.
	Uint16 row_order = 0;
	Uint16 pattern_delay = 0; // extra ticks of the current row
	bool jump_pending = false;
	Uint16 jump_order = 0; // may be one past the last order, which drops the jump
	Uint16 jump_row = 0;
	bool playing = false;
	XM_PatternReader reader;
};

class AudioStreamXM : public AudioStream {
	XM_Song song;
	XM_PlayerData player;
	std::atomic<int> repeats{ 0 }; // times the song went back to an earlier order; read from any thread
	int last_order = 0; // the order position after the last tick
	int tick_countdown = 20000; // microseconds to the next tick
	FileAccess *file = nullptr; // owned; null without a file driver
	std::atomic<int> status{ STOP };
	Uint8 stream_volume = 255; // the server's music or effects volume x 255
	String path; // the "file" property
	AudioMixer *mixer = nullptr; // whose chunk signal clocks the player
	// That signal, only ever compared: the mixer may be gone before the
	// stream, and its signal then holds no connection to the stream.
	const SignalBase *clock_signal = nullptr;

	// The mixer while it still clocks the stream (it may have gone first).
	AudioMixer *get_connected_mixer() const;

	// The player, on the audio thread.
	void reset_player();
	void process_tick();
	void process_row();
	XM_Event read_event(int p_row, int p_channel);
	void start_note(XM_Channel &p_channel, int p_note, int p_instrument);
	void process_effects();
	void process_volume_command(XM_Channel &p_channel);
	void process_effect(XM_Channel &p_channel);
	void process_extended_effect(XM_Channel &p_channel, int p_command, int p_value);
	void step_envelope(const XM_Envelope &p_envelope, XM_EnvelopeState &p_state, const XM_Channel &p_channel);
	void update_voices();
	// Stops every channel's voice and leaves the channel inactive; the
	// caller holds the audio lock.
	void silence_channels();

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// "file": setting it loads the module ("" empties the stream).
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;

	// The whole module; on success the path becomes the "file" property. A
	// load refused before the song changed (the file cannot be opened or is
	// no module) keeps the song and the property; any other failure leaves
	// both empty.
	Error load(String p_path);
	// Only the song (header, order table, patterns) of p_path.
	Error load_patterns(String p_path);
	// Only the instruments of p_path, for the song already loaded.
	Error load_instruments(String p_path);
	// Stops the stream and reads the parts of p_path asked for (see
	// XM_Song::load_song), all under the audio lock.
	Error load_song(String p_path, bool p_patterns, bool p_instruments);

	const XM_Song &get_song() const { return song; }

	// The chunk signal's receiver: runs the ticks due in p_microseconds
	// while the status is PLAY. Audio thread.
	void tick_callback(unsigned int p_microseconds);

	// 1..256 for a pattern with a block, 64 for any other number.
	int get_pattern_rows(int p_pattern) const;
	int get_period(int p_finetune, int p_note) const;
	int get_frequency(int p_period) const;

	int get_status() const override;
	// PLAY from STOP restarts the song (an empty song stays STOP); PLAY
	// from PAUSE goes on at the same row. PAUSE (from PLAY only) and STOP
	// silence every channel.
	void set_status(int p_status) override;
	String get_name() const override;
	void set_volume(float p_volume) override;
	float get_volume() const override;
	int get_length() const override;
	int get_pos() const override;
	int seek(int p_pos) override;
	int get_repeats() const override;
	int get_BPM() const override;
	Uint64 get_BPM_sync() const override;

	// The instance function of "AudioStreamXM".
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	// Connects the player's clock to the mixer of the server there is.
	AudioStreamXM();
	// Disconnects the clock under the audio lock before anything goes.
	~AudioStreamXM() override;
};
