// The effects of the XM player: the volume-column commands, the effect
// column with its extended (E) commands, and the envelopes. They run on
// every tick for every channel of the song, active or not, after the row
// was read and before the voices are updated; the first tick of a row is
// tick 0, the others are the later ticks.
//
// A value "with memory" takes the channel's remembered one when it is 0,
// and is remembered when it is not. Volumes stay within 0..64, pannings
// within 0..255 and the global volume within 0..64.
#include "audio/audio_stream_xm.h"

#include "audio/audio_math.h"

#include <cstdlib>

namespace {

enum {
	EFFECT_ARPEGGIO = 0x00,
	EFFECT_PORTAMENTO_UP = 0x01,
	EFFECT_PORTAMENTO_DOWN = 0x02,
	EFFECT_TONE_PORTAMENTO = 0x03,
	EFFECT_VIBRATO = 0x04,
	EFFECT_TONE_PORTAMENTO_VOLUME_SLIDE = 0x05,
	EFFECT_VIBRATO_VOLUME_SLIDE = 0x06,
	EFFECT_TREMOLO = 0x07,
	EFFECT_PANNING = 0x08,
	EFFECT_SAMPLE_OFFSET = 0x09,
	EFFECT_VOLUME_SLIDE = 0x0A,
	EFFECT_ORDER_JUMP = 0x0B,
	EFFECT_VOLUME = 0x0C,
	EFFECT_PATTERN_BREAK = 0x0D,
	EFFECT_EXTENDED = 0x0E,
	EFFECT_SPEED_BPM = 0x0F,
	EFFECT_GLOBAL_VOLUME = 0x10,
	EFFECT_GLOBAL_VOLUME_SLIDE = 0x11,
	EFFECT_KEY_OFF = 0x14,
	EFFECT_PANNING_SLIDE = 0x19,

	EXTENDED_FINE_PORTAMENTO_UP = 0x1,
	EXTENDED_FINE_PORTAMENTO_DOWN = 0x2,
	EXTENDED_VIBRATO_WAVEFORM = 0x4,
	EXTENDED_FINETUNE = 0x5,
	EXTENDED_TREMOLO_WAVEFORM = 0x7,
	EXTENDED_RETRIGGER = 0x9,
	EXTENDED_FINE_VOLUME_UP = 0xA,
	EXTENDED_FINE_VOLUME_DOWN = 0xB,
	EXTENDED_NOTE_CUT = 0xC,
	EXTENDED_NOTE_DELAY = 0xD,
	EXTENDED_PATTERN_DELAY = 0xE,

	MAX_VOLUME = 64,
	MAX_SPEED = 30, // F sets the speed up to here, the BPM from the next value on
	WAVEFORMS = 4,
	// Periods slide without end while a slide effect repeats: held well
	// inside the int range, far past any period that can be heard.
	PERIOD_LIMIT = 1 << 24,
};

const Uint8 sine_table[32] = {
	0, 24, 49, 74, 97, 120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
	255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97, 74, 49, 24
};

int clamp_int(int p_value, int p_min, int p_max) {
	return p_value < p_min ? p_min : p_value > p_max ? p_max : p_value;
}

Uint8 with_memory(Uint8 p_value, Uint8 &r_memory) {
	if (p_value)
		r_memory = p_value;
	return r_memory;
}

// A slide value: a non-zero high nibble up by it, else down by the low one.
int slide_step(Uint8 p_value) {
	return p_value >> 4 ? p_value >> 4 : -(p_value & 0x0F);
}

// 0: sine, 1: square, 2: ramp, 3: none.
int waveform_value(int p_waveform, Sint8 p_position) {
	int i = std::abs(shift_right(Sint32(p_position), 2)) % 32;
	switch (p_waveform) {
		case 0:
			return sine_table[i];
		case 1:
			return 255;
		case 2:
			return p_position >= 0 ? 8 * i : 255 - 8 * i;
		default:
			return 0;
	}
}

void add_volume(XM_Channel &r_channel, int p_amount) {
	r_channel.volume = Uint8(clamp_int(r_channel.volume + p_amount, 0, MAX_VOLUME));
}

void add_panning(XM_Channel &r_channel, int p_amount) {
	r_channel.panning = Uint8(clamp_int(r_channel.panning + p_amount, 0, 255));
}

void add_period(XM_Channel &r_channel, int p_amount) {
	r_channel.period = clamp_int(r_channel.period + p_amount, -PERIOD_LIMIT, PERIOD_LIMIT);
}

// Shared steps of the effects; p_first is the row's first tick.

void volume_slide(XM_Channel &r_channel, Uint8 p_value, bool p_first) {
	if (!p_first)
		add_volume(r_channel, slide_step(with_memory(p_value, r_channel.volume_slide_memory)));
}

// A note that starts under a tone portamento does not sound anew: the
// running voice slides from its period to the new note's.
void tone_portamento_capture(XM_Channel &r_channel, bool p_first) {
	XM_Channel &c = r_channel;
	if (!p_first || !c.note_started)
		return;
	c.portamento_target = c.period;
	c.period = c.portamento_source;
	c.start_voice = false;
}

void tone_portamento_step(XM_Channel &r_channel, bool p_first) {
	XM_Channel &c = r_channel;
	if (p_first || c.portamento_target == 0 || c.period == c.portamento_target)
		return;
	int distance = c.period - c.portamento_target;
	int step = 4 * c.tone_portamento_speed;
	if (std::abs(distance) < step)
		c.period = c.portamento_target;
	else
		c.period += distance > 0 ? -step : step;
}

void vibrato_step(XM_Channel &r_channel, bool p_first) {
	XM_Channel &c = r_channel;
	int amount = (c.vibrato_depth * waveform_value(c.vibrato_waveform, c.vibrato_position)) >> 5;
	c.period_offset += c.vibrato_position >= 0 ? amount : -amount;
	if (!p_first)
		c.vibrato_position = Sint8(Uint8(c.vibrato_position + c.vibrato_speed));
}

void tremolo_step(XM_Channel &r_channel, bool p_first) {
	XM_Channel &c = r_channel;
	int amount = (c.tremolo_depth * waveform_value(c.tremolo_waveform, c.tremolo_position)) >> 7;
	c.tremolo_offset = Sint16(c.tremolo_offset + (c.tremolo_position >= 0 ? amount : -amount));
	if (!p_first)
		c.tremolo_position = Sint8(Uint8(c.tremolo_position + c.tremolo_speed));
}

} // namespace

void AudioStreamXM::process_effects() {
	int channels = song.get_channel_count();
	for (int i = 0; i < channels; i++) {
		XM_Channel &c = player.channels[i];
		c.period_offset = 0;
		c.tremolo_offset = 0;
		process_volume_command(c);
		process_effect(c);
		if (c.period <= 0)
			c.active = false;
		if (c.note_delay || !c.active || !c.instrument)
			continue;
		if (c.instrument->volume_envelope.is_on())
			step_envelope(c.instrument->volume_envelope, c.volume_envelope, c);
		if (c.instrument->panning_envelope.is_on())
			step_envelope(c.instrument->panning_envelope, c.panning_envelope, c);
	}
}

void AudioStreamXM::process_volume_command(XM_Channel &p_channel) {
	XM_Channel &c = p_channel;
	bool first = player.tick == 0;
	int y = c.volume_command & 0x0F;
	switch (c.volume_command >> 4) {
		case 0x6:
			add_volume(c, -y);
			break;
		case 0x7:
			add_volume(c, y);
			break;
		case 0x8:
			if (first)
				add_volume(c, -y);
			break;
		case 0x9:
			if (first)
				add_volume(c, y);
			break;
		case 0xA:
			if (first && y)
				c.vibrato_speed = Uint8(4 * y);
			vibrato_step(c, first);
			break;
		case 0xB:
			if (first && y)
				c.vibrato_depth = Uint8(y);
			vibrato_step(c, first);
			break;
		case 0xD:
			add_panning(c, -y);
			break;
		case 0xE:
			add_panning(c, y);
			break;
		case 0xF:
			if (y)
				c.tone_portamento_speed = Uint8(16 * y);
			tone_portamento_capture(c, first);
			tone_portamento_step(c, first);
			break;
		default:
			break;
	}
}

void AudioStreamXM::process_effect(XM_Channel &p_channel) {
	XM_Channel &c = p_channel;
	bool first = player.tick == 0;
	Uint8 p = c.parameter;
	int x = p >> 4;
	int y = p & 0x0F;
	switch (c.effect) {
		case EFFECT_ARPEGGIO: {
			int phase = player.tick % 3;
			int semitones = phase == 0 ? 0 : phase == 1 ? x : y;
			c.period_offset += get_period(c.finetune, c.note + semitones) - get_period(c.finetune, c.note);
		} break;
		case EFFECT_PORTAMENTO_UP:
			if (!first)
				add_period(c, -4 * with_memory(p, c.portamento_up_memory));
			break;
		case EFFECT_PORTAMENTO_DOWN:
			if (!first)
				add_period(c, 4 * with_memory(p, c.portamento_down_memory));
			break;
		case EFFECT_TONE_PORTAMENTO:
			if (p)
				c.tone_portamento_speed = p;
			tone_portamento_capture(c, first);
			tone_portamento_step(c, first);
			break;
		case EFFECT_VIBRATO:
			if (first) {
				if (c.note_started)
					c.vibrato_position = 0;
				if (y)
					c.vibrato_depth = Uint8(y);
				if (x)
					c.vibrato_speed = Uint8(4 * x);
			}
			vibrato_step(c, first);
			break;
		case EFFECT_TONE_PORTAMENTO_VOLUME_SLIDE:
			volume_slide(c, p, first);
			tone_portamento_capture(c, first);
			tone_portamento_step(c, first);
			break;
		case EFFECT_VIBRATO_VOLUME_SLIDE:
			volume_slide(c, p, first);
			vibrato_step(c, first);
			break;
		case EFFECT_TREMOLO:
			if (first) {
				if (c.note_started)
					c.tremolo_position = 0;
				if (y)
					c.tremolo_depth = Uint8(y);
				if (x)
					c.tremolo_speed = Uint8(4 * x);
			}
			tremolo_step(c, first);
			break;
		case EFFECT_PANNING:
			if (first)
				c.panning = p;
			break;
		case EFFECT_SAMPLE_OFFSET:
			c.sample_offset = p * 256;
			break;
		case EFFECT_VOLUME_SLIDE:
			volume_slide(c, p, first);
			break;
		case EFFECT_ORDER_JUMP:
			// A pending jump keeps its row: B and D on one row meet.
			if (first && p < song.order_count) {
				player.jump_order = p;
				player.jump_pending = true;
			}
			break;
		case EFFECT_VOLUME:
			if (first && p <= MAX_VOLUME)
				c.volume = p;
			break;
		case EFFECT_PATTERN_BREAK:
			// The row is taken as it stands, not as decimal digits. The next
			// order is the one after the row's own, also on its pattern's
			// last row, where the order position has already moved on.
			if (first) {
				player.jump_row = p;
				if (!player.jump_pending) {
					player.jump_pending = true;
					player.jump_order = Uint16(player.row_order + 1);
				}
			}
			break;
		case EFFECT_EXTENDED:
			process_extended_effect(c, x, y);
			break;
		case EFFECT_SPEED_BPM:
			if (first && p >= 1 && p <= MAX_SPEED)
				player.speed = p;
			else if (first && p > MAX_SPEED)
				player.bpm = p;
			break;
		case EFFECT_GLOBAL_VOLUME:
			if (first && p <= MAX_VOLUME)
				player.global_volume = p;
			break;
		case EFFECT_GLOBAL_VOLUME_SLIDE:
			if (!first) {
				int step = slide_step(with_memory(p, c.global_volume_slide_memory));
				player.global_volume = Uint8(clamp_int(player.global_volume + step, 0, MAX_VOLUME));
			}
			break;
		case EFFECT_KEY_OFF:
			c.key_off = true;
			break;
		case EFFECT_PANNING_SLIDE:
			if (!first)
				add_panning(c, slide_step(with_memory(p, c.panning_slide_memory)));
			break;
		default:
			break;
	}
}

void AudioStreamXM::process_extended_effect(XM_Channel &p_channel, int p_command, int p_value) {
	XM_Channel &c = p_channel;
	bool first = player.tick == 0;
	Uint8 y = Uint8(p_value);
	switch (p_command) {
		case EXTENDED_FINE_PORTAMENTO_UP:
			if (first)
				add_period(c, -4 * with_memory(y, c.fine_portamento_up_memory));
			break;
		case EXTENDED_FINE_PORTAMENTO_DOWN:
			if (first)
				add_period(c, 4 * with_memory(y, c.fine_portamento_down_memory));
			break;
		case EXTENDED_VIBRATO_WAVEFORM:
			if (first && y < WAVEFORMS)
				c.vibrato_waveform = y;
			break;
		case EXTENDED_FINETUNE:
			// The running note keeps its period: the finetune counts from the
			// next note and in arpeggios.
			c.finetune = Sint8((y - 8) * 16);
			break;
		case EXTENDED_TREMOLO_WAVEFORM:
			if (first && y < WAVEFORMS)
				c.tremolo_waveform = y;
			break;
		case EXTENDED_RETRIGGER:
			// Volume, panning, key-off and fadeout stay as they are.
			if (y && player.tick % y == 0 && c.sample && c.instrument && c.portamento_source) {
				c.start_voice = true;
				c.volume_envelope = XM_EnvelopeState();
				c.panning_envelope = XM_EnvelopeState();
				c.active = true;
			}
			break;
		case EXTENDED_FINE_VOLUME_UP:
			if (first)
				add_volume(c, with_memory(y, c.fine_volume_up_memory));
			break;
		case EXTENDED_FINE_VOLUME_DOWN:
			if (first)
				add_volume(c, -with_memory(y, c.fine_volume_down_memory));
			break;
		case EXTENDED_NOTE_CUT:
			if (player.tick == y)
				c.active = false;
			break;
		case EXTENDED_NOTE_DELAY:
			if (first && player.speed)
				c.note_delay = y;
			break;
		case EXTENDED_PATTERN_DELAY:
			// y ticks more for this row, not y rows.
			if (first)
				player.pattern_delay = y;
			break;
		default:
			break;
	}
}

void AudioStreamXM::step_envelope(const XM_Envelope &p_envelope, XM_EnvelopeState &p_state, const XM_Channel &p_channel) {
	const XM_Envelope &e = p_envelope;
	XM_EnvelopeState &s = p_state;
	if (s.ended)
		return;
	if ((e.flags & XM_Envelope::SUSTAIN_ON) && !p_channel.key_off) {
		if (s.point >= e.sustain_point) {
			s.tick = 0;
			s.point = e.sustain_point;
		}
	} else if (e.flags & XM_Envelope::LOOP_ON) {
		if (s.point >= e.loop_end) {
			s.tick = 0;
			s.point = e.loop_start;
		}
	}

	int count = e.get_point_count();
	if (count == 0)
		return;
	int last = count - 1;
	if (s.point >= last && s.tick > 0) {
		s.ended = true;
		s.point = Uint8(last);
	}
	// A sustain or loop point past the last one holds the last.
	if (s.point >= last) {
		s.value = Uint8(e.get_y(last));
		return;
	}
	int p = s.point;
	int length = Sint16(e.get_x(p + 1) - e.get_x(p));
	int from = e.get_y(p);
	if (length == 0 || s.tick == 0)
		s.value = Uint8(from);
	else
		s.value = Uint8(from + (e.get_y(p + 1) - from) * s.tick / length);
	if (length == 0)
		return;
	// A segment that runs backwards is left after one tick.
	s.tick++;
	if (s.tick >= length) {
		s.tick = 0;
		s.point++;
	}
}
