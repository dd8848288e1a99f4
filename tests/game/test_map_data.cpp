/*
 * Checks the table of floor models and the list of content packs that MapData keeps, and its life
 * as a singleton. Packs and models share one numbering: a pack's entry holds the slot its first
 * model will take, so a pack has to be added before its models. The helpers build the input in
 * that order, and the tests then compare slot numbers, counts and stored fields. Calls that should
 * fail run under a ReportRecorder, which shows that the failure was reported as well as what was
 * returned.
 */
#include "game/map_data.h"

#include "render/renderer.h"
#include "tests/game/support/map_test_support.h"
#include "tests/support/report_recorder.h"

using namespace Corvelle;

namespace {

// A pack object: MapData only keeps and compares its handles.
IRef<IAPI> make_pack() {
	return IRef<IAPI>(pool_new(IAPI_Layer));
}

// A model that a pack would register as its floor p_number.
FloorThemeModel model(int p_pack, int p_number) {
	FloorThemeModel m;
	m.content_pack = p_pack;
	m.floor_index = p_number;
	m.floor_type = TYPE_HALF_BLOCK;
	m.lod_texture_index = 17;
	m.color = Color(10, 20, 30);
	return m;
}

// Registers p_pack and p_floors models, as a pack's "load_map_data" does.
void register_pack(MapData *p_data, const IRef<IAPI> &p_pack, int p_floors) {
	// The pack goes in first, so its entry records the next free slot and the count less one is
	// its own position for the models that follow.
	p_data->add_content_pack(p_pack);
	for (int i = 0; i < p_floors; i++)
		p_data->add_floor(model(p_data->get_content_pack_count() - 1, i));
}

} // namespace

TEST_F(MapDataTest, ANewMapDataLoadsTheAtlasAndHoldsNothing) {
	MapData *data = pool_new(MapData);
	EXPECT_EQ(MapData::get_singleton(), data);
	EXPECT_EQ(renderer->calls, (std::vector<std::string>{ "create_texture()", "load(res://textures/floor_lod.png, 22)" }));
	EXPECT_FALSE(data->get_floor_lod().is_null());
	EXPECT_EQ(data->get_floor_count(), 0);
	EXPECT_EQ(data->get_content_pack_count(), 0);

	ReportRecorder recorder;
	// With no models even slot 0 is out of range; the call reports it and still returns a usable
	// reference, to a model with null handles and zero numbers.
	const FloorThemeModel &none = data->get_floor(0);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Index p_theme out of size (last_floor+1)." }));
	EXPECT_TRUE(none.model.is_null() && none.lod.is_null() && none.editor_model.is_null() && none.volume.is_null());
	EXPECT_EQ(none.content_pack, 0);
	EXPECT_EQ(none.floor_index, 0);
	EXPECT_EQ(none.floor_type, 0);
	EXPECT_EQ(none.lod_texture_index, 0);
	EXPECT_EQ(none.color, Color(0, 0, 0, 255));
	pool_delete(data);
}

TEST_F(MapDataTest, WithoutARendererThereIsNoAtlas) {
	pool_delete(renderer);
	renderer = nullptr;
	// Recording starts before the construction because the constructor itself asks for the atlas
	// and reports the lack of a renderer.
	ReportRecorder recorder;
	MapData *data = pool_new(MapData);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' !renderer ' failed. returned: IRef<Texture>()" }));
	EXPECT_TRUE(data->get_floor_lod().is_null());
	EXPECT_EQ(MapData::get_singleton(), data);
	pool_delete(data);
}

TEST_F(MapDataTest, OneMapDataIsTheSingletonUntilItGoes) {
	MapData *first = pool_new(MapData);
	{
		ReportRecorder recorder;
		MapData *second = pool_new(MapData);
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' singleton != 0 ' failed." }));
		EXPECT_EQ(MapData::get_singleton(), first);
		// The destructor of a MapData that never became the singleton must leave the pointer to
		// the first one alone.
		pool_delete(second);
		EXPECT_EQ(MapData::get_singleton(), first) << "a refused MapData takes nothing with it";
	}
	pool_delete(first);
	EXPECT_EQ(MapData::get_singleton(), nullptr) << "no dangling singleton";

	MapData *next = pool_new(MapData);
	EXPECT_EQ(MapData::get_singleton(), next);
	pool_delete(next);
}

TEST_F(MapTest, PacksTakeConsecutiveSlotsFromTheirFirst) {
	IRef<IAPI> a = make_pack();
	IRef<IAPI> b = make_pack();
	IRef<IAPI> stranger = make_pack();

	map_data->add_content_pack(a);
	EXPECT_EQ(map_data->add_floor(model(0, 0)), 0);
	EXPECT_EQ(map_data->add_floor(model(0, 1)), 1);
	EXPECT_EQ(map_data->add_floor(model(0, 2)), 2);
	// Three slots are taken by now, so this pack starts at 3 and its four models fill slots 3 to
	// 6.
	register_pack(map_data, b, 4);

	EXPECT_EQ(map_data->get_floor_count(), 7);
	EXPECT_EQ(map_data->get_content_pack_count(), 2);
	EXPECT_EQ(map_data->get_pack_index(a), 0);
	// The answer is the pack's first slot, not its position in the list, which is 1.
	EXPECT_EQ(map_data->get_pack_index(b), 3);
	EXPECT_EQ(map_data->get_pack_index(stranger), -1);
	// First slot 3 plus number 2 within the pack gives 5.
	EXPECT_EQ(map_data->get_floor_index(1, 2), 5);
	EXPECT_EQ(map_data->get_floor_index(0, 40), 40) << "the number within the pack is not checked";
	EXPECT_EQ(map_data->get_content_pack(1).get_shared(), b.get_shared());

	const FloorThemeModel &slot = map_data->get_floor(5);
	EXPECT_EQ(slot.content_pack, 1);
	EXPECT_EQ(slot.floor_index, 2);
	EXPECT_EQ(slot.floor_type, TYPE_HALF_BLOCK);
	EXPECT_EQ(slot.lod_texture_index, 17);
	EXPECT_EQ(slot.color, Color(10, 20, 30));

	// The same pack twice has two entries; the first answers.
	map_data->add_content_pack(a);
	EXPECT_EQ(map_data->get_content_pack_count(), 3);
	EXPECT_EQ(map_data->get_pack_index(a), 0);
	// So do two null handles.
	map_data->add_content_pack(IRef<IAPI>());
	// The null handle was added when seven models were stored, so it is found like a pack and
	// answers 7 instead of -1.
	EXPECT_EQ(map_data->get_pack_index(IRef<IAPI>()), 7);
}

TEST_F(MapTest, LookupsOutsideThePackListReport) {
	register_pack(map_data, make_pack(), 1);
	register_pack(map_data, make_pack(), 1);
	// Two packs make 0 and 1 valid, so these are the nearest positions outside on either side.
	for (int pack : { 2, -1 }) {
		SCOPED_TRACE(pack);
		ReportRecorder recorder;
		EXPECT_EQ(map_data->get_floor_index(pack, 0), -1);
		EXPECT_TRUE(map_data->get_content_pack(pack).is_null());
		EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Index p_pack out of size (packs.size()).", "Index p_which out of size (packs.size())." }));
	}
	ReportRecorder recorder;
	EXPECT_TRUE(map_data->get_floor(2).model.is_null());
	EXPECT_TRUE(map_data->get_floor(-1).model.is_null());
	EXPECT_EQ(recorder.count(), 2u);
}

TEST_F(MapTest, TheTableHoldsOneModelFewerThanItsSlots) {
	// With n models last_floor is n - 1, so the check in add_floor refuses the next one once n
	// reaches MAX_FLOORS - 1.
	for (int i = 0; i < MapData::MAX_FLOORS - 1; i++)
		ASSERT_EQ(map_data->add_floor(model(0, i)), i);
	ReportRecorder recorder;
	EXPECT_EQ(map_data->add_floor(model(0, 0)), -1);
	EXPECT_EQ(recorder.messages(), (std::vector<std::string>{ "Condition ' last_floor + 1 >= MAX_FLOORS - 1 ' failed. returned: -1" }));
	EXPECT_EQ(map_data->get_floor_count(), MapData::MAX_FLOORS - 1);
	// The last model accepted is still in place; the refused one carried number 0.
	EXPECT_EQ(map_data->get_floor(MapData::MAX_FLOORS - 2).floor_index, MapData::MAX_FLOORS - 2);
}

TEST_F(MapTest, ClearEmptiesTheSlotsAndKeepsThePacks) {
	IRef<IAPI> a = make_pack();
	register_pack(map_data, a, 2);
	IRef<Mesh> mesh = renderer->create_mesh();
	FloorThemeModel with_mesh = model(0, 2);
	with_mesh.model = mesh;
	// Counted after with_mesh took its reference, so the only change add_floor can make is the one
	// held by the slot.
	int held = mesh.get_shared()->refcount;
	map_data->add_floor(with_mesh);
	EXPECT_EQ(mesh.get_shared()->refcount, held + 1);

	map_data->clear();
	EXPECT_EQ(mesh.get_shared()->refcount, held) << "the slot let its mesh go";
	EXPECT_EQ(map_data->get_floor_count(), 0);
	EXPECT_EQ(map_data->get_content_pack_count(), 1);
	// Numbering restarts at slot 0, and the number 9 tells this model from the one with number 0
	// that was there before the clear.
	EXPECT_EQ(map_data->add_floor(model(0, 9)), 0);
	EXPECT_EQ(map_data->get_floor(0).floor_index, 9);
	// The clear leaves the pack's recorded first slot as it was.
	EXPECT_EQ(map_data->get_pack_index(a), 0);

	// A pack registered after the clear starts behind the new slot.
	IRef<IAPI> b = make_pack();
	register_pack(map_data, b, 1);
	EXPECT_EQ(map_data->get_pack_index(b), 1);
}
