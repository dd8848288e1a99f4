-- The script of the demo's crates (the content pack's item): what a map
-- editor may change of a crate, which a saved map keeps with the item.
class("Crate")

function Crate:__init__()
	self.label = "crate"
end

function Crate:_set(path, value)
	if path == "label" then
		self.label = value
	end
end

function Crate:_get(path)
	if path == "editable_values" then
		return { "label" }
	end
	if path == "label" then
		return self.label
	end
end

return Crate
