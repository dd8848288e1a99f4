-- Step: sound. Music from an XM module, an Ogg Vorbis chime when the ball
-- lands, and a sample (a WAV file) at each press of the button. The files
-- are song.xm, chime.ogg and chime.wav in the folder named after the step
-- on the command line (the build makes these three for the demo, in
-- out/demo/assets), else in sounds/ in the game's folder.
local game = require("dialog.lua")

local sound = game.add({})

local folder = arg[2] or "res://sounds"

function sound:setup(loop)
	-- A sample: a whole sound in memory, played as an effect.
	self.click = AudioSample()
	if self.click:load(folder .. "/chime.wav") ~= OK then
		print("no sample " .. folder .. "/chime.wav")
	end
	-- An Ogg Vorbis stream, decoded as it plays.
	self.chime = AudioStreamOGGVorbis()
	self.chime:set_audio_type(AudioStream.SFX)
	if self.chime:load_stream(folder .. "/chime.ogg") ~= OK then
		print("no stream " .. folder .. "/chime.ogg")
	end
	-- The XM player has no class of its own in the script interface: it is
	-- made by its type name, loads through its "file" property and plays
	-- through its calls.
	self.music = IAPI_Persist:get_singleton():instance_type("AudioStreamXM")
	self.music:set("file", Variant(folder .. "/song.xm"))
	self.music:call("play")
	AudioServer:get_singleton():set_music_volume(0.5)

	game.ball_landed:connect(self, "on_ball_landed")
	game.button_pressed:connect(self, "on_button_pressed")
end

-- From its beginning each time: play() starts a stopped stream from the
-- beginning, and does nothing to one that still plays.
function sound:on_ball_landed()
	self.chime:stop()
	self.chime:play()
end

function sound:on_button_pressed()
	self.click:play()
end

return game
