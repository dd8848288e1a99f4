#include "audio/audio_stream_ogg_vorbis.h"

#include <tremor/ivorbisfile.h>

#include <cstdio>
#include <cstring>

#include "audio/audio_lock.h"
#include "audio/audio_math.h"
#include "audio/audio_server.h"
#include "fileio/load_failure.h"
#include "os/file_access.h"
#include "os/memory.h"

struct AudioStreamOGGVorbis::Decoder {
	OggVorbis_File vf;
};

namespace {

const int RING_MASK = AudioStreamOGGVorbis::RB_LEN - 1;
const Uint32 FRACTION_MASK = (1u << AudioStreamOGGVorbis::FRACTION_BITS) - 1;
// The resampling position wraps with the ring: 27 bits.
const Uint32 POSITION_MASK = (Uint32(AudioStreamOGGVorbis::RB_LEN) << AudioStreamOGGVorbis::FRACTION_BITS) - 1;

static_assert((AudioStreamOGGVorbis::RB_LEN & RING_MASK) == 0, "the ring wraps with a mask");

const ov_callbacks file_callbacks = {
	AudioStreamOGGVorbis::tremor_read,
	AudioStreamOGGVorbis::tremor_seek,
	AudioStreamOGGVorbis::tremor_close,
	AudioStreamOGGVorbis::tremor_tell,
};

// The Error for a refusal of ov_open_callbacks, reported under its name.
Error decoder_error(int p_result) {
	switch (p_result) {
		case OV_EREAD:
			FAIL_ALWAYS_V(ERR_FILE_CANT_READ);
		case OV_ENOTVORBIS:
		case OV_EVERSION:
			FAIL_ALWAYS_V(ERR_FILE_UNRECOGNIZED);
		case OV_EBADHEADER:
			FAIL_ALWAYS_V(ERR_FILE_CORRUPT);
		case OV_EFAULT:
			FAIL_ALWAYS_V(ERR_BUG);
		default:
			// Whatever else the decoder refuses with has left it cleared:
			// there is no stream to read.
			FAIL_ALWAYS_V(ERR_FILE_CORRUPT);
	}
}

} // namespace

AudioStreamOGGVorbis::FrameProcessSignalFunc AudioStreamOGGVorbis::frame_process_signal_func = nullptr;
AudioStreamOGGVorbis *AudioStreamOGGVorbis::first_playing = nullptr;

String AudioStreamOGGVorbis::get_type_static() {
	return "AudioStreamOGGVorbis";
}

String AudioStreamOGGVorbis::get_type() const {
	return get_type_static();
}

bool AudioStreamOGGVorbis::is_type(const String &p_type) const {
	return p_type == get_type_static() || AudioStream::is_type(p_type);
}

/* Properties */

void AudioStreamOGGVorbis::set(String p_path, const Variant &p_value) {
	if (p_path != "file")
		return;
	String value = p_value.get_string();
	path = String();
	if (value.empty())
		clear_stream();
	else
		load_stream(value);
}

Variant AudioStreamOGGVorbis::get(String p_path) {
	if (p_path == "file")
		return path;
	return Variant();
}

void AudioStreamOGGVorbis::get_property_list(List<PropertyInfo> *p_list) {
	p_list->push_back(PropertyInfo(Variant::STRING, "file"));
}

IAPI::PropertyHint AudioStreamOGGVorbis::get_property_hint(String p_path) {
	if (p_path == "file")
		return PropertyHint(PropertyHint::HINT_FILE, ".ogg", Variant(), "Set to load an OGG-Vorbis stream.");
	return PropertyHint();
}

/* Loading */

Error AudioStreamOGGVorbis::open_decoder(const String &p_path) {
	Error err = file->open(p_path, FileAccess::READ);
	FAIL_IF_V(err, err);
	int result = ov_open_callbacks(file, &decoder->vf, nullptr, 0, file_callbacks);
	if (result < 0) {
		// A refused open has cleared the decoder without closing its source.
		file->close();
		return decoder_error(result);
	}
	// The decoder takes any rate and up to 255 channels; the resampler
	// plays up to MAX_RATE and needs a channel to read.
	vorbis_info *info = ov_info(&decoder->vf, -1);
	if (!info || info->rate < 1 || info->rate > MAX_RATE || info->channels < 1) {
		char text[128];
		snprintf(text, sizeof(text), "OGG Vorbis stream not playable: %ld Hz, %d channels", info ? long(info->rate) : 0L, info ? info->channels : 0);
		REPORT(text);
		ov_clear(&decoder->vf); // closes the file through tremor_close
		file->close();
		return ERR_FILE_CORRUPT;
	}
	channels = info->channels;
	rate = int(info->rate);
	held_frames = 0;
	held_rate = rate;
	lap_has_frames = false;
	return OK;
}

Error AudioStreamOGGVorbis::load_stream(String p_path) {
	if (loaded)
		clear_stream();
	FAIL_IF_V(!file || !decoder, ERR_UNCONFIGURED);

	Error err;
	{
		AudioLockGuard guard;
		status.store(STOP, std::memory_order_release);
		path = String();
		read_pos.store(0, std::memory_order_release);
		write_pos.store(0, std::memory_order_release);
		resample_pos = 0;
		err = open_decoder(p_path);
		if (!err) {
			path = p_path;
			repeats = 0;
			loaded = true;
			decoder_cleared = false;
		}
	}
	// Named once the mixer may run again: the report asks the file system.
	// An empty path is what PLAY retries on a stream that has no file.
	if (err && p_path.empty())
		REPORT("Ogg Vorbis file not loaded: the path is empty");
	else if (err)
		report_load_failure("Ogg Vorbis", p_path, err, file);
	return err;
}

void AudioStreamOGGVorbis::clear_stream() {
	if (!loaded)
		return;
	{
		AudioLockGuard guard;
		status.store(STOP, std::memory_order_release);
		if (!decoder_cleared)
			ov_clear(&decoder->vf);
		decoder_cleared = false;
		file->close();
		loaded = false;
		AudioServer *server = AudioServer::get_singleton();
		if (server)
			server->cancel_output_stream(output_method());
	}
	disconnect_poll();
	remove_playing();
}

/* Playing */

Method2<Sint32 *, int> AudioStreamOGGVorbis::output_method() {
	return Method2<Sint32 *, int>(this, &AudioStreamOGGVorbis::output_callback);
}

Method1<float> AudioStreamOGGVorbis::poll_method() {
	return Method1<float>(this, &AudioStreamOGGVorbis::poll);
}

void AudioStreamOGGVorbis::connect_poll() {
	Signal<Method1<float>> *signal = frame_process_signal_func ? frame_process_signal_func() : nullptr;
	if (signal)
		signal->connect(poll_method());
}

void AudioStreamOGGVorbis::disconnect_poll() {
	Signal<Method1<float>> *signal = frame_process_signal_func ? frame_process_signal_func() : nullptr;
	if (signal)
		signal->disconnect(poll_method());
}

void AudioStreamOGGVorbis::add_playing() {
	if (listed_playing)
		return;
	previous_playing = nullptr;
	next_playing = first_playing;
	if (first_playing)
		first_playing->previous_playing = this;
	first_playing = this;
	listed_playing = true;
}

void AudioStreamOGGVorbis::remove_playing() {
	if (!listed_playing)
		return;
	if (previous_playing)
		previous_playing->next_playing = next_playing;
	else
		first_playing = next_playing;
	if (next_playing)
		next_playing->previous_playing = previous_playing;
	previous_playing = nullptr;
	next_playing = nullptr;
	listed_playing = false;
}

void AudioStreamOGGVorbis::connect_playing_polls() {
	// A stream that is connected already stays connected once: the signal
	// refuses a second connection of the same method.
	for (AudioStreamOGGVorbis *stream = first_playing; stream; stream = stream->next_playing)
		stream->connect_poll();
}

int AudioStreamOGGVorbis::get_status() const {
	return status.load(std::memory_order_relaxed);
}

void AudioStreamOGGVorbis::set_status(int p_status) {
	int current = status.load(std::memory_order_relaxed);
	if (p_status == current)
		return;
	switch (p_status) {
		case STOP:
			clear_stream();
			status.store(STOP, std::memory_order_release);
			break;
		case PLAY: {
			if (current == PAUSE) {
				status.store(PLAY, std::memory_order_release);
				break;
			}
			AudioServer *server = AudioServer::get_singleton();
			FAIL_IF(!server);
			// From the start: the ring is emptied and the file opened anew.
			if (load_stream(path) != OK)
				return;
			{
				AudioLockGuard guard;
				server->request_output_stream(output_method());
				status.store(PLAY, std::memory_order_release);
			}
			// Without a main loop yet, the poll waits in the list for the
			// one a script makes next.
			connect_poll();
			add_playing();
		} break;
		case PAUSE:
			// Only a playing stream pauses: a stopped one has nothing open
			// that a later PLAY could resume.
			if (current == PLAY)
				status.store(PAUSE, std::memory_order_release);
			break;
		default:
			FAIL_ALWAYS();
	}
}

int AudioStreamOGGVorbis::get_increment() const {
	AudioServer *server = AudioServer::get_singleton();
	int mix_rate = server ? server->get_stream_mix_rate() : 0;
	if (mix_rate <= 0)
		return 0;
	Sint64 increment = (Sint64(rate) << FRACTION_BITS) / mix_rate;
	// A step of 0 would never move: the slowest step the resampler has.
	return increment < 1 ? 1 : int(increment);
}

bool AudioStreamOGGVorbis::is_drained() const {
	int read = read_pos.load(std::memory_order_acquire);
	int write = write_pos.load(std::memory_order_acquire);
	// Equal positions: nothing was decoded since the stream was loaded.
	if (read == write)
		return true;
	int available = (write - read - 1) & RING_MASK;
	int increment = get_increment();
	return increment == 0 || (Sint64(available) << FRACTION_BITS) < increment;
}

bool AudioStreamOGGVorbis::end_of_file() {
	AudioLockGuard guard;
	ov_clear(&decoder->vf); // closes the file through tremor_close
	file->close();
	decoder_cleared = true;
	// A file without frames would end again at once, for ever.
	if (!has_loop() || !lap_has_frames || open_decoder(path) != OK)
		return false;
	decoder_cleared = false;
	repeats++;
	return true;
}

int AudioStreamOGGVorbis::write_held(int p_free) {
	int count = held_frames < p_free ? held_frames : p_free;
	int write = write_pos.load(std::memory_order_relaxed);
	// One channel is heard on both sides; of more, the first two.
	for (int k = 0; k < count; k++) {
		const Sint16 *values = decode_buffer + k * channels;
		ring[write][0] = values[0];
		ring[write][1] = values[channels > 1 ? 1 : 0];
		write = (write + 1) & RING_MASK;
	}
	write_pos.store(write, std::memory_order_release);
	held_frames -= count;
	if (held_frames > 0)
		memmove(decode_buffer, decode_buffer + count * channels, size_t(held_frames) * size_t(channels) * sizeof(Sint16));
	if (count > 0)
		lap_has_frames = true;
	return count;
}

void AudioStreamOGGVorbis::poll(float p_time) {
	if (status.load(std::memory_order_relaxed) != PLAY || !loaded)
		return;
	if (decoder_cleared) {
		if (is_drained())
			clear_stream();
		return;
	}

	int read = read_pos.load(std::memory_order_acquire);
	int write = write_pos.load(std::memory_order_acquire);
	int free = (read - write - 1) & RING_MASK;

	AudioServer *server = AudioServer::get_singleton();
	if (server) {
		float level = get_audio_type() == MUSIC ? server->get_music_volume() : server->get_sfx_volume();
		volume.store(level_to_byte(level * 255.0), std::memory_order_relaxed);
	}
	if (free < POLL_MIN_FREE)
		return;

	while (free > 0) {
		if (held_frames == 0) {
			int frames = free < DECODE_VALUES / channels ? free : DECODE_VALUES / channels;
			long bytes = ov_read(&decoder->vf, reinterpret_cast<char *>(decode_buffer), channels * frames * 2, &current_section);
			if (bytes < 0) {
				REPORT("Error reading OGG Vorbis File");
				return;
			}
			if (bytes == 0) {
				if (end_of_file())
					continue;
				if (is_drained())
					clear_stream();
				return;
			}
			// A chained file (files joined end to end) may change its
			// channel count and rate from one link to the next, and a read
			// gives frames of the link it decoded, in that link's layout.
			vorbis_info *info = ov_info(&decoder->vf, -1);
			if (info && info->channels >= 1)
				channels = info->channels;
			// With fewer channels than the request was sized for, the
			// read may hold more frames than the ring has room for: the
			// rest stays held for the next poll.
			held_frames = int(bytes / channels / 2);
			// A link the resampler cannot play is heard at the rate before it.
			held_rate = info && info->rate >= 1 && info->rate <= MAX_RATE ? int(info->rate) : rate;
		}
		if (held_rate != rate) {
			// The link before is heard to its last frame at its own rate
			// first: the new link waits until the ring has drained, which
			// leaves a gap of at most one poll between the two.
			if (!is_drained())
				return;
			AudioLockGuard guard;
			rate = held_rate;
		}
		free -= write_held(free);
	}
}

void AudioStreamOGGVorbis::output_callback(Sint32 *p_buffer, int p_frames) {
	if (status.load(std::memory_order_acquire) != PLAY || !p_buffer || p_frames <= 0)
		return;
	int read = read_pos.load(std::memory_order_acquire);
	int write = write_pos.load(std::memory_order_acquire);
	if (read == write)
		return;
	int increment = get_increment();
	if (increment == 0)
		return;

	int available = (write - read - 1) & RING_MASK;
	Sint64 can = (Sint64(available) << FRACTION_BITS) / increment;
	int frames = can < p_frames ? int(can) : p_frames;
	// The frame after the newest one is not written yet (poll may be
	// writing it now): the newest is its own partner.
	int newest = (write - 1) & RING_MASK;
	Sint32 level = volume.load(std::memory_order_relaxed);

	Uint32 pos = resample_pos;
	for (int k = 0; k < frames; k++) {
		pos = (pos + Uint32(increment)) & POSITION_MASK;
		int i = int(pos >> FRACTION_BITS);
		int j = i == newest ? i : (i + 1) & RING_MASK;
		Sint32 fraction = Sint32(pos & FRACTION_MASK);
		for (int side = 0; side < 2; side++) {
			Sint32 from = ring[i][side];
			Sint32 to = ring[j][side];
			Sint32 value = from + shift_right((to - from) * fraction, FRACTION_BITS);
			p_buffer[k * 2 + side] += value * level;
		}
	}
	resample_pos = pos;
	read_pos.store(int(pos >> FRACTION_BITS), std::memory_order_release);
}

/* What a decoded file does not have */

String AudioStreamOGGVorbis::get_name() const {
	return String();
}

void AudioStreamOGGVorbis::set_volume(float p_volume) {
}

float AudioStreamOGGVorbis::get_volume() const {
	return 1.0f;
}

int AudioStreamOGGVorbis::get_length() const {
	return 0;
}

int AudioStreamOGGVorbis::get_pos() const {
	return -1;
}

int AudioStreamOGGVorbis::seek(int p_pos) {
	return 0;
}

int AudioStreamOGGVorbis::get_repeats() const {
	return repeats;
}

int AudioStreamOGGVorbis::get_BPM() const {
	return -1;
}

Uint64 AudioStreamOGGVorbis::get_BPM_sync() const {
	return 0;
}

/* Tremor's file callbacks */

size_t AudioStreamOGGVorbis::tremor_read(void *p_ptr, size_t p_size, size_t p_count, void *p_file) {
	FileAccess *file = static_cast<FileAccess *>(p_file);
	if (!file || !file->is_open() || file->eof_reached())
		return 0;
	Uint8 *to = static_cast<Uint8 *>(p_ptr);
	size_t bytes = p_size * p_count;
	for (size_t i = 0; i < bytes; i++) {
		Uint8 byte = file->get_8();
		// The read that met the end gave no byte.
		if (file->eof_reached())
			return i;
		to[i] = byte;
	}
	return bytes;
}

int AudioStreamOGGVorbis::tremor_seek(void *p_file, Sint64 p_offset, int p_whence) {
	FileAccess *file = static_cast<FileAccess *>(p_file);
	if (!file || !file->is_open())
		return -1;
	Sint64 from;
	switch (p_whence) {
		case SEEK_SET:
			from = 0;
			break;
		case SEEK_CUR:
			from = file->get_pos();
			break;
		case SEEK_END:
			from = file->get_len();
			break;
		default:
			REPORT("BUG, wtf was whence set to?\n");
			return -1;
	}
	// Positions are 32-bit: one outside them is refused, as fseek does.
	const Sint64 limit = 0xFFFFFFFFll;
	if (p_offset < -limit || p_offset > limit || from + p_offset < 0 || from + p_offset > limit)
		return -1;
	file->seek((unsigned int)(from + p_offset));
	return file->eof_reached() ? -1 : 0;
}

int AudioStreamOGGVorbis::tremor_close(void *p_file) {
	FileAccess *file = static_cast<FileAccess *>(p_file);
	if (file && file->is_open())
		file->close();
	return 0;
}

long AudioStreamOGGVorbis::tremor_tell(void *p_file) {
	FileAccess *file = static_cast<FileAccess *>(p_file);
	if (!file || !file->is_open())
		return -1;
	return long(file->get_pos());
}

/* Lifecycle */

IAPIRef AudioStreamOGGVorbis::instance_func(const String &p_type, const Table<String, Variant> &p_params) {
	IRef<AudioStreamOGGVorbis> stream;
	stream.create();
	return stream;
}

AudioStreamOGGVorbis::AudioStreamOGGVorbis() {
	file = FileAccess::create();
	decoder = pool_new(Decoder());
}

AudioStreamOGGVorbis::~AudioStreamOGGVorbis() {
	clear_stream();
	remove_playing();
	if (decoder)
		pool_delete(decoder);
	if (file)
		pool_delete(file);
}
