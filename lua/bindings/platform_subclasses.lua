-- The script subclasses of platform.pkg, read by bindings_generator.lua (the
-- format is described in core_types_subclasses.lua).
return {
	LuaSignalHandler = {},
}
