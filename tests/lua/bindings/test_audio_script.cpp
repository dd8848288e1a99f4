#include <gtest/gtest.h>

#include "audio/audio_server.h"
#include "tests/lua/bindings/bootstrap_test_support.h"
#include "tests/support/report_recorder.h"

// The audio server's effect parameters, streams and samples from scripts,
// with no audio server running (the calls that need one answer without).

using AudioScriptTest = BootstrapTest;

TEST_F(AudioScriptTest, EffectParametersStartAtTheEnginesDefaults) {
	ASSERT_EQ(AudioServer::get_singleton(), nullptr);
	expect_cases({
			{ "no server", "", "AudioServer:get_singleton()", "nil" },
			{ "invalid id", "", "AUDIO_FX_INVALID_ID", "-1" },
			{ "defaults", "p = AudioServer.FxParams()",
					"p.volume .. ' ' .. p.pan .. ' ' .. p.rate_shift .. ' ' .. p.cutoff .. ' ' .. p.reverb", "1 0.5 1 -1 0" },
			{ "written", "p = AudioServer.FxParams() p.volume = 0.25 p.chorus = 0.5", "p.volume .. ' ' .. p.chorus", "0.25 0.5" },
			{ "constants", "", "AudioStream.MUSIC .. AudioStream.SFX .. AudioStream.PLAY .. AudioStream.PAUSE .. AudioStream.STOP", "01012" },
	});
	EXPECT_EQ(raised("p = AudioServer.FxParams() p.volume = 'loud'"), "invalid type in variable assignment.\n     value is 'string'; 'number' expected.\n");
	EXPECT_EQ(eval("p.volume"), "1");
}

TEST_F(AudioScriptTest, AStreamWithNothingLoadedIsStopped) {
	ReportRecorder recorder;
	ASSERT_EQ(run("s = AudioStreamOGGVorbis()\n"
				  "s:set_loop(true) s:set_audio_type(AudioStream.SFX)\n"
				  "err = s:load_stream('/no/such/file.ogg')\n"
				  "s:play()\n"),
			OK);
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
	EXPECT_EQ(raised("a:play(Vector3())"), "error in function 'play'.\n     argument #2 is 'Vector3'; 'const AudioServer::FxParams' expected.\n");
}
