/*
 * Plays an XM module through voices of the server's mixer. Loading fills the song under the audio
 * lock, with playback stopped first. From then on the mixer's chunk signal drives everything:
 * tick_callback turns elapsed microseconds into ticks, and process_tick reads a row when one is
 * due, applies effects and passes the channel state to the mixer. The player state is shared
 * between the threads, so status changes, loading and destruction take the audio lock, and the
 * status is stored after the state it announces.
 */
#include "audio/audio_stream_xm.h"

#include "audio/audio_lock.h"
#include "audio/audio_math.h"
#include "audio/audio_mixer.h"
#include "audio/audio_server.h"
#include "audio/xm_periods.h"
#include "fileio/load_failure.h"
#include "os/file_access.h"
#include "os/memory.h"

#include <cstdlib>

namespace {

// Rows played for a pattern that has no data or is not in the song, so its place in the order list
// still takes time.
const int EMPTY_PATTERN_ROWS = 64;
const int FULL_GLOBAL_VOLUME = 64;
const int FADEOUT_START = 65535;
const int FADEOUT_MAX = 4095; // a larger fadeout ends the note at once
const int PAN_DEPTH = 127;
const int TICK_BASE_US = 2500000; // a tick lasts this / BPM microseconds

int clamp_int(int p_value, int p_min, int p_max) {
	return p_value < p_min ? p_min : p_value > p_max ? p_max : p_value;
}

} // namespace

String AudioStreamXM::get_type_static() {
	return "AudioStreamXM";
}

String AudioStreamXM::get_type() const {
	return get_type_static();
}

bool AudioStreamXM::is_type(const String &p_type) const {
	return p_type == get_type_static() || AudioStream::is_type(p_type);
}

/* Properties */

void AudioStreamXM::set(String p_path, const Variant &p_value) {
	if (p_path != "file")
		return;
	String value = p_value.get_string();
	if (!value.empty()) {
		load(value);
		return;
	}
	// Stop before freeing: the channels point into the song's instruments and their voices play
	// its samples.
	set_status(STOP);
	AudioLockGuard guard;
	song.free_all();
	path = String();
}

Variant AudioStreamXM::get(String p_path) {
	if (p_path == "file")
		return path;
	return Variant();
}

void AudioStreamXM::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::STRING, "file"));
}

IAPI::PropertyHint AudioStreamXM::get_property_hint(String p_path) {
	if (p_path == "file")
		return PropertyHint(PropertyHint::HINT_FILE, ".xm", Variant(), "Set to load an XM-format song.");
	return PropertyHint();
}

/* Loading */

Error AudioStreamXM::load(String p_path) {
	// Any other error leaves path as it was. The two partial loads below do not touch path at all.
	Error err = load_song(p_path, true, true);
	if (err == OK)
		path = p_path;
	else if (err == ERR_FILE_CORRUPT || err == ERR_OUT_OF_MEMORY)
		// The failed load has emptied the song: the property must not go on
		// naming the file that was loaded before (a save would store it).
		path = String();
	return err;
}

Error AudioStreamXM::load_patterns(String p_path) {
	return load_song(p_path, true, false);
}

Error AudioStreamXM::load_instruments(String p_path) {
	return load_song(p_path, false, true);
}

Error AudioStreamXM::load_song(String p_path, bool p_patterns, bool p_instruments) {
	FAIL_IF_V(!file, ERR_UNCONFIGURED);
	Error err;
	{
		// set_status takes this lock again while it is held here, so the lock has to allow
		// nesting.
		AudioLockGuard guard;
		// The channels of a playing song hold its instruments: none may be
		// left playing one that the load frees.
		set_status(STOP);
		err = song.load_song(file, p_path, p_patterns, p_instruments);
	}
	// Named once the mixer may run again: the report asks the file system.
	if (err)
		report_load_failure("XM", p_path, err, file);
	return err;
}

/* States */

int AudioStreamXM::get_status() const {
	return status.load(std::memory_order_relaxed);
}

// Gives the mixer only while its chunk signal still counts a connection to this stream. The voice
// calls here go through this check, and a stream without a mixer skips them but keeps its state
// consistent.
AudioMixer *AudioStreamXM::get_connected_mixer() const {
	return clock_signal && get_connection_count(clock_signal) > 0 ? mixer : nullptr;
}

// Stops the voices and marks the channels inactive. Without a connected mixer the ids are still
// forgotten, so no stale voice id is used later.
void AudioStreamXM::silence_channels() {
	AudioMixer *m = get_connected_mixer();
	for (int i = 0; i < XM_MAX_CHANNELS; i++) {
		XM_Channel &c = player.channels[i];
		// Every voice, not only those of active channels: a note whose
		// fadeout ended this tick has its voice until the next update.
		if (m && c.voice != AUDIO_VOICE_INVALID_ID)
			m->voice_stop(c.voice);
		c.voice = AUDIO_VOICE_INVALID_ID;
		c.active = false;
	}
}

void AudioStreamXM::set_status(int p_status) {
	int current = status.load(std::memory_order_relaxed);
	if (p_status == current)
		return;
	AudioLockGuard guard;
	switch (p_status) {
		case PLAY:
			if (current == PAUSE) {
				status.store(PLAY, std::memory_order_release);
				break;
			}
			// Still STOP here: the audio thread leaves the player alone.
			reset_player();
			repeats.store(0, std::memory_order_relaxed);
			last_order = 0;
			// A song with no orders has nothing to play, so the request leaves the status at STOP.
			if (song.order_count == 0)
				break;
			player.playing = true;
			// Stored last, with release: tick_callback loads the status with acquire, so once it
			// sees PLAY it also sees the reset player.
			status.store(PLAY, std::memory_order_release);
			break;
		case PAUSE:
			// A stopped song has no place to pause at.
			if (current != PLAY)
				break;
			// The position in the song is kept but the channels go inactive. After resuming, a
			// note that was being held stays silent until a later event starts one.
			silence_channels();
			status.store(PAUSE, std::memory_order_release);
			break;
		case STOP:
			silence_channels();
			status.store(STOP, std::memory_order_release);
			break;
		default:
			FAIL_ALWAYS();
	}
}

/* The clock */

void AudioStreamXM::tick_callback(unsigned int p_microseconds) {
	// In PAUSE and STOP the time is dropped, so the countdown stands still and a resumed song
	// continues in the middle of its tick.
	if (status.load(std::memory_order_acquire) != PLAY)
		return;
	AudioServer *server = AudioServer::get_singleton();
	if (server) {
		float level = get_audio_type() == MUSIC ? server->get_music_volume() : server->get_sfx_volume();
		stream_volume = level_to_byte(level * 255.0);
	}
	unsigned int left = p_microseconds;
	// One chunk may span several ticks or none. At 125 BPM a tick is 2500000 / 125 = 20000
	// microseconds: with a full countdown, a chunk of 50000 runs two ticks and leaves the
	// countdown at 10000.
	while (left) {
		if (left < unsigned(tick_countdown)) {
			tick_countdown -= int(left);
			return;
		}
		left -= unsigned(tick_countdown);
		process_tick();
		// Read again after each tick, so a tempo changed by that tick sets the length of the next
		// one. The fallback avoids dividing by zero.
		tick_countdown = TICK_BASE_US / (player.bpm ? int(player.bpm) : int(XM_DEFAULT_BPM));
	}
}

/* The player */

void AudioStreamXM::reset_player() {
	for (int i = 0; i < XM_MAX_CHANNELS; i++)
		player.channels[i] = XM_Channel();
	player.speed = song.speed;
	player.bpm = song.bpm;
	// The first tick reads a row.
	player.tick = player.speed;
	player.order_position = 0;
	player.row = 0;
	player.row_order = 0;
	player.pattern_delay = 0;
	player.current_pattern = song.order_table[0];
	player.jump_pending = false;
	player.jump_order = 0;
	player.jump_row = 0;
	player.playing = false;
	player.global_volume = FULL_GLOBAL_VOLUME;
	player.reader.clear();
}

// The first byte of the pattern data holds the row count less one: 63 means 64 rows.
int AudioStreamXM::get_pattern_rows(int p_pattern) const {
	if (p_pattern < 0 || p_pattern >= song.pattern_count || !song.patterns[p_pattern].data)
		return EMPTY_PATTERN_ROWS;
	return song.patterns[p_pattern].data[0] + 1;
}

void AudioStreamXM::process_tick() {
	XM_PlayerData &p = player;
	if (!p.song || !p.playing || p.song->order_count == 0)
		return;
	const XM_Song &s = *p.song;
	// With speed 6 a row covers ticks 0 to 5, and the next one is read when tick reaches 6. A
	// pattern delay lengthens the current row by that many ticks and is then cleared.
	if (p.tick >= p.speed + p.pattern_delay) {
		p.tick = 0;
		p.pattern_delay = 0;
		// A jump waits for the next row to fall due and then replaces the advance already made
		// below. One that points past the order list is dropped, and play goes on in sequence.
		if (p.jump_pending && p.jump_order < s.order_count) {
			p.order_position = p.jump_order;
			p.row = p.jump_row;
			p.current_pattern = s.order_table[p.order_position];
		}
		p.jump_pending = false;
		p.jump_row = 0;
		// The position moves on right after the row is read, so for the rest of the row's ticks
		// order_position and row name the next row. row_order keeps the order the sounding row
		// came from.
		p.row_order = p.order_position;
		process_row();
		p.row++;
		if (p.row >= get_pattern_rows(p.current_pattern)) {
			p.order_position++;
			if (p.order_position >= s.order_count)
				p.order_position = s.restart_position;
			p.row = 0;
			p.current_pattern = s.order_table[p.order_position];
		}
	}
	process_effects();
	update_voices();
	p.tick++;
	// A step back in the order list counts as a repeat, whether it comes from the restart at the
	// end or from a jump.
	if (p.order_position < last_order)
		repeats.fetch_add(1, std::memory_order_relaxed);
	last_order = p.order_position;
}

XM_Event AudioStreamXM::read_event(int p_row, int p_channel) {
	int n = player.current_pattern;
	const XM_Pattern *pattern = n < song.pattern_count ? &song.patterns[n] : nullptr;
	if (!pattern || !pattern->data)
		return player.reader.read_event(nullptr, 0, Uint8(p_row), Uint8(p_channel));
	return player.reader.read_event(pattern->data, pattern->size, Uint8(p_row), Uint8(p_channel));
}

// Sets the channel up for a new note; the voice itself is allocated later by update_voices. The
// checks come before any change, so a note with no playable sample leaves the channel as it was.
void AudioStreamXM::start_note(XM_Channel &p_channel, int p_note, int p_instrument) {
	XM_Channel &c = p_channel;
	const XM_Instrument *instrument = song.get_instrument(p_instrument);
	if (!instrument || p_note < 1 || p_note > XM_NOTES)
		return;
	int k = instrument->get_sample_index(p_note);
	if (k >= instrument->sample_count || instrument->samples[k].sample_id == AUDIO_SAMPLE_INVALID_ID)
		return;
	const XM_Sample &sample = instrument->samples[k];
	c.note_started = true;
	c.key_off = false;
	c.last_note = Uint8(p_note);
	c.last_instrument = Uint8(p_instrument);
	c.instrument = instrument;
	bool sample_changed = k != c.sample_index;
	c.sample_index = Uint8(k);
	c.sample = &sample;
	c.note = Sint16(p_note + sample.relative_note);
	c.finetune = sample.finetune;
	c.volume_envelope = XM_EnvelopeState();
	c.panning_envelope = XM_EnvelopeState();
	// Keeps the previous note's period as the start of a slide. With no previous period, or with
	// another sample index, the source becomes the new period, so there is no distance to slide.
	c.portamento_source = c.period;
	c.period = get_period(c.finetune, c.note);
	if (sample_changed || c.portamento_source == 0)
		c.portamento_source = c.period;
	c.volume = sample.volume;
	c.panning = sample.panning;
	c.sample_offset = 0;
	c.start_voice = true;
	c.active = true;
	c.fadeout = FADEOUT_START;
}

void AudioStreamXM::process_row() {
	int channels = song.get_channel_count();
	for (int i = 0; i < channels; i++) {
		XM_Channel &c = player.channels[i];
		// Read before the position advances, for the channels in ascending order.
		XM_Event e = read_event(player.row, i);
		// A note above key-off, or an instrument the song does not have,
		// voids the event's note and instrument.
		if ((e.instrument != XM_NONE && !song.get_instrument(e.instrument)) || (e.note > XM_NOTE_KEY_OFF && e.note != XM_NONE)) {
			e.note = XM_NONE;
			e.instrument = XM_NONE;
		}

		int note = -1, instrument = XM_NONE;
		if (e.note <= XM_NOTES) {
			note = e.note;
			// A note without an instrument uses the channel's last one.
			instrument = e.instrument != XM_NONE ? e.instrument : c.last_instrument;
		} else if (e.note == XM_NONE && e.instrument != XM_NONE) {
			// An instrument alone plays the last note again with it, unless
			// that instrument is already sounding.
			if (!(c.active && e.instrument == c.last_instrument) && c.last_note != XM_NONE) {
				note = c.last_note;
				instrument = e.instrument;
			}
		}
		c.note_started = false;
		if (note >= 0 && instrument != XM_NONE)
			start_note(c, note, instrument);

		// With a volume envelope the note is released and fades out in update_voices. Without one
		// the channel goes inactive, and its voice is stopped in the same tick.
		if (e.note == XM_NOTE_KEY_OFF && c.active && c.instrument) {
			if (c.instrument->volume_envelope.is_on())
				c.key_off = true;
			else
				c.active = false;
		}

		c.volume_command = 0;
		// Applied after start_note, so it overrides the sample's own volume and panning. 0x10 to
		// 0x50 set volume 0 to 64 (0x30 gives 32), and 0xC0 to 0xCF set panning 0 to 240 in steps
		// of 16. Other values from 0x51 up are kept as a command, and those below 0x10 do nothing.
		int v = e.volume;
		if (v >= 0x10 && v <= 0x50)
			c.volume = Uint8(v - 0x10);
		else if (v >= 0xC0 && v <= 0xCF)
			c.panning = Uint8((v - 0xC0) * 16);
		else if (v >= 0x51)
			c.volume_command = Uint8(v);

		c.effect = e.effect;
		c.parameter = e.parameter;
		c.note_delay = 0;
	}
}

void AudioStreamXM::update_voices() {
	AudioMixer *m = get_connected_mixer();
	if (!m)
		return;
	int channels = song.get_channel_count();
	for (int i = 0; i < channels; i++) {
		XM_Channel &c = player.channels[i];
		if (!c.active) {
			if (m->voice_is_active(c.voice)) {
				m->voice_stop(c.voice);
				c.voice = AUDIO_VOICE_INVALID_ID;
			}
			continue;
		}
		// A delayed channel is skipped whole, so an older voice sounds on unchanged. A delay of 3
		// skips three updates and the note starts on the fourth.
		if (c.note_delay) {
			c.note_delay--;
			continue;
		}
		if (c.start_voice && c.sample) {
			if (c.voice != AUDIO_VOICE_INVALID_ID)
				m->voice_stop(c.voice);
			c.voice = m->voice_alloc(c.sample->sample_id, c.sample_offset);
			c.start_voice = false;
		}
		// The sample ended, or no voice was free.
		if (!m->voice_is_active(c.voice)) {
			c.active = false;
			continue;
		}

		// Scales 0..64 to 0..255: volume 32 gives 8160 >> 6 = 127. Tremolo can push the sum out of
		// range, which the clamp below catches.
		int v = shift_right(Sint32((c.volume + c.tremolo_offset) * 255), 6);
		if (c.instrument && c.instrument->volume_envelope.is_on()) {
			v = shift_right(Sint32(c.volume_envelope.value * v), 6);
			if (c.key_off) {
				int fadeout = c.instrument->fadeout;
				// Counts down once per update after key-off. A fadeout of 1024 leaves 1023 after
				// 63 updates, and the 64th ends the note.
				c.fadeout = fadeout > FADEOUT_MAX || fadeout >= c.fadeout ? 0 : Uint16(c.fadeout - fadeout);
				// The note keeps its volume to the end of its fadeout.
				if (c.fadeout == 0)
					c.active = false;
			}
		}
		// Global volume is out of 64 and the other two out of 255, so full level gives 64 * 255 *
		// 255 >> 14 = 254.
		int level = shift_right(Sint32(player.global_volume * stream_volume * v), 14);
		m->voice_set_volume(c.voice, Uint8(clamp_int(level, 0, 255)));

		// An envelope value of 32 is neutral, and the swing shrinks towards the sides. Panning 192
		// with value 48 moves by 16 * 64 / 32 = 32, to 224.
		int pan = c.panning;
		if (c.instrument && c.instrument->panning_envelope.is_on())
			pan += (c.panning_envelope.value - 32) * (128 - std::abs(pan - 128)) / 32;
		m->voice_set_pan(c.voice, Uint8(clamp_int(pan, 0, 255)), PAN_DEPTH);
		// The offset is added only here, so c.period keeps the note's own pitch.
		m->voice_set_speed(c.voice, get_frequency(c.period + c.period_offset));
	}
}

// Must branch on the same flag as get_frequency: a period from one scale means another pitch in
// the other.
int AudioStreamXM::get_period(int p_finetune, int p_note) const {
	return song.has_linear_periods() ? xm_linear_period(p_finetune, p_note) : xm_amiga_period(p_finetune, p_note);
}

int AudioStreamXM::get_frequency(int p_period) const {
	return song.has_linear_periods() ? xm_linear_frequency(p_period) : xm_amiga_frequency(p_period);
}

/* What a module does not have */

String AudioStreamXM::get_name() const {
	return String(song.name);
}

// Ignored: the level comes from the server's music or effects volume, taken in tick_callback.
void AudioStreamXM::set_volume(float p_volume) {
}

float AudioStreamXM::get_volume() const {
	return 1.0f;
}

int AudioStreamXM::get_length() const {
	return -1;
}

int AudioStreamXM::get_pos() const {
	return 0;
}

int AudioStreamXM::seek(int p_pos) {
	return 0;
}

int AudioStreamXM::get_repeats() const {
	return repeats.load(std::memory_order_relaxed);
}

int AudioStreamXM::get_BPM() const {
	return -1;
}

Uint64 AudioStreamXM::get_BPM_sync() const {
	return 0;
}

/* Lifecycle */

IAPIRef AudioStreamXM::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<AudioStreamXM> stream;
	stream.create();
	return stream;
}

AudioStreamXM::AudioStreamXM() {
	player.song = &song;
	reset_player();
	file = FileAccess::create();
	AudioServer *server = AudioServer::get_singleton();
	AudioMixer *server_mixer = server ? server->get_mixer() : nullptr;
	// Without a mixer the stream can still be created and loaded, but it gets no ticks and no
	// voices.
	FAIL_IF(!server_mixer);
	AudioLockGuard guard;
	if (server_mixer->chunk_signal.connect(Method1<unsigned int>(this, &AudioStreamXM::tick_callback)) != -1) {
		mixer = server_mixer;
		clock_signal = &server_mixer->chunk_signal;
	}
}

AudioStreamXM::~AudioStreamXM() {
	AudioLockGuard guard;
	// Before the disconnect: once that is done get_connected_mixer gives null and the voices could
	// no longer be stopped. The song is freed after both, when no voice or callback of this stream
	// uses it.
	silence_channels();
	status.store(STOP, std::memory_order_release);
	if (get_connected_mixer())
		mixer->chunk_signal.disconnect_target(this);
	mixer = nullptr;
	clock_signal = nullptr;
	song.free_all();
	if (file)
		pool_delete(file);
}
