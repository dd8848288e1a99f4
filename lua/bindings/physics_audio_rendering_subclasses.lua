-- The script subclasses of physics_audio_rendering.pkg, read by
-- bindings_generator.lua (the format is described in
-- core_types_subclasses.lua).

-- A resource class leaves the property access to its implementations.
local property_access = { set = true, get = true, get_property_list = true }

-- Those of a volume: an IAPI's, then the volume's own.
local function volume_overrides(p_pure)
	local p = pure_marker(p_pure)
	return join_lists(iapi_overrides(p_pure), {
		'bool is_concave()',
		p('get_volume_type') .. 'int get_volume_type()',
		p('project_range') .. 'void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max)',
		p('get_support') .. 'void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max)',
		p('intersect_segment') .. 'bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal)',
		p('get_local_inertia') .. 'Vector3 get_local_inertia(real_t p_mass)',
		p('compute_AABB') .. 'Rect3 compute_AABB(const Matrix4 &p_transform)',
		p('get_center') .. 'Vector3 get_center(const Matrix4 &p_transform)',
		'void intersect_AABB_with_faces(const Matrix4 &p_transform, const Rect3 &p_box, Method2<const Face3&,const Vector3&> p_callback)',
	})
end

-- What every volume type implements, which a Lua class reaches past its
-- own overrides.
local volume_base_calls = { 'set', 'get', 'get_property_list', 'get_volume_type', 'project_range', 'get_support',
	'intersect_segment', 'get_local_inertia', 'compute_AABB', 'get_center' }

-- The virtual methods of a body, in slot order; p_pure as above.
local function body_overrides(p_pure)
	local p = pure_marker(p_pure)
	return {
		p('get_friction') .. 'real_t get_friction()',
		p('get_bounce') .. 'real_t get_bounce()',
		p('get_inv_mass') .. 'real_t get_inv_mass()',
		p('get_inv_inertia_tensor') .. 'Matrix4 get_inv_inertia_tensor()',
		p('get_flags') .. 'int get_flags()',
		p('get_transform') .. 'Matrix4 get_transform()',
		p('set_transform') .. 'void set_transform(const Matrix4 &p_transform)',
		p('get_volume') .. 'IRef<Volume> get_volume()',
		p('get_aabb') .. 'Rect3 get_aabb()',
		p('get_linear_velocity') .. 'Vector3 get_linear_velocity()',
		p('get_angular_velocity') .. 'Vector3 get_angular_velocity()',
		'Vector3 get_velocity_at_point(const Vector3 &p_point)',
		p('apply_impulse') .. 'void apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse)',
		'void notify_contact(PhysicsBody *p_other, const Vector3 &p_point, const Vector3 &p_normal)',
		'bool is_collidable()',
		'bool can_process()',
		p('is_pure_collision') .. 'bool is_pure_collision()',
		p('collide_volume') .. 'void collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce)',
		'bool intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal)',
		'IRef<IAPI> get_owner()',
		'bool need_collision_notify()',
		p('integrate_forces') .. 'void integrate_forces(real_t p_dt)',
		p('integrate_velocities') .. 'void integrate_velocities(real_t p_dt)',
	}
end

-- What the three body types implement alike.
local body_base_calls = { 'get_friction', 'get_bounce', 'get_inv_mass', 'get_inv_inertia_tensor', 'get_transform',
	'set_transform', 'get_volume', 'get_aabb', 'get_linear_velocity', 'get_angular_velocity' }

-- The virtual methods of a stream, all pure in AudioStream.
local function stream_overrides(p_pure)
	local p = pure_marker(p_pure)
	return {
		p('get_status') .. 'int get_status() const',
		p('set_status') .. 'void set_status(int p_status)',
		p('get_name') .. 'String get_name() const',
		p('set_volume') .. 'void set_volume(float p_volume)',
		p('get_volume') .. 'float get_volume() const',
		p('get_length') .. 'int get_length() const',
		p('get_pos') .. 'int get_pos() const',
		p('seek') .. 'int seek(int p_pos)',
		p('get_repeats') .. 'int get_repeats() const',
		p('get_BPM') .. 'int get_BPM() const',
		p('get_BPM_sync') .. 'Uint64 get_BPM_sync() const',
	}
end

local stream_methods = { get_status = true, set_status = true, get_name = true, set_volume = true, get_volume = true,
	get_length = true, get_pos = true, seek = true, get_repeats = true, get_BPM = true, get_BPM_sync = true }

-- A render resource: property access left pure, then its own methods, all
-- pure unless listed in p_implemented.
local function resource_overrides(p_own, p_implemented)
	local own = {}
	for _, signature in ipairs(p_own) do
		local _, _, name = string.find(signature, '([%w_]+)%(')
		table.insert(own, ((p_implemented or {})[name] and '' or 'pure ') .. signature)
	end
	return join_lists(iapi_overrides(property_access), own)
end

return {
	-- Volumes written in Lua: a script gives the shape's answers, and one
	-- with faces to give takes the face query (passing the engine's
	-- callback on, to its base call or another volume).
	Volume = {
		constructors = { '()' },
		overrides = volume_overrides({ set = true, get = true, get_property_list = true, get_volume_type = true, project_range = true,
			get_support = true, intersect_segment = true, get_local_inertia = true, compute_AABB = true, get_center = true }),
		base_calls = { 'is_concave', 'intersect_AABB_with_faces' },
	},

	SphereVolume = {
		constructors = { '(real_t p_radius)' },
		overrides = volume_overrides({}),
		base_calls = volume_base_calls,
	},

	PillVolume = {
		constructors = { '(real_t p_height, real_t p_radius)' },
		overrides = volume_overrides({}),
		base_calls = volume_base_calls,
	},

	EllipsoidVolume = {
		constructors = { '()', '(const Vector3 &p_radius)' },
		overrides = volume_overrides({}),
		base_calls = volume_base_calls,
	},

	-- The polyhedron and the plane answer segments themselves: what a Lua
	-- class does not define keeps their own.
	ConvexPolygonVolume = {
		constructors = {
			'(int p_face_count, const DVector<int> &p_face_indices_count, int p_edge_count, int p_vertex_count)',
			'(const DVector<Face3> &p_faces)',
			'(const Plane *p_planes, int p_count)',
			'(const Vector3 &p_half_widths)',
			{ '(int p_lats, int p_lons, real_t p_radius)', tag = 'ConvexPolygonVolume::LatLonTag' },
			'(int p_lons, real_t p_radius, real_t p_height)',
		},
		overrides = volume_overrides({}),
		base_calls = { 'set', 'get', 'get_property_list', 'get_volume_type', 'project_range', 'get_support', 'get_local_inertia',
			'compute_AABB', 'get_center' },
	},

	PlaneVolume = {
		constructors = { '()', '(const Plane &p_plane)' },
		overrides = volume_overrides({}),
		base_calls = { 'set', 'get', 'get_property_list', 'get_volume_type', 'project_range', 'get_support', 'get_local_inertia',
			'compute_AABB', 'get_center' },
	},

	TriangleMeshVolume = {
		constructors = { '()', '(const DVector<Face3> &p_faces)' },
		overrides = volume_overrides({}),
		base_calls = { 'set', 'get', 'get_property_list', 'is_concave', 'get_volume_type', 'project_range', 'get_support',
			'intersect_segment', 'get_local_inertia', 'compute_AABB', 'get_center', 'intersect_AABB_with_faces' },
	},

	-- Scripts can make none (no constructor): the overrides are there for
	-- the base calls.
	PhysicsBody = {
		overrides = {
			'Vector3 get_velocity_at_point(const Vector3 &p_point)',
			'void notify_contact(PhysicsBody *p_other, const Vector3 &p_point, const Vector3 &p_normal)',
			'bool is_collidable()',
			'bool can_process()',
			'bool intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal)',
			'IRef<IAPI> get_owner()',
			'bool need_collision_notify()',
		},
		base_calls = { 'get_velocity_at_point', 'notify_contact', 'is_collidable', 'can_process', 'intersect_segment', 'get_owner',
			'need_collision_notify' },
	},

	StaticBody = {
		constructors = { '(IRef<Volume> p_volume)' },
		overrides = body_overrides({}),
		base_calls = join_lists(body_base_calls, { 'apply_impulse', 'is_collidable', 'can_process', 'get_flags', 'is_pure_collision',
			'collide_volume', 'integrate_forces', 'integrate_velocities', 'get_owner' }),
	},

	RigidBody = {
		constructors = { '(IRef<Volume> p_volume, real_t p_mass)' },
		overrides = body_overrides({}),
		base_calls = join_lists(body_base_calls, { 'apply_impulse', 'get_flags', 'is_pure_collision', 'collide_volume',
			'integrate_forces', 'integrate_velocities' }),
	},

	CharacterBody = {
		constructors = { '(IRef<Volume> p_volume, real_t p_mass)' },
		overrides = join_lists(body_overrides({}), {
			'void notify_friction_request(bool p_request)',
			'bool has_kinetic_friction()',
			'bool is_cb()',
		}),
		base_calls = join_lists(body_base_calls, { 'notify_friction_request', 'apply_impulse', 'has_kinetic_friction', 'notify_contact',
			'is_collidable', 'get_flags', 'is_pure_collision', 'collide_volume', 'integrate_forces', 'integrate_velocities', 'get_owner',
			'is_cb' }),
	},

	-- A Lua world can watch bodies come and go and answer queries, calling
	-- the world's own through the base calls.
	Physics = {
		constructors = { '(int p_iterations)' },
		overrides = {
			'void register_body(PhysicsBody *p_body)',
			'void remove_body(PhysicsBody *p_body)',
			'void process(real_t p_dt)',
			'PhysicsBody *intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal, int p_flags_mask)',
			'void intersect_volume_and_fetch_contacts(IRef<Volume> p_volume, const Matrix4 &p_transform, const Vector3 &p_motion, BroadPhase::ContactData *p_contacts, int *p_count, int p_max, int p_flags_mask)',
		},
		base_calls = { 'register_body', 'remove_body', 'process', 'intersect_segment', 'intersect_volume_and_fetch_contacts' },
		-- A body leaves its world as it is destroyed, where a raised error
		-- would end the program.
		no_raise = { 'remove_body' },
	},

	-- An audio server written in Lua: every operation is the script's.
	AudioServer = {
		constructors = { '()' },
		overrides = {
			'pure AudioMixer *get_mixer()',
			'pure void request_output_stream(const Method2<Sint32*,int> &p_method)',
			'pure void cancel_output_stream(const Method2<Sint32*,int> &p_method)',
			'pure int get_stream_mix_rate() const',
			'pure int play_fx(AudioSampleID p_sample, const AudioServer::FxParams *p_fx_params)',
			'pure void change_fx(int p_fx, const AudioServer::FxParams *p_fx_params)',
			'pure Error get_fx_params(int p_fx, AudioServer::FxParams *r_fx_params) const',
			'pure bool is_fx_active(int p_fx) const',
			'pure void stop_fx(int p_fx)',
			'pure void lock()',
			'pure void unlock()',
		},
	},

	AudioStream = {
		constructors = { '()' },
		overrides = join_lists(iapi_overrides(property_access), stream_overrides(stream_methods)),
		base_calls = { 'call', 'get_method_list' },
	},

	AudioStreamOGGVorbis = {
		constructors = { '()' },
		overrides = join_lists(iapi_overrides({}), stream_overrides({})),
		base_calls = { 'set', 'get', 'get_property_hint', 'get_property_list', 'get_status', 'set_status', 'get_name', 'set_volume',
			'get_volume', 'get_length', 'get_pos', 'seek', 'get_BPM', 'get_BPM_sync', 'get_repeats' },
	},

	AudioSample = {
		constructors = { '()' },
		overrides = join_lists(without_override(iapi_overrides({}), 'get_property_hint'), {
			'IAPI::PropertyHint get_property_hint(String p_path) const',
		}),
		base_calls = { 'call', 'get_method_list', 'set', 'get', 'get_property_list', 'get_property_hint' },
	},

	Texture = {
		constructors = { '()' },
		overrides = resource_overrides({
			'Error load(const Image &p_image, int p_flags)',
			'Error load(const String &p_path, int p_flags)',
			'Error create(int p_width, int p_height, Image::Format p_format, int p_flags)',
			'Error paste_area(int p_x, int p_y, const Image &p_image)',
			'Error copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image) const',
			'String get_file() const',
			'int get_flags() const',
			'Image::Format get_format() const',
			'int get_width() const',
			'int get_height() const',
			'void set_storage_mode(int p_mode)',
			'int get_storage_mode() const',
			'void set_storage_file(const String &p_path)',
			'bool has_alpha() const',
		}),
	},

	Material = {
		constructors = { '()' },
		overrides = resource_overrides({
			'int get_layer() const',
			'bool has_alpha() const',
			'bool has_scissor_enabled() const',
		}),
	},

	Skeleton = {
		constructors = { '()' },
		overrides = resource_overrides({
			'void set_bone_matrix(int p_bone_idx, const Matrix4 &p_matrix)',
			'Matrix4 get_bone_matrix(int p_bone_idx) const',
			'int get_bone_count() const',
			'void create(int p_bone_count)',
		}),
	},

	Surface = {
		constructors = { '()' },
		overrides = resource_overrides({
			'void set_material(IRef<Material> p_material)',
			'IRef<Material> get_material() const',
			'void set_array(int p_type, const Variant &p_array)',
			'Variant get_array(int p_type) const',
			'int get_array_len() const',
			'int get_index_array_len() const',
			'int get_format() const',
			'int get_flags() const',
			'int get_custom_array_format_flags(int p_custom_index) const',
			'int get_primitive_type() const',
			'bool has_alpha() const',
			'void create(int p_primitive, int p_format, int p_flags, int p_array_len, int p_index_array_len, int p_custom_array_formats)',
			'Rect3 get_AABB() const',
		}),
	},

	-- The mesh's box is the union of its surfaces' unless a Lua class says
	-- otherwise.
	Mesh = {
		constructors = { '()' },
		overrides = resource_overrides({
			'void set_surface_count(int p_count)',
			'int get_surface_count() const',
			'void add_surface(IRef<Surface> p_surface)',
			'void set_surface(int p_index, IRef<Surface> p_surface)',
			'IRef<Surface> get_surface(int p_index) const',
			'Rect3 get_AABB() const',
		}, { get_AABB = true }),
		base_calls = { 'get_AABB' },
	},

	Light = {
		constructors = { '()' },
		overrides = resource_overrides({
			'void set_matrix(const Matrix4 &p_matrix)',
			'Matrix4 get_matrix() const',
			'void set_mode(int p_mode)',
			'int get_mode() const',
			'void set_ambient(const Color &p_color)',
			'void set_diffuse(const Color &p_color)',
			'void set_specular(const Color &p_color)',
			'Color get_ambient() const',
			'Color get_diffuse() const',
			'Color get_specular() const',
			'void set_spot_angle(float p_degrees)',
			'float get_spot_angle() const',
			'void set_range(float p_range)',
			'float get_range() const',
			'void set_attenuation(float p_attenuation)',
			'float get_attenuation() const',
			'void set_cast_shadows(bool p_cast)',
			'bool get_cast_shadows() const',
		}),
	},

	-- Scripts can make none (no constructor) and override nothing.
	SpatialObject = {},

	SpatialIndexer = {
		constructors = { '()' },
		overrides = {
			'pure SpatialObject *create_spatial_object()',
			'pure void remove_spatial_object(SpatialObject *p_object)',
			'pure void render()',
			'pure void add_light(IRef<Light> p_light)',
			'pure void add_global_light(IRef<Light> p_light)',
			'pure void remove_global_light(IRef<Light> p_light)',
			'pure void set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source)',
			'pure void get_objects_in_segment(const Vector3 &p_from, const Vector3 &p_to, List<IAPIRef> *p_objects)',
		},
		-- A visual node takes its object out of the indexer as it is
		-- destroyed, where a raised error would end the program.
		no_raise = { 'remove_spatial_object' },
	},

	-- A renderer written in Lua; the shared resources it makes on demand
	-- keep the renderer's own unless the class gives its own.
	Renderer = {
		constructors = { '()' },
		overrides = {
			'pure IRef<Texture> create_texture()',
			'pure IRef<Material> create_material()',
			'pure IRef<Shader> create_shader()',
			'pure IRef<Light> create_light()',
			'pure IRef<Skeleton> create_skeleton()',
			'pure IRef<Surface> create_surface()',
			'pure IRef<Mesh> create_mesh()',
			'pure void render_set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source)',
			'pure void render_clear(int p_flags, const Color &p_color, float p_depth)',
			'pure void render_scene_begin()',
			'pure void render_set_matrix(int p_mode, const Matrix4 &p_matrix)',
			'pure Matrix4 render_get_matrix(int p_mode)',
			'pure void render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material)',
			'pure void render_set_lights(const IRef<Light> *p_lights, int p_count)',
			'pure void render_primitive_set_material(IRef<Material> p_material)',
			'pure void render_primitive_change_texture(IRef<Texture> p_texture)',
			'pure void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_binormal_tangents, const Color *p_colors, const float *p_uvs)',
			'pure void render_scene_end()',
			'pure void render_to_texture(IRef<Texture> p_texture)',
			'pure void frame_begin()',
			'pure void frame_end()',
			'pure bool can_render()',
			'pure bool is_idle()',
			'pure void render_lock()',
			'pure void render_unlock()',
			'pure void get_viewport_size(int &r_width, int &r_height)',
			'pure String get_name()',
			'IRef<Material> get_default_material()',
			'IRef<Material> get_gui_material()',
			'IRef<Material> get_indicator_material()',
			'IRef<Texture> get_error_texture()',
			'IRef<Mesh> get_test_cube()',
			'IRef<Mesh> make_sphere(int p_lats, int p_lons)',
			'pure SpatialIndexer *get_spatial_indexer()',
		},
		base_calls = { 'get_default_material', 'get_gui_material', 'get_indicator_material', 'get_error_texture', 'get_test_cube',
			'make_sphere' },
	},
}
