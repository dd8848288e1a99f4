-- Step: saving. The game keeps how often it ran and how often the button
-- was pressed in the object database (the SQLite file examples.db, as
-- game.cfg says), as one object under one path.
local game = require("sound.lua")

local progress = game.add({})

local PATH = "examples/progress"

function progress:setup(loop)
	local persist = IAPI_Persist:get_singleton()
	-- The database answers OBJ_INVALID_ID for a path it holds nothing
	-- under: the first run starts afresh.
	if persist:get_db():get_ID(PATH) ~= OBJ_INVALID_ID then
		self.data = persist:load(PATH)
	else
		-- A bag of named values, stored whole.
		self.data = IAPIData()
		self.data:set("runs", Variant(0))
		self.data:set("presses", Variant(0))
	end
	local runs = self.data:get("runs"):get_int() + 1
	self.data:set("runs", Variant(runs))
	print("run " .. runs .. ", the button pressed " .. self.data:get("presses"):get_int() .. " times before")
	self:save()
	game.button_pressed:connect(self, "on_button_pressed")
end

function progress:on_button_pressed()
	self.data:set("presses", Variant(self.data:get("presses"):get_int() + 1))
	self:save()
end

function progress:save()
	if IAPI_Persist:get_singleton():save(PATH, self.data) ~= OK then
		print("the progress could not be saved")
	end
end

return game
