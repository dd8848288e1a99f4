-- The demo's sound: the XM tune as music, looping from the start of the
-- song, and the Ogg Vorbis chime as a sound effect. A file that is missing
-- or damaged has been reported by the engine; the demo then stays silent
-- where that sound would be.

local sound = {}

-- The XM player has no table of its own in the script interface: it is
-- made by its persistent type name, loads through its "file" property and
-- plays through the object's method call.
function sound.start_music(path)
	local song = IAPI_Persist:get_singleton():instance_type("AudioStreamXM")
	if not song then
		print("demo: no XM player, the demo runs without music")
		return nil
	end
	song:set("file", Variant(path))
	song:call("play", List_Variant_())
	return song
end

function sound.load_chime(path)
	local chime = AudioStreamOGGVorbis()
	chime:set_audio_type(AudioStream.SFX)
	if chime:load_stream(path) ~= 0 then
		print("demo: " .. path .. " could not be loaded, the demo runs without its chime")
		return nil
	end
	return chime
end

-- From the start, however far it got last time.
function sound.ring(chime)
	if chime then
		chime:stop()
		chime:seek(0)
		chime:play()
	end
end

return sound
