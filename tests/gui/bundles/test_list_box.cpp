#include <gtest/gtest.h>

#include <string>

#include "gui/bundles/list_box.h"
#include "gui/widgets/list.h"
#include "gui/widgets/scroll_bar.h"
#include "tests/gui/support/widget_fixture.h"
#include "tests/support/test_text.h"

using namespace GUI;

class ListBoxTest : public WidgetTest {
protected:
	void SetUp() override {
		WidgetTest::SetUp();
		root->set_size(Point(400, 300));
	}
	// The box's scroll bar: its child that is not the list.
	static ScrollBar *bar_of(ListBox *p_box) {
		for (Container::ChildIterator it = p_box->first_child(); it.frame; it = p_box->next_child(it)) {
			if (it.frame != p_box->get_list())
				return static_cast<ScrollBar *>(it.frame);
		}
		return nullptr;
	}
	// The texts of the rows the list draws, first to last.
	Lines rows_shown(List *p_list) {
		Lines rows;
		for (const std::string &text : texts_of(drawn(p_list, p_list->get_size_cache())))
			rows.push_back(text.substr(text.find(' ') + 1, 3));
		return rows;
	}
};

TEST_F(ListBoxTest, TheBarScrollsTheListThroughOneRange) {
	// Ten rows of 18 between frames of 2.
	ListBox *box = put(make<ListBox>(), Rect(0, 0, 150, 184));
	List *list = box->get_list();
	ScrollBar *bar = bar_of(box);
	ASSERT_TRUE(list && bar);
	EXPECT_EQ(list->get_range(), bar->get_range());
	for (int i = 0; i < 100; i++)
		list->add_string(((i < 10 ? "i0" : "i") + std::to_string(i)).c_str());
	settle();
	RangeBase *range = bar->get_range();
	EXPECT_EQ(range->get_min(), 0);
	EXPECT_EQ(range->get_max(), 100);
	EXPECT_EQ(range->get_page(), 10);
	EXPECT_EQ(range->get_step(), 1);

	// The grabber sits at the bar's top; dragged far below it ends at the
	// end of the range.
	Point top = bar->get_global_pos() + Point(bar->get_size_cache().x / 2, 8);
	press(top);
	move(top + Point(0, 400));
	release(top + Point(0, 400));
	EXPECT_EQ(range->get(), 90);
	Lines rows = rows_shown(list);
	ASSERT_EQ(rows.size(), 10u);
	EXPECT_EQ(rows.front(), "i90");
	EXPECT_EQ(rows.back(), "i99");

	// The wheel over the list moves four rows.
	press(Point(20, 20), BUTTON_WHEEL_UP);
	release(Point(20, 20), BUTTON_WHEEL_UP);
	EXPECT_EQ(range->get(), 86);
	EXPECT_EQ(rows_shown(list).front(), "i86");
}
