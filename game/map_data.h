// MapData: the one registry of what map cells are made of. Content packs
// (objects of the object database) register themselves here and append
// their floor models to one table; a cell's floor theme is a slot of that
// table. Each slot gives the model's meshes, collision volume, floor type
// and tile in the shared floor LOD texture, which the map's blocks, drawing
// and collision read.
//
// Registration order the maps rely on: a pack calls add_content_pack with
// itself, then add_floor once per floor model in the order of their
// numbers, so its models take consecutive slots from the pack's first slot:
//   slot = get_pack_index(pack) + number within the pack.
//
// The first MapData built is the singleton until it is destroyed; every map
// takes the singleton current when it is built, so the scripts build the
// MapData before any map. A second one is refused the role (reported) and
// changes nothing when it goes.
#pragma once

#include "collision/volume.h"
#include "render/mesh.h"
#include "render/texture.h"
#include "types/dvector.h"
#include "types/gone_notice.h"
#include "types/math/color.h"

namespace Corvelle {

// How a floor model fills its cell.
enum FloorType {
	TYPE_BOX = 0,
	TYPE_HALF_BLOCK = 1,
	TYPE_FLOOR = 2,
	TYPE_FLOOR_NONE = 3,
	FLOOR_TYPE_MAX = 4,
};

// One slot of the floor-model table, copied by value.
struct FloorThemeModel {
	int content_pack = 0; // index of the owning pack in MapData's pack list
	int floor_index = 0; // the model's number within its pack
	int floor_type = TYPE_BOX; // a FloorType
	int lod_texture_index = 0; // tile of the floor LOD atlas, row by row
	IRef<Mesh> model;
	IRef<Mesh> lod; // the low-detail mesh
	IRef<Mesh> editor_model; // what the editor shows
	IRef<Volume> volume; // the collision volume
	Color color; // 0, 0, 0, 255 unless a pack sets it
};

struct ContentPack {
	IRef<IAPI> pack;
	int floor_index = 0; // table slot of the pack's first floor model
};

class MapData {
	static MapData *singleton;

public:
	enum {
		// Slots of the table; the last one is never filled, so at most
		// MAX_FLOORS - 1 models register.
		MAX_FLOORS = 16384,
		// The floor LOD texture is an atlas of 16 x 16 tiles.
		FLOOR_LOD_DIVISOR = 16,
	};

private:
	FloorThemeModel floors[MAX_FLOORS]; // allocated once, with the object
	DVector<ContentPack> packs; // in the order they registered
	int last_floor = -1; // the highest slot in use; -1 when none
	IRef<Texture> floor_lod;
	GoneWatchList gone_watches; // the maps, render nodes and collision bodies reading it

public:
	// Null while no MapData exists.
	static MapData *get_singleton();

	// The slot given to a copy of p_model, or -1 (reported) once the table
	// is full.
	int add_floor(const FloorThemeModel &p_model);
	// The slot; outside the slots in use a shared default record
	// (reported): null meshes and volume, ints 0.
	const FloorThemeModel &get_floor(int p_theme) const;
	int get_floor_count() const { return last_floor + 1; }

	// Appends p_pack with the next free slot as its first; a pack added
	// twice has two entries.
	void add_content_pack(IRef<IAPI> p_pack);
	int get_content_pack_count() const { return packs.size(); }
	// Null (reported) outside the pack list.
	IRef<IAPI> get_content_pack(int p_which) const;
	// The first slot of the first entry holding the same object as p_pack
	// (two null handles match too); -1 when p_pack is not registered. A
	// slot of the table, not a position in the pack list.
	int get_pack_index(IRef<IAPI> p_pack) const;
	// The slot of floor model p_floor of pack number p_pack; -1 (reported)
	// for a pack number outside the list. p_floor is not checked.
	int get_floor_index(int p_pack, int p_floor) const;

	// Empties the slots in use (releasing their meshes and volumes); the
	// next add_floor gives slot 0 again. The pack list stays as it is.
	void clear();
	IRef<Texture> get_floor_lod() const { return floor_lod; }

	// Loads "res://textures/floor_lod.png" into a texture of the current
	// renderer; without a renderer there is no texture (reported).
	MapData();
	// A destroyed singleton leaves none, and every holder of a GoneWatch on
	// it finds null from then on.
	~MapData();

	GoneWatchList &get_gone_watches() { return gone_watches; }

	MapData(const MapData &) = delete;
	MapData &operator=(const MapData &) = delete;
};

} // namespace Corvelle
