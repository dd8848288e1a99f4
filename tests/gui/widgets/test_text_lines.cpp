/*
 * Checks TextLines by giving the same edits to a std::vector and comparing the two. The random
 * test compares sizes and character counts after each step, while the others cover indices without
 * a row, clearing, and a block refused by the pool, whose counters they read or set around a
 * single insert.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "gui/widgets/text_lines.h"
#include "tests/support/pool_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

class TextLinesTest : public FailingPoolTest {
protected:
	static std::vector<std::string> rows_of(const TextLines &p_lines) {
		std::vector<std::string> rows;
		for (int i = 0; i < p_lines.size(); i++)
			rows.push_back(utf8_of(p_lines.get(i)));
		return rows;
	}
	// Adds up bytes, which equals the number of characters only because the tests use ASCII
	// letters.
	static Sint64 chars_of(const std::vector<std::string> &p_rows) {
		Sint64 count = 0;
		for (const std::string &row : p_rows)
			count += Sint64(row.size());
		return count;
	}
};

TEST_F(TextLinesTest, EditsAnywhereMatchAPlainList) {
	// Insertions, removals and changes at random places, the gap moving
	// back and forth and the buffer growing, against a std::vector.
	std::mt19937 random(7);
	TextLines lines;
	std::vector<std::string> model;
	for (int step = 0; step < 3000; step++) {
		int size = int(model.size());
		std::string text(random() % 5, char('a' + step % 26));
		switch (random() % 4) {
			case 0:
			case 1: {
				// There are size + 1 choices, so a row can also go after the last one, and an
				// empty list still has index 0.
				int at = int(random() % (size + 1));
				ASSERT_TRUE(lines.insert(at, text.c_str()));
				model.insert(model.begin() + at, text);
				break;
			}
			case 2:
				if (size) {
					int at = int(random() % size);
					lines.remove(at);
					model.erase(model.begin() + at);
				}
				break;
			case 3:
				if (size) {
					int at = int(random() % size);
					// take() leaves the row in its place for set() to fill again; a lost row or a
					// text counted twice would fail the checks below.
					String row = lines.take(at);
					row += "z";
					lines.set(at, row);
					model[at] += "z";
				}
				break;
		}
		ASSERT_EQ(lines.size(), int(model.size()));
		ASSERT_EQ(lines.get_char_count(), chars_of(model)) << step;
		// Comparing every row is the costly check, so it runs on each 64th step only.
		if (step % 64 == 0) {
			ASSERT_EQ(rows_of(lines), model) << step;
		}
	}
	EXPECT_EQ(rows_of(lines), model);
}

TEST_F(TextLinesTest, IndicesWithoutARowChangeNothing) {
	TextLines lines;
	EXPECT_FALSE(lines.insert(1, "a")); // past the end
	EXPECT_FALSE(lines.insert(-1, "a"));
	ASSERT_TRUE(lines.insert(0, "ab"));
	ASSERT_TRUE(lines.insert(1, "c"));
	lines.remove(2);
	lines.remove(-1);
	lines.set(5, "x");
	EXPECT_EQ(utf8_of(lines.take(9)), "");
	EXPECT_EQ(utf8_of(lines.get(2)), "");
	EXPECT_EQ(utf8_of(lines.get(-1)), "");
	EXPECT_EQ(rows_of(lines), std::vector<std::string>({ "ab", "c" }));
	EXPECT_EQ(lines.get_char_count(), 3);

	lines.clear();
	EXPECT_EQ(lines.size(), 0);
	EXPECT_EQ(lines.get_char_count(), 0);
	int before = pool->allocations;
	ASSERT_TRUE(lines.insert(0, String())); // the kept buffer has room
	EXPECT_EQ(pool->allocations, before);
}

TEST_F(TextLinesTest, ARefusedGrowthLeavesTheRowsAsTheyWere) {
	TextLines lines;
	std::vector<std::string> model;
	// i / 2 gives 0, 0, 1, 1, 2, 2, 3, 3, so most rows land between others. Eight rows fill the
	// buffer, and a ninth needs a new block.
	for (int i = 0; i < 8; i++) {
		ASSERT_TRUE(lines.insert(i / 2, "r"));
		model.insert(model.begin() + i / 2, "r");
	}
	pool->fail_from = pool->allocations; // the next block is refused
	EXPECT_FALSE(lines.insert(3, "new"));
	pool->fail_from = -1;
	EXPECT_EQ(rows_of(lines), model);
	EXPECT_EQ(lines.get_char_count(), 8);
	lines.remove(0);
	model.erase(model.begin());
	EXPECT_TRUE(lines.insert(3, "new")); // room again, without a block
	model.insert(model.begin() + 3, "new");
	EXPECT_EQ(rows_of(lines), model);
}
