// AudioStreamOGGVorbis: an Ogg Vorbis file played as a stream. These two
// files are the only ones that see the Vorbis decoder (Tremor).
//
// The main thread decodes and the audio thread only interpolates:
//
//   main thread: poll, once per frame step      audio thread: output_callback
//     decode into the ring while at least          resample the ring into the
//     POLL_MIN_FREE frames are free; at the        server's block, scaled by
//     end, reopen (loop) or let the ring           the music or effects volume
//     drain, then stop
//
// The ring holds RB_LEN stereo frames with one writer and one reader: poll
// writes frames and then publishes the write position (release); the
// callback reads frames up to it (acquire) and publishes the read position
// (release), which poll reads (acquire) before it reuses a frame. One frame
// always stays unread: the newest one read is the interpolation partner of
// the next, so the two positions are never equal again once frames came.
//
// The audio thread touches nothing but the ring, the two positions, the
// resampling position, the status, the volume and the rate. Everything that
// opens, clears or reconnects the stream runs under the audio lock, so the
// callback never sees a half-changed stream, and the decoder and the file
// are the main thread's alone.
//
// Reaching the end of a stream that does not loop clears the decoder and
// closes the file at once, but the stream stays in PLAY while the ring still
// holds frames to hear; the first poll that finds it drained stops it. A
// stream that cannot reopen its file at the loop point ends the same way.
#pragma once

#include <atomic>

#include "audio/audio_stream.h"
#include "types/signals/signals.h"

class FileAccess;

class AudioStreamOGGVorbis : public AudioStream {
public:
	enum {
		RB_LEN = 16384, // ring frames; a power of two
		DECODE_VALUES = 16384, // 16-bit values decoded at most per request
		POLL_MIN_FREE = 2048, // poll decodes only when this many frames are free
		FRACTION_BITS = 13, // of the resampling position
		MAX_RATE = 192000, // Hz: a file above it is refused
	};

	// The frame-process signal of the running scene main loop, or null
	// while none runs. A playing stream connects its poll to it, so that the
	// ring is refilled once per frame step. Start-up points this at the
	// scene main loop; while it is null, whoever owns the stream calls poll.
	typedef Signal<Method1<float>> *(*FrameProcessSignalFunc)();
	static FrameProcessSignalFunc frame_process_signal_func;

	// Connects the poll of every stream in PLAY or PAUSE to the signal
	// frame_process_signal_func gives now. Start-up calls it when a scene
	// main loop is made: a stream played before any loop existed, or whose
	// loop was destroyed while it played, refills on the new one. Main
	// thread.
	static void connect_playing_polls();

private:
	struct Decoder; // the Tremor state; defined where Tremor is seen

	FileAccess *file = nullptr; // owned; null when no file driver is installed
	Decoder *decoder = nullptr; // owned
	Sint16 decode_buffer[DECODE_VALUES];
	Sint16 ring[RB_LEN][2] = {}; // left, right
	std::atomic<int> read_pos{ 0 }; // 0..RB_LEN-1, written by the audio thread
	std::atomic<int> write_pos{ 0 }; // 0..RB_LEN-1, written by the main thread
	Uint32 resample_pos = 0; // ring frame << FRACTION_BITS | fraction, 27 bits; audio thread
	String path; // the "file" property
	bool loaded = false; // a file was opened and not yet cleared
	// The decoder was cleared and the file closed at the end of the stream,
	// while the ring drains: it must not be cleared again.
	bool decoder_cleared = false;
	std::atomic<int> status{ STOP };
	int channels = 0; // of the link being decoded, >= 1
	int rate = 0; // Hz, of the link being decoded, 1..MAX_RATE; read by the audio thread
	int current_section = 0; // the decoder's logical-bitstream out value
	// Frames decoded into decode_buffer and not yet in the ring, in the
	// layout of channels, and their rate: they wait while the ring is full,
	// or, at a link of a chained file with another rate, until the ring has
	// played out the link before. Main thread only.
	int held_frames = 0;
	int held_rate = 0; // Hz
	int repeats = 0; // times the stream started again at its end
	bool lap_has_frames = false; // a frame was decoded since the file was last opened
	std::atomic<int> volume{ 255 }; // 0..255, taken from the server by poll

	// The streams from PLAY (out of STOP) until they are cleared, linked
	// both ways, so that a main loop made later finds them: a stream joins
	// as it starts to play and leaves as it is cleared or destroyed, and the
	// list never holds a stream that is gone. Main thread only.
	static AudioStreamOGGVorbis *first_playing;
	AudioStreamOGGVorbis *previous_playing = nullptr;
	AudioStreamOGGVorbis *next_playing = nullptr;
	bool listed_playing = false;

	Method2<Sint32 *, int> output_method();
	Method1<float> poll_method();
	// The ring resampling step, 13-bit fixed point, at least 1; 0 when the
	// server has no usable rate.
	int get_increment() const;
	// True when the callback can take no further frame from the ring.
	bool is_drained() const;
	// Opens path and the decoder over it, reading channels and rate; on any
	// failure everything opened is closed again and the error is returned.
	// The caller holds the audio lock.
	Error open_decoder(const String &p_path);
	// Writes up to p_free held frames into the ring and publishes them; the
	// rest stay held, at the front of the decode buffer. The frames written.
	int write_held(int p_free);
	// The end of the file: at a loop, reopen and go on; otherwise (or when
	// the reopen fails, or the file gave no frame and would only end again)
	// leave the ring to drain. True when decoding goes on.
	bool end_of_file();
	void connect_poll();
	void disconnect_poll();
	void add_playing();
	void remove_playing();

public:
	static String get_type_static();
	String get_type() const override;
	bool is_type(const String &p_type) const override;

	// "file": "" clears the stream, any other text loads it.
	void set(String p_path, const Variant &p_value) override;
	Variant get(String p_path) override;
	void get_property_list(List<PropertyInfo> *p_list) override;
	PropertyHint get_property_hint(String p_path) override;

	// Opens p_path and its decoder and leaves the stream loaded in STOP.
	Error load_stream(String p_path);
	// Stops, closes the file and drops both connections.
	void clear_stream();
	// Refills the ring while playing; p_time is not used.
	void poll(float p_time);

	// The audio thread's side: adds p_frames stereo frames of the stream,
	// resampled to the server's rate and scaled by the volume, to p_buffer.
	void output_callback(Sint32 *p_buffer, int p_frames);

	int get_status() const override;
	// STOP clears the stream; PLAY from STOP loads the file again from its
	// start and connects; PLAY from PAUSE and PAUSE from PLAY only change
	// the status.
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

	// Tremor's file callbacks, over the FileAccess given as the data source.
	static size_t tremor_read(void *p_ptr, size_t p_size, size_t p_count, void *p_file);
	static int tremor_seek(void *p_file, Sint64 p_offset, int p_whence);
	static int tremor_close(void *p_file);
	static long tremor_tell(void *p_file);

	// The instance function of "AudioStreamOGGVorbis".
	static IAPIRef instance_func(const String &p_type, const Table<String, Variant> &p_params);

	AudioStreamOGGVorbis();
	// Clears the stream first, so the server and the main loop let go of it
	// under the audio lock before anything of it goes.
	~AudioStreamOGGVorbis() override;
};
