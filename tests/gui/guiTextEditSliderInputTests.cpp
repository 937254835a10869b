// The numeric edit slider met as a person meets it: real clicks (xdotool) on
// its arrow box in the engine's window on a private Xvfb, frames drawn by the
// canvas and read back. The box is filled in fillColor with its lines in
// fontColor, the arrows are black, and a held arrow's tip moves outward.
#include "guiCanvasInputTestSupport.h"

#include "gui/controls/guiTextEditSliderCtrl.h"

namespace
{
   const S32 Left = 100, Top = 200, Width = 80, Height = 20;
   const S32 BoxX = Left + Width - GuiTextEditSliderCtrl::ArrowBoxWidth, Middle = Top + Height / 2;
   const U32 Fill = 0x0000C8u, Lines = 0xFFFFFFu;
}

class EditSliderInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; opaque = true;"
           "   canKeyFocus = true; modal = true; fontColor = \"255 255 255 255\"; fillColor = \"0 0 200 255\"; };"
           "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
           "Screen.add(new GuiTextEditSliderCtrl(Slider) { Position = \"" + std::to_string(Left) + " " +
           std::to_string(Top) + "\"; Extent = \"" + std::to_string(Width) + " " + std::to_string(Height) +
           "\"; range = \"0 10\"; increment = 0.5; text = \"2\"; Command = \"$released++;\"; });");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mSlider = find<GuiTextEditSliderCtrl>("Slider");
      ASSERT_NE(mSlider, nullptr);
      draw();
   }

   // The topmost black pixel of column x between rows y0 and y1, or -1.
   S32 topmostBlack(S32 x, S32 y0, S32 y1) const
   {
      for (S32 y = y0; y <= y1; y++)
         if (at(x, y) == 0u)
            return y;
      return -1;
   }

   GuiTextEditSliderCtrl *mSlider = nullptr;
};

TEST_F(EditSliderInputTest, ClickingTheUpArrowStepsTheValueAndDrawsTheHeldArrow)
{
   EXPECT_EQ(std::string(mSlider->getValue()), "2.00");
   // The box: fill inside, a line on its left edge and one across the middle.
   EXPECT_EQ(at(BoxX + 2, Top + 2), Fill);
   EXPECT_EQ(at(BoxX + 2, Top + Height - 3), Fill);
   EXPECT_EQ(at(BoxX, Top + 5), Lines);
   EXPECT_EQ(at(BoxX + 5, Middle), Lines);
   // Both arrows black in the middle of the box's halves.
   EXPECT_EQ(at(BoxX + 7, Top + 6), 0u);
   EXPECT_EQ(at(BoxX + 7, Top + Height - 5), 0u);
   const S32 tipAtRest = topmostBlack(BoxX + 7, Top, Middle);
   ASSERT_GE(tipAtRest, Top + 1);

   Con::setVariableInt("$released", 0);
   moveTo(BoxX + 7, Top + 5);
   xdotool("mousedown 1");
   pump(1);
   draw();
   EXPECT_EQ(std::string(mSlider->getValue()), "2.50");
   EXPECT_EQ(mSlider->getMode(), GuiTextEditSliderCtrl::UpArrowHeld);
   EXPECT_EQ(topmostBlack(BoxX + 7, Top, Middle), tipAtRest - 1);

   xdotool("mouseup 1");
   pump(1);
   draw();
   EXPECT_EQ(Con::getVariableInt("$released"), 1);
   EXPECT_EQ(topmostBlack(BoxX + 7, Top, Middle), tipAtRest);

   // A click on the lower half steps down.
   moveTo(BoxX + 7, Top + Height - 4);
   xdotool("click 1");
   pump(2);
   EXPECT_EQ(std::string(mSlider->getValue()), "2.00");
}
