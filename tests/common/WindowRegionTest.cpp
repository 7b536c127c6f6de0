/*
 * Checks that ResetWindowRegion removes a widget's mask, so that the whole 40 by 30 window shows
 * again, and that it accepts a null pointer.
 */
#include "controls/WindowRegion.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(ResetWindowRegion, WindowGetsItsRectangleBack)
{
    QWidget window;
    window.resize(40, 30);
    window.setMask(QRegion(0, 0, 10, 10));
    ResetWindowRegion(&window);
    EXPECT_TRUE(window.mask().isEmpty());
    ResetWindowRegion(nullptr);
}
