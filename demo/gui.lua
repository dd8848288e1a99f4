-- The demo's user interface, drawn with the toolkit's default skin over the
-- scene: a dialog window at the top left holding the frame rate, a button
-- that saves the map and a slider for the music volume.
--
-- The toolkit reaches the engine through its bridges: the painter over the
-- renderer, the timers on the engine clock, and the translator that hands
-- input events to the root window. The root window spans the screen and
-- draws nothing but the dialog, so the scene shows round it.

local gui = {}
gui.__index = gui

gui.PANEL_POS = { x = 8, y = 8 }
gui.PANEL_SIZE = { x = 200, y = 126 } -- room for the longest rate text

function gui.new(width, height)
	local self = setmetatable({}, gui)
	self.width, self.height = width, height
	self.painter = PainterRenderer:new()
	self.painter:set_screen_size(GUI.Point(width, height))
	self.timer = GUI_Timer:new()
	self.skin = GUI.Skin:new()
	self.skin:set_default()
	self.root = GUI.Window:new(self.painter, self.timer, self.skin)
	self.root:set_size(GUI.Point(width, height))
	-- The dialog is a frame of the root window's own tree, placed on a
	-- backdrop that draws nothing: a press reaches the frames of the window
	-- that has the events, which, with no modal window up, is the root.
	local backdrop = GUI.FixedContainer:new()
	backdrop:add_stylebox_override(GUI.SB_ROOT_CONTAINER, GUI.SB_EMPTY)
	self.root:set_root_frame(backdrop)

	self.panel = GUI.WindowBox:new("quindle demo", false)
	-- Inside a container the box would draw nothing of its own: it takes
	-- the look of a window's panel.
	self.panel:add_stylebox_override(GUI.SB_CONTAINER, GUI.SB_ROOT_CONTAINER)
	self.rate = GUI.Label:new("")
	self.panel:add_frame(self.rate)
	self.save_button = GUI.Button:new("Save map")
	self.panel:add_frame(self.save_button)
	self.panel:add_frame(GUI.Label:new("Music volume"))
	self.volume = GUI.HSlider:new()
	self.panel:add_frame(self.volume)
	backdrop:add_frame(self.panel, GUI.Point(gui.PANEL_POS.x, gui.PANEL_POS.y), GUI.Point(gui.PANEL_SIZE.x, gui.PANEL_SIZE.y))

	self.translator = GUI_EventTranslator:new(self.root)
	self.projection = Matrix4()
	self.projection:set_col(0, 2 / width, 0, 0, 0)
	self.projection:set_col(1, 0, -2 / height, 0, 0)
	self.projection:set_col(2, 0, 0, 1, 0)
	self.projection:set_col(3, -1, 1, 0, 1)
	return self
end

-- target:handler() when the save button is pressed. The handler is a
-- method of target, by name or as a function that something else keeps:
-- the connection alone does not keep it.
function gui:on_save(target, handler)
	self.save_button.pressed_signal:connect(target, handler)
end

-- The slider runs from 0 to 100 and starts at percent;
-- target:handler(percent) hears every change (kept as for on_save).
function gui:on_volume(percent, target, handler)
	local range = self.volume:get_range()
	range:config(0, 100, percent, 1)
	range.value_changed_signal:connect(target, handler)
end

function gui:set_rate_text(text)
	self.rate:set_text(text)
end

-- Where the dialog is on the screen, as laid out: x, y, width, height.
function gui:panel_rect()
	self.root:check_for_updates()
	local pos, size = self.panel:get_global_pos(), self.panel:get_assigned_size()
	return pos.x, pos.y, size.x, size.y
end

-- The centre of the save button on the screen.
function gui:save_button_centre()
	self.root:check_for_updates()
	local pos = self.save_button:get_global_pos()
	local size = self.save_button:get_assigned_size()
	return pos.x + math.floor(size.x / 2), pos.y + math.floor(size.y / 2)
end

-- The centre of the volume slider on the screen.
function gui:volume_centre()
	self.root:check_for_updates()
	local pos = self.volume:get_global_pos()
	local size = self.volume:get_assigned_size()
	return pos.x + math.floor(size.x / 2), pos.y + math.floor(size.y / 2)
end

function gui:event(event)
	self.translator:push_event(event)
end

-- Once per frame, after the scene: the timers fire, the toolkit lays out
-- what changed, and the whole interface is drawn again over the new frame,
-- one unit per pixel with y downward.
function gui:draw(renderer)
	self.timer:poll()
	self.root:check_for_updates()
	renderer:render_set_matrix(Renderer.MATRIX_PROJECTION, self.projection)
	renderer:render_set_matrix(Renderer.MATRIX_CAMERA, Matrix4())
	renderer:render_set_matrix(Renderer.MATRIX_WORLD, Matrix4())
	renderer:render_primitive_set_material(renderer:get_gui_material())
	self.root:redraw_all()
end

return gui
