/*
 * Puts a logging separator in front of the broad phase's own table, so a test can read which
 * volume pairs were handed over while contacts come out as usual.
 */
#include "tests/game/support/map_collision_test_support.h"

void RecordingSeparator::separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) {
	pairs.push_back({ &p_A, p_A_transform, &p_B, p_B_transform, p_handler });
	if (next)
		next->separate(p_A, p_A_transform, p_B, p_B_transform, p_handler);
}

BroadPhase *RecordingBroadPhase::create() {
	return pool_new(RecordingBroadPhase);
}

RecordingBroadPhase::RecordingBroadPhase() {
	// The qualified call gets the base class's table. The override would return `table`, which
	// holds the recorder itself, and a pair would be passed round without end.
	recorder.next = BroadPhaseBasic::get_separator_table();
	table.register_separator(&recorder);
}

void MapCollisionTest::SetUp() {
	CellMapTest::SetUp();
	BroadPhase::create_func = &RecordingBroadPhase::create;
}

// The cast is valid only for worlds whose broad phase came from the creator set in SetUp.
RecordingSeparator &MapCollisionTest::recorder_of(Physics &p_world) {
	return static_cast<RecordingBroadPhase *>(p_world.get_broad_phase())->recorder;
}
