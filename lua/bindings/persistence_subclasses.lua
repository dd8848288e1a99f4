-- The script subclasses of persistence.pkg, read by bindings_generator.lua
-- (the format is described in core_types_subclasses.lua).

-- Each signature of p_list marked pure.
local function all_pure(p_list)
	local t = {}
	for _, v in ipairs(p_list) do
		table.insert(t, 'pure ' .. v)
	end
	return t
end

-- The names of the methods of p_list, in its order.
local function names(p_list)
	local t = {}
	for _, v in ipairs(p_list) do
		table.insert(t, (string.match(v, '([%w_]+)%s*%(')))
	end
	return t
end

-- SQL_Client's operations, in slot order.
local sql_client = {
	'Error query(String p_query)',
	'int get_last_insert_ID(String p_table, String p_column)',
	'bool cursor_next()',
	'String cursor_get_column_name(int p_column)',
	'Variant::Type cursor_get_column_type(int p_column)',
	'Error cursor_get_column(int p_column, Variant &r_value)',
	'bool cursor_is_at_end()',
	'void cursor_close()',
	'String get_custom_string(int p_which)',
	'String make_blob(const Uint8 *p_data, int p_len)',
	'Error transaction_begin()',
	'Error transaction_end()',
	'Error transaction_cancel()',
}

-- The drivers declare cursor_close before cursor_is_at_end.
local sql_driver_base_calls = {
	'query', 'get_last_insert_ID', 'cursor_next', 'cursor_get_column_name', 'cursor_get_column_type',
	'cursor_get_column', 'cursor_close', 'cursor_is_at_end', 'get_custom_string', 'make_blob',
	'transaction_begin', 'transaction_end', 'transaction_cancel',
}

-- IAPI_DB's operations, in slot order.
local iapi_db = {
	'Error save(IAPIRef p_obj, String p_path)',
	'Error load(IAPIRef p_obj, ObjID p_ID)',
	'Error get_type(ObjID p_ID, String &r_type)',
	'ObjID get_ID(String p_path)',
	'String get_path(ObjID p_ID)',
	'Error set_path(ObjID p_ID, String p_path)',
	'Error get_creation_params(ObjID p_ID, Table<String, Variant> &r_params)',
	'Error get_listing(List<IAPI_DB::ListingElement> *p_list, IAPI_DB::ListingMode p_mode, String p_filter, bool p_exact)',
}

-- The writer's element slots, then its compound slots, which it writes
-- over the element slots.
local serializer_elements = {
	'void add_int8(Sint8 p_value)',
	'void add_uint8(Uint8 p_value)',
	'void add_uint8_array(const Uint8 *p_arr, int p_len)',
	'void add_int16(Sint16 p_value)',
	'void add_uint16(Uint16 p_value)',
	'void add_uint16_array(const Uint16 *p_arr, int p_len)',
	'void add_int32(Sint32 p_value)',
	'void add_uint32(Uint32 p_value)',
	'void add_uint32_array(const Uint32 *p_arr, int p_len)',
	'void add_int64(Sint64 p_value)',
	'void add_uint64(Uint64 p_value)',
	'void add_uint64_array(const Uint64 *p_arr, int p_len)',
	'void add_float(float p_value)',
	'void add_float_array(const float *p_arr, int p_len)',
	'void add_double(double p_value)',
	'void add_double_array(const double *p_arr, int p_len)',
	'void add_string(String p_string)',
	'void add_variant(const Variant &p_variant)',
}
local serializer_compounds = {
	'void add_vector3(const Vector3 &p_vector)',
	'void add_matrix4(const Matrix4 &p_matrix)',
	'void add_plane(const Plane &p_plane)',
	'void add_rect3(const Rect3 &p_rect)',
	'void add_quat(const Quat &p_quat)',
	'void add_color(const Color &p_color)',
}

-- The same for the reader.
local deserializer_elements = {
	'Sint8 get_int8()',
	'Uint8 get_uint8()',
	'void get_uint8_array(Uint8 *p_arr, int p_count)',
	'Sint16 get_int16()',
	'Uint16 get_uint16()',
	'void get_uint16_array(Uint16 *p_arr, int p_count)',
	'Sint32 get_int32()',
	'Uint32 get_uint32()',
	'void get_uint32_array(Uint32 *p_arr, int p_count)',
	'Sint64 get_int64()',
	'Uint64 get_uint64()',
	'void get_uint64_array(Uint64 *p_arr, int p_count)',
	'float get_float()',
	'void get_float_array(float *p_arr, int p_count)',
	'double get_double()',
	'void get_double_array(double *p_arr, int p_count)',
	'String get_string()',
	'Error get_variant(Variant &r_variant)',
}
local deserializer_compounds = {
	'Vector3 get_vector3()',
	'Matrix4 get_matrix4()',
	'Plane get_plane()',
	'Rect3 get_rect3()',
	'Quat get_quat()',
	'Color get_color()',
}

return {
	-- A client written in Lua. Text it is handed for a statement has its
	-- apostrophes doubled by the engine (escape_string is not a script
	-- method).
	SQL_Client = {
		constructors = { '()' },
		overrides = all_pure(sql_client),
	},

	SQL_Client_SQLite = {
		constructors = { '(String p_db_path)' },
		overrides = sql_client,
		base_calls = sql_driver_base_calls,
	},

	SQL_Client_Postgres = {
		constructors = { '(String p_db_path)' },
		overrides = sql_client,
		base_calls = sql_driver_base_calls,
	},

	IAPI_DB_SQL = {
		constructors = { '(SQL_Client *p_sql_client)' },
		overrides = iapi_db,
		base_calls = names(iapi_db),
	},

	ImageScanLineLoader = {},

	-- No constructor: only open_image's engine form is reached.
	ImageFormatLoader = {
		overrides = { 'ImageScanLineLoader *open_image(String p_path, FileAccess *p_file)' },
		base_calls = { 'open_image' },
	},

	IAPI_DB_File = {
		constructors = { '(String p_path)' },
		overrides = iapi_db,
		base_calls = names(iapi_db),
	},

	ConfigApi = {
		constructors = { '()' },
		overrides = {
			'pure void set_section(String p_section)',
			'pure void add_entry(String p_key, String p_value, String p_comment)',
			'pure Error save()',
			'pure Error load()',
		},
	},

	AudioFormatLoader = {
		constructors = { '()' },
		overrides = {
			'pure AudioSampleID load_sample(String p_path, FileAccess *p_file)',
		},
	},

	Serializer = {
		constructors = { '()' },
		overrides = join_lists(all_pure(serializer_elements), serializer_compounds),
		base_calls = names(serializer_compounds),
	},

	Deserializer = {
		constructors = { '()' },
		overrides = join_lists(all_pure(deserializer_elements), deserializer_compounds),
		base_calls = names(deserializer_compounds),
	},

	Serializer_File = {
		constructors = { '(FileAccess *p_file)' },
		overrides = join_lists(serializer_elements, serializer_compounds),
		base_calls = names(serializer_elements),
	},

	Deserializer_File = {
		constructors = { '(FileAccess *p_fa)' },
		overrides = join_lists(deserializer_elements, deserializer_compounds),
		base_calls = names(deserializer_elements),
	},
}
