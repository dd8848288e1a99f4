-- The script subclasses of script_runtime.pkg, read by
-- bindings_generator.lua (the format is described in
-- core_types_subclasses.lua).
return {
	LuaSignalHandler = {},
}
