// A GuiNoMouseCtrl met as a person meets it: a real click (xdotool) on a
// button covered by one reaches the button; the cover still draws.
#include "game/guiNoMouseCtrl.h"
#include "gui/guiCanvasInputTestSupport.h"

namespace
{
   class NoMouseTest : public GuiCanvasInputTest
   {
   protected:
      void SetUp() override
      {
         GuiCanvasInputTest::SetUp();
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true; };"
              "new GuiControlProfile(CoverProfile) { opaque = true; fillColor = \"0 200 0 255\"; modal = true; };"
              "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
              "$clicks = 0;"
              "Screen.add(new GuiButtonCtrl(Under) { Position = \"20 20\"; Extent = \"80 30\"; Command = \"$clicks++;\"; });"
              "Screen.add(new GuiNoMouseCtrl(Cover) { Profile = \"CoverProfile\"; Position = \"10 10\";"
              "   Extent = \"120 60\"; });"
              "Cover.add(new GuiButtonCtrl(Inner) { Position = \"90 35\"; Extent = \"30 25\"; Command = \"$inner++;\"; });");
         ASSERT_NO_FATAL_FAILURE(openCanvas());
      }
   };
}

TEST_F(NoMouseTest, AClickOnACoveredButtonReachesTheButton)
{
   // The cover draws over the button as any control would.
   draw();
   EXPECT_EQ(at(15, 15), 0x00C800u);
   EXPECT_EQ(at(60, 35), 0x00C800u);
   GuiControl *screen = find<GuiControl>("Screen");
   ASSERT_NE(screen, nullptr);
   EXPECT_EQ(screen->hitTest(Point2I(60, 35)), find<GuiControl>("Under"));
   EXPECT_EQ(screen->hitTest(Point2I(110, 50)), screen);

   moveTo(60, 35);
   xdotool("click 1");
   pump(2);
   EXPECT_EQ(Con::getVariableInt("$clicks"), 1);
   // The cover's own child button never gets the mouse either.
   moveTo(110, 50);
   xdotool("click 1");
   pump(2);
   EXPECT_EQ(Con::getVariableInt("$inner"), 0);
   EXPECT_EQ(Con::getVariableInt("$clicks"), 1);
}
