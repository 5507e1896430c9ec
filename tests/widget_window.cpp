#include "app/form1.h"
#include <gtest/gtest.h>
TEST(Window, Opens) { Form1 f; f.load(); EXPECT_EQ(f.windowTitle(), QStringLiteral("Велинора")); }
