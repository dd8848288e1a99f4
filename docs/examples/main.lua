-- The example game of docs/writing-a-game.md. quindle runs this file when
-- it is given the game's folder:
--
--   out/build/sdl/quindle docs/examples [step] [sounds folder]
--
-- Each step of the guide is a file beside this one that builds on the step
-- before it; the game runs with the steps up to the one named (all of them
-- when none is).
print("Hello from the example game!")

local step = arg[1] or "save"
-- require gives the module's result, or the reason it could not load it.
local game = require(step .. ".lua")
if type(game) ~= "table" then
	print("no step " .. step .. ": " .. tostring(game))
	return
end
game.run()
