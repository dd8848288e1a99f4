-- The script subclasses of test_classes.pkg (the format is described in
-- lua/bindings/core_types_subclasses.lua).
return {
	ResultProbe = {
		constructors = { '()' },
		overrides = {
			'Vector3 *target()',
		},
	},
}
