#include <gtest/gtest.h>

#include "animation/animation.h"
#include "tests/types/iapi/iobj_test_support.h"

class AnimationTest : public IObjTest {};

TEST_F(AnimationTest, IsAnEmptyIapiNamedAnimation) {
	IRef<Animation> animation;
	animation.create();
	ASSERT_FALSE(animation.is_null());
	EXPECT_EQ(animation->get_type(), "Animation");
	EXPECT_EQ(Animation::get_type_static(), "Animation");
	for (const char *type : { "Animation", "IAPI", "IObj" })
		EXPECT_TRUE(animation->is_type(type)) << type;
	EXPECT_FALSE(animation->is_type("animation"));

	List<IAPI::PropertyInfo> properties;
	animation->get_property_list(&properties);
	EXPECT_EQ(properties.size(), 0);

	// Through the handles the object model uses, the safe cast keeps it.
	IAPIRef as_iapi = animation;
	IRef<Animation> back = as_iapi;
	EXPECT_EQ(back.ptr(), animation.ptr());
}
