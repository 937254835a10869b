// The colour picker on the canvas with real X input on a private Xvfb: a
// click on a hue bar picks exactly the colour drawn under the selector, the
// bar stays inside its box, and with ActionOnMove each move runs the action
// once, after the frame that read the colour back.
#include "guiCanvasInputTestSupport.h"

#include "console/simManager.h"
#include "gui/controls/guiColorPickerCtrl.h"

#include <cmath>

namespace
{
   std::string pos(GuiColorPickerCtrl *picker)
   {
      return std::to_string(picker->getSelectorPos().x) + " " + std::to_string(picker->getSelectorPos().y);
   }

   const S32 PickX = 100, PickY = 100, PickWidth = 140, PickHeight = 30;
   const U32 Background = 0x808080u;
}

class ColorPickerInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };"
           "new GuiControlProfile(GreyProfile) { opaque = true; fillColor = \"128 128 128 255\"; modal = true; };"
           "new GuiControl(Screen) { Profile = \"GreyProfile\"; Extent = \"" + std::to_string(mWidth) + " " +
           std::to_string(mHeight) + "\"; };"
           "Screen.add(new GuiColorPickerCtrl(Picker) { DisplayMode = \"HorizColor\"; Position = \"" +
           std::to_string(PickX) + " " + std::to_string(PickY) + "\"; Extent = \"" + std::to_string(PickWidth) +
           " " + std::to_string(PickHeight) + "\"; });");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mPicker = find<GuiColorPickerCtrl>("Picker");
      ASSERT_TRUE(mPicker->isAwake());
      draw();
   }

   static F32 channel(U32 rgb, U32 shift) { return F32((rgb >> shift) & 0xFF) / 255.0f; }

   GuiColorPickerCtrl *mPicker = nullptr;
};

TEST_F(ColorPickerInputTest, AClickOnTheHueBarPicksThePixelDrawnThereAndTheBarStaysInItsBox)
{
   // The middle of band 3 of 6 (green to yellow): band step (140 - 2) / 6 = 23.
   const S32 localX = 1 + 3 * 23 + 11, localY = 15;
   moveTo(PickX + localX, PickY + localY);
   xdotool("click 1");
   pump(2);
   EXPECT_EQ(pos(mPicker), std::to_string(localX) + " " + std::to_string(localY));
   draw();   // the frame that reads the colour back

   // The pixel read is the one at (x + selector x + 1, y + selector y).
   const U32 drawn = at(PickX + localX + 1, PickY + localY);
   F32 red = 0, green = 0, blue = 0, alpha = 0;
   ASSERT_EQ(std::sscanf(mPicker->getValue(), "%f %f %f %f", &red, &green, &blue, &alpha), 4);
   const F32 step = 1.0f / 255.0f + 1e-4f;
   EXPECT_NEAR(red, channel(drawn, 16), step);
   EXPECT_NEAR(green, channel(drawn, 8), step);
   EXPECT_NEAR(blue, channel(drawn, 0), step);
   // Between green and yellow: full green, no blue, some red.
   EXPECT_GT(green, 0.99f);
   EXPECT_LT(blue, 0.01f);
   EXPECT_GT(red, 0.2f);
   EXPECT_LT(red, 0.8f);

   // The last band ends at the box's edge: the pixel right of the control is
   // the screen's grey, the last column inside it nearly black.
   for (S32 y : {PickY + 2, PickY + localY, PickY + PickHeight - 2})
   {
      EXPECT_EQ(at(PickX + PickWidth, y), Background) << y;
      EXPECT_LT(channel(at(PickX + PickWidth - 1, y), 16) + channel(at(PickX + PickWidth - 1, y), 8), 0.2f) << y;
   }
   // getValue is the pick colour, not recomputed: it stays until a move.
   const std::string picked = mPicker->getValue();
   draw();
   EXPECT_EQ(mPicker->getValue(), picked);
}

TEST_F(ColorPickerInputTest, WithActionOnMoveEachMoveRunsTheActionOnceAfterItsFrame)
{
   eval("$acts = 0; Picker.ActionOnMove = true; Picker.Command = \"$acts++;\";");
   mPicker->setSelectorPos(Point2I(10, 10));
   draw();
   EXPECT_EQ(Con::getVariableInt("$acts"), 0) << "not inside the frame";
   Sim::advanceToTime(Sim::getCurrentTime());
   EXPECT_EQ(Con::getVariableInt("$acts"), 1);
   draw();
   Sim::advanceToTime(Sim::getCurrentTime());
   EXPECT_EQ(Con::getVariableInt("$acts"), 1) << "no move, no action";
   mPicker->setSelectorPos(Point2I(50, 10));
   draw();
   Sim::advanceToTime(Sim::getCurrentTime());
   EXPECT_EQ(Con::getVariableInt("$acts"), 2);
}

TEST_F(ColorPickerInputTest, APalletReadsNothingBack)
{
   eval("Picker.DisplayMode = \"Pallet\"; Picker.BaseColor = \"0 0 1 1\";");
   mPicker->setSelectorPos(Point2I(20, 10));
   draw();
   EXPECT_EQ(at(PickX + 21, PickY + 10), 0x0000FFu);
   EXPECT_EQ(std::string(mPicker->getValue()), "0.000000 0.000000 1.000000 1.000000");
   EXPECT_FLOAT_EQ(mPicker->getPickColor().blue, 0.0f);
}
