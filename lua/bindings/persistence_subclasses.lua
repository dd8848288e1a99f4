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
	--- Called to run one statement (the object database calls it for every read and write); after a
	--- SELECT the first row, if any, is current. Answer `OK`, or an Error (ERROR_QUERY_FAILED) when
	--- it fails.
	'Error query(String p_query)',
	--- Answer the id the last INSERT made in p_table's p_column, or -1.
	'int get_last_insert_ID(String p_table, String p_column)',
	--- Move to the next row; answer whether a row is current again.
	'bool cursor_next()',
	--- Answer the name of column p_column (from 0).
	'String cursor_get_column_name(int p_column)',
	--- Answer the `Variant.Type` of column p_column of the current row.
	'Variant::Type cursor_get_column_type(int p_column)',
	--- Answer `OK` and the value of column p_column of the current row as a second result, or an
	--- Error.
	'Error cursor_get_column(int p_column, Variant &r_value)',
	--- Answer whether no row is current.
	'bool cursor_is_at_end()',
	--- End the result.
	'void cursor_close()',
	--- Answer the dialect's spelling of the keyword (CUSTOM_CURRENT_TIMESTAMP), "" for another
	--- code.
	'String get_custom_string(int p_which)',
	--- Answer a literal that stands for the bytes in a statement.
	'String make_blob(const Uint8 *p_data, int p_len)',
	--- Begin a transaction (a save runs in one). Answer `OK` or the Error.
	'Error transaction_begin()',
	--- Commit the transaction. Answer `OK` or the Error; the save then fails.
	'Error transaction_end()',
	--- Roll the transaction back (a failed save). Answer `OK` or the Error.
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
	--- Called by `IAPI_Persist:save`: store the object under p_path. Answer `OK`, or the Error that
	--- refuses the save.
	'Error save(IAPIRef p_obj, String p_path)',
	--- Called by `IAPI_Persist:load` once it made the object: fill it with the data stored under
	--- p_ID. Answer `OK`, or the Error that fails the load.
	'Error load(IAPIRef p_obj, ObjID p_ID)',
	--- Called before a load: answer `OK` and the stored type name as a second result, or an Error
	--- when there is no object p_ID.
	'Error get_type(ObjID p_ID, String &r_type)',
	--- Answer the ID stored at p_path, or `OBJ_INVALID_ID`.
	'ObjID get_ID(String p_path)',
	--- Answer the path of p_ID, or "".
	'String get_path(ObjID p_ID)',
	--- Move the stored object to p_path. Answer `OK` or the Error.
	'Error set_path(ObjID p_ID, String p_path)',
	--- Called before a load: add the stored creation parameters of p_ID to r_params. Answer `OK` or
	--- the Error.
	'Error get_creation_params(ObjID p_ID, Table<String, Variant> &r_params)',
	--- Fill p_list with the stored objects whose path or type matches p_filter. Answer `OK` or the
	--- Error.
	'Error get_listing(List<IAPI_DB::ListingElement> *p_list, IAPI_DB::ListingMode p_mode, String p_filter, bool p_exact)',
}

-- The writer's element slots, then its compound slots, which it writes
-- over the element slots.
local serializer_elements = {
	--- Called as a value or object is written: write an 8-bit signed number.
	'void add_int8(Sint8 p_value)',
	--- Write a byte.
	'void add_uint8(Uint8 p_value)',
	--- Write p_len bytes (no count).
	'void add_uint8_array(const Uint8 *p_arr, int p_len)',
	--- Write a 16-bit signed number.
	'void add_int16(Sint16 p_value)',
	--- Write a 16-bit unsigned number.
	'void add_uint16(Uint16 p_value)',
	--- Write p_len 16-bit numbers (no count).
	'void add_uint16_array(const Uint16 *p_arr, int p_len)',
	--- Write a 32-bit signed number.
	'void add_int32(Sint32 p_value)',
	--- Write a 32-bit unsigned number.
	'void add_uint32(Uint32 p_value)',
	--- Write p_len 32-bit numbers (no count).
	'void add_uint32_array(const Uint32 *p_arr, int p_len)',
	--- Write a 64-bit signed number.
	'void add_int64(Sint64 p_value)',
	--- Write a 64-bit unsigned number.
	'void add_uint64(Uint64 p_value)',
	--- Write p_len 64-bit numbers (no count).
	'void add_uint64_array(const Uint64 *p_arr, int p_len)',
	--- Write a float.
	'void add_float(float p_value)',
	--- Write p_len floats (no count).
	'void add_float_array(const float *p_arr, int p_len)',
	--- Write a double.
	'void add_double(double p_value)',
	--- Write p_len doubles (no count).
	'void add_double_array(const double *p_arr, int p_len)',
	--- Write a text.
	'void add_string(String p_string)',
	--- Write a Variant in its byte form.
	'void add_variant(const Variant &p_variant)',
}
local serializer_compounds = {
	--- Write a Vector3; the engine's writes 3 floats through `add_float`.
	'void add_vector3(const Vector3 &p_vector)',
	--- Write a Matrix4; the engine's writes 16 doubles through `add_double`.
	'void add_matrix4(const Matrix4 &p_matrix)',
	--- Write a Plane; the engine's writes 4 doubles through `add_double`.
	'void add_plane(const Plane &p_plane)',
	--- Write a Rect3; the engine's writes two Vector3 through `add_vector3`.
	'void add_rect3(const Rect3 &p_rect)',
	--- Write a Quat; the engine's writes 4 doubles through `add_double`.
	'void add_quat(const Quat &p_quat)',
	--- Write a Color; the engine's writes 4 bytes through `add_uint8`.
	'void add_color(const Color &p_color)',
}

-- The same for the reader.
local deserializer_elements = {
	--- Called as a value or object is read: answer the next 8-bit signed number.
	'Sint8 get_int8()',
	--- Answer the next byte.
	'Uint8 get_uint8()',
	--- Read p_count bytes into p_arr: answer the first as the result, the one a script can give.
	'void get_uint8_array(Uint8 *p_arr, int p_count)',
	--- Answer the next 16-bit signed number.
	'Sint16 get_int16()',
	--- Answer the next 16-bit unsigned number.
	'Uint16 get_uint16()',
	--- Read p_count 16-bit numbers into p_arr: answer the first as the result, the one a script can give.
	'void get_uint16_array(Uint16 *p_arr, int p_count)',
	--- Answer the next 32-bit signed number.
	'Sint32 get_int32()',
	--- Answer the next 32-bit unsigned number.
	'Uint32 get_uint32()',
	--- Read p_count 32-bit numbers into p_arr: answer the first as the result, the one a script can give.
	'void get_uint32_array(Uint32 *p_arr, int p_count)',
	--- Answer the next 64-bit signed number.
	'Sint64 get_int64()',
	--- Answer the next 64-bit unsigned number.
	'Uint64 get_uint64()',
	--- Read p_count 64-bit numbers into p_arr: answer the first as the result, the one a script can give.
	'void get_uint64_array(Uint64 *p_arr, int p_count)',
	--- Answer the next float.
	'float get_float()',
	--- Read p_count floats into p_arr: answer the first as the result, the one a script can give.
	'void get_float_array(float *p_arr, int p_count)',
	--- Answer the next double.
	'double get_double()',
	--- Read p_count doubles into p_arr: answer the first as the result, the one a script can give.
	'void get_double_array(double *p_arr, int p_count)',
	--- Answer the next text.
	'String get_string()',
	--- Read a Variant in its byte form: answer `OK` and the value as a second result, or an Error.
	'Error get_variant(Variant &r_variant)',
}
local deserializer_compounds = {
	--- Answer the next Vector3; the engine's reads 3 floats through `get_float`.
	'Vector3 get_vector3()',
	--- Answer the next Matrix4; the engine's reads 16 doubles through `get_double`.
	'Matrix4 get_matrix4()',
	--- Answer the next Plane; the engine's reads 4 doubles through `get_double`.
	'Plane get_plane()',
	--- Answer the next Rect3; the engine's reads two Vector3 through `get_vector3`.
	'Rect3 get_rect3()',
	--- Answer the next Quat; the engine's reads 4 doubles through `get_double`.
	'Quat get_quat()',
	--- Answer the next Color; the engine's reads 4 bytes through `get_uint8`.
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
		--- Answer a line-by-line reader of the picture file; the engine's answers nil.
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
			--- Called by a save's handlers: start the section p_section.
			'pure void set_section(String p_section)',
			--- Called by a save's handlers: write the entry with its comment.
			'pure void add_entry(String p_key, String p_value, String p_comment)',
			--- Called by `save`: write the file. Answer `OK` or the Error.
			'pure Error save()',
			--- Called by `load`: read the file and emit the read signals. Answer `OK` or the Error.
			'pure Error load()',
		},
	},

	AudioFormatLoader = {
		constructors = { '()' },
		overrides = {
			--- Called by `AudioLoader:load_sample` for a registered loader: answer the id of a new
			--- audio sample from the file, or -1 when this loader does not read it.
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
