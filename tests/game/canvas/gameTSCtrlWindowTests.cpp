// The game's 3D view in a real window: without a connection to a server it
// draws no world, no overlay and none of its children, so what lies behind
// it shows through.
#include "game/gameTSCtrl.h"
#include "gui/guiCanvasInputTestSupport.h"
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
