-- Step: physics. A ball that falls onto the floor and comes to rest there.
local game = require("mesh.lua")

-- Other parts hear of the landing through a Lua signal.
game.ball_landed = LuaSignal()

local ball = game.add({})

local RADIUS = 0.5

function ball:setup(loop)
	-- The floor's collision: a plane through y = -1, facing up. A collision
	-- node keeps a static body in the loop's physics world.
	self.ground = CollisionNode()
	self.ground:set_volume(PlaneVolume(Plane(Vector3(0, 1, 0), -1)))
	loop.root:add_child(self.ground)

	-- The ball: a rigid body with a sphere volume, dropped from y = 2. Its
	-- children move with it: a sphere mesh scaled to its radius.
	self.body = RigidBodyNode()
	self.body:set_volume(SphereVolume(RADIUS))
	self.body:set_mass(1)
	self.body:set_bounce(0.3)
	local start = Matrix4()
	start:set_translation(Vector3(1.8, 2, 0.5))
	self.body:set_local_matrix(start)
	loop.root:add_child(self.body)

	local look = MeshNode()
	look:set_mesh(loop.renderer:make_sphere(12, 16))
	local size = Matrix4()
	size:load_scale(RADIUS, RADIUS, RADIUS)
	look:set_local_matrix(size)
	self.body:add_child(look)
	self.last_y = 2
end

-- The ball has landed once it stops moving up or down.
function ball:step(loop, time)
	local y = self.body:get_global_matrix():get_translation().y
	if not self.landed and loop.steps > 5 and math.abs(y - self.last_y) < 0.0005 then
		self.landed = true
		print(string.format("the ball rests at y = %.2f", y))
		game.ball_landed:emit(y)
	end
	self.last_y = y
end

return game
