#include "ui/runtime.h"
#include <gtest/gtest.h>
TEST(Runtime, Placeholder) { EXPECT_EQ(rt::toFloat("1"), 1.0f); }
