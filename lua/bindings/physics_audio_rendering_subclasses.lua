-- The script subclasses of physics_audio_rendering.pkg, read by
-- bindings_generator.lua (the format is described in
-- core_types_subclasses.lua).

-- A resource class leaves the property access to its implementations.
local property_access = { set = true, get = true, get_property_list = true }

-- Those of a volume: an IAPI's, then the volume's own.
local function volume_overrides(p_pure)
	local p = pure_marker(p_pure)
	return join_lists(iapi_overrides(p_pure), {
		--- Called by the collision tests to choose how to test the volume: answer true when its faces must be walked one
		--- by one (through `intersect_AABB_with_faces`), false for a convex shape. False by default.
		'bool is_concave()',
		--- Called wherever the engine asks the shape: answer one of the `Volume.` type constants.
		p('get_volume_type') .. 'int get_volume_type()',
		--- Called by the collision tests: answer the interval of the volume placed at `p_transform` along `p_axis`, its
		--- two ends as two results: `return lo, hi` (`r_min`, `r_max`).
		p('project_range') .. 'void project_range(const Vector3 &p_axis, const Matrix4 &p_transform, real_t &r_min, real_t &r_max)',
		--- Called by the collision tests: write the placed volume's farthest point along `p_axis` into `p_points`
		--- (`p_points:set(point)`) and answer the count written as the result (`p_count`): 1, or 0 for none; a Lua
		--- class has room for one point.
		p('get_support') .. 'void get_support(const Vector3 &p_axis, const Matrix4 &p_transform, Vector3 *p_points, int *p_count, int p_max)',
		--- Called by segment queries (a world's `intersect_segment`, camera rigs): answer true with the entry point and
		--- normal when the segment enters the placed volume, false when it misses.
		p('intersect_segment') .. 'bool intersect_segment(const Matrix4 &p_transform, const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal)',
		--- Called when a rigid body on the volume takes a mass: answer the principal moments of inertia about the local
		--- axes for `p_mass`.
		p('get_local_inertia') .. 'Vector3 get_local_inertia(real_t p_mass)',
		--- Called by the broad phase and the bodies whenever a body on the volume moves: answer the world box of the
		--- placed volume.
		p('compute_AABB') .. 'Rect3 compute_AABB(const Matrix4 &p_transform)',
		--- Called by the collision tests: answer the centre of the placed volume in world space.
		p('get_center') .. 'Vector3 get_center(const Matrix4 &p_transform)',
		--- Called by the collision tests for a concave volume: call `p_callback` with each face meeting `p_box` and its
		--- normal, in world space. By default nothing is called.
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
		--- Called by the world's contact solving: answer the body's friction.
		p('get_friction') .. 'real_t get_friction()',
		--- Called by the world's contact solving: answer the body's bounce.
		p('get_bounce') .. 'real_t get_bounce()',
		--- Called by the world's contact solving: answer one over the mass, 0 for an immovable body.
		p('get_inv_mass') .. 'real_t get_inv_mass()',
		--- Called by the world's contact solving: answer the inverse inertia tensor in world axes (all zeros: never turned).
		p('get_inv_inertia_tensor') .. 'Matrix4 get_inv_inertia_tensor()',
		--- Called by the world's queries and contacts: answer the body's `PhysicsBody.FLAG_` bits.
		p('get_flags') .. 'int get_flags()',
		--- Called by the world and the broad phase: answer where the body is.
		p('get_transform') .. 'Matrix4 get_transform()',
		--- Called by the nodes that own bodies when they move: place the body.
		p('set_transform') .. 'void set_transform(const Matrix4 &p_transform)',
		--- Called by the world (registration, contacts, queries): answer the body's volume.
		p('get_volume') .. 'IRef<Volume> get_volume()',
		--- Called by the broad phase: answer the body's box in world space.
		p('get_aabb') .. 'Rect3 get_aabb()',
		--- Called by the world's contact solving: answer the velocity, in world units per second.
		p('get_linear_velocity') .. 'Vector3 get_linear_velocity()',
		--- Called by the world's contact solving: answer the angular velocity, in radians per second.
		p('get_angular_velocity') .. 'Vector3 get_angular_velocity()',
		--- Called by the world's contact solving: answer the velocity of the point `p_point` (relative to the body's
		--- origin); the base call combines the two velocities.
		'Vector3 get_velocity_at_point(const Vector3 &p_point)',
		--- Called by the world's contact solving with each impulse for the body, at `p_point` relative to its origin.
		p('apply_impulse') .. 'void apply_impulse(const Vector3 &p_point, const Vector3 &p_impulse)',
		--- Called by the world for every contact of a step: the other body, the point relative to its origin and the
		--- normal from this body toward it. Does nothing by default.
		'void notify_contact(PhysicsBody *p_other, const Vector3 &p_point, const Vector3 &p_normal)',
		--- Called by the world's contact solving: answer false to make the body's contacts notify without pushing.
		'bool is_collidable()',
		--- Called by the world at each step: answer true to have the body integrated.
		'bool can_process()',
		--- Called by the world: answer true for a body that never moves and makes its own contacts through `collide_volume`.
		p('is_pure_collision') .. 'bool is_pure_collision()',
		--- Called by the world for a pure-collision body: report the contacts of the placed volume with the body to
		--- `p_handler`; to change the contacts' friction and bounce, answer them as two results (`r_friction`,
		--- `r_bounce`; nil keeps the one given).
		p('collide_volume') .. 'void collide_volume(IRef<Volume> p_volume, const Matrix4 &p_transform, VolumeContactHandler *p_handler, real_t &r_friction, real_t &r_bounce)',
		--- Called by the world's segment queries: answer true with the hit point and normal when the segment hits the
		--- body; the base call tests the volume at the body's placement.
		'bool intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal)',
		--- Called by the world after each step for the bodies that touched: answer the object that hears
		--- "collision_notify", or nil.
		'IRef<IAPI> get_owner()',
		--- Nothing in the world calls it.
		'bool need_collision_notify()',
		--- Called by the world at each step the body can process, before the contacts are solved, with the step in seconds.
		p('integrate_forces') .. 'void integrate_forces(real_t p_dt)',
		--- Called by the world at each step the body can process, after the contacts are solved, with the step in seconds: move the body.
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
		--- Called by `play`, `pause`, `stop` and the players: answer the state, `AudioStream.PLAY`, `PAUSE` or `STOP`.
		p('get_status') .. 'int get_status() const',
		--- Called by `play`, `pause`, `stop` and the calls of those names: change to the state `p_status`.
		p('set_status') .. 'void set_status(int p_status)',
		--- Called wherever the stream's name is asked: answer it.
		p('get_name') .. 'String get_name() const',
		--- Called by `set_volume`: take the stream's own volume.
		p('set_volume') .. 'void set_volume(float p_volume)',
		--- Called by `get_volume`: answer the stream's own volume.
		p('get_volume') .. 'float get_volume() const',
		--- Called by `get_length`: answer the stream's length, in the stream's own measure.
		p('get_length') .. 'int get_length() const',
		--- Called by `get_pos`: answer the position, in the stream's own measure.
		p('get_pos') .. 'int get_pos() const',
		--- Called by `seek`: move to `p_pos` and answer the stream's own result.
		p('seek') .. 'int seek(int p_pos)',
		--- Called by `get_repeats`: answer how often the stream started again at its end.
		p('get_repeats') .. 'int get_repeats() const',
		--- Called by `get_BPM`: answer the tempo in beats per minute, -1 when unknown.
		p('get_BPM') .. 'int get_BPM() const',
		--- Called by `get_BPM_sync`: answer the beat counter.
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
			--- Called by scripts only: store a friction request (nothing in the world reads it).
			'void notify_friction_request(bool p_request)',
			--- Called by scripts only: the base call answers false.
			'bool has_kinetic_friction()',
			--- Called to tell a character body from the others: the base call answers true.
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
			--- Called by the scene's nodes and scripts to add a body to this world; call the base `register_body` to add it.
			'void register_body(PhysicsBody *p_body)',
			--- Called when a body leaves the world, also from the body's destructor (where an error is only reported); call
			--- the base `remove_body` to take it out.
			'void remove_body(PhysicsBody *p_body)',
			--- Called for each step of the world (by the main loop for its own world), `p_dt` in seconds; call the base
			--- `process` to step it.
			'void process(real_t p_dt)',
			--- Called by segment queries on the world (camera rigs, scripts): answer the nearest body hit, with the hit point
			--- and normal, or nil; the base call asks the broad phase.
			'PhysicsBody *intersect_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 &r_point, Vector3 &r_normal, int p_flags_mask)',
			--- Called by volume queries on the world: write the first contact of the placed volume into `p_contacts` and
			--- answer the count written as the result (`p_count`): 1, or 0 for none; a Lua class has room for one
			--- contact. The base call asks the broad phase.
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
			--- Called by scripts only (the engine asks no Lua server for it): answer the server's mixer.
			'pure AudioMixer *get_mixer()',
			--- Called by the Ogg stream as it starts playing: call `p_method` (buffer, frames) with each mixed block.
			'pure void request_output_stream(const Method2<Sint32*,int> &p_method)',
			--- Called by the Ogg stream as it stops: stop calling `p_method`.
			'pure void cancel_output_stream(const Method2<Sint32*,int> &p_method)',
			--- Called by the Ogg stream as it resamples: answer the mixing rate in Hz.
			'pure int get_stream_mix_rate() const',
			--- Called by `AudioSample:play` and the like: play the sample with the parameters (nil for the defaults) and
			--- answer the effect's id, or -1 when refused.
			'pure int play_fx(AudioSampleID p_sample, const AudioServer::FxParams *p_fx_params)',
			--- Called by `AudioSample:change`: give the effect new parameters.
			'pure void change_fx(int p_fx, const AudioServer::FxParams *p_fx_params)',
			--- Called by scripts to read an effect's parameters: fill `r_fx_params` and answer OK, or an error for an
			--- unknown effect.
			'pure Error get_fx_params(int p_fx, AudioServer::FxParams *r_fx_params) const',
			--- Called by `AudioSample:is_playing`: answer true while the effect plays.
			'pure bool is_fx_active(int p_fx) const',
			--- Called by `AudioSample:stop` and `play`: stop the effect.
			'pure void stop_fx(int p_fx)',
			--- Called by scripts only (the engine's audio lock is the software server's own): take the lock.
			'pure void lock()',
			--- Called by scripts only: release the lock `lock` took.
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
			--- Called by the sample's own callers (editors) for a property's hint; the base call gives the sample's hints.
			'IAPI::PropertyHint get_property_hint(String p_path) const',
		}),
		base_calls = { 'call', 'get_method_list', 'set', 'get', 'get_property_list', 'get_property_hint' },
	},

	Texture = {
		constructors = { '()' },
		overrides = resource_overrides({
			--- Called by scripts and loaders: take the image's size, format and pixels; answer OK or the error.
			'Error load(const Image &p_image, int p_flags)',
			--- Called by scripts and loaders: load the image file at `p_path`; answer OK or the error.
			'Error load(const String &p_path, int p_flags)',
			--- Called to give the texture storage of that many pixels; answer OK or the error.
			'Error create(int p_width, int p_height, Image::Format p_format, int p_flags)',
			--- Called to write pixels at (`p_x`, `p_y`); answer OK or the error.
			'Error paste_area(int p_x, int p_y, const Image &p_image)',
			--- Called to read pixels back into `r_image`; answer OK or the error.
			'Error copy_area(int p_x, int p_y, int p_width, int p_height, Image &r_image) const',
			--- Called when the texture is stored: answer the path of its image file.
			'String get_file() const',
			--- Called by the renderer and scripts: answer the flags.
			'int get_flags() const',
			--- Called by the renderer and scripts: answer the pixel format.
			'Image::Format get_format() const',
			--- Called by the renderer, the GUI and scripts: answer the width in pixels.
			'int get_width() const',
			--- Called by the renderer, the GUI and scripts: answer the height in pixels.
			'int get_height() const',
			--- Called to choose how the texture is stored, with `Texture.STORAGE_FILE` or `STORAGE_BUILT_IN`.
			'void set_storage_mode(int p_mode)',
			--- Called when the texture is stored: answer how.
			'int get_storage_mode() const',
			--- Called to set the texture's file without loading it.
			'void set_storage_file(const String &p_path)',
			--- Called by the renderer when it sorts what it draws: answer true when the texture has alpha.
			'bool has_alpha() const',
		}),
	},

	Material = {
		constructors = { '()' },
		overrides = resource_overrides({
			--- Called by the renderer when it sorts what it draws: answer the layer, lower drawn first.
			'int get_layer() const',
			--- Called by the renderer when it sorts what it draws: answer true when the material must be blended.
			'bool has_alpha() const',
			--- Called by the renderer: answer true when the material's alpha test is on.
			'bool has_scissor_enabled() const',
		}),
	},

	Skeleton = {
		constructors = { '()' },
		overrides = resource_overrides({
			--- Called by a skeleton node at each pass with each bone's skinning matrix.
			'void set_bone_matrix(int p_bone_idx, const Matrix4 &p_matrix)',
			--- Called by the renderer when it skins a surface: answer the bone's skinning matrix.
			'Matrix4 get_bone_matrix(int p_bone_idx) const',
			--- Called by the renderer and the skeleton node: answer the number of bones.
			'int get_bone_count() const',
			--- Called by a skeleton node when its bone count changes: make that many identity bones.
			'void create(int p_bone_count)',
		}),
	},

	Surface = {
		constructors = { '()' },
		overrides = resource_overrides({
			--- Called to set the surface's material.
			'void set_material(IRef<Material> p_material)',
			--- Called by the renderer when it draws the surface: answer its material, or nil for the default one.
			'IRef<Material> get_material() const',
			--- Called to write one array of the surface (see `Surface:set_array`).
			'void set_array(int p_type, const Variant &p_array)',
			--- Called to read one array of the surface (collision shapes, storing): answer it as `set_array` takes it.
			'Variant get_array(int p_type) const',
			--- Called by the renderer and readers of the arrays: answer the number of vertices.
			'int get_array_len() const',
			--- Called by the renderer and readers of the arrays: answer the number of indices, 0 for none.
			'int get_index_array_len() const',
			--- Called by the renderer and readers of the arrays: answer the format bits.
			'int get_format() const',
			--- Called when the surface is stored: answer its flags.
			'int get_flags() const',
			--- Called when the surface is stored: answer the element format of a custom array.
			'int get_custom_array_format_flags(int p_custom_index) const',
			--- Called by the renderer and `Mesh:get_faces`: answer the primitive type.
			'int get_primitive_type() const',
			--- Called by the renderer when it sorts what it draws: answer true when the surface must be blended.
			'bool has_alpha() const',
			--- Called to lay out the surface's arrays (see `Surface:create`).
			'void create(int p_primitive, int p_format, int p_flags, int p_array_len, int p_index_array_len, int p_custom_array_formats)',
			--- Called by the mesh's box and the nodes that cull it: answer the surface's box.
			'Rect3 get_AABB() const',
		}),
	},

	-- The mesh's box is the union of its surfaces' unless a Lua class says
	-- otherwise.
	Mesh = {
		constructors = { '()' },
		overrides = resource_overrides({
			--- Called to resize the surface list.
			'void set_surface_count(int p_count)',
			--- Called by the renderer, `get_AABB` and `get_faces`: answer the number of surfaces.
			'int get_surface_count() const',
			--- Called to append a surface.
			'void add_surface(IRef<Surface> p_surface)',
			--- Called to replace a surface.
			'void set_surface(int p_index, IRef<Surface> p_surface)',
			--- Called by the renderer, `get_AABB` and `get_faces`: answer surface `p_index`.
			'IRef<Surface> get_surface(int p_index) const',
			--- Called by mesh nodes for their bounds: answer the mesh's box; the base call gives the union of the surfaces' boxes.
			'Rect3 get_AABB() const',
		}, { get_AABB = true }),
		base_calls = { 'get_AABB' },
	},

	Light = {
		constructors = { '()' },
		overrides = resource_overrides({
			--- Called to place the light.
			'void set_matrix(const Matrix4 &p_matrix)',
			--- Called by the renderer and the indexer: answer the light's placement.
			'Matrix4 get_matrix() const',
			--- Called to set the kind of light.
			'void set_mode(int p_mode)',
			--- Called by the renderer: answer the kind, `Light.MODE_`.
			'int get_mode() const',
			--- Called to set the ambient colour.
			'void set_ambient(const Color &p_color)',
			--- Called to set the diffuse colour.
			'void set_diffuse(const Color &p_color)',
			--- Called to set the specular colour.
			'void set_specular(const Color &p_color)',
			--- Called by the renderer: answer the ambient colour.
			'Color get_ambient() const',
			--- Called by the renderer: answer the diffuse colour.
			'Color get_diffuse() const',
			--- Called by the renderer: answer the specular colour.
			'Color get_specular() const',
			--- Called to set the spot angle, in degrees.
			'void set_spot_angle(float p_degrees)',
			--- Answer the spot angle, in degrees.
			'float get_spot_angle() const',
			--- Called to set the range, in world units.
			'void set_range(float p_range)',
			--- Called by the indexer's `add_light`: answer the range in world units.
			'float get_range() const',
			--- Called to set the attenuation.
			'void set_attenuation(float p_attenuation)',
			--- Answer the attenuation.
			'float get_attenuation() const',
			--- Called to set the shadow switch.
			'void set_cast_shadows(bool p_cast)',
			--- Answer the shadow switch.
			'bool get_cast_shadows() const',
		}),
	},

	-- Scripts can make none (no constructor) and override nothing.
	SpatialObject = {},

	SpatialIndexer = {
		constructors = { '()' },
		overrides = {
			--- Called by each visual node (and other drawn objects) for its object: answer a new one, the indexer's until
			--- `remove_spatial_object`.
			'pure SpatialObject *create_spatial_object()',
			--- Called as a node lets go of its object, also from its destructor (where an error is only reported): take the
			--- object out and free it.
			'pure void remove_spatial_object(SpatialObject *p_object)',
			--- Called by a camera's `render` (the main loop's draw): cull against the renderer's camera and draw what is in view.
			'pure void render()',
			--- Called from visible callbacks during a render: light the objects near the light.
			'pure void add_light(IRef<Light> p_light)',
			--- Called by scripts: light every object with the light until it is removed.
			'pure void add_global_light(IRef<Light> p_light)',
			--- Called by scripts: stop lighting everything with the light.
			'pure void remove_global_light(IRef<Light> p_light)',
			--- Called by scripts: use this fog in the following renders.
			'pure void set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source)',
			--- Called by picking queries: append the owners of the objects whose boxes the segment crosses.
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
			--- Called by the engine and scripts: answer a new texture.
			'pure IRef<Texture> create_texture()',
			--- Called by the engine and scripts: answer a new material.
			'pure IRef<Material> create_material()',
			--- Called by scripts: answer a new shader.
			'pure IRef<Shader> create_shader()',
			--- Called by the engine and scripts: answer a new light.
			'pure IRef<Light> create_light()',
			--- Called by skeleton nodes and scripts: answer a new skeleton.
			'pure IRef<Skeleton> create_skeleton()',
			--- Called by the importers, the surface tool and scripts: answer a new surface.
			'pure IRef<Surface> create_surface()',
			--- Called by the importers and scripts: answer a new mesh.
			'pure IRef<Mesh> create_mesh()',
			--- Called by the indexer's render: record the fog.
			'pure void render_set_fog(int p_mode, float p_density, float p_start, float p_end, float p_index, const Color &p_color, int p_source)',
			--- Called by the main loop's draw and scripts: record a clear of the buffers named by `p_flags`.
			'pure void render_clear(int p_flags, const Color &p_color, float p_depth)',
			--- Called by the indexer's render: record the start of a scene.
			'pure void render_scene_begin()',
			--- Called by cameras and drawn nodes: record the projection, camera or world matrix.
			'pure void render_set_matrix(int p_mode, const Matrix4 &p_matrix)',
			--- Called by nodes that draw: answer the matrix last recorded for the mode.
			'pure Matrix4 render_get_matrix(int p_mode)',
			--- Called by mesh nodes and the map: record the mesh at the world matrix, with the skeleton and material (either may be nil).
			'pure void render_mesh(IRef<Mesh> p_mesh, IRef<Skeleton> p_skeleton, IRef<Material> p_material)',
			--- Called by the indexer for each object it draws: record its lights (a Lua class sees one at most).
			'pure void render_set_lights(const IRef<Light> *p_lights, int p_count)',
			--- Called by nodes that draw primitives: record their material.
			'pure void render_primitive_set_material(IRef<Material> p_material)',
			--- Called by nodes that draw primitives: record their texture.
			'pure void render_primitive_change_texture(IRef<Texture> p_texture)',
			--- Called by nodes that draw primitives: record one of 1 to 4 points (a Lua class sees the first of each array).
			'pure void render_primitive(int p_points, const Vector3 *p_vertices, const Vector3 *p_normals, const Vector3 *p_binormal_tangents, const Color *p_colors, const float *p_uvs)',
			--- Called by the indexer's render: record the end of the scene.
			'pure void render_scene_end()',
			--- Called by scripts: record a copy of what was drawn so far into the texture.
			'pure void render_to_texture(IRef<Texture> p_texture)',
			--- Called by the main object at the start of each frame.
			'pure void frame_begin()',
			--- Called by the main object at the end of each frame: draw what was recorded.
			'pure void frame_end()',
			--- Called by the main object each frame: answer true when the frame may be drawn.
			'pure bool can_render()',
			--- Called by scripts: answer true when the renderer has nothing to do.
			'pure bool is_idle()',
			--- Called by scripts around changes the renderer reads: take its lock.
			'pure void render_lock()',
			--- Called by scripts after such changes: release the lock.
			'pure void render_unlock()',
			--- Called by scripts: answer the drawing area's width and height in pixels, as two results (`r_width`,
			--- `r_height`).
			'pure void get_viewport_size(int &r_width, int &r_height)',
			--- Called by scripts: answer the renderer's name.
			'pure String get_name()',
			--- Called when a surface without a material is drawn, and by rooms and scripts: answer the shared default; the
			--- base call builds it once.
			'IRef<Material> get_default_material()',
			--- Called by scripts: answer the material for drawing GUI-like overlays; the base call builds it once.
			'IRef<Material> get_gui_material()',
			--- Called by particles, collision nodes' display and the map's overlays: answer their material; the base call
			--- builds it once.
			'IRef<Material> get_indicator_material()',
			--- Called by `get_test_cube` and scripts: answer the stand-in texture; the base call builds it once.
			'IRef<Texture> get_error_texture()',
			--- Called by scripts: answer the test cube; the base call builds it once.
			'IRef<Mesh> get_test_cube()',
			--- Called by scripts: answer a new sphere mesh; the base call builds it.
			'IRef<Mesh> make_sphere(int p_lats, int p_lons)',
			--- Called by cameras and visual nodes: answer the renderer's spatial indexer.
			'pure SpatialIndexer *get_spatial_indexer()',
		},
		base_calls = { 'get_default_material', 'get_gui_material', 'get_indicator_material', 'get_error_texture', 'get_test_cube',
			'make_sphere' },
	},
}
