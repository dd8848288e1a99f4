-- The script reference, docs/script-api.md: a second tolua++ extension
-- beside the generator. It loads bindings_generator.lua first, so every
-- package, directive, typedef and table of script subclasses is read exactly
-- as the build reads it; then, instead of writing C++, it runs the
-- generator's own registration with its output caught. So the reference
-- names what register_script_api registers, name for name, in the modules
-- and classes it registers them in, and takes each name's types from the
-- declaration that registered it.
--
-- Two kinds of run (script_api_doc.cmake makes them):
--   tolua++5.1 -L script_api_doc.lua -n <part> [-E subclasses=<table>]
--              -o <dir>/<part>.lua <part>.pkg
--       one Part: what it registers, written as a Lua table
--   tolua++5.1 -L script_api_doc.lua -E master -E parts=<dir>
--              -E signals=<signal handler source>
--              -E bootstrap=<script>,<script> -n bindings_tolvane
--              -o script-api.md bindings_tolvane.pkg
--       the master: the Parts' tables in registration order, its own
--       registrations, the signal types with the arguments the signal
--       handler's table of signal types connects them with, and the globals
--       the bootstrap scripts describe; then the Markdown
--
-- Each entry carries the description written above its declaration: `///`
-- lines in the packages (`///<` after an enumeration value), `---` lines
-- above an overridable method's signature in the tables of script
-- subclasses or the generator's shared lists. An entry without one is
-- marked "Not described." and listed in the file -E missing=<file> names,
-- which script_api_doc.cmake's check reads when descriptions are required.
-- The members the generator writes for every script subclass (its
-- constructors, delete, tolua__set_instance, the base calls and
-- _signal_handler), and every delete, are described here.
--
-- Everything written depends on the inputs alone (no date; classes sorted
-- by name, members in registration order), so the committed reference can
-- be compared with a fresh one.

-- Beside this file, whose path tolua++ holds (-L). Not dofile: tolua++'s
-- own refuses some valid files.
local here = string.match(flags.L, '^(.*[/\\])') or ''
assert(loadfile(here .. 'bindings_generator.lua'))()

local master = _extra_parameters.master

local function fail(message)
	error('#' .. message)
end

local function trim(s)
	return (string.gsub(string.gsub(s, '^%s+', ''), '%s+$', ''))
end

---------------------------------------------------------------------------
-- Hand-written functions: their package line gives only a name, so their
-- arguments and results are written here, by the C function's name, as the
-- comments of their declarations give them. A new one needs its line.

local handwritten_notes = {
	IAPI_call = { '(p_method: String, ...: any)', 'any', 'the object\'s call with the remaining arguments as its parameters' },
	IAPI_call_changed_signal = { '(p_path: String)', nil, 'emits the object\'s property_changed_signal for the path' },
	bw_and = { '(...: number)', 'number', 'the bitwise and of the low 32 bits of the arguments (-1 with none)' },
	bw_or = { '(...: number)', 'number', 'the bitwise or of the low 32 bits of the arguments (0 with none)' },
	Map_get_item_map = { '()', 'std::map<Corvelle::ItemMapPosition,Corvelle::Item>', 'the map\'s own item table, to hand on' },
	gui_point_mul = { '(p_factor: int)', 'GUI.Point', 'the point scaled by a whole number' },
	gui_point_div = { '(p_divisor: int)', 'GUI.Point', 'the point divided by a whole number; by 0 it reports and gives (0, 0)' },
	gui_painter_load_xpm = { '(p_lines: table of strings)', 'int', 'a new bitmap from the XPM lines; negative when they are refused' },
	Tree_get_selected = { '(p_item: GUI.TreeItem = nil, p_column: int = nil)', 'bool, GUI.TreeItem, int', 'the selected cell after the given one (from the start without one): whether there is one, its item and its column' },
	md5_digest_bytes = { '()', 'userdata', 'the 16 bytes of the digest, as a light userdata valid while the digest lives' },
	Physics_intersect_volume_and_fetch_separation = { '(p_volume: Volume, p_transform: Matrix4, p_motion: Vector3, p_mask: int = nil)', 'Vector3', 'the sum of the separations of up to 32 contacts the world finds for the volume' },
	Renderer_render_primitive = { '(p_count: int, p_positions: table of Vector3, p_normals: table = nil, p_binormals: table = nil, p_colors: table = nil, p_uvs: table = nil)', nil, 'draws a primitive of up to 4 points' },
	HTTPClient_read = { '(p_count: int)', 'string or nil', 'up to p_count (at most 256) body bytes that have arrived; nil once no more can come: the whole body was read, unless `get_status` then answers STATUS_ERROR (the body was cut short)' },
	LuaManager_load_file = { '(p_path: String, p_number: int, p_error: String, p_environment: table = nil)', 'int, ...', '0 and the chunk\'s results, or the error code and the error text' },
	LuaManager_load_buffer = { '(p_buffer: DVector_Uint8_, p_name: String, p_number: int, p_error: String, p_environment: table = nil, p_flag: bool = nil)', 'int, ...', '0 and the chunk\'s results, or the error code and the error text' },
	variant_tostring = { '(p_value: any)', 'string', 'the value\'s text as a Variant; what is no Variant goes to old_tostring (the global tostring is this function)' },
	global_disconnect_signal = { '(p_signal: signal, p_id: int)', nil, 'ends the connection p_id of the signal: every signal\'s `disconnect`' },
	get_registry = { '()', 'table', 'the Lua registry' },
	take_ref = { '(p_value: any = nil)', nil, 'keeps the value (nil too) in the registry, where the collector leaves it, until the next take_ref, which releases it and prints `unref` and the number of the reference released' },
	use_ref = { '()', 'any', 'the value the last take_ref kept; nil before the first' },
}

---------------------------------------------------------------------------
-- Descriptions. tolua++ drops comments before it parses, so the package's
-- text is read here first: a run of `///` lines becomes a marker
-- (`tolua_doc <n>;`) on the line of the declaration it stands above, and a
-- `///<` comment one (`tolua_docprev <n>;`) that describes what came just
-- before it (an enumeration value). The parser hook takes a marker as the
-- description of the next feature the declaration appends (a class, each
-- overload, a variable, an enumeration); inside an enumeration's body
-- Enumerate takes them for its values. Embedded C and Lua are left as they
-- are.

local docs = {}
local pending_doc -- the description of the declaration that comes next
local declaration_doc -- the one the current declaration took (its other overloads share it)
local last_appended -- the feature appended last, for `///<`
local class_docs = {} -- a class's description by its name without template arguments

local function doc_text(p_lines)
	local text = trim(table.concat(p_lines, ' '))
	return (string.gsub(text, '%s+', ' '))
end

local function doc_marker(p_kind, p_lines)
	table.insert(docs, doc_text(p_lines))
	return 'tolua_' .. p_kind .. ' ' .. #docs .. ';'
end

function preprocess_hook(p_package)
	local out = {}
	local run -- the `///` lines waiting for their declaration
	local embedded -- inside $< $> or $[ $]
	for line in string.gmatch(p_package.code .. '\n', '([^\n]*)\n') do
		local doc = string.match(line, '^%s*///%s?(.*)$')
		if embedded then
			if string.find(line, '^%s*%$[>%]]') then
				embedded = false
			end
			table.insert(out, line)
		elseif string.find(line, '^%s*%$[<%[]') then
			embedded = true
			table.insert(out, line)
		elseif doc and string.sub(doc, 1, 1) == '<' then
			table.insert(out, doc_marker('docprev', { string.sub(doc, 2) }))
		elseif doc and string.sub(doc, 1, 1) ~= '/' then
			run = run or {}
			table.insert(run, doc)
		else
			local code, after = string.match(line, '^(.-)%s*///<%s?(.*)$')
			if code then
				line = code .. ' ' .. doc_marker('docprev', { after })
			end
			if run then
				if string.find(line, '^%s*$') or string.find(line, '^%s*//') then
					fail(p_package.name .. '.pkg: a `///` description must stand directly above its declaration: "' .. doc_text(run) .. '"')
				end
				table.insert(out, doc_marker('doc', run))
				run = nil
			end
			table.insert(out, line)
		end
	end
	if run then
		fail(p_package.name .. '.pkg: a `///` description at the end of the package describes nothing: "' .. doc_text(run) .. '"')
	end
	p_package.code = table.concat(out, '\n')
end

local generator_parser_hook = parser_hook
function parser_hook(s)
	local b, e, n = string.find(s, '^%s*tolua_doc%s+(%d+)%s*;')
	if b then
		pending_doc = docs[tonumber(n)]
		return string.sub(s, e + 1)
	end
	b, e, n = string.find(s, '^%s*tolua_docprev%s+(%d+)%s*;')
	if b then
		if last_appended and not last_appended.script_doc then
			last_appended.script_doc = docs[tonumber(n)]
		end
		return string.sub(s, e + 1)
	end
	declaration_doc = nil
	return generator_parser_hook(s)
end

local function template_name(p_name)
	return (string.gsub(p_name or '', '%s*<.*$', ''))
end

local tolua_append = classContainer.append
function classContainer:append(t)
	local kind = getmetatable(t)
	if kind ~= classVerbatim and kind ~= classCode then
		if pending_doc then
			t.script_doc = pending_doc
			declaration_doc = pending_doc
			pending_doc = nil
		elseif declaration_doc and (kind == classFunction or kind == classOperator) then
			t.script_doc = declaration_doc
		end
		if kind == classClass and t.script_doc then
			class_docs[template_name(t.name)] = class_docs[template_name(t.name)] or t.script_doc
		end
		last_appended = t
	end
	return tolua_append(self, t)
end

-- An enumeration's body with its markers taken out, and the description of
-- each value that has one, by name (both spellings of "NAME @ lua_name").
local function enum_value_docs(p_body)
	local value_docs = {}
	local waiting -- a `tolua_doc` for the next value
	local last -- the names of the value before
	local body = string.gsub(p_body, '%s*tolua_(%w+)%s+(%d+)%s*;', '\0%1 %2\0')
	local clean = {}
	for text, kind, n in string.gmatch(body .. '\0end 0\0', '([^%z]*)%z(%w+) (%d+)%z') do
		table.insert(clean, text)
		for item in string.gmatch(text, '[^,{}]+') do
			local name = trim(string.match(item, '^([^=]*)') or '')
			if name ~= '' then
				last = {}
				for part in string.gmatch(name, '[^@]+') do
					table.insert(last, trim(part))
				end
				if waiting then
					for _, part in ipairs(last) do
						value_docs[part] = waiting
					end
					waiting = nil
				end
			end
		end
		if kind == 'doc' then
			waiting = docs[tonumber(n)]
		elseif kind == 'docprev' and last then
			for _, part in ipairs(last) do
				value_docs[part] = docs[tonumber(n)]
			end
		end
	end
	return table.concat(clean), value_docs
end

---------------------------------------------------------------------------
-- Constant values. tolua++ registers a constant by its C++ name and keeps
-- no value; the reference takes it from the package's enumeration, by C's
-- rules (an explicit number, an earlier name of the same enumeration, or
-- the one before plus one). A package whose enumeration does not follow the
-- engine's writes the values out: the reference's test compares every value
-- with what scripts see.

local function enum_values(p_body)
	local values = {}
	local inner = string.gsub(string.gsub(p_body, '^%s*{', ''), '}%s*$', '')
	local next_value = 0
	for item in string.gmatch(inner .. ',', '([^,]*),') do
		local name, expr = string.match(item, '^%s*(.-)%s*=%s*(.-)%s*$')
		if not name then
			name = trim(item)
		end
		if name ~= '' then
			local value = next_value
			if expr then
				value = tonumber(expr) or values[expr]
				if not value then
					fail('the value of ' .. name .. ' is no number or earlier name: ' .. expr)
				end
			end
			-- "NAME @ lua_name": both spellings find it
			for part in string.gmatch(name, '[^@]+') do
				values[trim(part)] = value
			end
			next_value = value + 1
		end
	end
	return values
end

-- Whether a function is static, seen as it is parsed: writing its wrapper
-- takes the word out of its modifiers.
local tolua_Function = _Function
function _Function(p_function)
	local f = tolua_Function(p_function)
	f.script_static = string.find(' ' .. (f.mod or '') .. ' ', '%sstatic%s') ~= nil
	return f
end

-- The named enumerations, by their full names: their values cross as
-- numbers.
local enum_types = {}

local tolua_Enumerate = Enumerate
function Enumerate(p_name, p_body, p_varname)
	local body, value_docs = enum_value_docs(p_body)
	local e = tolua_Enumerate(p_name, body, p_varname)
	e.values = enum_values(body)
	e.value_docs = value_docs
	if p_name and p_name ~= '' then
		enum_types[getnamespace(classContainer.curr) .. p_name] = true
	end
	return e
end

---------------------------------------------------------------------------
-- Types as scripts see them: numbers by their C type, String as the engine
-- text, a handle as its object's class, a class by its engine type (the
-- master turns it into the Lua name).

local storage_words = { 'static', 'virtual', 'inline', 'extern', 'tolua_outside', 'tolua_readonly', 'tolua_property', 'tolua_inherits', 'const', 'mutable' }

local function type_words(p_mod)
	local m = ' ' .. (p_mod or '') .. ' '
	local changed = true
	while changed do
		changed = false
		for _, word in ipairs(storage_words) do
			local n
			m, n = string.gsub(m, '%s' .. word .. '%s', ' ')
			changed = changed or n > 0
		end
	end
	return trim(m)
end

local function full_type(p_type)
	return findtype(p_type) or p_type
end

local function without_const(p_type)
	return trim(string.gsub(' ' .. p_type .. ' ', '%sconst%s', ' '))
end

-- { kind = number|boolean|String|string|userdata|value|object|class, type }
local function script_type(p_mod, p_type)
	p_type = without_const(p_type)
	local kind, ctype = isbasic(p_type)
	if kind == 'IRef' then
		local object = string.match(ctype, '^IRef%s*<%s*(.-)%s*>$') or ctype
		return { kind = 'object', type = full_type(object) }
	elseif kind == 'number' then
		local words = type_words(p_mod)
		return { kind = 'number', type = trim(words .. ' ' .. p_type) }
	elseif kind and kind ~= '' then
		return { kind = kind, type = p_type }
	end
	return { kind = 'class', type = full_type(p_type) }
end

-- A parameter as scripts pass it, or nil for one they do not (the state).
local function parameter(p_decl)
	if p_decl.type == 'void' and p_decl.ptr == '' then
		return nil
	end
	local t = script_type(p_decl.mod, p_decl.type)
	if t.kind == 'state' then
		return nil
	end
	local name = p_decl.name or ''
	if string.find(name, '^tolua_var_') then
		name = ''
	end
	local def = p_decl.def or ''
	if def == 'NULL' or def == '0' and t.kind == 'class' then
		def = 'nil'
	end
	return {
		name = name,
		kind = t.kind,
		type = t.type,
		default = def ~= '' and def or nil,
		-- a number, bool or text the function may change: passed in, and
		-- handed back as a further result
		inout = (p_decl.ret or '') ~= '' or nil,
		dim = (p_decl.dim or '') ~= '' and p_decl.dim or nil,
	}
end

local function parameters(p_args)
	local list = {}
	for _, arg in ipairs(p_args or {}) do
		local p = parameter(arg)
		if p then
			table.insert(list, p)
		end
	end
	return list
end

local function result(p_function)
	if p_function.type == 'void' and p_function.ptr == '' or p_function.type == '' then
		return nil
	end
	local t = script_type(p_function.mod, p_function.type)
	return { kind = t.kind, type = t.type }
end

---------------------------------------------------------------------------
-- The registration, caught. Each registering feature is on the stack while
-- it writes; a line it writes belongs to the feature on top.

local registering = {}

local function track(p_class)
	local register = rawget(p_class, 'register')
	if register then
		p_class.register = function(self, ...)
			table.insert(registering, self)
			register(self, ...)
			table.remove(registering)
		end
	end
end

for _, c in ipairs({ classClass, classFunction, classOperator, classVariable, classArray, classEnumerate, classHandwritten, classPart }) do
	track(c)
end

-- The Part's table of script subclasses, read as the generator reads it.
local subclass_table
if _extra_parameters.subclasses then
	subclass_table = assert(loadfile(_extra_parameters.subclasses))()
end

local function subclass_entry(p_engine_class)
	if not subclass_table then
		return nil
	end
	return subclass_table[p_engine_class] or subclass_table[string.match(p_engine_class, '([%w_]+)$')]
end

-- The descriptions of overridable methods: a run of `---` lines directly
-- above a line whose last quoted text is a signature ('void init()'), in a
-- table of script subclasses or in the generator's shared lists. Read from
-- the raw text, by the signature without "pure", under the class entry of
-- the table it stands in (a one-tab `Name = {` after `return {`) and for
-- the whole file.
local function normal_signature(p_signature)
	local s = trim(string.gsub(p_signature, '%s+', ' '))
	return (string.gsub(s, '^pure ', ''))
end

local function read_override_docs(p_file)
	local found = { by_class = {}, any = {} }
	local f = p_file and io.open(p_file, 'r')
	if not f then
		return found
	end
	local run, class, returned
	for line in f:lines() do
		local doc = string.match(line, '^%s*%-%-%-$') and '' or string.match(line, '^%s*%-%-%- (.*)$')
		if doc then
			run = run or {}
			table.insert(run, doc)
		else
			if string.find(line, '^return%s*{') then
				returned = true
			end
			local name = returned and string.match(line, '^\t([%w_]+)%s*=%s*{')
			if name then
				class = name
			end
			if run then
				local signature
				for text in string.gmatch(line, "'([^']*%([^']*)'") do
					signature = text
				end
				if signature then
					local key, text = normal_signature(signature), doc_text(run)
					if class then
						found.by_class[class] = found.by_class[class] or {}
						found.by_class[class][key] = text
					end
					found.any[key] = found.any[key] or text
				end
				run = nil
			end
		end
	end
	f:close()
	return found
end

-- The globals the bootstrap scripts define for every script (class,
-- require, LuaSignal, ERROR, load_gui...): a run of `---` lines directly
-- above the line that defines one, read from each file that -E bootstrap=
-- names (a comma between two). The run's first line is the entry as a
-- script calls it, `name(parameters) -> results`, the rest its description;
-- its name (the last before the parameters: `<Class>:new(...)` is "new")
-- must stand in the line below, so an entry cannot be moved away from the
-- definition it describes unnoticed.
local function read_bootstrap_docs(p_files)
	local entries = {}
	for file in string.gmatch(p_files or '', '[^,]+') do
		local f = io.open(file, 'r')
		if not f then
			fail('cannot read the bootstrap script ' .. file)
		end
		local run
		local number = 0
		for line in f:lines() do
			number = number + 1
			local doc = string.match(line, '^%-%-%-$') and '' or string.match(line, '^%-%-%- (.*)$')
			if doc then
				run = run or {}
				table.insert(run, doc)
			elseif run then
				local signature = trim(run[1])
				local name = string.match(signature, '([%w_]+)%s*%(')
				if not name or not string.find(line, name, 1, true) then
					fail(file .. ':' .. number .. ': the `---` entry "' .. signature .. '" does not stand above the definition of its name')
				end
				table.remove(run, 1)
				local text = doc_text(run)
				if text == '' then
					fail(file .. ':' .. number .. ': the `---` entry "' .. signature .. '" has no description')
				end
				table.insert(entries, { signature = signature, doc = text })
				run = nil
			end
		end
		f:close()
	end
	return entries
end

local table_docs = read_override_docs(_extra_parameters.subclasses)
local shared_docs = read_override_docs(here .. 'bindings_generator.lua')

local function override_doc(p_class, p_signature)
	local key = normal_signature(p_signature)
	local own = table_docs.by_class[p_class] or table_docs.by_class[string.match(p_class, '([%w_]+)$')]
	return own and own[key] or table_docs.any[key] or shared_docs.any[key]
end

local function overridable(p_entry, p_class)
	local list = {}
	local no_raise = {}
	for _, name in ipairs(no_raise_names(p_entry)) do
		no_raise[name] = true
	end
	for _, signature in ipairs(p_entry.overrides or {}) do
		local s = trim(signature)
		local pure = string.find(s, '^pure%s') ~= nil
		if pure then
			s = trim(string.sub(s, 5))
		end
		local name = string.match(s, '([%w_]+)%s*%(')
		table.insert(list, { signature = s, pure = pure or nil, no_raise = no_raise[name], doc = override_doc(p_class, s) })
	end
	return list
end

-- What one unit registers: its classes in registration order, and the
-- functions, constants and Parts of the modules themselves.
local function new_unit()
	return { classes = {}, modules = {}, parts = {} }
end

local function add_name(p_holder, p_name)
	p_holder.names = p_holder.names or {}
	for _, n in ipairs(p_holder.names) do
		if n == p_name then
			return
		end
	end
	table.insert(p_holder.names, p_name)
end

local function catch_registration(p_package)
	local unit = new_unit()
	local stack = {} -- the open modules: { name, class }
	local pending -- the class whose module opens next
	local skipping = false -- in the C branch of an #ifdef __cplusplus
	local enum_groups, enum_count = {}, 0

	local function path()
		local names = {}
		for _, m in ipairs(stack) do
			table.insert(names, m.name)
		end
		return table.concat(names, '.')
	end
	local function holder()
		local top = stack[#stack]
		if top and top.class then
			return top.class
		end
		local p = path()
		unit.modules[p] = unit.modules[p] or { path = p }
		return unit.modules[p]
	end
	local function list(p_holder, p_key)
		p_holder[p_key] = p_holder[p_key] or {}
		return p_holder[p_key]
	end

	local function line(text)
		local s = trim(text)
		if s == '#else' then
			skipping = true
			return
		elseif s == '#endif' then
			skipping = false
			return
		end
		if skipping or s == '' or string.sub(s, 1, 1) == '#' then
			return
		end
		local part = string.match(s, '^register_([%w_]+)%(tolua_S%);$')
		if part then
			table.insert(unit.parts, part)
			return
		end
		local call, args = string.match(s, '^tolua_([%w_]+)%((.*)%);$')
		if not call then
			return
		end
		local feature = registering[#registering]
		if call == 'cclass' then
			local lname, type, base, collector = string.match(args, '^tolua_S,"([^"]*)","([^"]*)","([^"]*)",(.*)$')
			local p = path()
			local class = {
				path = p == '' and lname or p .. '.' .. lname,
				module = stack[1] and not stack[1].class and stack[1].name or '',
				type = type,
				base = base ~= '' and base or nil,
				collector = collector ~= 'NULL' or nil,
				doc = feature.script_doc or class_docs[template_name(feature.name)],
			}
			local entry = string.find(type, 'Lua__') and subclass_entry(base)
			if entry then
				class.subclass_of = base
				class.overridable = overridable(entry, base)
			end
			table.insert(unit.classes, class)
			pending = class
		elseif call == 'beginmodule' then
			local name = string.match(args, '^tolua_S,"([^"]*)"$')
			if not name then
				return -- the global module, opened by the master
			end
			local class = pending and string.match(pending.path, '([^.]+)$') == name and pending or nil
			table.insert(stack, { name = name, class = class })
			pending = nil
		elseif call == 'endmodule' then
			table.remove(stack)
		elseif call == 'function' then
			local lname = string.match(args, '^tolua_S,"([^"]*)",')
			local h = holder()
			add_name(h, lname)
			if getmetatable(feature) == classHandwritten then
				local note = handwritten_notes[feature.cfunction]
				if not note then
					fail('the hand-written ' .. feature.cfunction .. ' has no note in script_api_doc.lua')
				end
				table.insert(list(h, 'functions'), { name = lname, written = note[1], returns = note[2], note = note[3], doc = feature.script_doc })
			elseif feature.name == 'new' then
				if lname == 'new' then
					table.insert(list(h, 'constructors'), { params = parameters(feature.args), doc = feature.script_doc })
				end
			elseif lname == 'delete' then
				table.insert(list(h, 'functions'), { name = lname, params = {}, doc = feature.script_doc })
			else
				table.insert(list(h, 'functions'), {
					name = lname,
					static = feature.script_static or nil,
					params = parameters(feature.args),
					result = result(feature),
					doc = feature.script_doc,
				})
			end
		elseif call == 'variable' or call == 'array' then
			local lname, setter = string.match(args, '^tolua_S,"([^"]*)",[^,]*,(.*)$')
			local t = script_type(feature.mod, feature.type)
			local item = { name = lname, kind = t.kind, type = t.type, read_only = setter == 'NULL' or nil, doc = feature.script_doc }
			if call == 'array' then
				item.dim = feature.dim
				table.insert(list(holder(), 'arrays'), item)
			else
				table.insert(list(holder(), 'variables'), item)
			end
		elseif call == 'constant' then
			local lname = string.match(args, '^tolua_S,"([^"]*)",')
			local value = feature.values and feature.values[lname]
			if not value then
				fail('no value for the constant ' .. lname)
			end
			-- The enumeration's own description heads its values: the
			-- group is the enumeration, numbered in registration order.
			if not enum_groups[feature] then
				enum_count = enum_count + 1
				enum_groups[feature] = enum_count
			end
			table.insert(list(holder(), 'constants'), {
				name = lname,
				value = value,
				doc = feature.value_docs and feature.value_docs[lname],
				group = enum_groups[feature],
				group_doc = feature.script_doc,
				group_name = feature.name ~= '' and feature.name or nil,
			})
		end
	end

	local buffered = ''
	local function catch(...)
		buffered = buffered .. table.concat({ ... })
		while true do
			local at = string.find(buffered, '\n', 1, true)
			if not at then
				break
			end
			line(string.sub(buffered, 1, at - 1))
			buffered = string.sub(buffered, at + 1)
		end
	end

	local tolua_output, tolua_write = output, write
	output = function(...)
		catch(...)
		catch('\n')
	end
	write = catch
	local i = 1
	while p_package[i] do
		p_package[i]:register('')
		i = i + 1
	end
	catch('\n')
	output, write = tolua_output, tolua_write
	if #stack > 0 then
		fail('the registration left the module ' .. path() .. ' open')
	end
	return unit
end

---------------------------------------------------------------------------
-- A Part's table

-- A value as Lua source; tables with their keys sorted, so the text
-- depends on the value alone.
local function serialize(p_value, p_indent)
	local t = type(p_value)
	if t == 'string' then
		return string.format('%q', p_value)
	elseif t == 'number' then
		if p_value == math.floor(p_value) then
			return string.format('%d', p_value)
		end
		return string.format('%.17g', p_value)
	elseif t == 'boolean' then
		return tostring(p_value)
	elseif t ~= 'table' then
		fail('no way to write a ' .. t)
	end
	local indent = p_indent .. '\t'
	local items = {}
	local n = #p_value
	for i = 1, n do
		table.insert(items, indent .. serialize(p_value[i], indent))
	end
	local keys = {}
	for k in pairs(p_value) do
		if not (type(k) == 'number' and k >= 1 and k <= n and k == math.floor(k)) then
			table.insert(keys, k)
		end
	end
	table.sort(keys, function(a, b)
		return tostring(a) < tostring(b)
	end)
	for _, k in ipairs(keys) do
		local key = type(k) == 'string' and string.find(k, '^[%a_][%w_]*$') and k or '[' .. serialize(k, indent) .. ']'
		table.insert(items, indent .. key .. ' = ' .. serialize(p_value[k], indent))
	end
	if #items == 0 then
		return '{}'
	end
	return '{\n' .. table.concat(items, ',\n') .. ',\n' .. p_indent .. '}'
end

---------------------------------------------------------------------------
-- The master: the whole interface in Markdown

-- The signal types scripts can connect to, with the argument types of
-- their adapters, from the signal handler's table of signal types:
--   { "Signal<Method1<float> >", &Handler::connect_slot<float> },
local function read_adapters(p_file)
	local f = io.open(p_file, 'r')
	if not f then
		fail('cannot read the signal adapters in ' .. p_file)
	end
	local text = f:read('*a')
	f:close()
	local adapters = {}
	for name, args in string.gmatch(text, '{%s*"(Signal<[^"]*)",%s*&Handler::connect_slot<(.-)>%s*}') do
		local list = {}
		local depth, start = 0, 1
		args = args .. ','
		for i = 1, #args do
			local c = string.sub(args, i, i)
			if c == '<' then
				depth = depth + 1
			elseif c == '>' then
				depth = depth - 1
			elseif c == ',' and depth == 0 then
				local a = trim(string.sub(args, start, i - 1))
				if a ~= '' then
					table.insert(list, a)
				end
				start = i + 1
			end
		end
		adapters[name] = list
	end
	if next(adapters) == nil then
		fail('no signal adapters found in ' .. p_file)
	end
	return adapters
end

-- GitHub's heading anchors: lower case, punctuation dropped, spaces as
-- dashes, a repeated one numbered.
local anchors_used = {}
local function anchor(p_text)
	local slug = string.gsub(string.lower(p_text), '[^%w _%-]', '')
	slug = string.gsub(slug, ' ', '-')
	local n = anchors_used[slug]
	anchors_used[slug] = (n or -1) + 1
	if n then
		return slug .. '-' .. (n + 1)
	end
	return slug
end

-- Signal arguments that reach Lua under another type's name: the GUI's size
-- is a point.
local signal_value_types = { ['GUI::Size'] = 'GUI::Point' }

local module_titles = { [''] = 'The global module', GUI = 'The module GUI', Corvelle = 'The module Corvelle' }
local module_order = { '', 'GUI', 'Corvelle' }

local function module_items_title(p_module)
	return 'Functions and constants of ' .. (p_module == '' and 'the global module' or 'the module ' .. p_module)
end

-- tolua++ loads this file through Lua 5.0's vararg shim: it puts
-- " local arg = {...}" (with a count) after every three dots that close a
-- parenthesis, text included. The legend's examples have such dots, so the
-- shim's words are taken out of it again; the needle is spelled so that the
-- shim finds nothing in it.
local function without_vararg_shim(p_text)
	local dots = string.rep('.', 3)
	local shim = " local arg = {n=select('#', " .. dots .. '), ' .. dots .. '};'
	local parts = {}
	local at = 1
	while true do
		local found = string.find(p_text, shim, at, true)
		if not found then
			break
		end
		table.insert(parts, string.sub(p_text, at, found - 1))
		at = found + #shim
	end
	table.insert(parts, string.sub(p_text, at))
	return table.concat(parts)
end

local legend = [[
## Reading this reference

- **Descriptions.** Under each entry, what it does: the units of its
  numbers, which value of a `bool` or `Error` result means refusal, who
  owns what it returns and what it reports when it refuses. An entry
  marked *Not described.* has no description yet.
- **Modules.** Classes, functions and constants live in the global table,
  in the table `GUI` (the widget toolkit) or in `Corvelle` (the game module).
  A nested class is reached through its class: `IAPI.PropertyInfo`.
- **Calls.** A method is called with a colon, `button:set_text("OK")`. A
  function marked *static* is called on the class, also with a colon:
  `Renderer:get_singleton()` (`Renderer.get_singleton()` raises an argument
  error).
- **Making objects.** Where a class has constructors, `Class(...)` and
  `Class:new_local(...)` make an object that Lua frees once nothing refers to
  it; `Class:new(...)` makes one that the script frees with `obj:delete()` or
  hands to an engine owner (a container, a parent node). The overloads of a
  name are tried from the last listed to the first; only the first reports
  an argument error. Engine objects of the object model (nodes, meshes,
  materials, lights...) live as long as anything, Lua included, holds them.
- **Types.** Numbers are given by their C type (`int`, `float`,
  `unsigned int`); `bool` is a Lua boolean; `String` is a Lua string (UTF-8)
  on both sides; `any` is any Lua value. A class name is a value of that class
  (or of a class based on it). A parameter with a default may be left out;
  `= nil` marks one that takes nil.
- **Further results.** A number, `bool` or `String` parameter the engine
  writes to (an out parameter) is passed like any other and comes back as a
  further result after the function's own, under its name:
  `get_next(r_is_dir: bool = false) -> String, r_is_dir: bool`.
- **Variables** read as fields, `event.type`, and are written the same way
  unless marked read-only. **Arrays** are indexed from 0: `face.vertex[0]`.
- **Operators.** `.add`, `.sub`, `.mul`, `.div`, `.eq` and `.lt` are Lua's
  `+`, `-`, `*`, `/`, `==` and `<` on two values; `.geti` and `.seti` are
  indexing, `list[i]` and `list[i] = v`. The conversions of `Variant`
  (`.bool`, `.String`, ...) and a `.sub` without an argument (negation) are
  called by name: `v[".String"](v)`.
- **Signals.** A variable whose type begins with `Signal<` is a signal. Its
  `connect(receiver, method, ...)` returns a connection id (or -1) and
  `disconnect(id)` ends it; the handler is called as
  `method(receiver, <the signal's arguments>, <the values given after method>)`.
  The receiver is needed (the connection belongs to it): unlike a
  `LuaSignal`'s, an engine signal's `connect(nil, f)` raises an error at
  its line.
  The method may be a function or the name of a method of the receiver,
  looked up at each emission: a name the receiver lacks (a misspelt one)
  raises an error that names it and the line of the `connect`, each time
  the signal is emitted, and so does a method that is a number or a
  boolean. The connection holds the receiver and the method
  weakly: keep both referenced (a method of the receiver's class, by name,
  or a function stored in a field of the receiver), or the collector takes
  them and the connection ends. The [signal types](#signal-types) list each one's
  arguments. A handler may free the object whose signal called it (a button
  in its `pressed_signal`, a tree item in its `selected_signal`, or through
  its owner: `tree:clear()`, a dialog's `delete`): that is safe, but the
  signal, freed in the middle of its emission, calls none of the handlers
  after this one and prints
  " DO NOT DELETE A SIGNAL IN THE MIDDLE OF A CALL() " and
  " DO NOT CLEAR A SIGNAL IN THE MIDDLE OF A CALL() ". To free it without
  these reports, free it after the handler has returned: note it in the
  handler and free it at the next frame.
- **Script subclasses.** A class named `Lua__<Class>` is the script
  subclass of `<Class>`: `class("MyLoop", Lua__SceneMainLoop)` makes a Lua
  class whose objects are engine objects, and a method it defines under the
  name of one of the *overridable methods* replaces the engine's (the
  signatures are the engine's; `pure` marks those that have no engine
  implementation; `errors printed` those the engine calls while it
  destroys objects: an error raised in one, or a pure one the class lacks,
  is printed and the engine goes on). An error raised in any other
  override reaches whoever called the method: a script's call gets it as
  from any Lua function, a signal handler's ends that handler; one the
  frame loop itself calls (a body's `notify_contact` or
  `integrate_forces` during the physics step) is printed once and ends
  the game in order, as an error in a main loop's `*_user` method does.
  A number, `bool`, `String` or `Variant` parameter the engine hands the
  method to fill (an out parameter: `r_min`, `p_count`, `r_is_dir`,
  `r_type`) is answered as a further result after the method's own, in the
  order of the parameters, as a call gives it back: `function
  Ball:project_range(axis, xform, r_min, r_max) return lo, hi end`,
  `function Dir:get_next(r_is_dir) return name, true end`. The method
  receives what the engine's variable holds (nil for none); a further result
  that is nil or missing leaves it as it was, and so does one of another
  kind (for a `Variant`, any value that is not one gives the empty value,
  reported). A pointer to numbers with their count (`p_arr`, `p_count`) is
  its first number alone, and nothing when the count is 0; a count of the
  records the method writes in place (`p_points`, `p_contacts`) is at most
  1, any other count being reported and held to that. An object of a class
  to fill (`Vector3 &r_point`, `Vector3 *p_points`) is the engine's own,
  written in place: `r_point.x = 1`, `p_points:set(v)`. `<Class>__<method>`
  reaches the
  engine's own implementation past the override. An object made with
  `Lua__<Class>()` itself has no Lua class: it behaves as `<Class>`, and a
  `pure` method called on it does nothing and answers an empty value (an
  `Error` answers `ERR_UNCONFIGURED`, an object ID -1); the object reports
  this at its first such call. An object of a Lua class keeps its own Lua
  value (its instance, with the Lua fields the script gave it). One that
  no handle has held is the script's to free: Lua's collector never frees
  it, and `delete` does. Once a handle has held it (a node added to a
  parent), its Lua value keeps a handle on it too: while the engine holds
  a handle on it as well (a parent node, say) it lives with its fields and
  overrides whether the script still refers to it or not, a script that
  gets it back (`get_child_by_index`) gets the same value, and `delete` is
  refused. Once the engine lets go of it (removed from
  its parent, or the parent freed), it lives exactly while the script
  refers to it: Lua's collector frees it with its value, finalized as by
  `delete`, and `delete` frees it as well.
]]

-- The mark of an entry without a description (the check counts them).
local not_described = '*Not described.*'

-- Every `delete`: what script_destroy and the refusals around it do.
local delete_doc = 'Frees the object now; every script value of it becomes a dead reference, on which a call raises an error. Refused with a report, the object staying as it was, while handles hold it (the last handle frees it) or while the engine is using it (see the class).'

-- The classes a first game meets, in the order it meets them, for the
-- "Start here" list at the top.
local start_here = {
	'Main', 'VideoMode', 'SceneMainLoop', 'Lua__SceneMainLoop', 'InputEvent', 'Node', 'SceneNode', 'MeshNode',
	'CameraNode', 'Light', 'RigidBodyNode', 'SphereVolume', 'Vector3', 'Matrix4', 'Color', 'Variant',
	'AudioServer', 'GUI.Window', 'GUI.Button', 'IAPI_Persist',
}

-- The first sentence of a description.
local function first_sentence(p_text)
	local at = string.find(p_text, '%.%s')
	return at and string.sub(p_text, 1, at) or p_text
end

local bootstrap_title = 'Globals of the bootstrap scripts'

local function render(p_units, p_adapters, p_signal_names, p_bootstrap)
	-- Everything, merged: classes by path, modules by path.
	local classes, by_path, by_type, modules, enums = {}, {}, {}, {}, {}
	for _, unit in ipairs(p_units) do
		for _, name in ipairs(unit.enums or {}) do
			enums[name] = true
		end
		for _, c in ipairs(unit.classes) do
			if by_path[c.path] then
				fail('the class ' .. c.path .. ' is registered twice')
			end
			table.insert(classes, c)
			by_path[c.path] = c
			by_type[c.type] = c
		end
		for p, m in pairs(unit.modules) do
			local into = modules[p] or { path = p }
			modules[p] = into
			for _, key in ipairs({ 'functions', 'constants' }) do
				for _, item in ipairs(m[key] or {}) do
					into[key] = into[key] or {}
					table.insert(into[key], item)
				end
			end
			for _, name in ipairs(m.names or {}) do
				add_name(into, name)
			end
			if m.variables or m.arrays or m.constructors then
				fail('a module of its own holds variables: ' .. p)
			end
		end
	end

	-- Sorted by name, case aside; a script subclass right after its class.
	local function sort_key(c)
		local key = string.lower(c.path)
		local sub = string.match(c.path, '^(.-)Lua__([^.]*)$')
		if sub then
			key = string.lower(sub .. string.match(c.path, 'Lua__([^.]*)$')) .. '\1'
		end
		return key
	end
	table.sort(classes, function(a, b)
		local ka, kb = sort_key(a), sort_key(b)
		if ka ~= kb then
			return ka < kb
		end
		return a.path < b.path
	end)

	-- The signal types and the variables that carry them.
	local signals, carriers = {}, {}
	for name in pairs(p_signal_names) do
		table.insert(signals, name)
	end
	for _, c in ipairs(classes) do
		for _, v in ipairs(c.variables or {}) do
			if string.find(v.type, '^Signal<') then
				if not p_signal_names[v.type] then
					p_signal_names[v.type] = true
					table.insert(signals, v.type)
				end
				carriers[v.type] = carriers[v.type] or {}
				table.insert(carriers[v.type], '`' .. c.path .. '.' .. v.name .. '`')
			end
		end
	end
	table.sort(signals)

	-- The anchors, in the order the headings come.
	local class_anchor, module_anchor, signal_anchor = {}, {}, {}
	anchor('Script interface reference')
	anchor('Start here')
	anchor('Reading this reference')
	anchor('Contents')
	local bootstrap_anchor = anchor(bootstrap_title)
	for _, m in ipairs(module_order) do
		module_anchor[m] = anchor(module_titles[m])
		anchor(module_items_title(m))
		for _, c in ipairs(classes) do
			if c.module == m then
				class_anchor[c.path] = anchor(c.path)
			end
		end
	end
	anchor('Signal types')
	for _, s in ipairs(signals) do
		signal_anchor[s] = anchor(s)
	end

	local function class_link(p_type)
		local c = by_type[p_type]
		if c then
			return '[`' .. c.path .. '`](#' .. class_anchor[c.path] .. ')'
		end
		return '`' .. p_type .. '`'
	end
	local function type_name(t)
		if t.kind == 'class' or t.kind == 'object' then
			local c = by_type[t.type]
			return c and c.path or t.type
		elseif t.kind == 'boolean' then
			return 'bool'
		elseif t.kind == 'string' then
			return 'string'
		elseif t.kind == 'userdata' then
			return 'userdata'
		elseif t.kind == 'value' then
			return 'any'
		end
		return t.type
	end
	local function param_list(p_params)
		local items = {}
		for _, p in ipairs(p_params) do
			local s = type_name(p)
			if p.dim then
				s = s .. '[' .. p.dim .. ']'
			end
			if p.name ~= '' then
				s = p.name .. ': ' .. s
			end
			if p.default then
				s = s .. ' = ' .. p.default
			end
			table.insert(items, s)
		end
		return '(' .. table.concat(items, ', ') .. ')'
	end
	local function results(p_function)
		local items = {}
		if p_function.result then
			table.insert(items, type_name(p_function.result))
		end
		for _, p in ipairs(p_function.params or {}) do
			if p.inout then
				table.insert(items, (p.name ~= '' and p.name .. ': ' or '') .. type_name(p))
			end
		end
		if #items == 0 then
			return ''
		end
		return ' -> ' .. table.concat(items, ', ')
	end
	local function function_line(f)
		if f.written then
			return '- `' .. f.name .. f.written .. (f.returns and ' -> ' .. f.returns or '') .. '`: ' .. f.note .. ' (hand-written)'
		end
		return '- `' .. f.name .. param_list(f.params) .. results(f) .. '`' .. (f.static and ' *static*' or '')
	end
	local function value_text(p_value)
		if p_value == math.floor(p_value) then
			return string.format('%d', p_value)
		end
		return string.format('%.17g', p_value)
	end

	-- The totals.
	local totals = { classes = #classes, subclasses = 0, functions = 0, variables = 0, read_only = 0, arrays = 0, constants = 0, signals = #signals }
	local function count(p_holder)
		totals.functions = totals.functions + #(p_holder.names or {})
		totals.constants = totals.constants + #(p_holder.constants or {})
		for _, v in ipairs(p_holder.variables or {}) do
			totals.variables = totals.variables + 1
			totals.read_only = totals.read_only + (v.read_only and 1 or 0)
		end
		totals.arrays = totals.arrays + #(p_holder.arrays or {})
	end
	for _, c in ipairs(classes) do
		count(c)
		totals.subclasses = totals.subclasses + (c.subclass_of and 1 or 0)
	end
	for _, m in pairs(modules) do
		count(m)
	end

	local out = {}
	local function add(s)
		table.insert(out, s)
	end

	add('# Script interface reference')
	add('')
	add('<!-- Generated from lua/bindings/*.pkg, *_subclasses.lua and the bootstrap scripts lua/class.lua and lua/globals.lua by lua/bindings/script_api_doc.lua: do not edit. `ninja -C out update_script_api_doc` writes it again. -->')
	add('')
	add('Everything a Lua script sees of the engine: the classes, functions,')
	add('variables and constants of the script interface, the signals scripts')
	add('connect to and the engine classes a Lua class can extend. It is made')
	add('from the packages the bindings are generated from, so it lists exactly')
	add('what a script finds. [Writing a game](writing-a-game.md) shows the')
	add('pieces at work.')
	add('')
	add(string.format('**Totals:** %d classes (%d of them script subclasses), %d functions, %d variables (%d read-only), %d arrays, %d constants and %d signal types.',
			totals.classes, totals.subclasses, totals.functions, totals.variables, totals.read_only, totals.arrays, totals.constants, totals.signals))
	add('')
	add('\1start here\1')
	add((string.gsub(without_vararg_shim(legend), '\n$', '')))
	add('')
	add('## Contents')
	add('')
	add('- [' .. bootstrap_title .. '](#' .. bootstrap_anchor .. ')')
	for _, m in ipairs(module_order) do
		local links = {}
		for _, c in ipairs(classes) do
			if c.module == m then
				table.insert(links, '[' .. c.path .. '](#' .. class_anchor[c.path] .. ')')
			end
		end
		add('- [' .. module_titles[m] .. '](#' .. module_anchor[m] .. '): ' .. table.concat(links, ', '))
	end
	add('- [Signal types](#signal-types)')
	add('')

	-- The Lua functions every state has before the game's first line.
	add('## ' .. bootstrap_title)
	add('')
	add('Plain Lua values that the engine\'s bootstrap scripts (`lua/class.lua`,')
	add('`lua/globals.lua`) define in every script\'s global table before the')
	add('main script runs: the class model, `require`, Lua signals, reports and')
	add('interfaces built from tables.')
	add('')
	for _, e in ipairs(p_bootstrap) do
		add('- `' .. e.signature .. '`')
		add('  ' .. e.doc)
	end
	add('')

	-- Each entry's description, on the line under it (a list item's
	-- continuation); an entry without one is marked and counted. Per-value
	-- descriptions of constants are optional: their enumeration's is not.
	local missing = {}
	local function describe(p_doc, p_what)
		if p_doc and p_doc ~= '' then
			add('  ' .. p_doc)
		else
			add('  ' .. not_described)
			table.insert(missing, p_what)
		end
	end

	-- What the engine writes for the members of a script subclass, which
	-- its table generates: described once here for all of them.
	local function base_call(p_class, p_name)
		local engine, method = string.match(p_name, '^(.-)__([%w_]+)$')
		local of = p_class.subclass_of and by_type[p_class.subclass_of]
		local doc
		for _, f in ipairs(of and of.functions or {}) do
			if f.name == method and f.doc then
				doc = f.doc
				break
			end
		end
		local s = '`' .. engine .. '`\'s own `' .. method .. '`, past an override of the Lua class'
		return doc and s .. ': ' .. doc or s .. '.'
	end
	local function generated_doc(p_class, p_kind, p_name)
		if not (p_class and p_class.subclass_of) then
			if p_kind == 'functions' and p_name == 'delete' then
				return delete_doc
			end
			return nil
		end
		if p_kind == 'constructors' then
			return 'Makes an object of the script subclass (of the Lua class when called through it), passing the arguments to the constructor of `' .. p_class.subclass_of .. '` with the same parameters.'
		elseif p_name == 'delete' then
			return delete_doc
		elseif p_name == 'tolua__set_instance' then
			return 'Ties the engine object to the Lua object of its class; the class model (`class`) calls it, scripts do not.'
		elseif p_name == '_signal_handler' then
			return 'The object\'s own signal handler, made with it: the connections of its signals to Lua methods live in it.'
		elseif p_kind == 'functions' and string.find(p_name, '__') then
			return base_call(p_class, p_name)
		end
	end

	local function members(p_holder, p_class)
		local where = p_class and p_class.path .. '.' or ''
		local function label(p_text)
			add('')
			add('**' .. p_text .. '**')
			add('')
		end
		if p_holder.constructors then
			label('Constructors')
			for _, ctor in ipairs(p_holder.constructors) do
				add('- `new' .. param_list(ctor.params) .. '`')
				describe(ctor.doc or generated_doc(p_class, 'constructors', 'new'), where .. 'new' .. param_list(ctor.params))
			end
		end
		if p_holder.functions then
			label('Functions')
			for _, f in ipairs(p_holder.functions) do
				add(function_line(f))
				if f.written then
					if f.doc then
						add('  ' .. f.doc)
					end
				else
					describe(f.doc or generated_doc(p_class, 'functions', f.name), where .. f.name)
				end
			end
		end
		if p_holder.variables then
			label('Variables')
			for _, v in ipairs(p_holder.variables) do
				local s = '- `' .. v.name .. '`: '
				if signal_anchor[v.type] then
					s = s .. '[`' .. v.type .. '`](#' .. signal_anchor[v.type] .. ')'
				else
					s = s .. '`' .. type_name(v) .. '`'
				end
				add(s .. (v.read_only and ', read-only' or ''))
				describe(v.doc or generated_doc(p_class, 'variables', v.name), where .. v.name)
			end
		end
		if p_holder.arrays then
			label('Arrays')
			for _, a in ipairs(p_holder.arrays) do
				add('- `' .. a.name .. '[' .. a.dim .. ']`: `' .. type_name(a) .. '`' .. (a.read_only and ', read-only' or ''))
				describe(a.doc, where .. a.name)
			end
		end
		if p_holder.constants then
			label('Constants')
			local group
			for _, k in ipairs(p_holder.constants) do
				if k.group ~= group then
					group = k.group
					-- A paragraph, not an item: what the enumeration selects.
					if group ~= nil and k ~= p_holder.constants[1] then
						add('')
					end
					local title = k.group_name and '`' .. k.group_name .. '`' or 'Unnamed enumeration'
					if k.group_doc then
						add('*' .. title .. ':* ' .. k.group_doc)
					else
						add('*' .. title .. ':* ' .. not_described)
						table.insert(missing, where .. (k.group_name or k.name) .. ' (enumeration)')
					end
					add('')
				end
				add('- `' .. k.name .. '` = ' .. value_text(k.value))
				if k.doc then
					add('  ' .. k.doc)
				end
			end
		end
		if p_class and p_class.overridable then
			label('Overridable methods')
			if #p_class.overridable == 0 then
				add('- none')
			end
			for _, o in ipairs(p_class.overridable) do
				local marks = {}
				if o.pure then
					table.insert(marks, 'pure')
				end
				if o.no_raise then
					table.insert(marks, 'errors printed')
				end
				add('- `' .. o.signature .. '`' .. (#marks > 0 and ' (' .. table.concat(marks, ', ') .. ')' or ''))
				describe(o.doc, where .. o.signature .. ' (overridable)')
			end
		end
	end

	local function class_doc(c)
		if c.doc then
			return c.doc
		end
		if c.subclass_of then
			return 'The script subclass of ' .. class_link(c.subclass_of) .. ': `class("MyClass", ' .. c.path .. ')` makes a Lua class whose objects are engine objects of that class, and a method the Lua class defines under the name of one of the overridable methods below replaces the engine\'s.'
		end
	end

	for _, m in ipairs(module_order) do
		add('## ' .. module_titles[m])
		add('')
		add('### ' .. module_items_title(m))
		if modules[m] then
			members(modules[m], nil)
		else
			add('')
			add('None.')
		end
		for _, c in ipairs(classes) do
			if c.module == m then
				add('')
				add('### ' .. c.path)
				add('')
				local about = 'Engine class `' .. c.type .. '`'
				if c.subclass_of then
					about = about .. ', the script subclass of ' .. class_link(c.subclass_of)
				elseif c.base then
					about = about .. ', based on ' .. class_link(c.base)
				end
				about = about .. '.'
				-- (a template's type, DVector<int>, ends in no name and has none)
				local sub = string.find(c.type, '[%w_]$') and by_type[string.gsub(c.type, '([%w_]+)$', 'Lua__%1')]
				if sub then
					about = about .. ' A Lua class can extend it through ' .. class_link(sub.type) .. '.'
				end
				if not c.constructors then
					about = about .. ' Scripts cannot make one: the engine hands them out.'
				end
				local doc = class_doc(c)
				if doc then
					add(doc)
				else
					add(not_described)
					table.insert(missing, c.path .. ' (class)')
				end
				add('')
				add(about)
				members(c, c)
			end
		end
		add('')
	end

	add('## Signal types')
	add('')
	add('What a handler connected to each signal type gets after its receiver,')
	add('and the variables that are signals of that type. Numbers come as Lua')
	add('numbers, `bool` as a boolean, `String` as a Lua string, `Variant` as the')
	add('Lua value it holds, a handle as its object and `userdata` as a light')
	add('userdata (nil for none). A class passed by value is a copy Lua owns; one')
	add('passed by pointer or reference is the emitter\'s own object, to read or')
	add('fill in during the call only.')
	for _, s in ipairs(signals) do
		add('')
		add('### ' .. s)
		add('')
		local args = p_adapters[s]
		if not args then
			add('No adapter: `connect` answers -1.')
		else
			local shown = {}
			for _, a in ipairs(args) do
				local t = trim(string.gsub(string.gsub(' ' .. a .. ' ', '%sconst%s', ' '), '[&*]', ''))
				local kind = isbasic(t)
				local name
				t = signal_value_types[t] or t
				if enums[t] then
					name = 'number (' .. t .. ')'
				elseif string.find(t, '^IRef%s*<') then
					name = type_name({ kind = 'object', type = string.match(t, '^IRef%s*<%s*(.-)%s*>$') })
				elseif t == 'void' then
					name = 'userdata'
				elseif kind then
					name = type_name({ kind = kind, type = t })
				else
					name = type_name({ kind = 'class', type = t })
				end
				table.insert(shown, name)
			end
			add('Handler: `method(receiver' .. (#shown > 0 and ', ' .. table.concat(shown, ', ') or '') .. ')`.')
		end
		if carriers[s] then
			add('')
			add('Signals of this type: ' .. table.concat(carriers[s], ', ') .. '.')
		end
	end
	add('')
	-- The list at the top, now that every class has its description.
	local start = { '## Start here', '', 'The classes a first game uses, in the order it meets them. The Lua functions it uses'
			.. ' beside them (`class`, `require`, `LuaSignal`, `ERROR`, `load_gui`) are the [' .. string.lower(bootstrap_title)
			.. '](#' .. bootstrap_anchor .. ').', '' }
	for _, path in ipairs(start_here) do
		local c = by_path[path]
		if not c then
			fail('the "Start here" class ' .. path .. ' is not registered')
		end
		local doc = class_doc(c)
		table.insert(start, '- [`' .. path .. '`](#' .. class_anchor[path] .. '): ' .. (doc and first_sentence(doc) or not_described))
	end
	table.insert(start, '')
	for i, line in ipairs(out) do
		if line == '\1start here\1' then
			out[i] = table.concat(start, '\n')
		end
	end
	return table.concat(out, '\n'), totals, missing
end

---------------------------------------------------------------------------
-- The runs

local tolua_preamble = classPackage.preamble
local tolua_supcode = classPackage.supcode

-- The generator's own preamble and wrappers, written nowhere: they name the
-- collectors and wrappers the registration refers to.
function classPackage:preamble()
	local tolua_output, tolua_write = output, write
	output = function() end
	write = function() end
	tolua_preamble(self)
	tolua_supcode(self)
	output, write = tolua_output, tolua_write
end

function classPackage:supcode()
end

function classPackage:header()
end

-- Within the package, as the generator's registration runs: type names
-- resolve in its scope.
local function register_package(self)
	local unit = catch_registration(self)
	unit.enums = {}
	for name in pairs(enum_types) do
		table.insert(unit.enums, name)
	end
	table.sort(unit.enums)
	if not master then
		unit.parts = nil
		write('-- What the script interface Part ' .. self.name .. ' registers (generated by lua/bindings/script_api_doc.lua).\n')
		write('return ' .. serialize(unit, '') .. '\n')
		return
	end
	local folder = _extra_parameters.parts
	if not folder or not _extra_parameters.signals then
		fail('the master run needs -E parts=<folder> and -E signals=<file>')
	end
	local units = {}
	for _, part in ipairs(unit.parts) do
		local chunk, message = loadfile(folder .. '/' .. part .. '.lua')
		if not chunk then
			fail('the Part ' .. part .. ' has no table: ' .. tostring(message))
		end
		table.insert(units, chunk())
	end
	table.insert(units, unit)
	local signal_names = {}
	for name in pairs(_usertype) do
		if string.find(name, '^Signal<') then
			signal_names[name] = true
		end
	end
	local text, _, missing = render(units, read_adapters(_extra_parameters.signals), signal_names,
			read_bootstrap_docs(_extra_parameters.bootstrap))
	write(text)
	-- The entries without a description, one a line, for the check.
	if _extra_parameters.missing then
		local f = io.open(_extra_parameters.missing, 'w')
		if not f then
			fail('cannot write ' .. _extra_parameters.missing)
		end
		for _, what in ipairs(missing) do
			f:write(what, '\n')
		end
		f:close()
	end
end

function classPackage:register()
	push(self)
	register_package(self)
	pop()
end
