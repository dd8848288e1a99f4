-- The script subclasses of core_types.pkg, read by bindings_generator.lua.
--
-- For each engine class that has a `tolua_script_subclass` line in the
-- package:
--   constructors  the parameter lists of Lua__<Class>'s constructors, each
--                 passed on to the class's own; none: scripts cannot create
--                 one
--   overrides     the virtual methods a Lua class can override, in the
--                 order of the class's virtual methods, each with the exact
--                 C++ signature of the engine's declaration; "pure" marks
--                 the ones the class leaves pure virtual
--   base_calls    the methods declared in the class itself that scripts
--                 reach, bypassing any override, as <Class>__<method>, in
--                 the order the class declares them
--
-- The generator gives the tables join_lists(a, b): a's elements, then b's.

-- "pure " for the names in the set p_pure.
local function marker(p_pure)
	return function(p_name)
		return p_pure[p_name] and 'pure ' or ''
	end
end

-- The virtual methods of IObj, in slot order; p_pure names those the class
-- leaves pure virtual.
local function iobj_overrides(p_pure)
	local p = marker(p_pure)
	return {
		'String get_type() const',
		'bool is_type(const String &p_type) const',
		'String persist_as() const',
		p('serialize') .. 'Error serialize(Serializer *p_serializer, unsigned int p_usage)',
		p('deserialize') .. 'Error deserialize(Deserializer *p_deserializer)',
		'void init()',
		'void predelete()',
		p('get_ID') .. 'ObjID get_ID() const',
	}
end

-- Those of IAPI: IObj's, then its own.
local function iapi_overrides(p_pure)
	local p = marker(p_pure)
	return join_lists(iobj_overrides({}), {
		p('set') .. 'void set(String p_path, const Variant &p_value)',
		p('get') .. 'Variant get(String p_path)',
		p('get_property_list') .. 'void get_property_list(List<IAPI::PropertyInfo> *p_list)',
		'IAPI::PropertyHint get_property_hint(String p_path)',
		'Variant call(String p_method, const List<Variant> &p_params)',
		'void get_method_list(List<IAPI::MethodInfo> *p_list)',
		'void get_dependency_list(List<ObjID> *p_list)',
	})
end

local pure_property_access = { set = true, get = true, get_property_list = true }

return {
	IObj = {
		constructors = { '()' },
		overrides = iobj_overrides({ serialize = true, deserialize = true, get_ID = true }),
		base_calls = { 'get_type', 'is_type', 'persist_as', 'init', 'predelete' },
	},

	IAPI = {
		constructors = { '()' },
		overrides = iapi_overrides(pure_property_access),
		base_calls = { 'get_property_hint', 'call', 'get_method_list', 'serialize', 'deserialize', 'get_dependency_list', 'get_ID' },
	},

	IAPI_Layer = {
		constructors = { '()' },
		overrides = join_lists(iobj_overrides({}), { 'void get_dependency_list(List<ObjID> *p_list)' }),
		base_calls = { 'predelete', 'init' },
	},

	IAPI_DB = {
		constructors = { '()' },
		overrides = {
			'pure Error save(IAPIRef p_obj, String p_path)',
			'pure Error load(IAPIRef p_obj, ObjID p_ID)',
			'pure Error get_type(ObjID p_ID, String &r_type)',
			'pure ObjID get_ID(String p_path)',
			'pure String get_path(ObjID p_ID)',
			'pure Error set_path(ObjID p_ID, String p_path)',
			'pure Error get_creation_params(ObjID p_ID, Table<String, Variant> &r_params)',
			'pure Error get_listing(List<IAPI_DB::ListingElement> *p_list, IAPI_DB::ListingMode p_mode, String p_filter, bool p_exact)',
		},
	},

	IAPI_Persist = {
		constructors = { '(IAPI_DB *p_database = NULL)' },
	},

	GlobalVars = {
		constructors = { '()' },
		overrides = iapi_overrides({}),
		base_calls = { 'set', 'get', 'get_property_list', 'get_property_hint' },
	},

	ScriptInstance = {},

	Script = {
		constructors = { '()' },
		overrides = join_lists(iapi_overrides(pure_property_access), {
			'pure Error parse(String p_code)',
			'pure Error load(String p_path)',
			'pure IRef<ScriptInstance> instance(IRef<IAPI> p_owner)',
			'pure String get_file()',
			'pure void set_storage_mode(int p_mode)',
			'pure int get_storage_mode()',
			'pure void set_storage_file(String p_file)',
		}),
	},

	IAPIData = {
		constructors = { '()' },
		overrides = iapi_overrides({}),
		base_calls = { 'set', 'get', 'get_property_list' },
	},
}
