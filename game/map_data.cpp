/*
 * Floor models sit in one fixed table, and each content pack is remembered by the slot its models
 * start at. That start is taken from the fill level when the pack is added, so its models must
 * follow before the next pack's. get_floor hands out references into the table, so clear empties
 * records a caller still refers to.
 */
#include "game/map_data.h"

#include "render/renderer.h"

namespace Corvelle {

MapData *MapData::singleton = nullptr;

// What get_floor answers outside the slots in use. It holds null handles
// only, so it allocates nothing and may live for the whole process.
static const FloorThemeModel default_model;

MapData *MapData::get_singleton() {
	return singleton;
}

int MapData::add_floor(const FloorThemeModel &p_model) {
	// With last_floor at 16381 the model gets slot 16382; the next call finds 16383 >= 16383 and
	// is refused, leaving last_floor unchanged.
	FAIL_IF_V(last_floor + 1 >= MAX_FLOORS - 1, -1);
	last_floor++;
	floors[last_floor] = p_model;
	return last_floor;
}

const FloorThemeModel &MapData::get_floor(int p_theme) const {
	FAIL_INDEX_V(p_theme, last_floor+1, default_model);
	return floors[p_theme];
}

void MapData::add_content_pack(IRef<IAPI> p_pack) {
	ContentPack entry;
	entry.pack = p_pack;
	// With slots 0 to 4 in use this records 5, whether or not a model ever follows.
	entry.floor_index = last_floor + 1;
	packs.push_back(entry);
}

IRef<IAPI> MapData::get_content_pack(int p_which) const {
	FAIL_INDEX_V(p_which, packs.size(), IRef<IAPI>());
	return packs[p_which].pack;
}

int MapData::get_pack_index(IRef<IAPI> p_pack) const {
	int count = packs.size();
	for (int i = 0; i < count; i++) {
		ContentPack entry = packs[i];
		if (entry.pack.get_shared() == p_pack.get_shared())
			return entry.floor_index;
	}
	return -1;
}

int MapData::get_floor_index(int p_pack, int p_floor) const {
	FAIL_INDEX_V(p_pack, packs.size(), -1);
	return packs[p_pack].floor_index + p_floor;
}

void MapData::clear() {
	for (int i = 0; i <= last_floor; i++)
		floors[i] = FloorThemeModel();
	last_floor = -1;
}

// The atlas every map's blocks are textured from.
static IRef<Texture> load_floor_lod() {
	Renderer *renderer = Renderer::get_singleton();
	FAIL_IF_V(!renderer, IRef<Texture>());
	IRef<Texture> texture = renderer->create_texture();
	if (!texture.is_null())
		texture->load(String("res://textures/floor_lod.png"), Texture::FLAGS_DEFAULT);
	return texture;
}

MapData::MapData() {
	floor_lod = load_floor_lod();
	FAIL_IF(singleton != 0);
	singleton = this;
}

MapData::~MapData() {
	// Watches end first, so holders already find null while clear releases the models.
	gone_watches.end();
	clear();
	if (singleton == this)
		singleton = nullptr;
	notify_object_gone(this, "Corvelle::MapData");
}

} // namespace Corvelle
