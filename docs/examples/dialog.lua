-- Step: a dialog with a button, drawn by the GUI toolkit over the scene.
local game = require("body.lua")

-- Other parts hear of a press through a Lua signal.
game.button_pressed = LuaSignal()

local dialog = game.add({})

local WIDTH, HEIGHT = 640, 480

function dialog:setup(loop)
	-- The toolkit reaches the engine through bridges: a painter that draws
	-- with the renderer, timers on the engine clock, and (below) a
	-- translator that hands it the input events. The skin is its default
	-- look.
	self.painter = PainterRenderer:new()
	self.painter:set_screen_size(GUI.Point(WIDTH, HEIGHT))
	self.timer = GUI_Timer:new()
	self.skin = GUI.Skin:new()
	self.skin:set_default()

	-- The root window spans the screen. Its frame is a backdrop that draws
	-- nothing, so the scene shows round the dialog placed on it.
	self.window = GUI.Window:new(self.painter, self.timer, self.skin)
	self.window:set_size(GUI.Point(WIDTH, HEIGHT))
	local backdrop = GUI.FixedContainer:new()
	backdrop:add_stylebox_override(GUI.SB_ROOT_CONTAINER, GUI.SB_EMPTY)
	self.window:set_root_frame(backdrop)

	-- The dialog: a box with a title, a label and a button, one under the
	-- other. Inside a container a box draws no background of its own: it
	-- takes the look of a window's.
	local box = GUI.WindowBox:new("My first dialog", false)
	box:add_stylebox_override(GUI.SB_CONTAINER, GUI.SB_ROOT_CONTAINER)
	box:add_frame(GUI.Label:new("Press the button:"))
	self.button = GUI.Button:new("Say hello")
	box:add_frame(self.button)
	-- top left corner and size, in pixels
	backdrop:add_frame(box, GUI.Point(16, 16), GUI.Point(180, 84))

	-- The handler is a method of this part, named: the connection holds
	-- the part and its method weakly, and the game's list of parts keeps
	-- both alive. (An anonymous function held by nothing else would be
	-- collected, and the button would stop working.)
	self.button.pressed_signal:connect(self, "on_pressed")
	self.presses = 0

	self.translator = GUI_EventTranslator:new(self.window)
	-- The toolkit draws in pixels, y down from the top left corner.
	self.projection = Matrix4()
	self.projection:set_col(0, 2 / WIDTH, 0, 0, 0)
	self.projection:set_col(1, 0, -2 / HEIGHT, 0, 0)
	self.projection:set_col(2, 0, 0, 1, 0)
	self.projection:set_col(3, -1, 1, 0, 1)
end

function dialog:on_pressed()
	self.presses = self.presses + 1
	print("Hello from the button! (" .. self.presses .. ")")
	game.button_pressed:emit(self.presses)
end

-- The toolkit sees only the events handed to it.
function dialog:event(loop, event)
	self.translator:push_event(event)
end

-- Each frame, over the scene: the timers fire, the toolkit lays out what
-- changed, and the interface is drawn again.
function dialog:draw(loop)
	local renderer = loop.renderer
	self.timer:poll()
	self.window:check_for_updates()
	renderer:render_set_matrix(Renderer.MATRIX_PROJECTION, self.projection)
	renderer:render_set_matrix(Renderer.MATRIX_CAMERA, Matrix4())
	renderer:render_set_matrix(Renderer.MATRIX_WORLD, Matrix4())
	renderer:render_primitive_set_material(renderer:get_gui_material())
	self.window:redraw_all()
end

return game
