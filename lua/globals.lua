-- lua/globals.lua: the bootstrap script the script interface's registration
-- runs on every fresh state, right after the class model and before it
-- calls add_connect. It gives the engine and the game's scripts:
--
--   print_traceback, ERROR   the message handler every protected call of
--                            the engine names, and a script's own report
--   require                  scripts by name, cached in _global_scripts,
--                            from files or from the object database
--   instance_script,         the entry points through which the engine
--   construct_script         makes a Lua instance of a script class on an
--                            object it already has
--   global_connect_signal,   the Lua side of engine signals: every signal
--   add_connect, LuaSlot     type gets `connect` and `disconnect`, and a
--                            connection calls a LuaSlot, which calls the
--                            handler function on its receiver; a handler
--                            found collected is reported once and its
--                            connection ends
--   LuaSignal                a signal made and emitted in Lua
--   load_gui                 a user interface built from a tree of tables
--
-- and, at its end, replaces tostring by variant_tostring, so that print
-- shows numbers and engine values in their Variant text; Lua's own is kept
-- as old_tostring.
--
-- The registration does not report an error while this runs, and one would
-- drop everything after it: the tests check that the script ran to its end.
-- Embedding pads the chunk, comments and blank lines taken out, with 1 to
-- 16 '-' to a multiple of 16 bytes, then a space: a pad of a single '-'
-- leaves the last statement unfinished and none of this file registers
-- ("add_connect not found"). After an edit that gives that error, make the
-- code a byte longer or shorter.

local function get_arg(...)
	return { n = select("#", ...), ... }
end

-- Appends t2[1..t2.n] after t1[t1.n].
local function join_tables(t1, t2)
	for i = 1, t2.n do
		t1[t1.n + i] = t2[i]
	end
	t1.n = t1.n + t2.n
end

local function tcopy(t)
	local copy = {}
	for k, v in pairs(t) do
		copy[k] = v
	end
	return copy
end

weak_val_mt = { __mode = "v" }
weak_key_mt = { __mode = "k" }

-------------------------------------------------------------------------------
-- Errors

-- An error value as the text of its report. debug.traceback hands back
-- a value that is no string or number as it is, with no traceback: such a
-- value (error(), error(nil), an error table) is shown by its __tostring,
-- else by its type, and the traceback then follows it as for any message.
local function error_text(e)
	local kind = type(e)
	if kind == "string" or kind == "number" then
		return e
	end
	local mt = debug.getmetatable(e)
	if mt and mt.__tostring then
		local ok, text = pcall(mt.__tostring, e)
		if ok and type(text) == "string" then
			return text
		end
	end
	return "(error object is a " .. kind .. " value)"
end

-- The message handler of every protected call the engine makes: it prints
-- and returns nothing, so the call's error value is nil. The traceback
-- starts at the frame that raised (level 2), not at this handler's own.
--- print_traceback(message: any)
--- The message handler of the engine's protected calls, which a script may hand `xpcall` too: prints the error message (a value that is no text as its `__tostring` gives it, else "(error object is a <type> value)") and the traceback, from the frame that raised the error on. Answers nothing, so the error value `xpcall` answers is nil.
function print_traceback(e)
	e = error_text(e)
	local co = coroutine.running()
	if co then
		print(debug.traceback(co, e, 2))
	else
		print(debug.traceback(e, 2))
	end
end

-- A script's report: the traceback starts at the line that called it.
--- ERROR(message: any)
--- Prints "ERROR: " and the message, as `tostring` gives it (nil as "nil"), and under it the traceback from the line that called it on; the script goes on. Raises nothing and answers nothing.
function ERROR(msg)
	print(debug.traceback("ERROR: " .. tostring(msg), 2))
end

-------------------------------------------------------------------------------
-- Scripts

-- Results by full script path; a result stays only while something else
-- holds it.
_global_scripts = setmetatable({}, { __mode = "v" })

-- A fresh environment still reads the globals.
local fresh_env_mt = { __index = _G }

local function fresh_env()
	return setmetatable({}, fresh_env_mt)
end

-- The name a script is cached and loaded under: below "res://" unless it is
-- absolute ("/x", "C:x") or a resource path already. LuaManager::require
-- looks the main script up by the same rule.
local function script_name(name)
	if string.sub(name, 1, 1) == "/" or string.sub(name, 2, 2) == ":" or string.sub(name, 1, 6) == "res://" then
		return name
	end
	return "res://" .. name
end

-- Stored rows are outside input: Lua 5.1 loads a precompiled chunk (what
-- begins with byte 27) without checking it, and a forged one can read and
-- write anywhere in the process. Only source text runs from the database.
local function is_precompiled(code)
	return code:size() > 0 and code:get(0) == 27
end

-- Scripts whose run has begun and not ended, by full path: a script that
-- requires one of them (a.lua requires b.lua, which requires a.lua) would
-- run it again, and again, until Lua's nesting limit stopped it with an
-- unrelated compile error.
local loading = {}

-- require(name, fresh environment, force): the script's first result, or
-- true when it returned none, cached; or, when it could not run, why
-- ("Unable to open file ...", the compile message, "" after a run-time
-- error, whose traceback is printed, or, reported, a loop of requires),
-- cached nothing. force loads again. A name that is no string raises at
-- the script's line.
--- require(name: String, fresh: bool = false, force: bool = false) -> any
--- Runs the script `name`, a path below `res://` unless it begins with "/", a drive ("C:") or "res://" (read from the object database when the game's scripts are kept there), and answers its first result. The result is kept: later calls answer it without running the script again, as long as something else still holds it; a script that answers nothing answers nil the first time and true after. With `force` true the script runs again; with `fresh` true it runs in a global table of its own, which reads the globals but keeps what the script sets. When the script cannot run, `require` raises nothing and answers why, as text: "Unable to open file res://name", the compile error, "" when the script raised an error as it ran (its traceback printed), or, with a report, that it is still running (a script that requires, directly or through others, one whose run has not ended: it does not run again); nil when the database holds no such script. A name that is not a string raises an error.
function require(name, fresh, force)
	if type(name) ~= "string" then
		error("require: the script name is a " .. type(name) .. " value, not a string", 2)
	end
	name = script_name(name)
	if _global_scripts[name] ~= nil and not force then
		return _global_scripts[name]
	end
	if loading[name] then
		local reason = "require: " .. name .. " is still running: it was required again before it ended (a loop of requires)"
		ERROR(reason)
		return reason
	end
	local manager = LuaManager:get_singleton()
	local mode = manager:get_load_mode()
	local ret, t
	if mode == LuaManager.MODE_FILESYSTEM or mode == LuaManager.MODE_FILESYSTEM_DATABASE then
		-- The loads run protected: they return, whatever the script does.
		loading[name] = true
		if fresh then
			ret, t = manager:load_file(name, 1, "", fresh_env())
		else
			ret, t = manager:load_file(name, 1, "")
		end
		loading[name] = nil
	elseif mode == LuaManager.MODE_DATABASE then
		local path = (string.gsub(name, "res:/", ""))
		local persist = IAPI_Persist:get_singleton()
		local id = persist:get_db():get_ID(path)
		if id == OBJ_INVALID_ID then
			print("script " .. path .. " not found in database")
			return nil
		end
		local code = persist:load(id):get("script_code"):get_byte_array()
		if is_precompiled(code) then
			ERROR("script " .. path .. " in the database is precompiled: refused")
			return nil
		end
		loading[name] = true
		if fresh then
			ret, t = manager:load_buffer(code, name, 1, "", fresh_env())
		else
			ret, t = manager:load_buffer(code, name, 1, "")
		end
		loading[name] = nil
	else
		return
	end
	if ret == 0 then
		if t == nil then
			_global_scripts[name] = true
		else
			_global_scripts[name] = t
		end
	end
	return t
end

-- The engine object becomes an instance of the class: a new table of the
-- class becomes its peer.
function instance_script(cls, obj)
	return cls.__alloc_instance(cls, obj)
end

function construct_script(cls, instance)
	cls.__construct_instance(cls, instance)
end

-------------------------------------------------------------------------------
-- Signals

-- Connections of receivers that have no handler of their own.
_global_signal_handler = LuaSignalHandler:create()

-- The connection a slot of an engine signal ends itself through, once its
-- receiver or its method is gone. It holds the signal, which outlives it:
-- the slot that holds it lives only as long as the connection, and the
-- connection only as long as the signal.
local EngineConnection = {}
EngineConnection.__index = EngineConnection

function EngineConnection:disconnect()
	global_disconnect_signal(self.signal, self.id)
end

-- signal:connect(receiver, method, ...): the connection id, or -1 when
-- there is nothing to connect or no adapter for the signal's type. A
-- receiver without a method (a lone function written as connect(f)) is
-- reported, as LuaSignal:connect reports it. The
-- connection belongs to the receiver's handler, so it ends when the
-- receiver is finalized. The receiver is indexed: nil raises, at the line
-- of the script's connect (a LuaSignal takes nil, an engine signal not).
function global_connect_signal(signal, receiver, method, ...)
	if signal and receiver ~= nil and not method then
		ERROR("signal " .. tostring(tolua.type(signal)) .. ": connect was given no method, so nothing was connected:"
			.. " connect(receiver, method, ...) takes the receiver first (an object or a table that the script"
			.. " keeps) and the method (a function or a method name) second.")
		return -1
	end
	if not signal or not method then
		return -1
	end
	if receiver == nil then
		error("attempt to index local 'receiver' (a nil value): signal " .. tostring(tolua.type(signal))
			.. ": the connection of an engine signal belongs to its receiver, which connect(receiver, method, ...)"
			.. " takes first (an object or a table that the script keeps)", 2)
	end
	local handler = receiver._signal_handler or _global_signal_handler
	if not handler then
		return -1
	end
	local signal_type = tolua.type(signal)
	local slot = LuaSlot(receiver, method, ...)
	slot.signal_type = signal_type
	local id = handler:connect_signal(signal, signal_type, slot)
	if id >= 0 then
		slot.connection = setmetatable({ signal = signal, id = id }, EngineConnection)
	end
	return id
end

-- Called with the registry, whose string keys name tolua++'s metatables:
-- every signal type gets connect and disconnect.
function add_connect(t)
	for name, mt in pairs(t) do
		if type(name) == "string" and string.sub(name, 1, 7) == "Signal<" and type(mt) == "table" then
			rawset(mt, "connect", global_connect_signal)
			rawset(mt, "disconnect", global_disconnect_signal)
		end
	end
end

-- A callable slot: what a connection calls. A receiver slot holds its
-- receiver and method weakly and calls method(receiver, ...), a method
-- given by name being looked up on the receiver at each call. A static
-- slot (no receiver) holds its function. Values bound when the slot was
-- made follow the call's own arguments.
--
-- Holding weakly is what keeps a connection from keeping its receiver
-- alive, but it also lets the collector take a method that nothing else
-- holds, such as a function written inline in the connect call. A slot
-- that finds its receiver gone returns nil and ends its "connection", when
-- it has one (global_connect_signal gives every engine connection's slot
-- one; a script may set its own). A slot that finds its receiver alive but
-- its method collected prints one report naming its signal's type and
-- where the method was written, and ends its connection the same way.
-- Either way the slot is over: later calls return nil and do nothing.
LuaSlot = {}
LuaSlot.__index = LuaSlot

-- Where the script made the slot (connect and the slot's constructor are
-- here), as "source:line".
local script_position = class.script_position

function LuaSlot:new(receiver, method, ...)
	local slot = setmetatable({}, LuaSlot)
	slot.bind = get_arg(...)
	if receiver then
		slot.instance = setmetatable({}, { __mode = "v" })
		slot.instance.p = receiver
		slot.instance.m = method
		-- A name is looked up at each call and never collected; where the
		-- script connected it is kept for the error of a name the
		-- receiver lacks. Anything else the weak table can lose. Where a
		-- Lua function was written is kept now: once it is collected
		-- nothing can tell.
		if type(method) == "string" then
			slot.connected_at = script_position()
		elseif method ~= nil then
			slot.collectable = true
			if type(method) == "function" then
				local info = debug.getinfo(method, "S")
				if info.what ~= "C" then
					slot.origin = info.short_src .. ":" .. info.linedefined
				end
			elseif type(method) ~= "table" and type(method) ~= "userdata" then
				-- A number or a boolean no call can take (a table or an
				-- engine value may have a __call): its error names the
				-- connect, the line to mend.
				slot.uncallable = true
				slot.connected_at = script_position()
			end
		end
	else
		slot.method = method
		slot.static = true
	end
	return slot
end

setmetatable(LuaSlot, { __call = LuaSlot.new })

-- The slot is over: its connection, if it has one, is ended, and later
-- calls do nothing.
local function end_slot(slot)
	slot.ended = true
	if slot.connection then
		slot.connection:disconnect()
	end
end

-- The one report of a slot whose method was collected.
local function report_collected_method(slot)
	local method = "the connected method"
	if slot.origin then
		method = method .. " (the function at " .. slot.origin .. ")"
	end
	local signal = slot.signal_type and "signal " .. slot.signal_type .. ": " or ""
	print("ERROR: " .. signal .. method .. " was collected, as nothing but its connection held it;"
		.. " keep it referenced, as a method or a field of the receiver. The connection is ended.")
end

-- The error of a slot whose receiver has no method of the name it was
-- given (a misspelt handler name, say): it names the signal's type, the
-- name, and where the connection was made, which is where to look; the
-- traceback under it shows the emission.
local function missing_method(slot, name)
	local signal = slot.signal_type and "signal " .. slot.signal_type .. ": " or ""
	local origin = slot.connected_at and " connected at " .. slot.connected_at or ""
	return signal .. "the receiver" .. origin .. " has no method \"" .. name .. "\""
end

-- The error of a slot whose method is a value no call can take.
local function uncallable_method(slot, method)
	local signal = slot.signal_type and "signal " .. slot.signal_type .. ": " or ""
	local origin = slot.connected_at and " connected at " .. slot.connected_at or ""
	return signal .. "the method" .. origin .. " is a " .. type(method) .. " value, not a function or a method name"
end

function LuaSlot:call(...)
	if self.ended then
		return nil
	end
	local args = get_arg(...)
	if self.bind.n > 0 then
		join_tables(args, self.bind)
	end
	if self.static then
		if not self.method then
			return nil
		end
		return self.method(unpack(args, 1, args.n))
	end
	local receiver, method = self.instance.p, self.instance.m
	if receiver then
		if type(method) == "string" then
			local name = method
			method = receiver[name]
			if method == nil then
				error(missing_method(self, name), 0)
			end
		elseif method == nil and self.collectable then
			report_collected_method(self)
			end_slot(self)
			return nil
		elseif self.uncallable then
			error(uncallable_method(self, method), 0)
		end
		return method(receiver, unpack(args, 1, args.n))
	end
	end_slot(self)
	return nil
end

LuaSlot.__call = LuaSlot.call

function LuaSlot:set_connection_collector(collector)
	if self.static then
		return
	end
	local receiver = self.instance.p
	if receiver then
		self.collector = setmetatable({ [receiver] = collector }, { __mode = "k" })
	end
end

-- A signal of Lua's own: connect(receiver, method, ...) appends a slot;
-- emitting (calling the signal, or emit) calls the slots in order. A lone
-- function has no receiver: connect(nil, f) makes the static slot that
-- calls f. Written connect(f), f lands in the receiver's place with no
-- method, a slot that could only raise at every emission: connect refuses
-- it with one report, naming the forms, and connects nothing.
--- LuaSignal() -> LuaSignal
--- A new signal of Lua's own (`LuaSignal:new()` makes one too): `connect` adds handlers, and `emit`, or a call of the signal itself, calls them in the order they were connected. It has no `disconnect`.
LuaSignal = {}
LuaSignal.__index = LuaSignal

function LuaSignal:new()
	return setmetatable({ slot_list = {} }, LuaSignal)
end

setmetatable(LuaSignal, { __call = LuaSignal.new })

--- signal:connect(receiver: any, method: function or String, ...: any)
--- Adds a handler: each emission calls `method(receiver, <the emitted values>, <the values given here after method>)`, a method given by name being looked up on the receiver at each emission (a name it lacks raises an error naming it and the line of this `connect`). A function needs no receiver: `connect(nil, f)` calls `f(<the emitted values>, <the values given here>)`. The receiver and the method are held weakly, as by an engine signal: keep both referenced. Answers nothing. Given a receiver but no method (`connect(f)`), it connects nothing and prints an "ERROR:" report saying so.
function LuaSignal:connect(receiver, method, ...)
	if receiver and not method then
		ERROR("LuaSignal:connect was given no method, so nothing was connected: connect(receiver, method, ...)"
			.. " takes the receiver first, the method (a function or a method name) second, and nil as the"
			.. " receiver of a lone function: connect(nil, function).")
		return
	end
	local slot = LuaSlot(receiver, method, ...)
	slot.signal_type = "LuaSignal"
	table.insert(self.slot_list, slot)
end

-- An emission calls the slots that were connected when it began, as an
-- engine signal does: a slot connected meanwhile waits for the next
-- emission (a nested one, begun after it, calls it), and one taken out of
-- slot_list meanwhile is not called from then on. So a slot that connects
-- to its own signal cannot keep an emission going for ever. The walk reads
-- a copy of the list; while the list is as it was, a slot is found in its
-- own place.
local function still_connected(list, slot, i)
	if list[i] == slot then
		return true
	end
	for _, s in ipairs(list) do
		if s == slot then
			return true
		end
	end
	return false
end

--- signal:emit(...: any)
--- Calls the handlers that were connected when it began, in order, with the values; `signal(...)` does the same. A handler's error travels on out of `emit`, as from any Lua function: the handlers after it are not called. Answers nothing.
function LuaSignal:emit(...)
	local slots = {}
	for i, slot in ipairs(self.slot_list) do
		slots[i] = slot
	end
	for i, slot in ipairs(slots) do
		if still_connected(self.slot_list, slot, i) then
			slot(...)
		end
	end
end

LuaSignal.__call = LuaSignal.emit

-------------------------------------------------------------------------------
-- User interfaces from tables

-- Keys of a tree node that load_gui reads itself; every other string key is
-- set on the node's object.
local gui_reserved = { type = true, add_args = true, init = true, add = true, name = true }

-- Records obj in root under name; a second object of the same name makes
-- the entry a list of both. An object that is a table (an instance of a Lua
-- class has a metatable) is an object like an engine userdata, not a list:
-- only a table without a metatable is appended to.
local function gui_record(root, name, obj)
	local old = root[name]
	if old == nil then
		root[name] = obj
	elseif type(old) ~= "table" or getmetatable(old) ~= nil then
		root[name] = { old, obj }
	else
		table.insert(old, obj)
	end
end

-- load_gui(root, tree, parent): builds tree's object (tree.type is a class,
-- or a list of the class and its constructor arguments; a string stands for
-- a label), adds it to parent (tree.add, or parent:add with tree.add_args
-- and the object at add_args.self_pos), records it in root under tree.name,
-- sets tree's other string keys on it, builds the array part of tree as its
-- children and last calls tree.init. A node without a type configures the
-- parent. Returns the object.
--- load_gui(root: table, tree: table or String, parent: GUI.Frame = nil) -> GUI.Frame
--- Builds a user interface from a tree of tables and answers the tree's object. A tree's `type` is the class to make with `new()`, `GUI.VBoxContainer`, or a list of the class and the constructor's arguments, `{ GUI.Button, "OK" }`; a string stands for a label of that text. The object is added to `parent` (`parent:add(object)`, with the tree's `add_args` after the object, or the object at `add_args.self_pos` among them; or by the tree's own `add(object, parent, root, tree)` function), recorded in `root` under the tree's `name` (a second object of the same name turns the entry into a list of both), and given every other string key of the tree as a field. Then the array part of the tree is built, each entry a child of the object, and last the tree's `init(object, parent, root, tree)` runs. A tree without a type sets its keys on `parent` and builds its children into it. Without a parent, the object is the script's: set it as a window's root frame, add it to a container or `delete` it. A `type` that is not a class raises an error.
function load_gui(root, tree, parent)
	if type(tree) == "string" then
		tree = { type = { GUI.Label, tree } }
	end
	local obj
	if tree.type then
		local wtype = tree.type
		if wtype[1] then
			obj = wtype[1]:new(unpack(wtype, 2))
		else
			obj = wtype:new()
		end
		if parent then
			local add_args = tcopy(tree.add_args or {})
			table.insert(add_args, add_args.self_pos or 1, obj)
			if type(tree.add) == "function" then
				tree.add(obj, parent, root, tree)
			else
				parent:add(unpack(add_args))
			end
		end
		if tree.name then
			gui_record(root, tree.name, obj)
		end
	else
		obj = parent
	end
	for key, value in pairs(tree) do
		if type(key) == "string" and not gui_reserved[key] then
			obj[key] = value
		end
	end
	for _, child in ipairs(tree) do
		load_gui(root, child, obj)
	end
	if type(tree.init) == "function" then
		tree.init(obj, parent, root, tree)
	end
	return obj
end

-- Every container of the GUI module adds a frame the way it takes one.
if GUI and GUI.Container then
	rawset(GUI.Container, "add", function(container, frame, ...)
		if container.add_frame then
			container:add_frame(frame, ...)
		else
			container:set_frame(frame, ...)
		end
		return frame
	end)
end

--- old_tostring(value: any) -> string
--- Lua's own `tostring`, kept when the bootstrap made `tostring` the Variant text (`variant_tostring`), which `print` uses too: `tostring(Vector3(1, 2, 3))` gives "1, 2, 3", `old_tostring` of it "userdata: 0x...".
old_tostring = tostring
tostring = variant_tostring
