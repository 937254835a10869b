// The demonstration game's ambient-light map as a person sees it: the game's
// own script (game/ambient.cs) builds the checker ground, the mover and the
// map controls; frames are drawn in the engine's window on a private Xvfb and
// read back. The test moves both clocks itself, 2 ms at a time.
#include "gameScript.h"
#include "gui/guiRenderTestSupport.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "sim/container.h"
#include "testing/clientScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
   class AmbientDemoTest : public GuiRenderTest
   {
   protected:
      void SetUp() override
      {
         GuiRenderTest::SetUp();
         openClientScene();
         gClientContainer.clearSearch();
         std::string script = gameScript("ambient.cs");
         ASSERT_FALSE(script.empty());
         eval(script);
         eval("startAmbientDemo(false);");
         ASSERT_NE(map = find<GuiControl>("AmbientMap"), nullptr);
      }

      void TearDown() override
      {
         GuiRenderTest::TearDown();
         closeClientScene();
      }

      void advance(U32 milliseconds)
      {
         for (U32 done = 0; done < milliseconds; done += 2)
         {
            Platform::advanceTime(2);
            Sim::advanceTime(2);
         }
      }

      void draw() { frame([&] { map->render(map->getPosition(), RectI(0, 0, mWidth, mHeight)); }); }

      static S32 cellPixels() { return Con::getVariableInt("Ambient::cellPixels"); }

      /// Window pixel of the middle of map cell (i, j), or the mover over it.
      U32 cellPixel(S32 i, S32 j) const
      {
         const Point2I origin = map->getPosition();
         const S32 cell = cellPixels();
         return at(origin.x + 4 + i * cell + cell / 2, origin.y + 4 + j * cell + cell / 2);
      }

      static void expectGrey(U32 pixel, S32 level)
      {
         for (S32 shift : {16, 8, 0})
            EXPECT_NEAR(S32((pixel >> shift) & 0xFF), level, 2) << std::hex << pixel;
      }

      GuiControl *map = nullptr;
   };
}

TEST_F(AmbientDemoTest, MoverOnABrightCellIsWhiteAndFadesToHalfAQuarterSecondAfterSteppingOntoBlack)
{
   // Map cell (0, 0) is bright, (1, 0) dark; the mover starts over (0, 0).
   advance(100);
   draw();
   expectGrey(cellPixel(0, 0), 255);
   expectGrey(cellPixel(0, 1) , 0);
   expectGrey(at(map->getPosition().x + 4 + cellPixels() + 1, map->getPosition().y + 4 + 1), 0);

   eval("ambientPlace(AmbientGround.getCellSize() * 1.5, AmbientGround.getCellSize() * 0.5);");
   advance(250);
   eval("ambientShowColour();");
   draw();
   expectGrey(cellPixel(1, 0), 128);
   expectGrey(cellPixel(0, 0), 255);   // the square it left

   advance(250);
   eval("ambientShowColour();");
   draw();
   expectGrey(cellPixel(1, 0), 0);
}

TEST_F(AmbientDemoTest, WalkingMoverCrossesCellsAndItsColourFollows)
{
   eval("$Ambient::walking = true;");
   // From the middle of the first cell at 40 units a second: into the second
   // (dark) cell after 400 ms, more than the half second of a fade before
   // 1100 ms, still short of the third cell (at 1200 ms).
   advance(1100);
   eval("ambientShowColour();");
   S32 x = Con::getVariableInt("Ambient::x");
   ASSERT_GT(x, 32);
   ASSERT_LT(x, 64);
   draw();
   const Point2I origin = map->getPosition();
   S32 px = origin.x + 4 + x * cellPixels() / 32;
   expectGrey(at(px, origin.y + 4 + cellPixels() / 2), 0);
}
