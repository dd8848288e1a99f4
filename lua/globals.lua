-- lua/globals.lua: the bootstrap script the script interface's registration
-- runs on every fresh state, after the classes are registered. This first
-- form holds what the engine and the main script need to start: the message
-- handler every protected call names, the script `require` with its cache
-- `_global_scripts`, and Lua's own tostring kept as old_tostring.
--
-- require(name, fresh environment, force) loads files only: the name is
-- taken below "res://" unless it is absolute ("/x", "C:x") or a resource
-- path already; a cached result is returned unless force is true; otherwise
-- the file runs through LuaManager:load_file with its errors kept. It
-- returns the script's first result (cached, or true when there is none),
-- or why it could not load ("Unable to open file ...", the compile message),
-- or "" after a run-time error, whose traceback is printed.

function print_traceback(e)
	local co = coroutine.running()
	if co then
		print(debug.traceback(co, e))
	else
		print(debug.traceback(e))
	end
end

_global_scripts = setmetatable({}, { __mode = "v" })

local fresh_env_mt = { __index = _G }

function require(name, fresh_env, force)
	if not (string.sub(name, 1, 1) == "/" or string.sub(name, 2, 2) == ":" or string.sub(name, 1, 6) == "res://") then
		name = "res://" .. name
	end
	if _global_scripts[name] ~= nil and not force then
		return _global_scripts[name]
	end
	local manager = LuaManager:get_singleton()
	local ret, t
	if fresh_env then
		ret, t = manager:load_file(name, 1, "", setmetatable({}, fresh_env_mt))
	else
		ret, t = manager:load_file(name, 1, "")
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

old_tostring = tostring
