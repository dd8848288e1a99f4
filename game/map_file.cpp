// The map file: the map's property list written by the file serializer, the
// same bytes the map service receives and serves and the local cache keeps.
//
//   string "Corvelle::Map", then (string path, value)* for every property
//   whose value is not nil, then the empty string
//
// Cells are not stored by floor-model slot (slots depend on the order packs
// registered in) but by the object-database path of the model's scene,
// through three index tables rebuilt at each save:
//   cp_list     the content packs, items' first, then floors'
//   floor_list  (pack, scene path) of each floor model the cells use, in
//               the order floor, row, column first meets them
//   item_list   (pack, scene path) of each item scene, in key order
// A floor is a run per row that holds cells: row, count, then each cell
// packed into 32 bits:
//   bits 0-1 orientation, 2-7 flags, 8-23 floor_list index, 24-31 column
// Loading resolves a floor_list entry back to a slot through its pack:
//   slot = MapData::get_pack_index(pack) + pack.get_floor_index(path).
// It reads the whole list before it sets any of it, so a file cut short or
// damaged changes nothing.
#include "game/map.h"

#include "fileio/deserializer_file.h"
#include "fileio/iapi_db.h"
#include "fileio/serializer_file.h"
#include "game/game_file.h"
#include "game/map_data.h"
#include "game/map_item_scene.h"
#include "os/file_access.h"
#include "os/memory.h"
#include "scene/nodes/scene_node.h"
#include "types/iapi/iapi_persist.h"

#include <cstdio>

namespace Corvelle {

IAPI_DB *Map::get_object_db() {
	IAPI_Persist *persist = IAPI_Persist::get_singleton();
	IAPI_DB *db = persist ? persist->get_db() : nullptr;
	FAIL_IF_V(!db, nullptr);
	return db;
}

String Map::get_db_path(ObjID p_id) {
	if (p_id == OBJ_INVALID_ID)
		return String();
	IAPI_DB *db = get_object_db();
	return db ? db->get_path(p_id) : String();
}

// A cell packed with the floor_list index of its model.
static Uint32 pack_cell(const Cell &p_cell, int p_index) {
	return Uint32(p_cell.floor_orientation) | Uint32(p_cell.floor_flags) << 2 | (Uint32(p_index) & 0xffff) << 8 | Uint32(p_cell.col) << 24;
}

String Map::get_floor_model_path(int p_theme, IRef<IAPI> &r_pack) const {
	FAIL_IF_V(!map_data, "");
	const FloorThemeModel &model = map_data->get_floor(p_theme);
	r_pack = map_data->get_content_pack(model.content_pack);
	FAIL_IF_V(r_pack.is_null(), "");
	IRef<SceneNode> scene = r_pack->get("floors/" + String::num(model.floor_index) + "/scene").get_IOBJ();
	FAIL_IF_V(scene.is_null(), "");
	return get_db_path(scene->get_ID());
}

int Map::get_floor_list_index(int p_theme) const {
	IRef<IAPI> pack;
	return floor_table.get(get_floor_model_path(p_theme, pack));
}

// The floor models the cells of p_floors use, each once, in the order floor,
// row, column first meets them.
static Vector<int> themes_in(Floor *const *p_floors, int p_count) {
	Table<int, bool> seen;
	Vector<int> themes;
	for (int f = 0; f < p_count; f++) {
		Floor *floor = p_floors[f];
		for (int r = 0; r < floor->get_row_count(); r++) {
			const Row *row = floor->get_row(r);
			for (int c = 0; c < row->size(); c++) {
				int theme = (*row)[c].floor_theme;
				if (seen.has(theme))
					continue;
				seen.set(theme, true);
				themes.push_back(theme);
			}
		}
	}
	return themes;
}

void Map::build_index() {
	// A floor model is looked up once per build, however many cells use it:
	// each lookup asks its pack and the database. The models are gathered
	// before the first lookup: a pack's script may resize the map while it
	// is asked, freeing the floors.
	Vector<int> themes = themes_in(floors, floor_count);
	floor_table.clear();
	floor_list.resize(0);
	for (int i = 0; i < themes.size(); i++) {
		FloorIndex entry;
		entry.name = get_floor_model_path(themes[i], entry.content_pack);
		if (entry.name.empty() || floor_table.has(entry.name))
			continue;
		floor_table.set(entry.name, floor_list.size());
		floor_list.push_back(entry);
	}

	item_table.clear();
	item_list.resize(0);
	Vector<ItemMapPosition> keys = item_map.get_keys();
	for (int i = 0; i < keys.size(); i++) {
		const Item *item = item_map.find(keys[i]);
		if (!item || item->node.is_null())
			continue;
		ItemIndex entry;
		entry.content_pack = item->content_pack;
		entry.name = get_db_path(item->node->get_ID());
		if (item_table.has(entry.name))
			continue;
		item_table.set(entry.name, item_list.size());
		item_list.push_back(entry);
	}

	cp_table.clear();
	cp_list.resize(0);
	int packs = item_list.size() + floor_list.size();
	for (int i = 0; i < packs; i++) {
		CPIndex entry;
		entry.content_pack = i < item_list.size() ? item_list[i].content_pack : floor_list[i - item_list.size()].content_pack;
		if (entry.content_pack.is_null())
			continue;
		entry.path = get_db_path(entry.content_pack->get_ID());
		if (cp_table.has(entry.path))
			continue;
		cp_table.set(entry.path, cp_list.size());
		cp_list.push_back(entry);
	}
}

void Map::decode_cell(Uint32 p_packed, Cell &r_cell) const {
	int index = int((p_packed >> 8) & 0xffff);
	FAIL_INDEX(index, floor_list.size());
	FloorIndex entry = floor_list[index];
	IRef<IAPI> cp = entry.content_pack;
	if (cp.is_null()) {
		REPORT("Condition ' !cp ' failed.");
		return;
	}
	List<Variant> params;
	params.push_back(Variant(entry.name));
	int number = cp->call("get_floor_index", params).get_int();
	// Asked after the pack answered: its script may have deleted the map data.
	FAIL_IF(!map_data);
	int base = map_data->get_pack_index(cp);
	r_cell.floor_theme = Uint16(base + number);
	r_cell.col = Uint8(p_packed >> 24);
	r_cell.floor_flags = (p_packed >> 2) & 0x3f;
	r_cell.floor_orientation = p_packed & 3;
}

void Map::get_floor_data(int p_floor, Variant &r_value) const {
	r_value = Variant();
	Floor *floor = get_floor(p_floor);
	if (!floor)
		return;
	// The cells of one model share its index: each model is resolved once,
	// before the runs' block is locked for writing. Resolving asks the
	// model's pack, whose script may resize the map: the floor is looked
	// up again afterwards, and a model it did not use then has no index.
	Table<int, int> index_of_theme;
	Vector<int> themes = themes_in(&floor, 1);
	for (int i = 0; i < themes.size(); i++)
		index_of_theme.set(themes[i], get_floor_list_index(themes[i]));
	floor = get_floor(p_floor);
	if (!floor)
		return;
	int total = 0;
	for (int r = 0; r < floor->get_row_count(); r++) {
		int count = floor->get_row(r)->size();
		if (count > 0)
			total += count + 2;
	}
	if (total == 0)
		return;
	DVector<int> runs;
	FAIL_IF(runs.resize(total) != OK);
	int curr = 0;
	runs.write_lock();
	int *out = runs.data();
	for (int r = 0; out && r < floor->get_row_count(); r++) {
		const Row *row = floor->get_row(r);
		int count = row->size();
		if (count == 0)
			continue;
		out[curr++] = r;
		out[curr++] = count;
		for (int c = 0; c < count; c++) {
			Cell cell = (*row)[c];
			const int *index = index_of_theme.getptr(cell.floor_theme);
			out[curr++] = int(pack_cell(cell, index ? *index : -1));
		}
	}
	runs.unlock();
	FAIL_IF(curr != total);
	r_value.set_int_array(runs);
}

void Map::set_floor_data(const Variant &p_value, int floor_num) {
	FAIL_IF(p_value.get_type() != Variant::INT_ARRAY);
	FAIL_INDEX(floor_num, get_floor_count());
	DVector<int> runs = p_value.get_int_array();
	// 64 bits: a count read from a file may be anything, and the sums below
	// must not wrap.
	Sint64 size = runs.size();
	Sint64 curr = 0;
	while (curr < size) {
		FAIL_INDEX(curr+2, p_value.size()+1);
		int row = runs[int(curr)];
		Sint64 col_count = runs[int(curr + 1)];
		curr += 2;
		FAIL_INDEX(curr + col_count, p_value.size()+1);
		for (Sint64 i = 0; i < col_count; i++) {
			Cell cell;
			decode_cell(Uint32(runs[int(curr)]), cell);
			curr++;
			// Looked up after the decode: the pack it asked may have run a
			// script that resized the map, freeing the floors.
			Floor *floor = get_floor(floor_num);
			if (!floor)
				return;
			floor->set_cell(cell.col, row, &cell);
		}
	}
}

Error Map::serialize_to_file(String p_path) {
	// Written beside the file and put in its place only when whole: a cut
	// map file must neither be taken for a saved one nor replace the map
	// saved before.
	GameFileWriter writer(p_path);
	Error err = writer.open();
	if (err != OK)
		return err;
	Serializer_File serializer(writer.get());
	err = serialize(&serializer, PropertyInfo::USAGE_SERIALIZE);
	if (err != OK)
		return err;
	return writer.commit("map file");
}

namespace {

// One pair of a property list, read and not yet applied.
struct ReadProperty {
	String path;
	Variant value;
};

} // namespace

// Reads the type name, every pair and the empty path that ends the list.
// Nothing is applied here; on failure r_problem says what was wrong.
static Error read_property_list(Deserializer *p_reader, List<ReadProperty> &r_list, String &r_problem) {
	char text[320];
	auto broken = [&](int p_whole) {
		// A reader that met the end was cut short; one with bytes left met
		// a length or a text it could not take.
		const char *how = p_reader->get_bytes_left() == 0 ? "cut short" : "damaged";
		snprintf(text, sizeof(text), "it is %s after %d whole properties", how, p_whole);
		r_problem = text;
		return ERR_FILE_CORRUPT;
	};
	p_reader->get_string(); // the type name the map was stored under
	if (p_reader->has_run_short())
		return broken(0);
	int whole = 0;
	while (true) {
		String path = p_reader->get_string();
		if (p_reader->has_run_short())
			return broken(whole);
		if (path.empty())
			return OK;
		ReadProperty property;
		property.path = path;
		Error err = p_reader->get_variant(property.value);
		if (err != OK) {
			String::Shared name = path.utf8();
			snprintf(text, sizeof(text), "the value of \"%s\" cannot be read", name.get_data());
			r_problem = text;
			return ERR_FILE_CORRUPT;
		}
		if (p_reader->has_run_short())
			return broken(whole);
		r_list.push_back(property);
		whole++;
	}
}

Error Map::load_property_list(Deserializer *p_deserializer, const String &p_source, bool p_clear_first) {
	FAIL_IF_V(!p_deserializer, ERR_INVALID_PARAMETER);
	List<ReadProperty> properties;
	String problem;
	Error err = read_property_list(p_deserializer, properties, problem);
	if (err != OK) {
		String::Shared source = p_source.utf8();
		String::Shared why = problem.utf8();
		char text[512];
		snprintf(text, sizeof(text), "%s refused: %s; the map stays as it was", source.get_data(), why.get_data());
		REPORT(text);
		return err;
	}
	if (p_clear_first)
		clear();
	for (const List<ReadProperty>::Iterator *I = properties.begin(); I; I = I->next())
		set(I->get().path, I->get().value);
	return OK;
}

Error Map::deserialize(Deserializer *p_deserializer) {
	return load_property_list(p_deserializer, "map data");
}

Error Map::replace_from(Deserializer *p_deserializer, const String &p_source) {
	return load_property_list(p_deserializer, p_source, true);
}

Error Map::load_from_file(String p_path) {
	// Held, not owned by hand: the load runs script code (a script's map
	// class, its packs' and items' scripts), whose error unwinds through
	// here and must not leave the file open.
	FileAccessHolder holder;
	FileAccess *file = holder.get();
	if (!file)
		return FAILED; // reported by create
	Error err = file->open(p_path, FileAccess::READ);
	FAIL_IF_V(err != OK, err);
	Deserializer_File deserializer(file);
	return load_property_list(&deserializer, "map file \"" + p_path + "\"");
}

} // namespace Corvelle
