// Writes the first saved inputs of the fuzz targets: small valid inputs
// made by the tests' own fixture writers, one file each, into
// <folder>/<target>/. scripts/fuzz seeds runs it over corpus/; what fuzzing
// adds later is kept beside them.
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fileio/config_file.h"
#include "fileio/iapi_db_file.h"
#include "fileio/iapi_db_sql.h"
#include "fileio/sql_client_sqlite.h"
#include "fileio/serializer_array.h"
#include "game/map.h"
#include "game/map_data.h"
#include "game/map_item_scene.h"
#include "game/variant_file.h"
#include "scene/nodes/scene_node.h"
#include "os/memory.h"
#include "tests/audio/xm_writer.h"
#include "tests/fileio/png_fixtures.h"
#include "tests/fileio/wav_fixtures.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/stored_objects.h"
#include "tests/game/support/content_pack.h"
#include "types/signals/signal_target.h"

namespace {

std::filesystem::path root;
IAPI_Persist *persist = nullptr; // the registry the seed objects live in

// Writes to root/p_target/p_name, making the folder when it is missing. A seed of the same name is
// replaced, and other files in the folder stay. The string is written by its length, so zero bytes
// inside it are kept.
void write_seed(const char *p_target, const char *p_name, const std::string &p_bytes) {
	std::filesystem::path folder = root / p_target;
	std::filesystem::create_directories(folder);
	std::ofstream out(folder / p_name, std::ios::binary | std::ios::trunc);
	out << p_bytes;
}

void png_seeds() {
	struct Seed {
		const char *name;
		PngFixture fixture;
	};
	// Each pixel string must have exactly the bytes its header implies: width times height times
	// channels, doubled for 16 bits. The 4x3 RGB image takes 36 bytes, the 2x1 16-bit gray one 4,
	// and the palette image one index for each of its 10 pixels.
	const Seed seeds[] = {
		{ "gray-3x2.png", { 3, 2, PNG_COLOR_TYPE_GRAY, 8, false, counting_bytes(3 * 2) } },
		{ "gray-alpha-2x2.png", { 2, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, counting_bytes(2 * 2 * 2) } },
		{ "rgb-4x3-interlaced.png", { 4, 3, PNG_COLOR_TYPE_RGB, 8, true, counting_bytes(4 * 3 * 3) } },
		{ "rgba-2x2.png", { 2, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, counting_bytes(2 * 2 * 4) } },
		{ "palette-5x2.png", { 5, 2, PNG_COLOR_TYPE_PALETTE, 8, false, counting_bytes(5 * 2) } },
		{ "gray-16-bit-2x1.png", { 2, 1, PNG_COLOR_TYPE_GRAY, 16, false, counting_bytes(2 * 2) } },
	};
	for (const Seed &seed : seeds) {
		std::string png = make_png(seed.fixture);
		write_seed("png_file", seed.name, png);
		write_seed("png_memory", seed.name, png);
	}
}

// Copies what the writer holds so far into a string of the same length. The string may hold zero
// bytes, so callers must go by its size and not treat it as C text.
std::string array_bytes(const SerializerArray &p_writer) {
	const DVector<Uint8> &bytes = p_writer.get_array();
	std::string out(size_t(bytes.size()), '\0');
	for (int i = 0; i < bytes.size(); i++)
		out[size_t(i)] = char(bytes[i]);
	return out;
}

// One value of every kind, and arrays of them.
std::vector<std::pair<const char *, Variant>> sample_values() {
	// Six bytes are the 2x1 RGB image made below, at three bytes a pixel. The values run from 0 to
	// 200 in steps of 40, so none wraps.
	DVector<Uint8> pixels;
	pixels.resize(6);
	for (int i = 0; i < 6; i++)
		pixels.set(i, Uint8(40 * i));
	Variant ints(Variant::INT_ARRAY, 3);
	for (int i = 0; i < 3; i++)
		ints.array_set_int(i, i - 1);
	Variant texts(Variant::STRING_ARRAY, 2);
	texts.array_set_string(0, "one");
	texts.array_set_string(1, String::from_utf8("t\xC3\xA9"));
	// The last entry is itself an array, so this value also covers nesting.
	Variant list(Variant::VARIANT_ARRAY, 3);
	list[0] = Variant(1);
	list[1] = Variant("in a list");
	list[2] = ints;
	Matrix4 m;
	m.elements[3][1] = 2.5;
	return {
		{ "bool", Variant(true) },
		{ "int", Variant(-7) },
		{ "real", Variant(0.125) },
		{ "text", Variant(String::from_utf8("caf\xC3\xA9")) },
		{ "ints", ints },
		{ "texts", texts },
		{ "list", list },
		{ "vector3", Variant(Vector3(1, -2, 3)) },
		{ "matrix4", Variant(m) },
		{ "plane", Variant(Plane(Vector3(0, 1, 0), 2)) },
		{ "rect3", Variant(Rect3(Vector3(0, 0, 0), Vector3(1, 2, 3))) },
		{ "quat", Variant(Quat(0, 0, 0, 1)) },
		{ "color", Variant(Color(1, 2, 3, 4)) },
		{ "image", Variant(Image(2, 1, Image::FORMAT_RGB, pixels)) },
	};
}

// Builds the object with an empty table of creation parameters and sets the properties afterwards,
// so they are stored as properties. Only "SharedData" has its own factory here; any other type
// name goes through the one of IAPIData.
IAPIRef make_data(const char *p_type, std::initializer_list<std::pair<const char *, Variant>> p_properties) {
	IAPIRef object = String(p_type) == "SharedData" ? SharedData::instance_func(p_type, Table<String, Variant>()) : IAPIData::instance_func(p_type, Table<String, Variant>());
	for (const auto &property : p_properties)
		object->set(property.first, property.second);
	return object;
}

void value_seeds() {
	// A new writer for each value keeps a seed down to that single value, with nothing of the one
	// before it.
	for (const auto &value : sample_values()) {
		SerializerArray writer;
		writer.add_variant(value.second);
		write_seed("variant_bytes", value.first, array_bytes(writer));
	}
	// An object that travels inside a value, holding another.
	SerializerArray writer;
	IAPIRef inner = make_data("IAPIData", { { "n", Variant(3) } });
	writer.add_variant(Variant(IObjRef(make_data("IAPIData", { { "inner", Variant(IObjRef(inner)) }, { "name", Variant("outer") } }))));
	write_seed("variant_bytes", "embedded-objects", array_bytes(writer));
}

void object_stream_seeds() {
	SerializerArray writer;
	IAPIRef object = make_data("IAPIData", {});
	for (const auto &value : sample_values())
		object->set(value.first, value.second);
	// The creation parameters come first and the properties after them, the same order
	// StoredSceneWriter writes by hand.
	object->serialize_creation_params(&writer);
	object->serialize(&writer, IAPI::PropertyInfo::USAGE_SERIALIZE);
	write_seed("object_stream", "every-kind-of-value", array_bytes(writer));
}

// Object files written by the database itself, then joined into one input
// the way the target cuts them apart.
void object_file_seeds() {
	TempDir folder;
	IAPI_DB_File *db = pool_new(IAPI_DB_File(String::from_utf8(folder.get_path().c_str())));
	// The registry is shared by all the seed makers, so the database is lent to it for this
	// function only. The block below drops its object references while the database is still set;
	// the database is then detached, and only after that deleted.
	persist->set_db(db);
	{
		IAPIRef first = make_data("IAPIData", { { "n", Variant(1) }, { "text", Variant("first") } });
		persist->save("objects/first", first);
		IAPIRef shared = make_data("SharedData", { { "color", Variant(Color(9, 8, 7, 6)) } });
		persist->save("objects/shared", shared);
		Variant both(Variant::VARIANT_ARRAY, 2);
		both[0] = Variant(IObjRef(first));
		both[1] = Variant(IObjRef(shared));
		// The holder reaches "first" twice, directly and through the array, which covers a
		// repeated reference. The object under "unstored" was never given a path of its own,
		// unlike the other two.
		IAPIRef holder = make_data("IAPIData", { { "first", Variant(IObjRef(first)) }, { "both", both }, { "unstored", Variant(IObjRef(make_data("IAPIData", { { "x", Variant(2.5) } }))) } });
		persist->save("objects/holder", holder);
	}
	std::string all;
	// The database names its files by number, so the three saves above are read back as 0, 1 and
	// 2. Another saved object needs a higher bound here. The joined input keeps them in that
	// order.
	for (int id = 0; id < 3; id++) {
		std::string file = folder.read_file(std::to_string(id));
		write_seed("object_file", ("object-" + std::to_string(id)).c_str(), file);
		all += file;
	}
	write_seed("object_file", "three-objects-referring", all);
	persist->set_db(nullptr);
	pool_delete(db);
}

void wav_seeds() {
	std::string frames8, frames16, frames24;
	// Eight frames in each format. 8-bit samples are unsigned around 128. The right 16-bit channel
	// mirrors the left in two's complement: for i = 1 they are 1000 and 64536, which reads as
	// -1000. A 24-bit sample is its low byte and then the upper 16 bits, so i = 1 gives 1 + 300 *
	// 256 = 76801.
	for (int i = 0; i < 8; i++) {
		frames8 += char(128 + 10 * i);
		frames16 += le16(unsigned(1000 * i)) + le16(unsigned(65536 - 1000 * i));
		frames24 += std::string(1, char(i)) + le16(unsigned(300 * i));
	}
	write_seed("wav_file", "mono-8-bit.wav", riff(fmt(1, 1, 22050, 8) + chunk("data", frames8)));
	write_seed("wav_file", "stereo-16-bit.wav", riff(fmt(1, 2, 44100, 16) + chunk("data", frames16)));
	// The LIST chunk stands between the format and the samples, so a reader has to step over a
	// chunk to find the data.
	write_seed("wav_file", "mono-24-bit-long-fmt-and-list.wav", riff(fmt(1, 1, 8000, 24, 2) + chunk("LIST", "INFOISFT") + chunk("data", frames24)));
}

// Modules of the XM writer: events packed and plain with the effects and
// the volume column, a pattern already in the player's form, envelopes,
// key maps, 8- and 16-bit looped samples, an instrument without samples,
// and the Amiga period table.
void xm_seeds() {
	XmModule song;
	song.channels = 3;
	// Plays pattern 0, then 1, then 0 again. Pattern 0 ends in a pattern break (effect 0xD) to row
	// 2, which exists in the four-row pattern that follows it.
	song.orders = { 0, 1, 0 };
	song.restart = 1;
	song.patterns.push_back(XmPattern()
									.with_rows(16)
									.set(0, 0, { 49, 1, 0x40, 0x4, 0x48 })
									.set(0, 1, { 56, 2, 0x65, 0x0, 0x37 })
									.set(2, 2, { 61, 1, 0xC8, 0xE, 0x93 })
									.set(4, 0, { 51, 1, 0, 0x3, 0x10 })
									.set(6, 1, { 97 })
									.set(8, 2, { 0, 0, 0, 0xA, 0x0F })
									.set(15, 0, { 0, 0, 0, 0xD, 0x02 }));
	XmPattern plain = XmPattern().with_rows(4).set(1, 0, { 60, 2, 0, 0x1, 0x20 }).set(3, 2, { 0, 0, 0, 0xF, 0x90 });
	plain.unpacked = true;
	song.patterns.push_back(plain);
	XmSample looped = xm_sample({ 0, 40, 80, 40, 0, -40, -80, -40 });
	looped.loop_type = 1;
	looped.loop_length = 8;
	// Six 16-bit values take 12 bytes. The XM format counts loops in bytes, so start 2 and length
	// 8 end at byte 10, inside the sample.
	XmSample ping_pong = xm_sample({ 0, 12000, -12000, 6000, -6000, 0 }, true);
	ping_pong.loop_type = 2;
	ping_pong.loop_start = 2;
	ping_pong.loop_length = 8;
	ping_pong.relative_note = -12;
	ping_pong.finetune = 16;
	XmInstrument first = xm_instrument({ looped, ping_pong });
	// Keys 0 to 47 play the first sample and 48 to 95 the second. XM notes count from 1, so the
	// note 49 in row 0 is key 48 and gets the ping-pong sample.
	first.key_map.assign(96, 0);
	for (int n = 48; n < 96; n++)
		first.key_map[size_t(n)] = 1;
	first.volume_envelope.points = { { 0, 64 }, { 8, 32 }, { 20, 48 }, { 40, 0 } };
	// In XM, 7 joins the bits for envelope on (1), sustain (2) and loop (4). The sustain and loop
	// fields are indices into the four points above, so they must stay below 4; here the loop runs
	// from the point at tick 8 to the one at tick 20.
	first.volume_envelope.type = 7;
	first.volume_envelope.sustain = 1;
	first.volume_envelope.loop_start = 1;
	first.volume_envelope.loop_end = 2;
	first.panning_envelope.points = { { 0, 0 }, { 16, 64 } };
	first.panning_envelope.type = 1;
	first.fadeout = 0x300;
	song.instruments.push_back(first);
	song.instruments.push_back(xm_instrument({ xm_sample({ 5, -5, 5, -5 }) }));
	write_seed("xm_module", "three-channels.xm", write_xm(song));

	// A copy, so the changes below leave the first module alone. The empty instrument is appended
	// last, which keeps the numbers the patterns use pointing at the same instruments.
	XmModule amiga = song;
	amiga.linear = false;
	amiga.tempo = 3;
	amiga.bpm = 180;
	amiga.instruments.push_back(XmInstrument());
	write_seed("xm_module", "amiga-periods.xm", write_xm(amiga));

	XmModule player_form;
	player_form.channels = 2;
	XmPattern block;
	block.packing_type = 1;
	block.has_raw = true;
	// The length is given because the block contains zero bytes; built from the literal alone, the
	// string would end after its first byte.
	block.raw = std::string("\x07\x00\x43\x31\x00\x01\x5F\x3D\x00\x20\x0E\xC2\x81\x23\xE2\x20\x60", 17);
	player_form.patterns.push_back(block);
	player_form.instruments.push_back(xm_instrument({ looped }));
	write_seed("xm_module", "player-form-pattern.xm", write_xm(player_form));
}

// A settings file written by ConfigFile itself, and the demo's.
class SettingsWriter : public SignalTarget {
public:
	ConfigFile *config = nullptr;
	// Handler of write_entry_signal, which supplies the entries when the file is saved. config
	// must be set before that. The first two entries are added before any section is named, the
	// last three under "audio".
	void write() {
		config->add_entry("iapi_db_type", "\"local\"", "");
		config->add_entry("local_db_path", "'db'", "the object files");
		config->set_section("audio");
		config->add_entry("sample_ram", "5242880", "");
		config->add_entry("sw_gain", "0.7", "");
		config->add_entry("sw_stereo", "yes", "");
	}
};

void config_seeds() {
	TempDir folder;
	FileAccess *file = FileAccess::create();
	{
		// The config works on the file object, so this block ends its life before the file is
		// deleted. The text is read back only after both are gone.
		ConfigFile config(file);
		SettingsWriter writer;
		writer.config = &config;
		config.set_path(String::from_utf8((folder / "game.cfg").c_str()));
		config.write_entry_signal.connect(Method(&writer, &SettingsWriter::write));
		config.save();
	}
	pool_delete(file);
	write_seed("config_file", "written.cfg", folder.read_file("game.cfg"));
	// A file that cannot be opened reads as no bytes, so the seed would then be empty.
	std::ifstream in(DEMO_CONFIG, std::ios::binary);
	write_seed("config_file", "demo-game.cfg", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
}

// The reader tests' documents, for the reader and the importer.
void collada_seeds() {
	// Looks at the folder's direct entries only and keeps their file names. The same text goes to
	// both targets, so a document added to the tests becomes a seed of each on the next run.
	for (const std::filesystem::directory_entry &entry : std::filesystem::directory_iterator(COLLADA_TEST_DATA)) {
		std::ifstream in(entry.path(), std::ios::binary);
		std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		write_seed("collada_document", entry.path().filename().c_str(), text);
		write_seed("collada_import", entry.path().filename().c_str(), text);
	}
}

// Stored scenes in the stored-object form, written field by field (the
// seeds need no scene classes): owned nodes travel inside the data as
// objects of "Node" and "SceneNode", the way the database stores them.
class StoredSceneWriter {
	// Holds pairs of path and value without the closing empty string. That end mark is added by
	// whoever uses the data, object() or input(), so one record can be placed inside others or
	// stand as the whole scene.
	SerializerArray writer;

public:
	// An object travelling inside a value, with the properties given.
	StoredSceneWriter &object(const char *p_path, const char *p_type, const StoredSceneWriter &p_properties) {
		writer.add_string(p_path);
		writer.add_uint8(Uint8(Variant::IOBJ));
		writer.add_uint8(2);
		writer.add_string(p_type);
		writer.add_string(""); // no creation parameters
		// The type name appears twice: before the creation parameters and again before the
		// properties, each list ending with an empty string. A "Node" holding only a name
		// therefore comes out as path, kind byte, 2, "Node", "", "Node", "name", its value, "".
		writer.add_string(p_type);
		const DVector<Uint8> &inner = p_properties.writer.get_array();
		inner.lock();
		for (int i = 0; i < inner.size(); i++)
			writer.add_uint8(inner.data()[i]);
		inner.unlock();
		writer.add_string("");
		return *this;
	}
	StoredSceneWriter &value(const char *p_path, const Variant &p_value) {
		writer.add_string(p_path);
		writer.add_variant(p_value);
		return *this;
	}
	// The whole input: the kind byte, the creation parameters, then the
	// scene's own data.
	std::string input(const StoredSceneWriter &p_params) const {
		// The size written ahead of the parameters includes their end mark, so the mark is joined
		// to them before the length is taken. Without parameters, the block is the mark alone.
		SerializerArray end;
		end.add_string("");
		std::string params_bytes = array_bytes(p_params.writer) + array_bytes(end);
		std::string data = array_bytes(writer);
		SerializerArray head;
		head.add_string("SceneNode");
		SerializerArray tail;
		tail.add_string("");
		uint32_t size = uint32_t(params_bytes.size());
		// In order: a zero kind byte, four size bytes in the machine's own byte order, the
		// parameters, the type name, the scene's data and its end mark.
		return std::string(1, '\0') + std::string(reinterpret_cast<const char *>(&size), 4) + params_bytes + array_bytes(head) + data + array_bytes(tail);
	}
};

void scene_seeds() {
	const StoredSceneWriter none;
	StoredSceneWriter b;
	b.value("name", "b");
	StoredSceneWriter a;
	a.value("name", "a");
	StoredSceneWriter level;
	// A child's path runs through its parent, so "a" is written before "a/b". The script is an
	// empty object reference.
	level.value("name", "level").object("_childs_/a", "Node", a).object("_childs_/a/b", "Node", b).value("script", Variant(IObjRef()));
	write_seed("scene_restore", "level-with-a-and-b", level.input(none));

	StoredSceneWriter x;
	x.value("name", "x");
	StoredSceneWriter inner;
	inner.value("name", "inner").object("_childs_/x", "Node", x);
	StoredSceneWriter house;
	// The second object goes below "x", a node that the inner scene's own data brings in, so
	// "inner" has to come first. Its path ends in "y" while its stored name is "b".
	house.value("name", "house").object("_childs_/inner", "SceneNode", inner).object("_childs_/inner/x/y", "Node", b);
	write_seed("scene_restore", "scene-inside-a-scene", house.input(none));

	StoredSceneWriter refused;
	// The bytes are well formed; the paths and values are the odd part. In turn: a path going up
	// through "..", a parent that is not there, a number where a child belongs, and a path through
	// "~".
	refused.object("_childs_/../out", "Node", a).object("_childs_/missing/y", "Node", b).value("_childs_/n", Variant(5)).object("_childs_/~/z", "Node", x);
	write_seed("scene_restore", "refused-paths", refused.input(none));

	StoredSceneWriter from;
	// The reference belongs to the creation parameters, not to the properties, so it is passed as
	// the argument and the scene's own data stays empty.
	from.value("instance_from", Variant(3));
	write_seed("scene_restore", "instance-of-a-missing-scene", none.input(from));
}

// Variable files as VariantFile writes them: every sample value under its
// name, a map cache's kind of file, and one without variables.
void variant_file_seeds() {
	TempDir folder;
	// Each call starts from a new VariantFile, so no variable carries over from the seed before.
	// The file is written to the temporary folder and read back, which makes the seed the exact
	// bytes that save produced.
	auto save = [&](const char *p_name, const std::vector<std::pair<const char *, Variant>> &p_vars) {
		Corvelle::VariantFile file;
		for (const auto &var : p_vars)
			file.set_var(var.first, var.second);
		String path = String::from_utf8((folder / p_name).c_str());
		file.save(path);
		write_seed("variant_file", p_name, folder.read_file(p_name));
	};
	save("every-value", sample_values());
	DVector<Uint8> map;
	for (int i = 0; i < 24; i++)
		map.push_back(Uint8(i * 7));
	Variant bytes;
	bytes.set_byte_array(map);
	save("map-cache-entry", { { "id", Variant(12) }, { "name", Variant("Maze") }, { "map", bytes } });
	save("one-int", { { "id", Variant(7) } });
	save("empty", {});
}

// Map files as maps save them, over the database the map_file target
// makes: the test pack "/packs/test" and the skybox "/skies/blue".
void map_file_seeds() {
	TempDir folder;
	register_test_pack_types(persist);
	// Locals are destroyed in reverse order: the database goes before its client, and the client
	// before the folder that holds its file. The schema has to exist before anything is stored.
	SQL_Client_SQLite client(String::from_utf8((folder / "objects.db").c_str()));
	IAPI_DB_SQL db(&client);
	db.create_schema(IAPI_DB_SQL::SCHEMA_SQLITE);
	persist->set_db(&db);
	{
		store_test_pack(persist, &db, "packs/test", 3, 2);
		IRef<SceneNode> sky = pool_new(SceneNode);
		persist->save("skies/blue", sky);
		// Made before the pack loads its map data and deleted only after the last map is saved.
		Corvelle::MapData *map_data = pool_new(Corvelle::MapData);
		IAPIRef pack = persist->load(String("packs/test"));
		pack->call("load_map_data", List<Variant>());
		auto save = [&](const char *p_name, const IRef<Corvelle::Map> &p_map) {
			p_map->serialize_to_file(String::from_utf8((folder / p_name).c_str()));
			write_seed("map_file", p_name, folder.read_file(p_name));
		};
		// A new map with a parent node for its items already set. The arguments are floors,
		// columns and rows, so the calls below must keep their cells within those sizes.
		auto new_map = [](int p_floors, int p_columns, int p_rows) {
			IRef<Corvelle::Map> map = IRef<Corvelle::Map>(pool_new(Corvelle::Map(2, 2, p_floors, p_columns, p_rows)));
			map->set_item_parent(IRef<Node>(pool_new(Node)));
			return map;
		};
		save("empty", new_map(1, 3, 4));

		IRef<Corvelle::Map> map = new_map(2, 6, 5);
		// Spreads six cells over both floors, one in each of the six columns, with rows 0, 2, 4,
		// 1, 3, 0. For i = 3 the cell lies on floor 1 at column 3, row 1, with theme 0, flags 27
		// and orientation 3.
		for (int i = 0; i < 6; i++) {
			Corvelle::Cell cell;
			cell.floor_theme = Uint16(i % 3);
			cell.floor_flags = Uint8(i * 9 % 64);
			cell.floor_orientation = Uint8(i % 4);
			map->get_floor(i % 2)->set_cell(i, (i * 2) % 5, &cell);
		}
		for (int i = 0; i < 2; i++) {
			IRef<Corvelle::MapItemScene> scene = pool_new(Corvelle::MapItemScene);
			// Loads the stored item into the scene object just made, finding it by the ID of its
			// path, "packs/test/items/0" and then "packs/test/items/1".
			persist->load(db.get_ID(String("packs/test/items/") + String::num(i)), scene);
			Corvelle::Item item;
			item.node = scene;
			item.content_pack = pack;
			item.orientation = i + 1;
			// The items land on floor 0 at column 3, row 4 and on floor 1 at column 4, row 3, both
			// inside the 6 by 5 map.
			map->add_item(i, 3 + i, 4 - i, item);
		}
		map->set_skybox(sky);
		map->set("name", Variant("Seed"));
		map->set("description", Variant("cells, items and a skybox"));
		map->set("song", Variant("res://songs/seed.xm"));
		save("cells-items-skybox", map);
		pool_delete(map_data);
	}
	// The registry outlives this function and the database does not, so it must let go of it
	// before the locals are destroyed.
	persist->set_db(nullptr);
}

} // namespace

int main(int p_argc, char **p_argv) {
	if (p_argc != 2) {
		fprintf(stderr, "usage: %s FOLDER\n", p_argv[0]);
		return 2;
	}
	root = p_argv[1];
	// Must come before the seed makers, which allocate from the pools and open files through the
	// registered drivers.
	start_engine();
	// Starts without a database. The seed makers that need one set their own and clear it again,
	// so each finds the registry detached. The stored types are registered once, before any object
	// is made.
	persist = new IAPI_Persist(nullptr);
	register_stored_types(persist);
	png_seeds();
	value_seeds();
	object_stream_seeds();
	object_file_seeds();
	collada_seeds();
	wav_seeds();
	config_seeds();
	xm_seeds();
	scene_seeds();
	variant_file_seeds();
	map_file_seeds();
	return 0;
}
