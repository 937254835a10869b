// The demonstration game's circling object as a person sees it: the game's
// own script (game/circling.cs) makes the object and the map; the game is
// its own server through a local connection, frames are drawn in the
// engine's window on a private Xvfb and read back. The test moves the clocks
// and runs both process lists and the connections itself.
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "gameScript.h"
#include "gui/guiRenderTestSupport.h"
#include "platform/platformTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
   const U32 GhostBorder = 0x2828DC;   // the ghost mark's frame
   const U32 ServerFill = 0x969696;    // the server mark

   class CirclingDemoTest : public GuiRenderTest
   {
   protected:
      void SetUp() override
      {
         GuiRenderTest::SetUp();
         NetConnection::initVariables();
         std::string script = gameScript("circling.cs");
         ASSERT_FALSE(script.empty());
         eval(script);
         // Twice the game's scale, and the marks placed every frame.
         eval("$Circle::pixels = 14; $Circle::updateTime = 4;"
              "startCircling();"
              "new GameConnection(ServerConnection);"
              "$error = ServerConnection.connectLocal();"
              "LocalClientConnection.activateGhosting();"
              "circleBuildMap();"
              "circleUpdate();");
         ASSERT_EQ(Con::getVariableString("$error"), std::string(""));
         ASSERT_NE(map = find<GuiControl>("CircleMap"), nullptr);
      }

      void TearDown() override
      {
         NetConnection::setServerConnection(nullptr);
         GuiRenderTest::TearDown();
      }

      /// Frames of ms milliseconds as the game runs them.
      void run(U32 milliseconds, U32 ms)
      {
         for (U32 done = 0; done < milliseconds; done += ms)
         {
            Platform::advanceTime(ms);
            serverProcess(ms);
            NetConnection::processServerSide();
            Sim::advanceTime(ms);
            clientProcess(ms);
            NetConnection::processClientSide();
         }
      }

      void draw() { frame([&] { map->render(map->getPosition(), RectI(0, 0, mWidth, mHeight)); }); }

      /// Where the server's mark is drawn, with the ghost's (drawn over it
      /// when they meet) hidden for the frame.
      bool findServerMark(F32 &x, F32 &y)
      {
         eval("CircleGhostMark.setVisible(false);");
         draw();
         bool found = findColour(ServerFill, x, y);
         eval("CircleGhostMark.setVisible(true);");
         draw();
         return found;
      }

      /// The centre of the pixels of one colour inside the map; false when
      /// there are none.
      bool findColour(U32 colour, F32 &x, F32 &y) const
      {
         const Point2I origin = map->getPosition();
         const Point2I extent = map->getExtent();
         F32 sx = 0, sy = 0;
         int count = 0;
         for (S32 j = origin.y; j < origin.y + extent.y; j++)
            for (S32 i = origin.x; i < origin.x + extent.x; i++)
               if (at(i, j) == colour)
                  sx += F32(i), sy += F32(j), count++;
         if (!count)
            return false;
         x = sx / F32(count);
         y = sy / F32(count);
         return true;
      }

      GuiControl *map = nullptr;
   };
}

TEST_F(CirclingDemoTest, GhostMarkMovesEveryFrameWhileTheServerMarkStepsByTicks)
{
   run(512, 8);
   ASSERT_NE(std::atoi(Con::evaluateText("return circleGhost();")), 0);
   F32 ghostX = 0, ghostY = 0, serverX = 0, serverY = 0;
   ASSERT_TRUE(findServerMark(serverX, serverY));
   ASSERT_TRUE(findColour(GhostBorder, ghostX, ghostY));
   // Both on the circle of 8 units (14 pixels each) round the map's middle.
   const Point2I origin = map->getPosition();
   F32 middle = 4 + 9 * 14;
   auto radius = [&](F32 x, F32 y) {
      F32 dx = x - (origin.x + middle), dy = y - (origin.y + middle);
      return std::sqrt(dx * dx + dy * dy);
   };
   EXPECT_NEAR(radius(ghostX, ghostY), 112.0f, 3.0f);
   EXPECT_NEAR(radius(serverX, serverY), 112.0f, 3.0f);

   // Within one server tick the server's mark stays; the ghost's moves on
   // with every 8 ms frame, about two pixels at a time.
   ASSERT_EQ(serverProcessList.getTotalTime() % 32, 0u);
   F32 lastX = ghostX, lastY = ghostY;
   for (int i = 0; i < 3; i++)
   {
      run(8, 8);
      F32 x = 0, y = 0, sx = 0, sy = 0;
      ASSERT_TRUE(findServerMark(sx, sy));
      ASSERT_TRUE(findColour(GhostBorder, x, y));
      EXPECT_NEAR(sx, serverX, 0.01f) << i;
      EXPECT_NEAR(sy, serverY, 0.01f) << i;
      F32 step = std::sqrt((x - lastX) * (x - lastX) + (y - lastY) * (y - lastY));
      EXPECT_GT(step, 0.5f) << i;
      EXPECT_LT(step, 4.0f) << i;
      lastX = x, lastY = y;
   }
   // The next frame crosses a tick: the server's mark jumps a whole step
   // (8 units x 2 pi / 94 ticks, 14 pixels a unit).
   run(8, 8);
   F32 sx = 0, sy = 0;
   ASSERT_TRUE(findServerMark(sx, sy));
   EXPECT_NEAR(std::sqrt((sx - serverX) * (sx - serverX) + (sy - serverY) * (sy - serverY)), 7.5f, 1.5f);
}
