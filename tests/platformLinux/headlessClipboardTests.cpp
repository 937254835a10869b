/*
 * Checks that clipboard calls fail softly while DISPLAY is unset, and that such a failure does not
 * keep Platform::init() from reaching an X server started afterwards.
 */
#include "platform/platformClipboard.h"
#include "platform/platformProcess.h"
#include "platformLinux/linuxWindow.h"
#include "console/consoleTestEnvironment.h"
#include "testing/xvfbDisplay.h"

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

TEST(HeadlessClipboard, APlatformStartedLaterFindsADisplayThatCameUpSince)
{
   unsetenv("DISPLAY");
   LinuxWindow::closeDisplay();
   // Fails before the server exists, so the later success shows that the failure was not
   // remembered.
   EXPECT_FALSE(Platform::setClipboard("text"));
   XvfbDisplay xvfb;
   ASSERT_TRUE(xvfb.start());
   consoleTest::start();
   Platform::init();
   EXPECT_NE(LinuxWindow::getDisplay(), nullptr);
   Platform::shutdown();
}
