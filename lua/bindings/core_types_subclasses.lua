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
--   no_raise      overrides without a result that the engine calls from
--                 destructors: a Lua error in one prints its traceback and
--                 the call returns, and a pure one the Lua class lacks is
--                 reported, where other overrides raise; predelete,
--                 which runs as the last handle goes, is always one of
--                 them (no_raise_names)
--
-- The generator gives the tables join_lists(a, b), a's elements then b's;
-- iobj_overrides(p_pure) and iapi_overrides(p_pure), the virtual methods of
-- IObj and of IAPI in slot order, "pure" before those named in the set
-- p_pure (pure_marker(p_pure) gives that prefix for a name); and
-- without_override(p_list, p_name), p_list but p_name's.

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
		overrides = join_lists(iobj_overrides({}), {
			--- Called when the object is saved: appends the IDs of the stored objects it refers
			--- to, so that they are stored and loaded with it.
			'void get_dependency_list(List<ObjID> *p_list)',
		}),
		base_calls = { 'predelete', 'init' },
	},

	IAPI_DB = {
		constructors = { '()' },
		overrides = {
			--- Called by `IAPI_Persist:save`: store the object under p_path. Answer `OK`, or the
			--- Error that refuses the save.
			'pure Error save(IAPIRef p_obj, String p_path)',
			--- Called by `IAPI_Persist:load` once it made the object: fills it with the properties
			--- stored under p_ID (its `deserialize`). Answer `OK`, or the Error that fails the load.
			'pure Error load(IAPIRef p_obj, ObjID p_ID)',
			--- Called before a load to learn which type to make: answer `OK` and the stored type
			--- name as a second result, or an Error when there is no object p_ID.
			'pure Error get_type(ObjID p_ID, String &r_type)',
			--- Called for a load by path: answer the ID stored at p_path, or `OBJ_INVALID_ID`.
			'pure ObjID get_ID(String p_path)',
			--- Answer the path of the object p_ID, or "" when there is none.
			'pure String get_path(ObjID p_ID)',
			--- Moves the stored object p_ID to p_path. Answer `OK`, or the Error that refuses it.
			'pure Error set_path(ObjID p_ID, String p_path)',
			--- Called before a load to make the object: add the stored creation parameters of p_ID
			--- to r_params. Answer `OK`, or the Error that fails the load.
			'pure Error get_creation_params(ObjID p_ID, Table<String, Variant> &r_params)',
			--- Fills p_list with the stored objects whose path (LISTING_PATH) or type
			--- (LISTING_TYPE) equals p_filter (p_exact) or begins with it. Answer `OK` or an Error.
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
			--- Called by `parse`: take p_code as the script's text. Answer `OK` or the Error.
			'pure Error parse(String p_code)',
			--- Called by `load`: read the script from p_path. Answer `OK` or the Error.
			'pure Error load(String p_path)',
			--- Called by `instance`: bind the script to p_owner and answer the new instance, or
			--- nil when it cannot.
			'pure IRef<ScriptInstance> instance(IRef<IAPI> p_owner)',
			--- Answer the path of the script's file.
			'pure String get_file()',
			--- Called by `set_storage_mode` with `Script.STORAGE_FILE` or `STORAGE_BUILT_IN`.
			'pure void set_storage_mode(int p_mode)',
			--- Answer `Script.STORAGE_FILE` or `STORAGE_BUILT_IN`.
			'pure int get_storage_mode()',
			--- Called by `set_storage_file` with the path of the script's file.
			'pure void set_storage_file(String p_file)',
		}),
	},

	IAPIData = {
		constructors = { '()' },
		overrides = iapi_overrides({}),
		base_calls = { 'set', 'get', 'get_property_list' },
	},
}
