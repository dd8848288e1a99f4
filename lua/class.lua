-- lua/class.lua: the class model every interpreter state gets, run by the
-- script interface's registration before the bootstrap script.
--
-- class(name, base) declares a single-inheritance class: a plain table, also
-- the global of its name, whose metatable is its base (BaseClass at the
-- root) and whose __index is itself, so instances and derived classes read
-- their methods up the chain of bases. The base may be a class, the name of
-- one declared earlier, or an engine class of the script interface: then
-- `new` makes the engine object (through the class's script subclass
-- Lua__<Class>, whose virtual methods look for Lua methods of the same
-- name), gives it a peer table of the class, which holds the instance's Lua
-- fields, and binds the object to its own userdata.
--
-- Construction, cls:new(...):
--   __alloc_instance      the instance: a table of the class, or, for an
--                         existing engine object, the object with such a
--                         table as its peer; with a signal handler
--   __construct_instance  init_object(cls): each level maps the arguments
--                         for its base (__parent_args__), has the base
--                         construct first (__init_parent__; the root makes
--                         the engine object), then runs its own __init__
--                         with the arguments as given
-- So the root's __init__ runs first and the most derived class's last.
--
-- The hooks a class may define are read from the class itself, never
-- inherited: __init__, __parent_args__, __init_parent__, __finalize__.
-- class.finalize(obj), which the engine calls when a bound object goes,
-- runs every __finalize__ from the most derived class to BaseClass, whose
-- own ends the instance's signal connections.

local class = class or {}

-- Class tables by name: what a base given by its name resolves to. A state
-- that runs this script again starts with no names.
class._global_objects = {}

local BaseClass = class.BaseClass or { [".classname"] = "BaseClass" }
BaseClass.__index = BaseClass

-- The arguments as a table that keeps its nils: { n = count, ... }.
local function get_arg(...)
	return { n = select("#", ...), ... }
end

-- Declaring a name again reuses its global table, so a script that runs
-- again replaces methods in place and existing instances see them. A base
-- name nobody declared gives a root class. A name that is no string, or a
-- base that is no table, raises at the script's line (level 2: class is
-- called through its __call, which adds no frame).
--- class(name: String, base: class or String = nil)
--- Declares the class `name`: a table, which becomes the global of that name, in which the script defines methods (`function Name:method() ... end`) and from which its instances, and the classes based on it, read them. `base` is a class declared before (its table or its name) or an engine class's script subclass (`Lua__SceneMainLoop`, `GUI.Lua__Button`, ...): then each instance is an engine object of that class, and a method named as one of the subclass's overridable methods replaces the engine's. Without a base, or with a name no class was declared under, the class is a root class whose instances are Lua tables. Declaring a name again reuses its table, so existing instances see the new methods. Answers nothing: the class is the global `name`. A class named as an engine class (`Light`, `Shell`, ...) is a table of its own that takes the global name over; the engine class itself and its objects are left as they were. A name that is not a string, a name whose global is a value other than a table, a base that is neither a table nor a string, or a base that is the class itself or derives from it, raises an error and declares nothing.
function class.create(module, name, base)
	if type(name) ~= "string" then
		error("class: the name is a " .. type(name) .. " value, not a string", 2)
	end
	if type(base) == "string" then
		base = class._global_objects[base]
	end
	if base ~= nil and type(base) ~= "table" then
		error("class " .. name .. ": the base is a " .. type(base) .. " value, not a class, a class name or an engine script subclass", 2)
	end
	-- The global of the name becomes the class. A value that is no table
	-- cannot be one: it raises before anything changes. An engine class's
	-- table must keep its own metatable and fields, which its constructors
	-- and static functions need: over such a name the Lua class is a table
	-- of its own, which only takes the global name over.
	local o = _G[name]
	if o ~= nil and type(o) ~= "table" then
		error("class " .. name .. ": the global " .. name .. " is a " .. type(o) .. " value, not a class", 2)
	end
	if o == nil or string.sub(tolua.type(o), 1, 6) == "class " then
		o = {}
	end
	-- A base that derives from the class itself (class("A", A), or A
	-- declared again over a class based on it) would close the chain of
	-- bases into a ring, on which every instance's lookup fails.
	local seen_bases = {}
	local b = base
	while type(b) == "table" and not seen_bases[b] do
		if b == o then
			error("class " .. name .. ": the base is " .. name .. " itself or derives from it", 2)
		end
		seen_bases[b] = true
		b = getmetatable(b)
	end
	o[".classname"] = name
	o.__index = o
	-- An engine class table of the script interface: the root of the Lua
	-- chain, which allocates the engine object.
	if string.sub(tolua.type(base), 1, 6) == "class " then
		o[".tolua_base"] = base
		o.__alloc__ = class.alloc_tolua_base
		base = nil
	end
	setmetatable(o, base or BaseClass)
	_G[name] = o
	class._global_objects[name] = o
end

-- Where a script reached the engine's built-in scripts from, as
-- "source:line": the first frame from the caller's caller on that lies
-- outside them (nil when there is none), as the engine's reports name a
-- script's line. The bootstrap script's connections use it too.
local built_in = "tolua embedded: "
function class.script_position()
	local level = 3
	while true do
		local info = debug.getinfo(level, "Sl")
		if not info then
			return nil
		end
		if info.currentline > 0 and string.sub(info.source, 1, #built_in) ~= built_in then
			return info.short_src .. ":" .. info.currentline
		end
		level = level + 1
	end
end

-- The engine class's script constructor, reached through the class chain.
-- Its argument error names its caller's line, which would be one of the
-- class model's: it runs protected, and its error is raised again with the
-- script's line that made the object. The constructor runs no script code,
-- so the traceback loses nothing.
function class.alloc_tolua_base(obj, ...)
	local base = obj[".tolua_base"]
	local made = { pcall(base.new, base, ...) }
	if not made[1] then
		local message = made[2]
		local where = class.script_position()
		if type(message) == "string" and where then
			message = where .. ": " .. message
		end
		error(message, 0)
	end
	return made[2]
end

function class.instance_from_script(script, page)
	local cls = require(script)
	return cls:new(page)
end

--- <Class>:new(...) -> instance
--- Makes an instance of the class (`GameLoop:new()`; the class itself cannot be called) and answers it. Over an engine script subclass the instance is the engine object, made with the arguments (an argument its constructor refuses raises the constructor's argument error, naming the line of this call); else a table. Then each class's `__init__(self, ...)` runs with the arguments, the root class's first and this class's last. A class's `__parent_args__(self, ...)`, when it has one, answers the arguments its base gets in place of these; its `__finalize__(self)` runs when the instance's engine object goes. The hooks are read from each class itself, never inherited.
function BaseClass.new(cls, ...)
	return BaseClass.new_instance(cls, nil, ...)
end

function BaseClass.new_instance(cls, instance, ...)
	local o = cls.__alloc_instance(cls, instance)
	return cls.__construct_instance(cls, o, ...)
end

-- The instance: a new table of the class, or the existing engine object
-- given, with that table as its peer. It gets a signal handler of its own
-- unless it has one: a bound object of a script subclass carries its own
-- (_signal_handler), read here through the bare peer.
function BaseClass.__alloc_instance(cls, instance)
	local t = {}
	local o = instance or t
	if type(instance) == "userdata" then
		tolua.setpeer(instance, t)
	end
	if not o._signal_handler then
		t._signal_handler = LuaSignalHandler:create()
	end
	setmetatable(t, cls)
	return o
end

function BaseClass.__construct_instance(cls, obj, ...)
	local args = get_arg(...)
	return class.init_object(cls, obj, args) or obj
end

-- Reads keys a table lacks from its class, then from the engine object it
-- was bound to with set_c_instance.
function class.base__index(obj, key)
	local value = rawget(obj, key)
	if value ~= nil then
		return value
	end
	value = getmetatable(obj)[key]
	if value ~= nil then
		return value
	end
	local c_instance = rawget(obj, ".c_instance")
	if c_instance then
		return c_instance[key]
	end
end

-- Binds the table obj to an existing engine object: the object's overrides
-- call into obj, and obj reads what it lacks from the object. The class's
-- __index changes for every instance of it. A value that is no engine
-- object (nil, a number) raises at the script's line.
function BaseClass.set_c_instance(obj, engine_object)
	if type(engine_object) ~= "userdata" and type(engine_object) ~= "table" then
		error("set_c_instance: the engine object is a " .. type(engine_object) .. " value, not an engine object", 2)
	end
	if engine_object.tolua__set_instance then
		engine_object:tolua__set_instance(obj)
	end
	tolua.inherit(obj, engine_object)
	getmetatable(obj).__index = class.base__index
end

function class.init_object(cls, obj, args)
	local parent_args = args
	local map_args = rawget(cls, "__parent_args__")
	if map_args then
		parent_args = get_arg(map_args(obj, unpack(args, 1, args.n)))
	end
	local init_parent = rawget(cls, "__init_parent__")
	if init_parent then
		init_parent(obj, parent_args, cls)
	else
		local constructed = BaseClass.__init_parent__(obj, parent_args, cls)
		if constructed ~= nil then
			obj = constructed
		end
	end
	local init = rawget(cls, "__init__")
	if init then
		init(obj, unpack(args, 1, args.n))
	end
	return obj
end

-- The base of cls constructs first; the root allocates the engine object,
-- when the chain has one, and that object becomes the instance.
function BaseClass.__init_parent__(obj, args, cls)
	local base = getmetatable(cls)
	if base == nil then
		return obj
	end
	if base ~= BaseClass then
		return class.init_object(base, obj, args)
	end
	if type(obj) == "table" and obj.__alloc__ then
		local o = obj:__alloc__(unpack(args, 1, args.n))
		if type(o) ~= "table" then
			tolua.setpeer(o, obj)
			if o.tolua__set_instance then
				o:tolua__set_instance(o)
			end
		end
		obj = o
	end
	return obj
end

function class.finalize(obj)
	local t = obj
	if type(obj) == "userdata" then
		t = tolua.getpeer(obj)
	end
	if t == nil then
		return
	end
	local mt = getmetatable(t)
	while mt ~= nil do
		local finalize = rawget(mt, "__finalize__")
		if finalize then
			finalize(obj)
		end
		mt = getmetatable(mt)
	end
end

-- When the state closes, the handler's userdata can be collected before the
-- object it served: its collector already cut its connections and left the
-- value dead (any use of it raises), so there is nothing left to clear.
function BaseClass.__finalize__(obj)
	local handler = obj._signal_handler
	if handler and (type(handler) ~= "userdata" or (getmetatable(handler) and not string.find(tolua.type(handler), "(deleted object)", 1, true))) then
		handler:clear_connections()
	end
end

function BaseClass.__init__(obj)
end

class.BaseClass = BaseClass
setmetatable(class, { __call = class.create })
_G.class = class
return class
