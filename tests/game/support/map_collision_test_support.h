// Test support for the map's collision body.
//
// RecordingSeparator: a separator that logs every pair the table hands it
// (the two volumes, their placements and the handler) and, when `next` is
// set, passes the pair on to that table, so contacts are made as without
// it. `accepts` is what it answers the table's question with.
//
// RecordingBroadPhase: the engine's broad phase, whose separator table
// holds a RecordingSeparator first, handing every pair on to the broad
// phase's own table: a world made with it works as usual and logs each
// pair a pure-collision body hands its table.
//
// MapCollisionTest: CellMapTest with RecordingBroadPhase as the broad-phase
// creator, so every world a test makes has one; `recorder_of(world)` is its
// separator.
#pragma once

#include <vector>

#include "physics/broad_phase_basic.h"
#include "physics/physics.h"
#include "tests/game/support/cell_map_test_support.h"

class RecordingSeparator : public VolumeSeparator {
public:
	struct Pair {
		Volume *A;
		Matrix4 A_transform;
		Volume *B;
		Matrix4 B_transform;
		VolumeContactHandler *handler;
	};
	std::vector<Pair> pairs;
	bool accepts = true;
	VolumeSeparatorTable *next = nullptr;

	bool can_separate(Volume &p_A, Volume &p_B) override { return accepts; }
	void separate(Volume &p_A, const Matrix4 &p_A_transform, Volume &p_B, const Matrix4 &p_B_transform, VolumeContactHandler *p_handler) override;
};

class RecordingBroadPhase : public BroadPhaseBasic {
	VolumeSeparatorTable table;

public:
	RecordingSeparator recorder;

	VolumeSeparatorTable *get_separator_table() override { return &table; }

	static BroadPhase *create();
	RecordingBroadPhase();
};

class MapCollisionTest : public CellMapTest {
protected:
	void SetUp() override;

	static RecordingSeparator &recorder_of(Physics &p_world);
};
