// The game's 3D view in a real window: without a connection to a server it
// draws no world, no overlay and none of its children, so what lies behind
// it shows through. A screenshot taken after the frame was shown (as the
// demonstration game's F3 does) holds the window's pixels, not black.
#include "game/gameTSCtrl.h"
#include "core/fileStream.h"
#include "dgl/gBitmap.h"
#include "game/gameFunctions.h"
#include "gui/guiCanvasInputTestSupport.h"
#include "testing/tempDirectory.h"
#include "sim/netConnection.h"

namespace
{
   class GameViewTest : public GuiCanvasInputTest
   {
   protected:
      void SetUp() override
      {
         GuiCanvasInputTest::SetUp();
         NetConnection::setServerConnection(nullptr);
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
              "   opaque = true; fillColor = \"128 128 128 255\"; };"
              "new GuiControlProfile(ChildProfile) { opaque = true; fillColor = \"0 200 0 255\"; };"
              "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
              "Screen.add(new GameTSCtrl(View) { Position = \"0 0\"; Extent = \"" + std::to_string(mWidth) + " " +
              std::to_string(mHeight) + "\"; });"
              "View.add(new GuiControl(Child) { Profile = \"ChildProfile\"; Position = \"10 10\"; Extent = \"40 40\"; });");
         ASSERT_NO_FATAL_FAILURE(openCanvas());
      }
   };
}

TEST_F(GameViewTest, WithoutAServerConnectionNothingOfTheViewIsDrawn)
{
   ASSERT_NE(find<GameTSCtrl>("View"), nullptr);
   draw();
   EXPECT_EQ(at(20, 20), 0x808080u) << "the child is not drawn";
   EXPECT_EQ(at(mWidth / 2, mHeight / 2), 0x808080u) << "no world, no overlay";
}

TEST_F(GameViewTest, AScreenShotAfterTheFrameWasShownHoldsTheWindow)
{
   TempDirectory directory;
   const std::string file = directory.path + "/shot.png";
   // As the game's loop does: the frame is drawn and swapped, then a key
   // takes the shot.
   mCanvas->renderFrame(false, true);
   ASSERT_TRUE(writeScreenShot(file.c_str(), "PNG"));
   FileStream stream;
   ASSERT_TRUE(stream.open(file.c_str(), File::Read));
   GBitmap bitmap;
   ASSERT_TRUE(bitmap.readPNG(stream));
   ASSERT_EQ(bitmap.getWidth(), U32(mWidth));
   const U8 *pixel = bitmap.getPixelAddress(U32(mWidth / 2), U32(mHeight / 2));
   EXPECT_EQ(pixel[0], 128);
   EXPECT_EQ(pixel[1], 128);
   EXPECT_EQ(pixel[2], 128);
}
