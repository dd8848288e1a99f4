/*
 * Drives the audio bindings from Lua, first without an audio server and then with one written in
 * Lua. Scripts run in the fixture's Lua state and leave their results in globals, which later
 * expressions read back as text. The first three tests cover what parameters, streams and samples
 * answer with nothing loaded or playing. The last goes the other way: C++ calls the server through
 * its singleton and lands in Lua overrides.
 */
#include <gtest/gtest.h>

#include "audio/audio_server.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/report_recorder.h"

// The audio server's effect parameters, streams and samples from scripts,
// with no audio server running (the calls that need one answer without).

using AudioScriptTest = BootstrapTest;

TEST_F(AudioScriptTest, EffectParametersStartAtTheEnginesDefaults) {
	ASSERT_EQ(AudioServer::get_singleton(), nullptr);
	// The constants are joined without separators, so "01012" reads MUSIC 0, SFX 1, PLAY 0, PAUSE
	// 1, STOP 2; music and play share a value, as do effects and pause.
	expect_cases({
			{ "no server", "", "AudioServer:get_singleton()", "nil" },
			{ "invalid id", "", "AUDIO_FX_INVALID_ID", "-1" },
			{ "defaults", "p = AudioServer.FxParams()",
					"p.volume .. ' ' .. p.pan .. ' ' .. p.rate_shift .. ' ' .. p.cutoff .. ' ' .. p.reverb", "1 0.5 1 -1 0" },
			{ "written", "p = AudioServer.FxParams() p.volume = 0.25 p.chorus = 0.5", "p.volume .. ' ' .. p.chorus", "0.25 0.5" },
			{ "constants", "", "AudioStream.MUSIC .. AudioStream.SFX .. AudioStream.PLAY .. AudioStream.PAUSE .. AudioStream.STOP", "01012" },
	});
	EXPECT_EQ(raised("p = AudioServer.FxParams() p.volume = 'loud'"), "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n");
	// The failing script first put a fresh object in p, so 1 is the untouched default: the refused
	// assignment wrote nothing.
	EXPECT_EQ(eval("p.volume"), "1");
}

TEST_F(AudioScriptTest, AStreamWithNothingLoadedIsStopped) {
	ReportRecorder recorder;
	// The load's result stays in the global err for the cases below, and play() after the refused
	// load must not raise.
	ASSERT_EQ(run("s = AudioStreamOGGVorbis()\n"
				  "s:set_loop(true) s:set_audio_type(AudioStream.SFX)\n"
				  "err = s:load_stream('/no/such/file.ogg')\n"
				  "s:play()\n"),
			OK);
	// Status 2 is AudioStream.STOP and type 1 is AudioStream.SFX; the loop flag and type set
	// before the failed load survive it.
	expect_cases({
			{ "refused", "", "err ~= OK", "true" },
			{ "stopped", "", "s:get_status()", "2" },
			{ "loop", "", "s:has_loop()", "true" },
			{ "type", "", "s:get_audio_type()", "1" },
			{ "is a stream", "", "s:is_type('AudioStream')", "true" },
	});
}

TEST_F(AudioScriptTest, ASampleWithNothingLoadedPlaysNothing) {
	ReportRecorder recorder;
	ASSERT_EQ(run("a = AudioSample()\n"
				  "a:play(AudioServer.FxParams()) a:play_multi() a:change(nil) a:stop()\n"),
			OK);
	expect_cases({
			{ "loaded", "", "a:is_loaded()", "false" },
			{ "playing", "", "a:is_playing()", "false" },
			{ "type", "", "a:get_type()", "AudioSample" },
	});
	// The sample itself is argument #1, so the parameters count as #2.
	EXPECT_EQ(raised("a:play(Vector3())"), "error in function 'play'.\n     argument #2 is 'Vector3'; 'const AudioServer::FxParams' expected.\n");
}

// An audio server and a stream written in Lua: the engine's calls reach
// their overrides.
TEST_F(AudioScriptTest, LuaServersAndStreamsAnswerTheEngine) {
	ASSERT_EQ(run("class('Speaker', Lua__AudioServer)\n"
				  "function Speaker:get_stream_mix_rate() return 22050 end\n"
				  "function Speaker:play_fx(sample, params) played = sample .. ' ' .. params.volume return 7 end\n"
				  "speaker = Speaker:new()\n"
				  "class('Tone', Lua__AudioStream)\n"
				  "function Tone:set_status(s) status = s end\n"
				  "function Tone:get_status() return status end\n"
				  "tone = Tone:new()\n"
				  "tone:play()\n"),
			OK);
	ASSERT_NE(AudioServer::get_singleton(), nullptr);
	EXPECT_EQ(AudioServer::get_singleton()->get_stream_mix_rate(), 22050);
	AudioServer::FxParams params;
	params.volume = 0.5f;
	// Sample 3 and volume 0.5, which a float holds exactly, reach the override as "3 0.5".
	EXPECT_EQ(AudioServer::get_singleton()->play_fx(3, &params), 7);
	EXPECT_EQ(eval("played"), "3 0.5");
	// Only Tone's set_status writes the global status, so this shows that the engine's play()
	// called the override.
	EXPECT_EQ(eval("tone:get_status() == AudioStream.PLAY"), "true");
	EXPECT_EQ(raised("speaker:lock()"), "pure-virtual method AudioServer::lock not implemented.");
	EXPECT_EQ(raised("return tone:get_length()"), "pure-virtual method AudioStream::get_length not implemented.");
	// Deleting the speaker must clear the singleton, since the first test requires that there is
	// none.
	ASSERT_EQ(run("speaker:delete() tone:delete()"), OK);
	EXPECT_EQ(AudioServer::get_singleton(), nullptr);
}
