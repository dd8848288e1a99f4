// The translation of SDL events, from hand-built events. SDL's own queue
// (mouse motions take the motions waiting behind them) runs on SDL's dummy
// video driver: no window, no display.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "drivers/sdl/input_sdl.h"
#include "os/keyboard.h"
#include "tests/drivers/sdl/sdl_events.h"
#include "tests/support/pool_fixture.h"

#include <SDL.h>

namespace {

unsigned int test_now = 0; // milliseconds, as the test sets them
// Stands in for the real clock, so press times are exact and no test has to sleep.
unsigned int test_clock() {
	return test_now;
}

} // namespace

// SDL's video part starts once for the whole suite, while the state that translation depends on is
// reset for each test: the clock, the remembered click, SDL's queue and last_key. Tests can then
// run alone or in any order.
class InputSDLTest : public PoolTest {
protected:
	// The echo memory, handed to the translator, which updates it: the engine code of the key
	// pressed last, or -1 for none.
	int last_key = -1;

	static void SetUpTestSuite() {
		// Must come before SDL_Init, which reads the variable to choose its video driver.
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
	}
	static void TearDownTestSuite() { SDL_Quit(); }

	void SetUp() override {
		PoolTest::SetUp();
		input_clock_func = test_clock;
		test_now = 0;
		// The remembered click lives outside the fixture, so an earlier test's press could
		// otherwise turn this test's first one into a double click.
		forget_previous_click();
		SDL_Event stale;
		// Leftover motions would be added to the first motion a test translates.
		while (SDL_PollEvent(&stale)) {
		}
	}
	void TearDown() override {
		forget_previous_click();
		PoolTest::TearDown();
	}

	// Translates with the test's own echo memory and checks whether the event was taken. A dropped
	// event gives back the record as it was constructed.
	InputEvent translate(const SDL_Event &p_event, bool p_accepted = true) {
		InputEvent record;
		EXPECT_EQ(translate_sdl_event(p_event, record, last_key), p_accepted);
		return record;
	}
};

TEST_F(InputSDLTest, KeysymsBecomeEngineKeyCodes) {
	struct Case {
		int keysym;
		int scancode;
	};
	const Case cases[] = {
		{ 0, KEY_FIRST },
		{ 8, 2 },
		{ 97, KEY_a },
		{ 127, KEY_DELETE },
		{ 160, KEY_WORLD_0 },
		{ 255, 168 },
		{ 272, KEY_KP_EQUALS },
		{ 273, KEY_UP },
		{ 296, KEY_F15 },
		{ 300, KEY_NUMLOCK },
		{ 322, KEY_UNDO },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.keysym);
		// Reset so that the last check shows this very press stored its code.
		last_key = -1;
		InputEvent record = translate(sdl_key(c.keysym, 0, 'x'));
		EXPECT_EQ(record.type, InputEvent::KEY);
		EXPECT_EQ(record.key.scancode, c.scancode);
		EXPECT_EQ(record.key.unicode, 'x');
		EXPECT_TRUE(record.key.pressed);
		EXPECT_FALSE(record.key.echo);
		EXPECT_EQ(last_key, c.scancode);
	}
}

TEST_F(InputSDLTest, AKeysymNoKeyStandsForKeepsOnlyItsModifiers) {
	// 128 and 298 fall in gaps between known keysyms (127 and 160, 296 and 300); 0xFFFF lies
	// beyond the highest one in the table above.
	for (int keysym : { 128, 298, 0xFFFF }) {
		SCOPED_TRACE(keysym);
		// A real key rather than -1, so that a memory wrongly reset would show.
		last_key = KEY_a;
		InputEvent record = translate(sdl_key(keysym, KMOD_LSHIFT, 'x'));
		EXPECT_EQ(record.type, InputEvent::KEY);
		EXPECT_TRUE(record.key.mod.shift);
		EXPECT_EQ(record.key.scancode, 0);
		EXPECT_EQ(record.key.unicode, 0);
		// Not pressed, although the event is a key-down: only the type and the modifiers are
		// filled in.
		EXPECT_FALSE(record.key.pressed);
		EXPECT_FALSE(record.key.echo);
		EXPECT_EQ(last_key, KEY_a); // the echo memory is untouched
	}
}

TEST_F(InputSDLTest, EitherSideOfAModifierCounts) {
	struct Case {
		int sdl_mod;
		InputModifierStatus mod;
	};
	// Builds an expected status; the order is shift, alt, control, meta.
	auto status = [](bool p_shift, bool p_alt, bool p_control, bool p_meta) {
		InputModifierStatus mod;
		mod.shift = p_shift;
		mod.alt = p_alt;
		mod.control = p_control;
		mod.meta = p_meta;
		return mod;
	};
	// The two full rows mix left and right sides so that each side of each modifier is seen once.
	// The lock and mode bits must set nothing.
	const Case cases[] = {
		{ 0, status(false, false, false, false) },
		{ KMOD_RSHIFT | KMOD_LALT | KMOD_RCTRL | KMOD_LMETA, status(true, true, true, true) },
		{ KMOD_LSHIFT | KMOD_RALT | KMOD_LCTRL | KMOD_RMETA, status(true, true, true, true) },
		{ KMOD_RSHIFT, status(true, false, false, false) },
		{ KMOD_RALT, status(false, true, false, false) },
		{ KMOD_LCTRL, status(false, false, true, false) },
		{ KMOD_RMETA, status(false, false, false, true) },
		{ KMOD_NUM | KMOD_CAPS | KMOD_MODE, status(false, false, false, false) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sdl_mod);
		EXPECT_TRUE(translate(sdl_key(SDLK_a, c.sdl_mod)).key.mod == c.mod);
		// The release carries no modifier bits, so none may linger from the press before it.
		EXPECT_TRUE(translate(sdl_key_up(SDLK_a)).key.mod == status(false, false, false, false));
	}
}

TEST_F(InputSDLTest, RepeatsOfTheKeyPressedLastAreEchoes) {
	EXPECT_FALSE(translate(sdl_key(SDLK_a)).key.echo);
	EXPECT_TRUE(translate(sdl_key(SDLK_a)).key.echo);
	EXPECT_TRUE(translate(sdl_key(SDLK_a)).key.echo);
	// Any key-up resets the memory, another key's too.
	InputEvent release = translate(sdl_key_up(SDLK_b));
	EXPECT_FALSE(release.key.pressed);
	EXPECT_FALSE(release.key.echo);
	EXPECT_EQ(last_key, -1);
	EXPECT_FALSE(translate(sdl_key(SDLK_a)).key.echo);
	// Another key is no echo.
	EXPECT_FALSE(translate(sdl_key(SDLK_b)).key.echo);
	// The press of b just above replaced a in the memory, so this one repeats b.
	EXPECT_TRUE(translate(sdl_key(SDLK_b)).key.echo);
}

TEST_F(InputSDLTest, ALeftPressSoonAfterTheLastIsADoubleClick) {
	struct Press {
		unsigned int msec;
		int button;
		bool pressed;
		bool doubleclick;
	};
	struct Case {
		const char *name;
		std::vector<Press> presses;
	};
	// A left press counts as double when less than 250 ms have passed since the previous left
	// press: 249 does, 250 does not. Other buttons neither count nor disturb the memory. In the
	// wrap row the unsigned difference 0x10 - 0xFFFFFFF0 is 0x20, so 32 ms have passed.
	const Case cases[] = {
		{ "200 ms apart", { { 0, 1, true, false }, { 200, 1, true, true } } },
		{ "250 ms apart", { { 0, 1, true, false }, { 250, 1, true, false } } },
		{ "249 ms apart", { { 1000, 1, true, false }, { 1249, 1, true, true } } },
		{ "a right click between", { { 0, 1, true, false }, { 100, 3, true, false }, { 200, 1, true, true } } },
		{ "a double click is the next one's previous press", { { 0, 1, true, false }, { 200, 1, true, true }, { 400, 1, true, true } } },
		{ "releases never are", { { 0, 1, true, false }, { 100, 1, false, false }, { 150, 1, false, false } } },
		{ "other buttons never are", { { 0, 3, true, false }, { 100, 3, true, false }, { 150, 2, true, false } } },
		{ "the clock wraps", { { 0xFFFFFFF0u, 1, true, false }, { 0x10, 1, true, true } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// Having no previous press must differ from a press at time 0: several cases start at 0
		// and expect a single click.
		forget_previous_click();
		for (const Press &p : c.presses) {
			SCOPED_TRACE(p.msec);
			test_now = p.msec;
			InputEvent record = translate(sdl_button(p.button, p.pressed, 12, 34));
			EXPECT_EQ(record.type, InputEvent::MOUSE_BUTTON);
			EXPECT_EQ(record.mouse_button.button_index, p.button);
			EXPECT_EQ(record.mouse_button.pressed, p.pressed);
			EXPECT_EQ(record.mouse_button.doubleclick, p.doubleclick);
			EXPECT_EQ(record.mouse_button.x, 12);
			EXPECT_EQ(record.mouse_button.y, 34);
			// SDL's button event has no global position to copy.
			EXPECT_EQ(record.mouse_button.global_x, 0);
		}
	}
	// Any button number SDL sends makes a record.
	EXPECT_EQ(translate(sdl_button(255, true)).mouse_button.button_index, 255);
}

TEST_F(InputSDLTest, WaitingMotionsJoinTheFirst) {
	SDL_Event queued[] = { sdl_motion(10, 20, 2, 0, 1), sdl_motion(13, 19, 3, -1, 1), sdl_motion(14, 20, 1, 1, 5) };
	for (SDL_Event &event : queued)
		ASSERT_EQ(SDL_PushEvent(&event), 0);
	SDL_Event first;
	// The test takes the first motion itself, as a frame loop would; translate then finds the
	// other two still queued.
	ASSERT_EQ(SDL_PollEvent(&first), 1);

	InputEvent record = translate(first);
	EXPECT_EQ(record.type, InputEvent::MOUSE_MOTION);
	// Relative moves add up: 2 + 3 + 1 = 6 across and 0 - 1 + 1 = 0 down. Position and button mask
	// come from the last motion.
	EXPECT_EQ(record.mouse_motion.relative_x, 6);
	EXPECT_EQ(record.mouse_motion.relative_y, 0);
	EXPECT_EQ(record.mouse_motion.x, 14);
	EXPECT_EQ(record.mouse_motion.y, 20);
	EXPECT_EQ(record.mouse_motion.button_mask, 5);
	EXPECT_EQ(SDL_PollEvent(&first), 0); // all taken

	// Other events stay queued, in their place.
	SDL_Event others[] = { sdl_motion(1, 1, 1, 1), sdl_key(SDLK_a), sdl_motion(2, 2, 1, 1) };
	for (SDL_Event &event : others)
		ASSERT_EQ(SDL_PushEvent(&event), 0);
	ASSERT_EQ(SDL_PollEvent(&first), 1);
	// 1 + 1: the motion behind the key joins too, so the key between them does not end the search.
	EXPECT_EQ(translate(first).mouse_motion.relative_x, 2);
	ASSERT_EQ(SDL_PollEvent(&first), 1);
	EXPECT_EQ(first.type, SDL_KEYDOWN);

	// Motions summed past 16 bits wrap as the record's fields do.
	SDL_Event far[] = { sdl_motion(0, 0, 30000, -30000), sdl_motion(0, 0, 30000, -30000) };
	ASSERT_EQ(SDL_PushEvent(&far[1]), 0);
	record = translate(far[0]);
	// 30000 + 30000 = 60000, which as a signed 16-bit number is 60000 - 65536 = -5536; the
	// vertical sum mirrors it.
	EXPECT_EQ(record.mouse_motion.relative_x, Sint16(-5536));
	EXPECT_EQ(record.mouse_motion.relative_y, Sint16(5536));
}

TEST_F(InputSDLTest, JoystickAxesHaveADeadZone) {
	struct Case {
		int sdl;
		int engine;
	};
	// Values up to 12288 either way give 0. Beyond that, the numbers fit the distance past 12288
	// divided by 20 and cut toward zero: 22528 gives 10240 / 20 = 512, and 32767 gives 20479 / 20
	// = 1023. The negative side reaches one step further, to -1024.
	const Case cases[] = {
		{ 0, 0 },
		{ 12287, 0 },
		{ -12287, 0 },
		{ 12288, 0 },
		{ -12288, 0 },
		{ 22528, 512 },
		{ -22528, -512 },
		{ 32767, 1023 },
		{ -32768, -1024 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sdl);
		// A copy, since joy_axis_deadzone changes its argument in place.
		int value = c.sdl;
		joy_axis_deadzone(value);
		EXPECT_EQ(value, c.engine);

		SDL_Event event = {};
		event.type = SDL_JOYAXISMOTION;
		event.jaxis.type = SDL_JOYAXISMOTION;
		event.jaxis.axis = 3;
		event.jaxis.value = Sint16(c.sdl);
		// The same value sent as an event must come out the same, which shows that translation
		// applies the dead zone itself.
		InputEvent record = translate(event);
		EXPECT_EQ(record.type, InputEvent::JOYSTICK_MOTION);
		EXPECT_EQ(record.joy_motion.axis, 3);
		EXPECT_EQ(record.joy_motion.axis_value, c.engine);
	}
	// Whatever it is given, the result stays in int.
	for (int value : { INT_MAX, INT_MIN }) {
		joy_axis_deadzone(value);
		EXPECT_LT(std::abs(value), 1 << 28);
	}
}

TEST_F(InputSDLTest, EveryEventTypeEndsInARecordOrADrop) {
	for (int type = 0; type < SDL_NUMEVENTS; type++) {
		SCOPED_TRACE(type);
		SDL_Event event;
		memset(&event, 0xFF, sizeof(event)); // every field at its far end
		// Set after the fill, which also overwrote the type. The loop thus reaches each type
		// number below SDL_NUMEVENTS, used by SDL or not.
		event.type = Uint8(type);
		bool accepted = type == SDL_KEYDOWN || type == SDL_KEYUP || type == SDL_MOUSEMOTION || type == SDL_MOUSEBUTTONDOWN ||
				type == SDL_MOUSEBUTTONUP || type == SDL_JOYAXISMOTION || type == SDL_JOYBUTTONDOWN || type == SDL_JOYBUTTONUP;
		InputEvent record = translate(event, accepted);
		if (!accepted) {
			// A drop must leave the record untouched, so a caller never sees a half-filled one.
			EXPECT_EQ(record.type, InputEvent::NONE);
		}
	}
	// A joystick button, pressed and released.
	SDL_Event event = {};
	event.type = SDL_JOYBUTTONDOWN;
	event.jbutton.button = 7;
	InputEvent record = translate(event);
	EXPECT_EQ(record.type, InputEvent::JOYSTICK_BUTTON);
	EXPECT_EQ(record.joy_button.button_index, 7);
	// The event's state field is still 0, which is SDL_RELEASED, so pressed follows the event type
	// and not that field.
	EXPECT_TRUE(record.joy_button.pressed);
	event.type = SDL_JOYBUTTONUP;
	EXPECT_FALSE(translate(event).joy_button.pressed);
}

TEST_F(InputSDLTest, LeftShiftLeftCtrlMPrintsTheMemoryAndIsStillAKey) {
	struct Case {
		SDL_Event event;
		bool dumps;
	};
	// Both left-hand modifiers are required, a right-hand one does not replace them, and extra
	// modifiers do no harm. The release carries no modifiers and prints nothing.
	const Case cases[] = {
		{ sdl_key(SDLK_m, KMOD_LSHIFT | KMOD_LCTRL), true },
		{ sdl_key(SDLK_m, KMOD_LSHIFT | KMOD_LCTRL | KMOD_RALT | KMOD_NUM), true },
		{ sdl_key(SDLK_m, KMOD_RSHIFT | KMOD_LCTRL), false },
		{ sdl_key(SDLK_m, KMOD_LSHIFT | KMOD_RCTRL), false },
		{ sdl_key(SDLK_n, KMOD_LSHIFT | KMOD_LCTRL), false },
		{ sdl_key_up(SDLK_m), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.event.key.keysym.mod);
		EXPECT_EQ(is_memory_dump_key(c.event), c.dumps);
		// Capture surrounds only the translation, so the text checked below was printed by it and
		// not by is_memory_dump_key.
		testing::internal::CaptureStdout();
		InputEvent record = translate(c.event);
		std::string printed = testing::internal::GetCapturedStdout();
		EXPECT_EQ(printed, c.dumps ? "printing all mem..\n" : "");
		EXPECT_EQ(record.type, InputEvent::KEY);
	}
}
