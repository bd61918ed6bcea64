// Run with QT_FONT_DPI=120: the frame's rows scale with the screen's pixels per inch.

#include "module/listframe/Base_ListFrame.h"
#include "platform/ui/Screen.h"

#include <gtest/gtest.h>

TEST(ListFrameDpi, RowsAre22PixelsAt120DotsPerInch)
{
    ASSERT_EQ(plat::Screen::pixelsPerInch(), 120);
    duredoz::TBaseListFrame frame;
    EXPECT_EQ(frame.DBGridEh1()->defaultRowHeight(), 22);
}
