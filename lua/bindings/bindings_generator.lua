-- The project's extension of the tolua++ generator. tolua++5.1 runs it with
-- -L before it reads a package, so everything here replaces or extends the
-- generator's own functions of the same name.
--
-- One .pkg becomes one generated unit. A Part's package (the default) gives
--   void register_<name>_types(lua_State *)   its tolua_usertype calls
--   void register_<name>(lua_State *)         its classes, functions and
--                                             constants, registered into the
--                                             module that is open
-- and the master package (-E master) gives register_script_types and
-- register_script_api, the open function of the whole interface: it opens
-- the global module and, for each `$ifile "<part>.pkg"` line, calls that
-- Part's register function in place, then runs its own tail.
--
-- What a package may say besides plain tolua++:
--   tolua_handwritten <cfunction> [@ <lua name>];
--       registers a lua_CFunction written by hand, in declaration order, so
--       that a generated overload declared after it falls back to it. A Lua
--       name that is no identifier (an operator's, ".const _userdata") is
--       written between double quotes.
--   tolua_script_subclass <Class>;
--       declares the script subclass Lua__<Class> right here (its
--       registration follows the class's): its constructors, delete,
--       tolua__set_instance, the <Class>__<method> base calls and the
--       read-only _signal_handler. The C++ class itself, with an override of
--       each overridable method, is written into the unit. Both come from
--       the Part's table of script subclasses (-E subclasses=<file>).
--   tolua_usertype "<type name>";
--       registers a type name that no declaration of the package uses.
--   tolua_handle_owned;
--       every engine object (IObj) that the package's constructors make
--       (new, new_local, a call of the class) is handed to the object
--       handles at once, the userdata keeping one for as long as it lives:
--       for objects that the engine links to by weak handles (a node and
--       its parent), which need the object's handle slot from birth. Script
--       subclasses are not (see script_hand_to_handles).
--   tolua_tagged <tag type>;
--       the constructor declared next is the engine's overload that a tag
--       value (an empty struct) picks out from another of the same
--       parameters: the engine gets <tag type>() before the parameters the
--       script passes. A script subclass's constructor takes it the same
--       way (`tag = ...` in its table entry).
--   tolua_collected <type name>;
--       the class of that type has a collector although nothing in the
--       package (a constructor, a destructor, a value result) gives it one.
--   tolua_enum <type name>;
--       an enumeration that another Part's package declares (Error,
--       Variant::Type): its values cross as numbers here too, where tolua++
--       would take an unknown name for a class.
--   tolua_open_enum <type name>;
--       a parameter of that enumeration (declared in this package) takes any
--       number, where it would take only the values of the declared
--       constants: for an enumeration with a fixed underlying type whose
--       functions check the code themselves (Variant::Type).
--
-- Conventions the packages follow, because tolua++ reads them so:
--   - numbers, String and IRef<...> parameters are declared by value: a
--     reference to one of them is taken as an out parameter and returned as
--     an extra result;
--   - a class body spans several lines (a one-line body reads as a function);
--   - a pointer parameter takes nil only when it has a default (`= NULL`):
--     write one where the engine accepts a null pointer. Without one, nil
--     raises the argument error, as it does for a reference;
--   - a parameter default that is an object (`= IAPIRef()`) makes tolua++
--     register a second overload without that parameter, which is how the
--     interface gets several of its overloads; a String default is written
--     as `""` when no such overload is wanted.
--
-- Where the generated code differs from tolua++'s own: a collector frees
-- only a value Lua owns, of its own type; an element set into an array of a
-- class type is checked first; a pointer parameter refuses nil (above); a
-- name with several overloads registers a picker that goes straight to the
-- first overload whose checks may take the arguments (script_overloads.h);
-- and the unit's text depends on its inputs alone (no date, sorted tables),
-- so a rebuild that changes nothing regenerates the same text.

local master = _extra_parameters.master

---------------------------------------------------------------------------
-- Basic types of the engine

-- String crosses as Lua text (UTF-8); its functions are in binding_support.h.
_basic['String'] = 'String'
_basic_ctype.String = 'String'

-- IRef<T> handles cross as the object itself (push_iobj / to_iobj).
local tolua_isbasic = isbasic
function isbasic(type)
	local kind, ctype = tolua_isbasic(type)
	if kind then
		return kind, ctype
	end
	local t = string.gsub(type, 'const ', '')
	local _
	_, t = applytypedef('', t)
	if string.find(t, '^IRef%b<>$') then
		return 'IRef', t
	end
	return nil
end

-- The read-only _signal_handler of a script subclass reads through ToluaBase.
function get_property_methods_hook(ptype, name)
	if name == '_signal_handler' then
		return 'get_signal_handler', nil
	end
end

---------------------------------------------------------------------------
-- Argument checks

-- A pointer parameter without a default refuses nil, which tolua++ would
-- hand to the engine as a null pointer that most engine methods read.
local tolua_outchecktype = classDeclaration.outchecktype
function classDeclaration:outchecktype(narg)
	if self.is_parameter and self.ptr == '*' and self.def == '' and self.dim == '' and not isbasic(self.type) then
		return '(tolua_isvaluenil(tolua_S,' .. narg .. ',&tolua_err) || !' .. get_is_function(self.type) ..
				'(tolua_S,' .. narg .. ',"' .. self.type .. '",0,&tolua_err))'
	end
	local enum = self:enum_values()
	if enum then
		return '!script_isenum(tolua_S,' .. narg .. ',' .. (self.def ~= '' and 1 or 0) .. ',&tolua_err,' .. enum .. ')'
	end
	return tolua_outchecktype(self, narg)
end

---------------------------------------------------------------------------
-- Enumerations

-- tolua++ hands the engine a script's number cast to the parameter's
-- enumeration, whatever the number: for an enumeration without a fixed
-- underlying type a value outside its constants is undefined, and the
-- engine switches on it or indexes tables with it. So the check of such a
-- parameter (or field) takes only the values of the constants the package
-- declares (script_isenum, script_enum_checks.h); the cast that follows is
-- then of a value the enumeration has.
--
-- Each unit defines script_enum_<type> for the named enumerations its
-- package declares, and declares extern those of `tolua_enum`: the
-- constants of an enumeration are known only where it is declared.

-- Enumerations another package declares (`tolua_enum`), by type name.
local foreign_enums = {}
-- Enumerations whose functions check the code themselves
-- (`tolua_open_enum`), by type name.
local open_enums = {}

local function enum_symbol(type)
	return 'script_enum_' .. string.gsub(type, '::', '__')
end

-- The named enumerations this package declares, sorted by type name.
local function declared_enums()
	local names = {}
	for name, enum in pairs(global_enums) do
		if type(enum) == 'table' and enum.name ~= '' and enum.global_access ~= false then
			table.insert(names, name)
		end
	end
	table.sort(names)
	return names
end

-- The ScriptEnumValues of the enumeration a type names ("const" aside);
-- nil when it names none this package knows.
local function enum_values_of(p_type)
	local name = string.gsub(p_type, 'const%s+', '')
	if foreign_enums[name] or type(global_enums[name]) == 'table' then
		return enum_symbol(name)
	end
	return nil
end

-- The ScriptEnumValues of the declaration's enumeration; nil when it is
-- none, or no number is read from the script (an array, a pointer).
function classDeclaration:enum_values()
	if self.dim ~= '' or (self.ptr ~= '' and self.ptr ~= '&') then
		return nil
	end
	return enum_values_of(self.type)
end

local function output_enum_values()
	local foreign = {}
	for name in pairs(foreign_enums) do
		table.insert(foreign, name)
	end
	table.sort(foreign)
	if #foreign == 0 and #declared_enums() == 0 then
		return
	end
	output('\n/* the constants of the enumerations, which their parameters take */\n')
	output('#include "lua/bindings/script_enum_checks.h"\n')
	for _, name in ipairs(foreign) do
		output('extern const ScriptEnumValues ' .. enum_symbol(name) .. ';')
	end
	for _, name in ipairs(declared_enums()) do
		local enum = global_enums[name]
		local scope = getnamespace(enum.parent)
		local symbol = enum_symbol(name)
		local values = {}
		local i = 1
		while enum[i] do
			table.insert(values, 'lua_Number(' .. scope .. enum[i] .. ')')
			i = i + 1
		end
		output('static const lua_Number ' .. symbol .. '_values[] = { ' .. table.concat(values, ', ') .. ' };')
		output('extern const ScriptEnumValues ' .. symbol .. ';')
		output('const ScriptEnumValues ' .. symbol .. ' = { "' .. name .. '", ' .. symbol .. '_values, ' .. (i - 1) ..
				', ' .. (open_enums[name] and 'true' or 'false') .. ' };')
	end
	output('\n')
end

---------------------------------------------------------------------------
-- A pointer to one number with a count after it

-- tolua++ reads a pointer to a number (`const Uint8 *p_data`) as one number
-- that the script passes and gets back, and hands the engine the address of
-- that one value. Where the count of the values behind the pointer follows
-- it (`const Uint8 *p_data, int p_len`; a count is named p_len, p_length,
-- p_count or p_size), the engine would read or write that many: the count
-- it is given is at most 1, so no count a script passes can reach past its
-- one value. The same holds for a pointer to a class value followed by a
-- count (`const Plane *p_planes, int p_count`): the script hands one value.
local function is_number_pointer(arg)
	return arg.ret == '*' and isbasic(arg.type) == 'number'
end

local function is_value_pointer(arg)
	return is_number_pointer(arg) or (arg.ptr == '*' and arg.ret == '' and arg.dim == '' and not isbasic(arg.type))
end

local count_names = { p_len = true, p_length = true, p_count = true, p_size = true }

local function is_count(arg)
	return arg and count_names[arg.name] and arg.ret == '' and arg.ptr == '' and arg.dim == '' and isbasic(arg.type) == 'number'
end

-- Set by `tolua_handle_owned;`: see the directives.
local handle_owned = false
-- The line of a constructor's code after which the new object is handed
-- to the handles.
local handed_over_after

-- Set by `tolua_tagged <tag type>;` for the function declared next.
local pending_tag

local tolua_new_function = _Function
function _Function(t)
	local f = tolua_new_function(t)
	if pending_tag then
		f.tag = pending_tag
		pending_tag = nil
	end
	return f
end

---------------------------------------------------------------------------
-- Values kept inside their userdata

-- A value of these classes that Lua owns (returned by value, made by
-- new_local or a call of the class) lives inside its userdata
-- (lua_kept_values.h); push_variant keeps the same classes so.
local kept_values = { Vector3 = true, Color = true, Variant = true }

-- tolua++'s three lines giving Lua such a value,
--     void* tolua_obj = Mtolua_new((Vector3)(tolua_ret));
--     tolua_pushusertype(tolua_S,tolua_obj,"Vector3");
--     tolua_register_gc(tolua_S,lua_gettop(tolua_S));
-- become one script_push_value; every other line stays as it is. The first
-- line may also be a constructor's ("Vector3* tolua_ret = (Vector3*) ..."),
-- and the second may name the const type.
local function keep_values(text)
	local lines = {}
	for line in string.gmatch(text, '([^\n]*\n?)') do
		if line ~= '' then
			lines[#lines + 1] = line
		end
	end
	local result = {}
	local i = 1
	while i <= #lines do
		local line = lines[i]
		local _, _, ctype = string.find(line, 'Mtolua_new%(%(([%w_:]+)%)')
		local _, _, type = string.find(lines[i + 1] or '', '^%s*tolua_pushusertype%(tolua_S,[^"]*"([^"]+)"%);%s*$')
		local gc = string.find(lines[i + 2] or '', '^%s*tolua_register_gc%(tolua_S,lua_gettop%(tolua_S%)%);%s*$')
		if ctype and kept_values[ctype] and type and gc then
			-- Nothing reads the address afterwards.
			line = string.gsub(line, 'void%* tolua_obj = ', '')
			line = string.gsub(line, '[%w_:]+%* tolua_ret = %([%w_:]+%*%)%s*', '')
			result[#result + 1] = string.gsub(line, 'Mtolua_new(%b())', function(arg)
				return 'script_push_value(tolua_S,"' .. type .. '",' .. ctype .. ',' .. string.sub(arg, 2, -2) .. ')'
			end)
			i = i + 3
		else
			result[#result + 1] = line
			i = i + 1
		end
	end
	return table.concat(result)
end

---------------------------------------------------------------------------
-- Addresses inside the containers

-- A list hands out its nodes (begin, an iterator's next) and a node its
-- element (get); a table its entries (get, getptr). Each is an address
-- inside the container, so its value is tied to what holds that memory
-- (dead_references.h): a node to its list, an element to its node, an entry
-- to its table. The calls that free such memory for a script kill what was
-- tied to it: a list's erase that took the node kills the node's value,
-- clear everything tied to the container, and a table's erase the values of
-- the entry, whose address is read before it goes. No other call of a
-- container costs anything more.
local function container_kind(f)
	local class = f.parent and f.parent.type or ''
	if string.find(class, '^List<.*>::Iterator$') then
		return 'node'
	elseif string.find(class, '^List<.*>$') then
		return 'list'
	elseif string.find(class, '^Table<.*>$') then
		return 'table'
	end
end

local container_rules = {
	list = {
		begin = { 'tolua_pushusertype%(tolua_S,%(void%*%)tolua_ret,', 'script_push_node_of(tolua_S,self,(void*)tolua_ret,' },
		erase = { '(self%->erase%(p_node%);\n)', '%1   if (tolua_ret) script_kill_value(tolua_S,2);\n' },
		clear = { '(self%->clear%(%);\n)', '%1   script_kill_members(tolua_S,self);\n' },
	},
	node = {
		next = { 'tolua_pushusertype%(tolua_S,%(void%*%)tolua_ret,', 'script_push_sibling(tolua_S,(void*)tolua_ret,' },
		get = { 'tolua_pushusertype%(tolua_S,%(void%*%)&tolua_ret,', 'script_push_member(tolua_S,(void*)&tolua_ret,' },
	},
	table = {
		get = { 'tolua_pushusertype%(tolua_S,%(void%*%)&tolua_ret,', 'script_push_member(tolua_S,(void*)&tolua_ret,' },
		getptr = { 'tolua_pushusertype%(tolua_S,%(void%*%)tolua_ret,', 'script_push_member(tolua_S,(void*)tolua_ret,' },
		erase = { '( +)(bool tolua_ret = %(bool%)%s*self%->erase%(p_key%);\n)',
			'%1const void* tolua_entry = self->getptr(p_key);\n%1%2%1if (tolua_ret) script_object_gone(tolua_S,tolua_entry,"VALUE");\n' },
		clear = { '(self%->clear%(%);\n)', '%1   script_kill_members(tolua_S,self);\n' },
	},
}

local function tie_container_values(f, text)
	local kind = f and container_kind(f)
	local rule = kind and container_rules[kind][f.name]
	if not rule then
		return text
	end
	local replacement = rule[2]
	if kind == 'table' then
		-- The entries' values are found by the type a value of them has.
		local _, _, value = string.find(f.parent.type, '^Table<[^,]+,(.+)>$')
		replacement = string.gsub(replacement, 'VALUE', value)
	end
	local result, count = string.gsub(text, rule[1], replacement)
	-- A node's get of a number or String hands out a copy. The reference's
	-- runs write no wrappers.
	local wrapper = string.find(text, 'static int ', 1, true)
	if wrapper and count == 0 and not (kind == 'node' and f.name == 'get') then
		error('#container rule for ' .. f.parent.type .. ':' .. f.name .. ' matched nothing')
	end
	return result
end

---------------------------------------------------------------------------
-- Parts that methods hand out

-- A method that hands out a part of its object gives a value that must die
-- with the object, as the value of a field does: script_push_member ties it
-- to self. A part is
--   - whatever a method returns by reference (a skin's style box, a
--     volume's plane, a node's spline): an address inside the object;
--   - what one of the methods below returns by pointer: an object its
--     holder owns whose class tells of no end of its own. The parts of
--     every other kind tell of their end themselves (a frame, a range, a
--     tree item, a map's floor: dead_references.h), which also covers a
--     part its holder replaces or frees while it lives; pointers to objects
--     the holder does not own (a frame's parent, a window's skin) are no
--     parts and stay untied.
-- A static method has no self to tie to.
local part_pointers = {
	['Physics'] = { get_world_settings = true, get_broad_phase = true },
	['AudioServer'] = { get_mixer = true },
	['Renderer'] = { get_spatial_indexer = true },
	['Corvelle::Floor'] = { get_row = true },
}

-- The methods an abstract class leaves pure (Frame's draw, key and the
-- rest). A destructor of the class may run script handlers (a frame's
-- deleted_signal) when the object is that class alone: the wrapper then
-- refuses the call with a script error (script_refuse_pure_call), where
-- the call would have ended the process.
local pure_methods = {
	['GUI::Frame'] = { set_minimum_size = true, get_minimum_size = true, draw_tree = true, draw = true, mouse_button = true,
		mouse_doubleclick = true, mouse_motion = true, key = true, find_closest_focusable_to = true },
}

local function refuse_pure_calls(f, text)
	local parent = f and f.parent
	local pure = parent and parent.classtype == 'class' and pure_methods[parent.type]
	if not (pure and pure[f.name] and string.find(text, 'static int ', 1, true)) then
		return text
	end
	local self_line = '(\n( +)' .. string.gsub(parent.type, '%W', '%%%0') .. '%* self = [^\n]*\n)'
	local result, count = string.gsub(text, self_line, function(line, indent)
		return line .. indent .. 'script_refuse_pure_call(tolua_S,self,"' .. f.name .. '","' .. parent.type .. '");\n'
	end)
	if count ~= 1 then
		error('#no single self of ' .. parent.type .. ':' .. f.name .. ' to check for a pure call')
	end
	return result
end

local function tie_parts(f, text)
	local parent = f and f.parent
	if not (parent and parent.classtype == 'class' and container_kind(f) == nil) then
		return text
	end
	if string.find(f.mod or '', 'static', 1, true) then
		return text
	end
	text = string.gsub(text, 'tolua_pushusertype%(tolua_S,%(void%*%)&tolua_ret,', 'script_push_member(tolua_S,(void*)&tolua_ret,')
	local pointers = part_pointers[parent.type]
	if pointers and pointers[f.name] then
		local count
		text, count = string.gsub(text, 'tolua_pushusertype%(tolua_S,%(void%*%)tolua_ret,', 'script_push_member(tolua_S,(void*)tolua_ret,')
		if count == 0 and string.find(text, 'static int ', 1, true) then
			error('#part rule for ' .. parent.type .. ':' .. f.name .. ' matched nothing')
		end
	end
	return text
end

-- An engine function handed a script's list or table to fill (by non-const
-- reference or pointer) may clear or rebuild it: once it returns, the
-- values tied to the container whose node or entry is gone die
-- (script_kill_lost_members). Told by the argument's type, so every such
-- function is covered, and no other call pays anything.
local function is_filled_container(arg)
	local t = string.gsub(arg.type, '^const ', '')
	local const = t ~= arg.type or string.find(arg.mod or '', 'const', 1, true)
	return not const and (arg.ptr == '*' or arg.ptr == '&') and arg.ret == '' and arg.dim == ''
		and (string.find(t, '^List<.*>$') or string.find(t, '^Table<.*>$')) ~= nil
end

local function kill_lost_members(f, text)
	if not (f and f.args and string.find(text, 'static int ', 1, true)) then
		return text
	end
	local names = {}
	for _, arg in ipairs(f.args) do
		if is_filled_container(arg) then
			names[#names + 1] = arg.name
		end
	end
	if #names == 0 then
		return text
	end
	local kills = {}
	for _, name in ipairs(names) do
		kills[#kills + 1] = 'script_kill_lost_members(tolua_S,' .. name .. ');'
	end
	-- The call is the statement that names the function with its arguments.
	local pattern = '(\n( +)[^\n]*[ >:]' .. string.gsub(f.name, '%W', '%%%0') .. '%([^\n]*%);\n)'
	local result, count = string.gsub(text, pattern, function(line, indent)
		return line .. indent .. table.concat(kills, ' ') .. '\n'
	end)
	if count ~= 1 then
		error('#no single call of ' .. (f.parent and f.parent.type .. ':' or '') .. f.name .. ' to follow with the kill of lost members')
	end
	return result
end

-- Picking an overload (script_overloads.h): what the generated wrappers
-- check, read as they are written.

-- What the argument checks of each overload written so far may take, by the
-- C name of its function: { takes = { [argument] = set expression },
-- count = the highest argument checked, next = the C name of the overload
-- it falls back to, if any }. Read from the code tolua++ wrote, so the sets
-- follow the checks as they are.
local overloads = {}

-- A check of one line of a function's condition (" ||" cut off) and the
-- set its argument may be in when it passes; nil for a check not known
-- here, which may take anything.
local check_sets = {
	{ '^!tolua_isnumber%(tolua_S,(%d+),(%d+),&tolua_err%)$', 'SCRIPT_MAY_NUMBER' },
	{ '^!script_isenum%(tolua_S,(%d+),(%d+),&tolua_err,[%w_]+%)$', 'SCRIPT_MAY_NUMBER' },
	{ '^!tolua_isboolean%(tolua_S,(%d+),(%d+),&tolua_err%)$', 'SCRIPT_MAY_BOOLEAN' },
	{ '^!tolua_isstring%(tolua_S,(%d+),(%d+),&tolua_err%)$', 'SCRIPT_MAY_STRING' },
	{ '^!tolua_isString%(tolua_S,(%d+),(%d+),&tolua_err%)$', 'SCRIPT_MAY_STRING' },
	{ '^!tolua_isuserdata%(tolua_S,(%d+),(%d+),&tolua_err%)$', 'SCRIPT_MAY_USERDATA' },
	{ '^!tolua_isusertype%(tolua_S,(%d+),"[^"]*",(%d+),&tolua_err%)$', 'SCRIPT_MAY_USERTYPE' },
	{ '^!tolua_isIRef%(tolua_S,(%d+),(%d+),&tolua_err%)$', 'SCRIPT_MAY_USERTYPE' },
	{ '^!tolua_isusertable%(tolua_S,(%d+),"[^"]*",(%d+),&tolua_err%)$', 'SCRIPT_MAY_USERTABLE' },
	{ '^!tolua_istable%(tolua_S,(%d+),(%d+),&tolua_err%)$', 'SCRIPT_MAY_TABLE' },
}

local function check_set(check)
	local _, _, index = string.find(check, '^!tolua_isnoobj%(tolua_S,(%d+),&tolua_err%)$')
	if index then
		return tonumber(index), 'SCRIPT_MAY_NOOBJ'
	end
	-- A reference: nil refused first.
	local refused_nil
	_, _, index, refused_nil = string.find(check, '^%(tolua_isvaluenil%(tolua_S,(%d+),&tolua_err%) || (.*)%)$')
	if index then
		local inner, set = check_set(refused_nil)
		if inner ~= tonumber(index) then
			return nil
		end
		return inner, '(SCRIPT_MAY_VALUE&' .. set .. ')'
	end
	for _, form in ipairs(check_sets) do
		local _, _, at, default = string.find(check, form[1])
		if at then
			if default ~= '0' then
				return tonumber(at), '(' .. form[2] .. '|SCRIPT_ARG(LUA_TNONE))'
			end
			return tonumber(at), form[2]
		end
	end
	return nil
end

-- Reads the functions in text (a wrapper as tolua++ writes it) into
-- overloads.
local function read_overloads(text)
	local current, in_condition, after_error
	for line in string.gmatch(text, '([^\n]*)\n?') do
		local _, _, name = string.find(line, '^static int%s*([%w_]+)%s*%(lua_State%* tolua_S%)$')
		if name then
			current = { takes = {}, count = 0 }
			overloads[name] = current
			in_condition, after_error = false, false
		elseif current then
			if line == ' if (' then
				in_condition = true
			elseif in_condition and line == ' )' then
				in_condition = false
			elseif in_condition then
				local check = string.gsub(string.gsub(line, '^%s+', ''), '%s*||%s*$', '')
				local index, set = check_set(check)
				if index then
					current.takes[index] = current.takes[index] and current.takes[index] .. '&' .. set or set
					current.count = math.max(current.count, index)
				end
			elseif line == 'tolua_lerror:' then
				after_error = true
			elseif after_error then
				local _, _, next = string.find(line, '^ return ([%w_]+)%(tolua_S%);$')
				current.next = next
				after_error = false
			elseif line == '}' then
				current = nil
			end
		end
	end
end

-- A kept value a wrapper reads enters its class's table of userdata by
-- address (script_tousertype, binding_support.h), since the engine code it
-- calls may keep the address or hand it to a script, which must then get
-- the very value. The functions and fields of the kept classes themselves
-- do neither when they take no object of another class (which may be a
-- script's, with methods a script overrides) and push nothing by address
-- (a new copy, tolua_obj, is no address of theirs): they read their values
-- with tolua++'s own tolua_tousertype, leaving them unlisted, so that
-- `Variant(7):get_int()` or `a:dot(b)` on values just made costs the table
-- nothing.
local function is_kept_member(feature)
	local parent = feature.parent
	return parent and parent.classtype == 'class' and kept_values[parent.type]
end

local function is_plain_parameter(arg)
	if arg.type == 'void' or arg.type == '' then
		return true
	end
	local kind = isbasic(arg.type)
	if kind and kind ~= 'IRef' then
		return true
	end
	local t = string.gsub(arg.type, 'const ', '')
	return kept_values[t] ~= nil
end

local function hands_out_no_address(f, text)
	if not is_kept_member(f) or (not f.args and not is_plain_parameter(f)) then
		return false
	end
	for _, arg in ipairs(f.args or {}) do
		if not is_plain_parameter(arg) then
			return false
		end
	end
	local pushes = string.gsub(text, 'tolua_pushusertype%(tolua_S,tolua_obj,', '')
	return not string.find(pushes, 'tolua_pushusertype%(') and not string.find(pushes, 'script_push_member')
end

local function read_unlisted(text)
	return (string.gsub(text, 'tolua_tousertype%(', '(tolua_tousertype)('))
end

-- Runs p_write with the text it writes collected, then writes that text
-- through keep_values (and read_unlisted, for a function p_function that
-- hands out no address). tolua++'s output writes through write.
local function keeping_values(p_write, p_function)
	local tolua_write = write
	local parts = {}
	write = function(...)
		local args = { ... }
		for i = 1, #args do
			parts[#parts + 1] = tostring(args[i])
		end
	end
	local result = p_write()
	write = tolua_write
	local text = table.concat(parts)
	read_overloads(text)
	text = keep_values(text)
	text = tie_container_values(p_function, text)
	text = tie_parts(p_function, text)
	text = refuse_pure_calls(p_function, text)
	text = kill_lost_members(p_function, text)
	if p_function and hands_out_no_address(p_function, text) then
		text = read_unlisted(text)
	end
	write(text)
	return result
end

-- The metatables of a class whose values are kept get their finalizer.
local tolua_class_register = classClass.register
function classClass:register(pre)
	tolua_class_register(self, pre)
	if kept_values[self.type] then
		output((pre or '') .. 'script_box_class_of<' .. self.type .. '>(tolua_S,"' .. self.type .. '");')
	end
end

local tolua_function_supcode = classFunction.supcode
local function function_supcode(self, local_constructor)
	if self.tag and self.args[1] then
		self.args[1].tag_before = self.tag
	end
	local i = 1
	while self.args[i] do
		if is_value_pointer(self.args[i]) and is_count(self.args[i + 1]) then
			self.args[i + 1].one_value_count = true
		end
		i = i + 1
	end
	if not (handle_owned and self.name == 'new') then
		return tolua_function_supcode(self, local_constructor)
	end
	-- The new value goes over to the handles once it is pushed (and, for a
	-- value Lua owns, after it is registered as such, which the handing
	-- over undoes). tolua++ writes new_local from within new's supcode:
	-- only the innermost call's marker counts.
	local outer_marker = handed_over_after
	handed_over_after = local_constructor and 'tolua_register_gc%(' or 'tolua_pushusertype%('
	local tolua_output = output
	if not outer_marker then
		output = function(...)
			tolua_output(...)
			if string.find(table.concat({ ... }), handed_over_after) then
				tolua_output('    script_hand_to_handles(tolua_S,tolua_ret);')
			end
		end
	end
	local result = tolua_function_supcode(self, local_constructor)
	output = tolua_output
	handed_over_after = outer_marker
	return result
end

---------------------------------------------------------------------------
-- Picking an overload (script_overloads.h)

-- The C names of the pickers written, by the C name of the function they
-- stand for.
local pickers = {}

-- Writes the picker of the chain that starts at the function cname, when
-- the chain has two overloads or more. An overload whose code was not read
-- here (a hand-written one) ends the picker: it is called in any case.
local function write_picker(cname, what)
	local chain, count = {}, 0
	local name = cname
	while name do
		local overload = overloads[name]
		table.insert(chain, { name = name, overload = overload })
		if not overload then
			break
		end
		count = math.max(count, overload.count)
		name = overload.next
	end
	if #chain < 2 then
		return
	end
	local picker = cname .. '_pick'
	output('/* ' .. what .. ': the first overload whose checks may take the arguments (script_overloads.h) */')
	output('static int ' .. picker .. '(lua_State* tolua_S)')
	output('{')
	output(' unsigned tolua_arg[' .. (count + 1) .. '];')
	output(' script_arg_types(tolua_S,tolua_arg,' .. count .. ');')
	for i, link in ipairs(chain) do
		local tests = {}
		if link.overload and i < #chain then
			for index = 1, link.overload.count do
				if link.overload.takes[index] then
					table.insert(tests, '(tolua_arg[' .. index .. ']&' .. link.overload.takes[index] .. ')')
				end
			end
		end
		if #tests == 0 then
			output(' return ' .. link.name .. '(tolua_S);')
			break
		end
		output(' if (' .. table.concat(tests, ' && ') .. ')')
		output('  return ' .. link.name .. '(tolua_S);')
	end
	output('}\n')
	pickers[cname] = picker
end

-- Whether a later overload of the same name follows f in its container:
-- only the last one's chain holds them all.
local function is_last_overload(f)
	local prefix = string.sub(f.cname, 1, -3)
	local parent = f.parent
	local i = 1
	while parent[i] and parent[i] ~= f do
		i = i + 1
	end
	i = i + 1
	while parent[i] do
		local cname = parent[i].cname
		if cname and string.sub(cname, 1, -3) == prefix then
			return false
		end
		i = i + 1
	end
	return true
end

function classFunction:supcode(local_constructor)
	local result = keeping_values(function()
		return function_supcode(self, local_constructor)
	end, self)
	if self.cname and is_last_overload(self) then
		local what = (self:inclass() and self:inclass() .. ':' or '') .. self.lname
		if local_constructor then
			write_picker(self.cname .. '_local', what .. ' (new_local)')
		else
			write_picker(self.cname, what)
		end
	end
	return result
end

-- The last overload of a name registers its picker instead, under each name
-- it registers.
local tolua_function_register = classFunction.register
function classFunction:register(pre)
	local tolua_output = output
	output = function(...)
		local args = { ... }
		for i, text in ipairs(args) do
			if type(text) == 'string' then
				args[i] = string.gsub(text, ',([%w_]+)%);$', function(name)
					return ',' .. (pickers[name] or name) .. ');'
				end)
			end
		end
		tolua_output(unpack(args))
	end
	tolua_function_register(self, pre)
	output = tolua_output
end

local tolua_passpar = classDeclaration.passpar
function classDeclaration:passpar()
	if self.tag_before then
		write(self.tag_before .. '(),')
	end
	if self.one_value_count then
		write('script_one_value_count(' .. self.name .. ')')
	else
		tolua_passpar(self)
	end
end

---------------------------------------------------------------------------
-- Fields of class type

-- A field of class type (a signal member, a vector of a record) is pushed as
-- a pointer into its object: script_push_member ties the value to the
-- object, so that it dies with it (dead_references.h).
local tolua_variable_supcode = classVariable.supcode
function classVariable:supcode()
	local _, _, static = string.find(self.mod, '^%s*(static)')
	local inside = self:inclass() and not static and not isbasic(self.type) and (self.ptr == '' or self.ptr == '&') and
			not string.find(self.mod, 'tolua_inherits')
	if not inside then
		return keeping_values(function()
			return tolua_variable_supcode(self)
		end, self)
	end
	local tolua_get_push_function = get_push_function
	get_push_function = function(type)
		local push = tolua_get_push_function(type)
		return push == 'tolua_pushusertype' and 'script_push_member' or push
	end
	tolua_variable_supcode(self)
	get_push_function = tolua_get_push_function
end

---------------------------------------------------------------------------
-- Arrays

-- tolua++'s own array accessors, except that the setter of an array of a
-- class type checks the value it is given ("#vinvalid type in variable
-- assignment.", as a variable's setter says) before it copies from it: the
-- stock setter copies through whatever pointer the value converts to, null
-- for a number. An array of a field reaches its object through its
-- ".self", which its object's end clears: both accessors then raise. An
-- element of class type is tied to the object, as a field is.
function classArray:supcode()
	local class = self:inclass()
	local _, _, static = string.find(self.mod, '^%s*(static)')
	if static then
		_, _, self.mod = string.find(self.mod, '^%s*static%s%s*(.*)')
	end
	local t, ct = isbasic(self.type)

	local function declare_self()
		if class and not static then
			output(' ', self.parent.type, '*', 'self;')
			output(' lua_pushstring(tolua_S,".self");')
			output(' lua_rawget(tolua_S,1);')
			output(' self = ', '(', self.parent.type, '*) ', 'lua_touserdata(tolua_S,-1);')
			output(' if (!self) tolua_error(tolua_S,"attempt to use the array \'' .. self.name .. '\' of a deleted object (' .. self.parent.type .. ')",NULL);')
		end
	end
	local function read_index()
		output('#ifndef TOLUA_RELEASE\n')
		output(' {')
		output('  tolua_Error tolua_err;')
		output('  if (!tolua_isnumber(tolua_S,2,0,&tolua_err))')
		output('   tolua_error(tolua_S,"#vinvalid type in array indexing.",&tolua_err);')
		output(' }')
		output('#endif\n')
		-- The number is checked before it becomes an int: a NaN or a
		-- number past int's range has none, and its conversion (0, or the
		-- low bits) would name an element the script never asked for. A
		-- fraction is cut toward zero, so the bounds are exclusive: -0.5
		-- is element 0 and dim - 0.5 the last.
		output(' {')
		output('  lua_Number tolua_number = tolua_tonumber(tolua_S,2,0);')
		if self.dim and self.dim ~= '' then
			output('  if (!(tolua_number>-1 && tolua_number<(lua_Number)(' .. self.dim .. ')))')
		else
			output('  if (!(tolua_number>-1 && tolua_number<2147483648.0))')
		end
		output('   tolua_error(tolua_S,"array indexing out of range.",NULL);')
		output('  tolua_index = (int)tolua_number;')
		output(' }')
	end

	output('/* get function:', self.name, class and ' of class ' .. class or '', ' */')
	self.cgetname = self:cfuncname('tolua_get')
	output('#ifndef TOLUA_DISABLE_' .. self.cgetname)
	output('\nstatic int', self.cgetname, '(lua_State* tolua_S)')
	output('{')
	output(' int tolua_index;')
	declare_self()
	read_index()
	if t then
		output(' tolua_push' .. t .. '(tolua_S,(', ct, ')' .. self:getvalue(class, static) .. ');')
	else
		local push = get_push_function(self.type)
		local amp = (self.ptr == '&' or self.ptr == '') and '&' or ''
		if push == 'tolua_pushusertype' and amp == '&' and class and not static then
			output(' script_push_member_of(tolua_S,self,(void*)&' .. self:getvalue(class, static) .. ',"', self.type, '");')
		else
			output(' ', push, '(tolua_S,(void*)' .. amp .. self:getvalue(class, static) .. ',"', self.type, '");')
		end
	end
	output(' return 1;')
	output('}')
	output('#endif //#ifndef TOLUA_DISABLE\n')
	output('\n')

	if string.find(self.type, 'const') then
		return
	end
	output('/* set function:', self.name, class and ' of class ' .. class or '', ' */')
	self.csetname = self:cfuncname('tolua_set')
	output('#ifndef TOLUA_DISABLE_' .. self.csetname)
	output('\nstatic int', self.csetname, '(lua_State* tolua_S)')
	output('{')
	output(' int tolua_index;')
	declare_self()
	read_index()
	if not t then
		output(' {')
		output('  tolua_Error tolua_err;')
		output('  if (tolua_isvaluenil(tolua_S,3,&tolua_err) || !' .. get_is_function(self.type) .. '(tolua_S,3,"' .. self.type .. '",0,&tolua_err))')
		output('   tolua_error(tolua_S,"#vinvalid type in variable assignment.",&tolua_err);')
		output(' }')
	end
	output(' ', self:getvalue(class, static), ' = ')
	if t then
		output('((', self.mod, self.type, ') tolua_to' .. t, '(tolua_S,3,0));')
	else
		output('*((', self.mod, self.type, '*) ', get_to_function(self.type), '(tolua_S,3,0));')
	end
	output(' return 0;')
	output('}')
	output('#endif //#ifndef TOLUA_DISABLE\n')
	output('\n')
end

---------------------------------------------------------------------------
-- Small helpers

local function fail(message)
	error('#' .. message)
end

local function trim(s)
	return (string.gsub(string.gsub(s, '^%s+', ''), '%s+$', ''))
end

-- The spelling the package preprocessor gives these types; text this
-- extension hands to the parser has not been through it.
local function preprocess_types(s)
	s = ' ' .. s
	s = string.gsub(s, '([^%w_])void%s*%*', '%1_userdata ')
	s = string.gsub(s, '([^%w_])char%s*%*', '%1_cstring ')
	s = string.gsub(s, '([^%w_])lua_State%s*%*', '%1_lstate ')
	return trim(s)
end

---------------------------------------------------------------------------
-- Hand-written functions

classHandwritten = {}
classHandwritten.__index = classHandwritten
setmetatable(classHandwritten, classFeature)

-- A forwarder under the name tolua++ gives this overload, so that the next
-- generated overload of the same name falls back to it.
function classHandwritten:supcode()
	output('/* hand-written: ' .. self.cfunction .. ' */')
	output('static int ' .. self.cname .. '(lua_State* tolua_S)')
	output('{')
	output(' return ' .. self.cfunction .. '(tolua_S);')
	output('}\n')
end

function classHandwritten:register(pre)
	output(pre .. 'tolua_function(tolua_S,"' .. self.lname .. '",' .. self.cname .. ');')
end

function classHandwritten:print(ident, close)
	print(ident .. 'Handwritten{ ' .. self.cfunction .. ' @ ' .. self.lname .. ' }' .. close)
end

local function Handwritten(cfunction, lname)
	local t = setmetatable({ name = lname, lname = lname, cfunction = cfunction }, classHandwritten)
	append(t)
	t.cname = t:cfuncname('tolua') .. t.parent:overload(lname)
	return t
end

---------------------------------------------------------------------------
-- Parts of the master package

local parts = {}

classPart = {}
classPart.__index = classPart
setmetatable(classPart, classFeature)

function classPart:preamble()
	output('void register_' .. self.part .. '_types(lua_State *tolua_S);')
	output('void register_' .. self.part .. '(lua_State *tolua_S);\n')
end

function classPart:register(pre)
	output(pre .. 'register_' .. self.part .. '(tolua_S);')
end

function classPart:print(ident, close)
	print(ident .. 'Part{ ' .. self.part .. ' }' .. close)
end

-- The Part's package is generated as a unit of its own: here it only names
-- the Part, whose register function the master calls in its place.
function include_file_hook(t, filename)
	local _, _, name = string.find(filename, '([^/\\]+)%.pkg$')
	if not name then
		fail('a Part is included as a .pkg file: ' .. filename)
	end
	t.code = '\ntolua_part ' .. name .. ';\n'
end

---------------------------------------------------------------------------
-- Script subclasses

-- For the Parts' tables, which build their lists of methods from shared
-- parts: the elements of a, then those of b.
function join_lists(a, b)
	local t = {}
	for _, v in ipairs(a) do
		table.insert(t, v)
	end
	for _, v in ipairs(b) do
		table.insert(t, v)
	end
	return t
end

-- The virtual methods every script subclass of an object starts with, for
-- the Parts' tables: IObj's, then IAPI's, in slot order, with "pure "
-- before those named in the set p_pure (the ones the class leaves pure
-- virtual); pure_marker(p_pure) gives that prefix for a name.
function pure_marker(p_pure)
	return function(p_name)
		return p_pure[p_name] and 'pure ' or ''
	end
end

function iobj_overrides(p_pure)
	local p = pure_marker(p_pure)
	return {
		--- Answers the object's type name wherever the engine asks it (`get_type`, reports, the
		--- object database); the Lua class's own name is the usual answer.
		'String get_type() const',
		--- Answers whether the object is of the named type; the engine asks it before it treats
		--- the object as that type. Without a Lua method the engine's class answers. A Lua method
		--- answers for its own name and for every name the engine's class answers to: it reaches
		--- the engine's answer through `<Class>__is_type` only where the class lists that function.
		'bool is_type(const String &p_type) const',
		--- Answers the type name the object is stored and re-created under when it is saved.
		'String persist_as() const',
		--- Called when the object is written to a byte stream (a save): writes what `deserialize`
		--- reads back. Answer `OK`; another Error makes the save fail with it.
		p('serialize') .. 'Error serialize(Serializer *p_serializer, unsigned int p_usage)',
		--- Called when the object is read back from a byte stream (a load): reads what
		--- `serialize` wrote. Answer `OK`; another Error makes the load fail with it.
		p('deserialize') .. 'Error deserialize(Deserializer *p_deserializer)',
		--- Called once, right after the first handle took the object (it became managed).
		'void init()',
		--- Called when the object's last handle goes, just before the object is freed; an error
		--- raised in it is printed and the engine goes on.
		'void predelete()',
		--- Answers the object's ID in the object database (`OBJ_INVALID_ID`, -1, when not
		--- stored).
		p('get_ID') .. 'ObjID get_ID() const',
	}
end

-- The names of a subclass entry's overrides whose Lua errors are printed
-- rather than raised: its no_raise list, and predelete wherever the class
-- overrides it. predelete runs as an object's last handle goes, most often
-- in that handle's destructor (a parent node's list of children, a handle
-- Lua collects), where a raised error would end the program.
function no_raise_names(p_entry)
	local names = {}
	for _, name in ipairs(p_entry.no_raise or {}) do
		table.insert(names, name)
	end
	for _, signature in ipairs(p_entry.overrides or {}) do
		if string.find(signature, '^%s*void%s+predelete%s*%(%s*%)') then
			table.insert(names, 'predelete')
			break
		end
	end
	return names
end

function iapi_overrides(p_pure)
	local p = pure_marker(p_pure)
	return join_lists(iobj_overrides({}), {
		--- Called for every property write (a script's `set`, a load handing each stored value
		--- back): stores p_value under p_path.
		p('set') .. 'void set(String p_path, const Variant &p_value)',
		--- Called for every property read (a script's `get`, a save, an editor): answers the
		--- value at p_path as a Variant (NIL for a path the object does not know).
		p('get') .. 'Variant get(String p_path)',
		--- Called when the engine lists the properties (a save walks them): appends one
		--- `IAPI.PropertyInfo` per property to p_list.
		p('get_property_list') .. 'void get_property_list(List<IAPI::PropertyInfo> *p_list)',
		--- Answers how an editor should present the property at p_path (an `IAPI.PropertyHint`).
		'IAPI::PropertyHint get_property_hint(String p_path)',
		--- Called for a method called by name (`call`): answers its result as a Variant.
		'Variant call(String p_method, const List<Variant> &p_params)',
		--- Called when the engine lists the methods: appends one `IAPI.MethodInfo` per method
		--- the object answers to p_list.
		'void get_method_list(List<IAPI::MethodInfo> *p_list)',
		--- Called when the object is saved: appends the IDs of the stored objects it refers to,
		--- so that they are stored and loaded with it.
		'void get_dependency_list(List<ObjID> *p_list)',
	})
end

-- The virtual methods of a GUI frame, of a container and of a widget, by
-- name, with the engine's signatures as the module GUI reads them; "pure "
-- before those named in the set p_pure. pick_methods(methods, names) lists
-- the signatures of names in that order, for a script subclass's overrides.
function gui_frame_methods(p_pure)
	local p = pure_marker(p_pure or {})
	return {
		--- Called whenever the frame reads skin style box p_index (a `GUI.SB_...` index) to draw or measure itself; the box returned is used in its place. The base reads the skin, through the frame's overrides.
		stylebox = 'const StyleBox &stylebox(int p_index)',
		--- Called whenever the frame reads skin font p_index (`GUI.FONT_...`); the font id returned is used in its place.
		font = 'FontID font(int p_index)',
		--- Called whenever the frame reads skin bitmap p_index (`GUI.BITMAP_...`); the bitmap id returned is used in its place.
		bitmap = 'BitmapID bitmap(int p_index)',
		--- Called whenever the frame reads skin constant p_index (`GUI.C_...`, mostly pixels); the number returned is used in its place.
		constant = 'int constant(int p_index)',
		--- Called whenever the frame reads skin colour p_index (`GUI.COLOR_...`); the `GUI.Color` returned is used in its place.
		color = 'const Color &color(int p_index)',
		--- Called each time the frame is put in a window or taken out of one (`get_window()` tells which); nothing is expected back.
		set_in_window = 'void set_in_window()',
		--- Called when the frame's minimum size may have changed (its text, a child); the base asks the window for a layout pass through the parents.
		check_minimum_size = 'void check_minimum_size()',
		--- Called as the mouse moves over the frame, p_pos in local pixels: return the cursor bitmap (-1 for the default) and fill r_hotspot, a `GUI.Point` (nil when the caller wants no hot spot).
		get_cursor = 'BitmapID get_cursor(const Point &p_pos, Point *r_hotspot)',
		--- Runs for `set_cursor`: the base stores the cursor and hot spot that `get_cursor` answers.
		set_cursor = 'void set_cursor(BitmapID p_bitmap, const Point &p_hotspot)',
		--- Called when the mouse rests over the frame, p_pos local to the frame under it: return the tooltip text; an empty text asks the parent.
		get_tooltip = 'String get_tooltip(const Point &p_pos)',
		--- Called on a container when a child is shown or hidden; the base asks the window for a layout pass.
		adjust_minimum_size = 'void adjust_minimum_size()',
		--- Runs for `update()` without arguments (the widgets call it when their look changes); the base marks the whole frame to be redrawn.
		update = 'void update()',
		--- Runs for `set_minimum_size`: the least size in pixels the script asks for the frame.
		set_minimum_size = p('set_minimum_size') .. 'void set_minimum_size(const Point &p_size)',
		--- Called by the layout: return the least size in pixels the frame needs, a `GUI.Point`; the container never gives it less.
		get_minimum_size = p('get_minimum_size') .. 'Point get_minimum_size()',
		--- Called by the layout with the frame's new size in pixels (after `get_size_cache` holds it); a container places its children again here.
		resize = 'void resize(const Point &p_new_size)',
		--- Called while the window looks for the frame under the mouse: p_pos in local pixels, p_size the frame's size; return the frame hit (itself, a child, or nil) and fill r_local (a `GUI.Point`, or nil) with the position local to it. A frame of another window is reported and taken as none.
		get_child_at_pos = 'Frame *get_child_at_pos(const Point &p_pos, const Point &p_size, Point *r_local)',
		--- Called while the window draws: draw the frame and what it holds at p_global_pos (pixels in the window), of size p_size; p_exposed is the part to draw. A delete of a frame of the window from here is refused.
		draw_tree = p('draw_tree') .. 'void draw_tree(const Point &p_global_pos, const Point &p_size, const Rect &p_exposed)',
		--- Called by the layout with the frame's new size in pixels; the base stores it (`get_size_cache`) and calls `resize`.
		resize_tree = 'void resize_tree(const Point &p_new_size)',
		--- Called while the window draws: draw the frame with its window's painter (`get_window():get_painter()`) in local pixels, (0, 0) at its corner, p_size large; p_pos is its place in the window, p_exposed the part to draw. A delete of a frame of the window from here is refused.
		draw = p('draw') .. 'void draw(const Point &p_pos, const Point &p_size, const Rect &p_exposed)',
		--- Called for a mouse button pressed or released on the frame: p_pos in local pixels, p_button a `GUI.BUTTON_...` number, p_modifier_mask the keyboard modifiers. The event then goes to the parents unless the handler calls the window's `stop_event`.
		mouse_button = p('mouse_button') .. 'void mouse_button(const Point &p_pos, int p_button, bool p_pressed, int p_modifier_mask)',
		--- Called for a double click on the frame, p_pos in local pixels.
		mouse_doubleclick = p('mouse_doubleclick') .. 'void mouse_doubleclick(const Point &p_pos, int p_modifier_mask)',
		--- Called as the mouse moves over the frame (or while a button pressed on it is held): the position in local pixels, the motion in pixels, the buttons held (`GUI.BUTTON_MASK_...` bits).
		mouse_motion = p('mouse_motion') .. 'void mouse_motion(const Point &p_pos, const Point &p_motion, int p_button_mask)',
		--- Called for a key while the frame has the focus (character, engine key code, pressed, repeat, modifiers): return true when the frame used the key; false lets the window use it (Tab, the arrows, Escape) and announce it.
		key = p('key') .. 'bool key(unsigned long p_unicode, unsigned long p_scancode, bool p_pressed, bool p_repeat, int p_modifier_mask)',
		--- Called when the mouse comes over the frame.
		mouse_enter = 'void mouse_enter()',
		--- Called when the mouse leaves the frame.
		mouse_leave = 'void mouse_leave()',
		--- Called when the frame gets the keyboard focus; the frame is redrawn after it.
		focus_enter = 'void focus_enter()',
		--- Called when the frame loses the keyboard focus; the frame is redrawn after it.
		focus_leave = 'void focus_leave()',
		--- Called on the focused frame when its window is hidden.
		window_hid = 'void window_hid()',
		--- Called when the window's skin entries changed (`Window:skin_changed`); a container passes it on to its children.
		skin_changed = 'void skin_changed()',
		--- Called for the frame's place in its window in pixels, which places its redraws, tooltips and pop-ups; the base adds up the containers' positions.
		get_global_pos = 'Point get_global_pos()',
		--- Called as Tab moves the focus: return the next frame to take it after p_from (the first with nil), or nil for none here. The base answers the frame itself when its focus mode is `GUI.FOCUS_ALL`.
		next_in_focus = 'Frame *next_in_focus(Frame *p_from)',
		--- The same for Shift+Tab.
		prev_in_focus = 'Frame *prev_in_focus(Frame *p_from)',
		--- Called when the frame's container puts it in a window (and with nil as the window ends); the base records it and runs `set_in_window`.
		set_window = 'void set_window(Window *p_window)',
		--- Called by the container that adds the frame, with that container; the base records it (any other parent is reported and refused).
		set_parent = 'void set_parent(Container *p_parent)',
		--- Called for the frame's container as the engine walks up the tree; return it (the base does).
		get_parent = 'Container *get_parent()',
		--- Called for the frame's type name, which `get_type()` answers ("Frame", "Label", ...).
		get_type = 'String get_type()',
		--- Called in the arrow-key search for the next focus: return the frame that can take the focus nearest p_pos towards p_direction (`GUI.UP`...`GUI.RIGHT`) closer than r_best (a squared distance in pixels), or nil; and, as a second result, that frame's squared distance, which the rest of the search must then beat (nil leaves r_best as it was).
		find_closest_focusable_to = p('find_closest_focusable_to') .. 'Frame *find_closest_focusable_to(const Point &p_pos, int p_direction, int &r_best)',
		--- Called for the least size in pixels the content needs: a widget's minimum size is at least this while in a window; a container's is this plus its style box's margins.
		get_minimum_size_internal = p('get_minimum_size_internal') .. 'Point get_minimum_size_internal()',
		--- A container's layout, called with the content's size in pixels: give every child its rectangle inside (0, 0)-p_size (`Element:set_rect`) and lay it out at that size (`resize_tree`).
		resize_internal = p('resize_internal') .. 'void resize_internal(const Point &p_size)',
		--- Called by `add_frame` for the record of the new child: return a new `GUI.Container.Element` no container lists (the container then keeps and frees it), or the base's.
		create_new_element = 'Element *create_new_element()',
	}
end

function pick_methods(p_methods, p_names)
	local t = {}
	for _, name in ipairs(p_names) do
		if not p_methods[name] then
			fail('no method ' .. name .. ' to pick')
		end
		table.insert(t, p_methods[name])
	end
	return t
end

-- The signatures of p_list but that of the method p_name.
function without_override(p_list, p_name)
	local t = {}
	for _, signature in ipairs(p_list) do
		if not string.find(signature, '[%s%*&]' .. p_name .. '%(') then
			table.insert(t, signature)
		end
	end
	return t
end

-- The Part's table: engine class name -> { constructors = {...},
-- overrides = {...}, base_calls = {...} } (see core_types_subclasses.lua).
local subclass_table
if _extra_parameters.subclasses then
	-- Not dofile: tolua++'s own refuses some valid files ("error loading
	-- file") where loadfile reads them.
	subclass_table = assert(loadfile(_extra_parameters.subclasses))()
end

local subclass_code = {} -- C++ class definitions, in declaration order

-- One parameter or result of a method in the table, read with tolua++'s own
-- declaration parser so that typedefs and nested names resolve as they do
-- for the generated wrappers.
local function read_declaration(text)
	local d = Declaration(preprocess_types(text), 'var', true)
	local const = string.find(d.mod or '', 'const') ~= nil
	local info = { name = d.name, text = text, const = const }
	local basic = isbasic(d.type)
	local full = findtype(d.type) or d.type
	info.type = full
	if basic then
		-- The type as written (Uint8, real_t), which d.type has resolved:
		-- what an override's out parameter is converted to.
		info.ctype = string.match(string.gsub(text, '=.*$', ''), '^%s*(.-)%s*[&*]?%s*' .. d.name .. '%s*$')
		info.basic = basic
		info.enum = isenum(full) and true or false
		-- tolua++ reads the star of a basic type as its "ret"
		info.ptr = (d.ptr == '*' or d.ret == '*') and '*' or ''
		info.ref = d.ptr == '&' or d.ret == '&'
	else
		if (d.ptr == '*' and d.ret ~= '') or d.ret == '*' then
			fail('no script conversion for "' .. text .. '"')
		end
		info.ptr = d.ptr or ''
		info.tname = (const and 'const ' or '') .. typevar(d.type)
	end
	return info
end

-- "R name(params) const" -> its parts.
local function read_signature(sig)
	local pure = false
	local s = trim(sig)
	if string.find(s, '^pure%s') then
		pure = true
		s = trim(string.sub(s, 5))
	end
	local _, _, head, params, const = string.find(s, '^(.-)%s*(%b())%s*(c?o?n?s?t?)$')
	if not head then
		fail('unreadable signature "' .. sig .. '"')
	end
	local _, _, ret, name = string.find(head, '^(.-)%s*([%w_]+)$')
	local m = { name = name, ret = trim(ret), params = {}, const = const == 'const', pure = pure }
	local list = split_c_tokens(string.sub(params, 2, -2), ',')
	for i = 1, list.n do
		if list[i] ~= '' and list[i] ~= 'void' then
			local p = read_declaration(list[i])
			if string.find(p.name, '^tolua_var_') then
				fail('parameter without a name in "' .. sig .. '"')
			end
			table.insert(m.params, p)
		end
	end
	if m.ret ~= 'void' then
		m.result = read_declaration(m.ret .. ' tolua_ret')
	end
	return m
end

-- The method's parameters, each as p_form gives it, separated by commas.
local function join_params(m, p_form)
	local t = {}
	for _, p in ipairs(m.params) do
		table.insert(t, p_form(p))
	end
	return table.concat(t, ', ')
end

-- As declared in C++; as passed on.
local function param_list(m)
	return join_params(m, function(p) return p.text end)
end

local function arg_list(m)
	return join_params(m, function(p) return p.name end)
end

-- A script subclass's constructor as declared in C++: a default before a
-- parameter without one (`Timer *p_timer = NULL, Skin *p_skin`, which marks
-- a pointer that takes nil) is the package's alone, and C++ has no such
-- thing. The wrappers pass every argument, so it is dropped there.
local function constructor_param_list(m)
	local t, trailing = {}, true
	for i = #m.params, 1, -1 do
		local text = m.params[i].text
		if not string.find(text, '=') then
			trailing = false
		elseif not trailing then
			text = trim(string.gsub(text, '=.*$', ''))
		end
		t[i] = text
	end
	return table.concat(t, ', ')
end

-- As tolua++ should read them: numbers, text and handles by value (a
-- reference to one would come back as a result).
local function package_param_list(m)
	return join_params(m, function(p)
		local text = p.text
		if p.basic and p.const then
			text = string.gsub(text, '^%s*const%s+', '')
			text = string.gsub(text, '%s*&%s*', ' ')
		end
		return preprocess_types(text)
	end)
end

local function push_code(p)
	if p.basic == 'IRef' and p.ptr == '*' then
		-- The first of the handles, or nil for none.
		local present = p.count_name and '(' .. p.name .. ' && ' .. p.count_name .. ' > 0)' or p.name
		return 'if ' .. present .. ' tolua_pushIRef(tolua_S, *' .. p.name .. '); else lua_pushnil(tolua_S);'
	elseif p.basic == 'number' and p.ptr == '*' then
		-- An out parameter: Lua sees what it holds now (nil for none), as it
		-- sees a reference's; an array its first element (nil for none).
		local present = p.count_name and p.name .. ' && ' .. p.count_name .. ' > 0' or p.name
		return 'if (' .. present .. ') lua_pushnumber(tolua_S, (lua_Number)*' .. p.name .. '); else lua_pushnil(tolua_S);'
	elseif p.basic == 'number' then
		return 'lua_pushnumber(tolua_S, (lua_Number)' .. p.name .. ');'
	elseif p.basic == 'boolean' and p.ptr == '*' then
		return 'if (' .. p.name .. ') lua_pushboolean(tolua_S, *' .. p.name .. ' ? 1 : 0); else lua_pushnil(tolua_S);'
	elseif p.basic == 'boolean' then
		return 'lua_pushboolean(tolua_S, ' .. p.name .. ' ? 1 : 0);'
	elseif p.basic == 'userdata' then
		return 'lua_pushlightuserdata(tolua_S, (void *)' .. p.name .. ');'
	elseif p.basic == 'String' then
		return 'tolua_pushString(tolua_S, ' .. p.name .. ');'
	elseif p.basic == 'string' then
		return 'lua_pushstring(tolua_S, ' .. p.name .. ');'
	elseif p.basic == 'IRef' then
		return 'tolua_pushIRef(tolua_S, ' .. p.name .. ');'
	elseif p.basic then
		fail('no script conversion for "' .. p.text .. '"')
	elseif not p.const and p.ptr == '*' then
		-- An engine object with a life of its own, or a record the Lua
		-- method fills in: the caller's own.
		return 'script_push_argument(tolua_S, (void *)' .. p.name .. ', "' .. p.tname .. '");'
	elseif not p.const and p.ptr == '&' then
		-- An out parameter: what the Lua method writes is the caller's.
		return 'script_push_argument(tolua_S, (void *)&' .. p.name .. ', "' .. p.tname .. '");'
	end
	-- A value of the caller's (a const reference or pointer, or a parameter
	-- taken by value) lasts only for the call: Lua gets a value of its own
	-- (script_push_copy), so a script may keep it past the call.
	local value = p.ptr == '*' and '*' .. p.name or p.name
	local form = kept_values[p.type] and 'script_push_kept_copy' or 'script_push_copy'
	local push = form .. '(tolua_S, ' .. value .. ', "' .. p.tname .. '");'
	if p.ptr == '*' then
		return 'if (' .. p.name .. ') ' .. push .. ' else lua_pushnil(tolua_S);'
	end
	return push
end

-- What writes the further result at the top of the stack into out
-- parameter p of an override (see override_code), as lines of C++.
local function out_code(p, p_qualified)
	local target = p.name
	local present = {}
	if p.ptr == '*' then
		target = '*' .. p.name
		table.insert(present, p.name)
		if p.count_name then
			table.insert(present, p.count_name .. ' > 0')
		end
	end
	local function guarded(p_check, p_assign)
		table.insert(present, p_check)
		return { 'if (' .. table.concat(present, ' && ') .. ')', '\t' .. p_assign }
	end
	if p.basic == 'number' and p.capacity_name then
		return guarded('lua_type(tolua_S, -1) == LUA_TNUMBER', target .. ' = script_answered_count("' .. p_qualified .. '", tolua_tonumber(tolua_S, -1, 0), ' .. p.capacity_name .. ');')
	elseif p.basic == 'number' then
		return guarded('lua_type(tolua_S, -1) == LUA_TNUMBER', target .. ' = (' .. p.ctype .. ')tolua_tonumber(tolua_S, -1, 0);')
	elseif p.basic == 'boolean' then
		return guarded('lua_type(tolua_S, -1) == LUA_TBOOLEAN', target .. ' = tolua_toboolean(tolua_S, -1, 0) != 0;')
	elseif p.basic == 'String' then
		return guarded('lua_type(tolua_S, -1) == LUA_TSTRING', target .. ' = lua_to_string(tolua_S, -1);')
	end
	return {
		'if (!lua_isnil(tolua_S, -1)) {',
		'\tconst Variant *tolua_out = (const Variant *)script_value_result(tolua_S, "' .. p_qualified .. '", "Variant", false);',
		'\t' .. p.name .. ' = tolua_out ? *tolua_out : Variant();',
		'}',
	}
end

-- The body of one override: the Lua method when the instance has one, else
-- the class's own implementation (or, for a pure virtual method, the report
-- of ToluaBase). An unbound object's pure virtual call is skipped: it answers
-- its type's empty value, an Error a failure and an ObjID none, so that no
-- caller takes the skipped call for done.
local function override_code(class, m)
	local r = m.result
	local own_call = class .. '::' .. m.name .. '(' .. arg_list(m) .. ')'
	local qualified = getnamespace(classContainer.curr) .. class .. '::' .. m.name
	local lines = {}
	local function add(s)
		table.insert(lines, s)
	end
	-- What a loop hook answers once a Lua error ended its loop: the frame
	-- loop asks the loop, not the answer.
	local ended = { '\t\t\t\tend_by_script_error();' }
	if r then
		table.insert(ended, '\t\t\t\treturn {};')
	else
		table.insert(ended, '\t\t\t\treturn;')
	end
	-- What a pure virtual method answers when its call is skipped: its
	-- type's empty value, an Error a failure and an ObjID none.
	local function skipped_answer(p_indent)
		if r and r.ptr == '&' and not r.basic then
			return { p_indent .. 'static const ' .. r.type .. ' tolua_none;', p_indent .. 'return tolua_none;' }
		elseif r and m.ret == 'Error' then
			return { p_indent .. 'return ERR_UNCONFIGURED;' }
		elseif r and m.ret == 'ObjID' then
			return { p_indent .. 'return OBJ_INVALID_ID;' }
		elseif r then
			return { p_indent .. 'return {};' }
		end
		return {}
	end
	-- The engine's own answer after the Lua method ran: none when the
	-- method freed the object (see ToluaWatch), whose type's empty value
	-- then stands, as for a skipped call.
	local function own_answer(p_indent)
		local lines = { p_indent .. 'if (tolua_watch.is_gone())' }
		local empty = skipped_answer(p_indent .. '\t')
		if #empty == 0 then
			empty = { p_indent .. '\treturn;' }
		elseif #empty > 1 then
			lines[1] = lines[1] .. ' {'
			table.insert(empty, p_indent .. '}')
		end
		for _, l in ipairs(empty) do
			table.insert(lines, l)
		end
		table.insert(lines, p_indent .. (r and 'return ' or '') .. own_call .. ';')
		return lines
	end
	-- What any other override answers once a Lua error that would have
	-- unwound the frame loop ended the game (call_lua_method): what the
	-- engine answers without the override, or, for a method the engine does
	-- not implement, what an unbound object's skipped call answers.
	local failed = { '\t\t\t\tscript_error_ends_frame_loop();' }
	if not m.pure then
		for _, l in ipairs(own_answer('\t\t\t\t')) do
			table.insert(failed, l)
		end
	else
		for _, l in ipairs(skipped_answer('\t\t\t\t')) do
			table.insert(failed, l)
		end
	end
	if not r then
		table.insert(failed, '\t\t\t\treturn;')
	end
	local fallback
	if m.pure and m.no_raise then
		fallback = {
			'\tpure_virtual_reported("' .. qualified .. '");',
		}
	elseif m.pure then
		fallback = {
			'\tpure_virtual_called("' .. qualified .. '");',
		}
		for _, l in ipairs(skipped_answer('\t')) do
			table.insert(fallback, l)
		end
	elseif r then
		fallback = { '\treturn ' .. own_call .. ';' }
	else
		fallback = { '\t' .. own_call .. ';' }
	end

	add('\t' .. m.ret .. ' ' .. m.name .. '(' .. param_list(m) .. ')' .. (m.const and ' const' or '') .. ' override {')
	-- A handle pointer followed by its count stands for that many handles.
	for i, p in ipairs(m.params) do
		local next = m.params[i + 1]
		if p.basic == 'IRef' and p.ptr == '*' and next and count_names[next.name] and next.basic == 'number' and next.ptr == '' then
			p.count_name = next.name
		end
	end
	-- A number, bool or text the caller hands over to be filled (real_t
	-- &r_min, int *p_count, bool *r_is_dir, String &r_type) cannot be
	-- changed in Lua, where they are values: the Lua method answers each as
	-- a further result after its own, in the order of the parameters, as a
	-- script's call gets them back. One of the parameter's kind (a number
	-- for a number...) replaces the caller's, converted as the method's own
	-- result would be; nil, or any other value, leaves it as it was, and so
	-- does a null pointer. A pointer followed by its count (Uint8 *p_arr,
	-- int p_count) is one value for a script, as for a call: only its first
	-- element is written, and only when the count has room for it. A count
	-- followed by a capacity (int *p_count, int p_max) is held to what the
	-- script could write (script_answered_count): an engine caller reads
	-- that many records.
	-- So is a value to be filled (Variant &r_value), which Lua cannot
	-- change in place either: a Variant result replaces the caller's, nil
	-- leaves it, and anything else gives the empty value, reported.
	local outs = {}
	for i, p in ipairs(m.params) do
		if p.basic and not p.const and (p.ref or p.ptr == '*') then
			if p.basic == 'number' and p.enum then
				fail('no script conversion for the out parameter "' .. p.text .. '"')
			elseif p.basic == 'number' or p.basic == 'boolean' or (p.basic == 'String' and p.ref) then
				local next = m.params[i + 1]
				local by_value = next and next.basic == 'number' and next.ptr == '' and not next.ref
				if p.basic == 'number' and p.ptr == '*' and by_value and count_names[next.name] then
					p.count_name = next.name
				elseif p.basic == 'number' and p.ptr == '*' and by_value and next.name == 'p_max' then
					-- The count of the records before it, which the script
					-- writes in place (Vector3 *p_points, int *p_count, int
					-- p_max): it may reach only the first.
					p.capacity_name = next.name
				end
				table.insert(outs, p)
			end
		elseif p.type == 'Variant' and p.ptr == '&' and not p.const then
			table.insert(outs, p)
		end
	end
	if #outs > 0 and (m.no_raise or m.loop_hook) then
		fail(qualified .. ': a parameter to fill in a hook or a method whose errors are printed')
	end
	local results = (r and 1 or 0) + #outs
	add('\t\tif (push_lua_method("' .. m.name .. '")) {')
	add('\t\t\tToluaWatch tolua_watch(this);')
	-- The state is for pushing arguments and reading the result.
	if #m.params > 0 or r then
		add('\t\t\tlua_State *tolua_S = get_tolua_state();')
	end
	for _, p in ipairs(m.params) do
		add('\t\t\t' .. push_code(p))
	end
	if m.no_raise then
		add('\t\t\tcall_lua_method_reported(' .. #m.params .. ');')
	elseif m.loop_hook then
		add('\t\t\tif (!call_lua_method_protected(' .. #m.params .. ', ' .. (r and 1 or 0) .. ')) {')
		for _, l in ipairs(ended) do
			add(l)
		end
		add('\t\t\t}')
	else
		add('\t\t\tif (!call_lua_method(' .. #m.params .. ', ' .. results .. ')) {')
		for _, l in ipairs(failed) do
			add(l)
		end
		add('\t\t\t}')
		for i = #outs, 1, -1 do
			for _, l in ipairs(out_code(outs[i], qualified)) do
				add('\t\t\t' .. l)
			end
			add('\t\t\tlua_pop(tolua_S, 1);')
		end
	end
	if not r then
		add('\t\t\treturn;')
	elseif r.basic == 'number' then
		-- An enumeration's result takes only its constants, as its
		-- parameters do: any other number gives way to the engine's own
		-- answer (or, without one, to the skipped call's), reported.
		local symbol = r.enum and enum_values_of(m.ret)
		if symbol then
			add('\t\t\textern const ScriptEnumValues ' .. symbol .. ';')
			add('\t\t\tif (!script_enum_has(' .. symbol .. ', lua_tonumber(tolua_S, -1))) {')
			add('\t\t\t\tscript_report_enum_result("' .. qualified .. '", ' .. symbol .. ', ' .. (m.pure and 'false' or 'true') .. ');')
			add('\t\t\t\tlua_pop(tolua_S, 1);')
			if m.pure then
				for _, l in ipairs(skipped_answer('\t\t\t\t')) do
					add(l)
				end
			else
				for _, l in ipairs(own_answer('\t\t\t\t')) do
					add(l)
				end
			end
			add('\t\t\t}')
		end
		local cast = r.enum and '(' .. m.ret .. ')(int)' or '(' .. m.ret .. ')'
		add('\t\t\t' .. m.ret .. ' tolua_ret = ' .. cast .. 'tolua_tonumber(tolua_S, -1, 0);')
	elseif r.basic == 'boolean' then
		add('\t\t\tbool tolua_ret = tolua_toboolean(tolua_S, -1, 0) != 0;')
	elseif r.basic == 'String' then
		add('\t\t\tString tolua_ret = lua_to_string(tolua_S, -1);')
	elseif r.basic == 'IRef' then
		add('\t\t\t' .. r.type .. ' tolua_ret = ' .. r.type .. '(to_iobj(tolua_S, -1, nullptr));')
	elseif r.basic == 'userdata' then
		add('\t\t\t' .. m.ret .. ' tolua_ret = lua_touserdata(tolua_S, -1);')
	elseif r.basic == 'string' then
		-- The Lua text goes with the value popped below: the caller gets a
		-- copy that lasts.
		add('\t\t\t' .. m.ret .. ' tolua_ret = script_lasting_text(tolua_S, -1);')
	elseif r.basic then
		fail('no script conversion for the result of "' .. m.name .. '"')
	elseif r.ptr == '*' then
		add('\t\t\t' .. m.ret .. ' tolua_ret = (' .. m.ret .. ')script_pointer_result(tolua_S, "' .. qualified .. '", "' .. r.tname .. '");')
	elseif r.ptr == '' then
		-- A class value: copied out of the userdata the method returned. Any
		-- other value is reported and the engine's answer stands.
		add('\t\t\tconst ' .. r.type .. ' *tolua_obj = (const ' .. r.type .. ' *)script_value_result(tolua_S, "' .. qualified .. '", "' .. r.tname .. '", ' .. (m.pure and 'false' or 'true') .. ');')
		add('\t\t\tif (tolua_obj) {')
		add('\t\t\t\t' .. m.ret .. ' tolua_ret = *tolua_obj;')
		add('\t\t\t\tlua_pop(tolua_S, 1);')
		add('\t\t\t\treturn tolua_ret;')
		add('\t\t\t}')
		add('\t\t\tlua_pop(tolua_S, 1);')
		if m.pure then
			add('\t\t\treturn {};')
		else
			for _, l in ipairs(own_answer('\t\t\t')) do
				add(l)
			end
		end
	elseif r.ptr == '&' then
		-- A reference: the engine keeps using what it is given, which the
		-- Lua value (perhaps Lua's own, collected at any later step) cannot
		-- promise. The override's own copy lasts until its next call.
		add('\t\t\tconst ' .. r.type .. ' *tolua_obj = (const ' .. r.type .. ' *)script_pointer_result(tolua_S, "' .. qualified .. '", "' .. r.tname .. '");')
		add('\t\t\tlua_pop(tolua_S, 1);')
		add('\t\t\tif (tolua_obj) {')
		add('\t\t\t\tstatic ' .. r.type .. ' tolua_kept;')
		add('\t\t\t\ttolua_kept = *tolua_obj;')
		add('\t\t\t\treturn tolua_kept;')
		add('\t\t\t}')
		if m.pure then
			add('\t\t\tstatic const ' .. r.type .. ' tolua_none;')
			add('\t\t\treturn tolua_none;')
		else
			for _, l in ipairs(own_answer('\t\t\t')) do
				add(l)
			end
		end
	else
		fail('no script conversion for the result of "' .. m.name .. '"')
	end
	if r and not (r.ptr ~= '*' and not r.basic) then
		add('\t\t\tlua_pop(tolua_S, 1);')
		add('\t\t\treturn tolua_ret;')
	end
	add('\t\t}')
	for _, l in ipairs(fallback) do
		add('\t' .. l)
	end
	add('\t}')
	return table.concat(lines, '\n')
end

local function Subclass(class)
	local entry = subclass_table and (subclass_table[getnamespace(classContainer.curr) .. class] or subclass_table[class])
	if not entry then
		fail('no script subclass table entry for ' .. class)
	end
	local full = getnamespace(classContainer.curr) .. class
	-- A class that another Part's package registers (bound_elsewhere =
	-- { delete = <whether it binds delete> }) is known here by name only.
	local engine_class = _global_classes[full]
	local elsewhere = entry.bound_elsewhere
	if not engine_class and not elsewhere then
		fail('tolua_script_subclass ' .. class .. ' comes before the class itself')
	end
	local sub = 'Lua__' .. class

	local constructors = {}
	for _, params in ipairs(entry.constructors or {}) do
		local tag
		if type(params) == 'table' then
			tag = params.tag
			params = params[1]
		end
		local c = read_signature('void ' .. sub .. params)
		c.tag = tag
		table.insert(constructors, c)
	end
	-- Overloads of one name are overridden each by its own signature, and
	-- all reach the one Lua method of that name.
	local methods, by_name, signatures = {}, {}, {}
	for _, sig in ipairs(entry.overrides or {}) do
		local m = read_signature(sig)
		local key = m.name .. '(' .. param_list(m) .. ')'
		if signatures[key] then
			fail(sub .. ' overrides ' .. key .. ' twice')
		end
		signatures[key] = true
		by_name[m.name] = by_name[m.name] or {}
		table.insert(by_name[m.name], m)
		table.insert(methods, m)
	end
	-- Overrides that the engine reaches from destructors report a Lua error
	-- rather than raise it, which only a call without a result can do.
	for _, name in ipairs(no_raise_names(entry)) do
		local overloads = by_name[name]
		if not overloads then
			fail(sub .. ': ' .. name .. ' in no_raise is not among its overrides')
		end
		for _, m in ipairs(overloads) do
			if m.result then
				fail(sub .. ': ' .. name .. ' in no_raise has a result')
			end
			m.no_raise = true
		end
	end
	-- The hooks of a main loop: a Lua error in one is caught there, reported
	-- with its traceback, and ends the loop in order (end_by_script_error)
	-- rather than unwinding through the frame loop.
	for _, name in ipairs(entry.loop_hooks or {}) do
		local overloads = by_name[name]
		if not overloads then
			fail(sub .. ': ' .. name .. ' in loop_hooks is not among its overrides')
		end
		for _, m in ipairs(overloads) do
			m.loop_hook = true
		end
	end
	-- A base call covers every overload of its name that has an
	-- implementation in the class.
	local base_calls = {}
	for _, name in ipairs(entry.base_calls or {}) do
		local overloads = by_name[name]
		if not overloads then
			fail(sub .. ': the base call ' .. name .. ' is not among its overrides')
		end
		local found = false
		for _, m in ipairs(overloads) do
			if not m.pure then
				table.insert(base_calls, m)
				found = true
			end
		end
		if not found then
			fail(sub .. ': ' .. name .. ' is pure virtual and has no base call')
		end
	end

	-- The C++ class, written into the unit before the wrappers.
	local cpp = {}
	local function add(s)
		table.insert(cpp, s)
	end
	local ns = string.gsub(getnamespace(classContainer.curr), '::$', '')
	if ns ~= '' then
		add('namespace ' .. string.gsub(ns, '::', ' { namespace ') .. ' {')
	end
	add('class ' .. sub .. ' : public ' .. class .. ', public ToluaBase {')
	add('public:')
	for _, c in ipairs(constructors) do
		if c.tag then
			add('\t' .. sub .. '(' .. c.tag .. ' p_tag, ' .. constructor_param_list(c) .. ') :')
			add('\t\t\t' .. class .. '(p_tag, ' .. arg_list(c) .. ') {}')
		else
			add('\t' .. sub .. '(' .. constructor_param_list(c) .. ') :')
			add('\t\t\t' .. class .. '(' .. arg_list(c) .. ') {}')
		end
	end
	add('\t~' .. sub .. '() { script_finalize_subclass(this, this); }')
	for _, m in ipairs(base_calls) do
		add('\t' .. m.ret .. ' ' .. class .. '__' .. m.name .. '(' .. param_list(m) .. ')' .. (m.const and ' const' or '') .. ' {')
		add('\t\t' .. (m.result and 'return ' or '') .. class .. '::' .. m.name .. '(' .. arg_list(m) .. ');')
		add('\t}')
	end
	for _, m in ipairs(methods) do
		add(override_code(class, m))
	end
	add('};')
	if ns ~= '' then
		add(string.rep('}', select(2, string.gsub(ns, '::', '')) + 1))
	end
	table.insert(subclass_code, table.concat(cpp, '\n'))

	-- Its declaration, handed back to the parser.
	local pkg = { 'class ' .. sub .. ' : public ' .. (elsewhere and full or class) .. ' {' }
	for _, c in ipairs(constructors) do
		if c.tag then
			table.insert(pkg, ' tolua_tagged ' .. c.tag .. ';')
		end
		table.insert(pkg, ' ' .. sub .. '(' .. package_param_list(c) .. ');')
	end
	if (engine_class and engine_class._delete) or (elsewhere and elsewhere.delete) then
		table.insert(pkg, ' ~' .. sub .. '();')
	end
	table.insert(pkg, ' tolua_outside void script_set_instance@tolua__set_instance(_lstate tolua_L, lua_Object p_instance);')
	for _, m in ipairs(base_calls) do
		table.insert(pkg, ' ' .. preprocess_types(m.ret) .. ' ' .. class .. '__' .. m.name .. '(' .. package_param_list(m) .. ')' .. (m.const and ' const' or '') .. ';')
	end
	table.insert(pkg, ' tolua_readonly tolua_property LuaSignalHandler* _signal_handler;')
	table.insert(pkg, '};')
	return '\n' .. table.concat(pkg, '\n') .. '\n'
end

classSubclassCode = {}
classSubclassCode.__index = classSubclassCode
setmetatable(classSubclassCode, classFeature)

function classSubclassCode:preamble()
	if #subclass_code == 0 then
		return
	end
	output('\n/* script subclasses */\n')
	for _, code in ipairs(subclass_code) do
		write(code)
		write('\n\n')
	end
end

function classSubclassCode:print(ident, close)
	print(ident .. 'SubclassCode{}' .. close)
end

---------------------------------------------------------------------------
-- Collectors

-- Set by `tolua_collected <type name>;`: see the directives.
local collected_types = {}

local tolua_requirecollection = classClass.requirecollection
function classClass:requirecollection(t)
	local r = tolua_requirecollection(self, t)
	if collected_types[self.type] and self:check_public_access() then
		t[self.type] = 'tolua_collect_' .. clean_template(self.type)
		r = true
	end
	return r
end

---------------------------------------------------------------------------
-- The directives

function parser_hook(s)
	local b, e, cfunction, lname = string.find(s, '^%s*tolua_handwritten%s+([%w_]+)%s*@%s*([%w_]+)%s*;')
	if not b then
		b, e, cfunction, lname = string.find(s, '^%s*tolua_handwritten%s+([%w_]+)%s*@%s*"([^"]+)"%s*;')
	end
	if not b then
		b, e, cfunction = string.find(s, '^%s*tolua_handwritten%s+([%w_]+)%s*;')
		lname = cfunction
	end
	if b then
		Handwritten(cfunction, lname)
		return string.sub(s, e + 1)
	end

	local class
	b, e, class = string.find(s, '^%s*tolua_script_subclass%s+([%w_]+)%s*;')
	if b then
		return Subclass(class) .. string.sub(s, e + 1)
	end

	local name
	b, e, name = string.find(s, '^%s*tolua_usertype%s+"([^"]+)"%s*;')
	if b then
		_usertype[name] = name
		return string.sub(s, e + 1)
	end

	b, e = string.find(s, '^%s*tolua_handle_owned%s*;')
	if b then
		handle_owned = true
		return string.sub(s, e + 1)
	end

	b, e, name = string.find(s, '^%s*tolua_tagged%s+([%w_:]+)%s*;')
	if b then
		pending_tag = name
		return string.sub(s, e + 1)
	end

	b, e, name = string.find(s, '^%s*tolua_collected%s+([%w_:]+)%s*;')
	if b then
		collected_types[name] = true
		return string.sub(s, e + 1)
	end

	b, e, name = string.find(s, '^%s*tolua_enum%s+([%w_:]+)%s*;')
	if b then
		_basic[name] = 'number'
		foreign_enums[name] = true
		return string.sub(s, e + 1)
	end

	b, e, name = string.find(s, '^%s*tolua_open_enum%s+([%w_:]+)%s*;')
	if b then
		open_enums[name] = true
		return string.sub(s, e + 1)
	end

	b, e, name = string.find(s, '^%s*tolua_part%s+([%w_]+)%s*;')
	if b then
		if not master then
			fail('only the master package includes Parts')
		end
		table.insert(parts, name)
		append(setmetatable({ part = name }, classPart))
		return string.sub(s, e + 1)
	end
	return nil
end

---------------------------------------------------------------------------
-- The unit around the generated code

-- The script subclasses go in after the package's includes and before the
-- collectors and wrappers that use them.
function pre_output_hook(package)
	append(setmetatable({}, classSubclassCode))
end

-- The unit's head: the package's own includes, the script subclasses, the
-- collectors and the type registration, in a fixed order. A collector frees
-- only what Lua owns and only a value of its own type: tolua++ calls it so,
-- but a script can also call a class's ".collector" itself, on anything.
function classPackage:preamble()
	output('/*\n')
	output('** Lua binding: ' .. self.name .. '\n')
	output('** Generated automatically by ' .. TOLUA_VERSION .. ' from its package.\n')
	output('*/\n\n')
	output('#include "string.h"\n\n')
	output('#include "tolua++.h"\n\n')
	local i = 1
	while self[i] do
		self[i]:preamble()
		i = i + 1
	end
	output_enum_values()
	if self:requirecollection(_collect) then
		local types = {}
		for type in pairs(_collect) do
			table.insert(types, type)
		end
		table.sort(types)
		output('\n/* collectors: the value at 1 when Lua owns it and it is of the type */\n')
		for _, type in ipairs(types) do
			output('\nstatic int ' .. _collect[type] .. ' (lua_State* tolua_S)')
			output('{')
			output(' ' .. type .. '* self = (' .. type .. '*) script_owned(tolua_S,"const ' .. type .. '");')
			output(' if (self)')
			output('  script_collect(tolua_S,self);')
			output(' return 0;')
			output('}')
		end
		output('\n')
	end
	-- A handle type (IRef<Node>) crosses as its object, never as a value of
	-- its own: only the one handle class the interface binds, IRef<IObj>,
	-- has a type name.
	local names = {}
	for _, name in pairs(_usertype) do
		local handle = string.find(name, '^IRef%b<>$') and not _global_classes[name]
		if not handle and ((not _global_classes[name]) or _global_classes[name]:check_public_access()) then
			table.insert(names, name)
		end
	end
	table.sort(names)
	output('\n/* function to register type */')
	output('static void tolua_reg_types (lua_State* tolua_S)')
	output('{')
	for _, name in ipairs(names) do
		output(' tolua_usertype(tolua_S,"', name, '");')
	end
	output('}')
	output('\n')
end

-- Every class type registered by this unit, to tell them from the other
-- types whose values it hands to Lua.
local function class_types(container, set)
	local i = 1
	while container[i] do
		local item = container[i]
		if item.classtype == 'class' then
			set[item.type] = true
		end
		if item.classtype then
			class_types(item, set)
		end
		i = i + 1
	end
	return set
end

function classPackage:register(pre)
	pre = pre or ''
	push(self)
	if master then
		output('void register_script_types(lua_State *tolua_S)')
		output('{')
		output(' tolua_reg_types(tolua_S);')
		for _, name in ipairs(parts) do
			output(' register_' .. name .. '_types(tolua_S);')
		end
		output('}\n')
		output('int register_script_api(lua_State *tolua_S)')
		output('{')
		output(' tolua_open(tolua_S);')
		output(' register_script_types(tolua_S);')
		output(' tolua_module(tolua_S,NULL,0);')
		output(' tolua_beginmodule(tolua_S,NULL);')
	else
		output('void register_' .. self.name .. '_types(lua_State *tolua_S)')
		output('{')
		output(' tolua_reg_types(tolua_S);')
		output('}\n')
		output('void register_' .. self.name .. '(lua_State *tolua_S)')
		output('{')
	end
	local i = 1
	while self[i] do
		self[i]:register(pre .. '  ')
		i = i + 1
	end
	-- Values of types that have no class here (such as DVector<double>
	-- returned by value) still go back to the static pool when Lua collects
	-- them: tolua++ would free() them otherwise.
	local classes = class_types(self, {})
	local names = {}
	for type in pairs(_collect) do
		if not classes[type] then
			table.insert(names, type)
		end
	end
	table.sort(names)
	for _, type in ipairs(names) do
		output(pre .. '  script_default_collector(tolua_S,"' .. type .. '",' .. _collect[type] .. ');')
	end
	if master then
		output(' tolua_endmodule(tolua_S);')
		output(' return 1;')
	end
	output('}\n')
	pop()
end

function classPackage:header()
	output('/* Lua binding: ' .. self.name .. ' (generated) */')
	output('#pragma once\n')
	output('struct lua_State;\n')
	if master then
		output('void register_script_types(lua_State *tolua_S);')
		output('int register_script_api(lua_State *tolua_S);')
	else
		output('void register_' .. self.name .. '_types(lua_State *tolua_S);')
		output('void register_' .. self.name .. '(lua_State *tolua_S);')
	end
end
