#include "platform/platformClipboard.h"
#include "platformLinux/linuxWindow.h"

#include <gtest/gtest.h>

#include <cstdlib>

TEST(HeadlessClipboard, WithoutADisplayTheClipboardDoesNotOpen)
{
   unsetenv("DISPLAY");
   LinuxWindow::closeDisplay();
   EXPECT_FALSE(Platform::setClipboard("text"));
   EXPECT_STREQ(Platform::getClipboard(), "");
   EXPECT_EQ(LinuxWindow::openedDisplay(), nullptr);
}
