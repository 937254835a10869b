// The slider and the progress bar met as a person meets them: real presses,
// Shift drags and releases (xdotool) in the engine's window on a private
// Xvfb, frames drawn by the canvas and read back. The thumb is a raised box
// filled blue, the track and the value text white, on a grey screen.
#include "guiCanvasInputTestSupport.h"

#include "gui/controls/guiProgressCtrl.h"
#include "gui/controls/guiSliderCtrl.h"

#include <algorithm>
#include <string>

namespace
{
   const S32 Left = 100, Top = 100, Width = 100, Height = 40;
   const S32 TrackX = Left + GuiSliderCtrl::TrackInset;
   const U32 Background = 0x808080u, Fill = 0x0000C8u, Lines = 0xFFFFFFu;
}

class SliderInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
           "   fontColor = \"255 255 255 255\"; fillColor = \"0 0 200 255\"; borderColor = \"0 0 200 255\";"
           "   bevelColorHL = \"0 0 200 255\"; bevelColorLL = \"0 0 200 255\"; };"
           "new GuiControlProfile(GreyProfile) { opaque = true; fillColor = \"128 128 128 255\"; modal = true; };"
           "new GuiControlProfile(BarProfile : GuiDefaultProfile) { fillColor = \"0 200 0 255\"; border = 1;"
           "   borderColor = \"200 0 0 255\"; justify = \"center\"; };"
           "new GuiControl(Screen) { Profile = \"GreyProfile\"; Extent = \"" + std::to_string(mWidth) + " " +
           std::to_string(mHeight) + "\"; };"
           "Screen.add(new GuiSliderCtrl(Slider) { Position = \"" + std::to_string(Left) + " " +
           std::to_string(Top) + "\"; Extent = \"" + std::to_string(Width) + " " + std::to_string(Height) +
           "\"; range = \"0 10\"; ticks = 4; value = 0; Variable = \"$sliderValue\";"
           "   AltCommand = \"$alt++;\"; Command = \"$cmd++; $cmdControl = $ThisControl;\"; });"
           "Screen.add(new GuiProgressCtrl(Bar) { Profile = \"BarProfile\"; Position = \"300 300\";"
           "   Extent = \"101 40\"; text = \"Loading\"; });"
           "function Slider::onMouseDragged(%this) { $drags++; }"
           "$alt = 0; $cmd = 0; $drags = 0; $cmdControl = \"\";");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mSlider = find<GuiSliderCtrl>("Slider");
      mBar = find<GuiProgressCtrl>("Bar");
      ASSERT_TRUE(mSlider && mSlider->isAwake() && mSlider->showsValue());
      ASSERT_TRUE(mBar && mBar->isAwake());
      draw();
   }

   // The thumb's left edge relative to the track origin, read back from the
   // drawn blue box in the middle row of the thumb (the box's fill spans
   // its columns 1 .. 6), or a large value when none is drawn.
   S32 drawnThumbLeft() const
   {
      for (S32 x = Left - 10; x < Left + Width + 10; x++)
         if (at(x, Top + 10) == Fill)
            return x - TrackX;
      return 1000;
   }

   // The leftmost and rightmost columns of the value text (any pixel that is
   // neither the screen's grey nor the thumb's blue in the text's rows).
   void textColumns(S32 &first, S32 &last) const
   {
      first = 10000;
      last = -1;
      for (S32 y = Top + 20; y < Top + Height; y++)
         for (S32 x = Left - 20; x < Left + Width + 20; x++)
            if (at(x, y) != Background && at(x, y) != Fill)
            {
               first = std::min(first, x);
               last = std::max(last, x);
            }
   }

   GuiSliderCtrl *mSlider = nullptr;
   GuiProgressCtrl *mBar = nullptr;
};

TEST_F(SliderInputTest, AShiftDragSnapsToTheTicksAndTheReleaseOutsideRunsTheCommandOnce)
{
   EXPECT_EQ(drawnThumbLeft(), -4);
   EXPECT_EQ(at(TrackX + 40, Top + 10), Lines) << "the track line";
   Con::setVariableInt("$alt", 0);

   moveTo(TrackX + 30, Top + 10);
   xdotool("mousedown 1");
   pump(1);
   // t = 30 / 90: no snapping on the press.
   EXPECT_NEAR(mSlider->getSliderValue(), 3.333f, 0.001f);
   EXPECT_EQ(Con::getVariableInt("$alt"), 1);

   // With Shift held each drag step lands on a multiple of 2 (4 ticks, 5 steps).
   xdotool("keydown shift");
   pump(1);
   const S32 steps[] = {TrackX + 58, TrackX + 20, TrackX + 75};
   const F32 snapped[] = {6.0f, 2.0f, 8.0f};
   for (S32 i = 0; i < 3; i++)
   {
      moveTo(steps[i], Top + 12);
      EXPECT_FLOAT_EQ(mSlider->getSliderValue(), snapped[i]) << i;
      EXPECT_FLOAT_EQ(Con::getVariableFloat("$sliderValue"), snapped[i]) << i;
      draw();
      // trunc(f x 91) - 4
      EXPECT_EQ(drawnThumbLeft(), S32(snapped[i] / 10.0f * 91.0f) - 4) << i;
   }
   // Outside the control the drag keeps going, clamped to the end.
   moveTo(Left + Width + 150, Top + 150);
   EXPECT_FLOAT_EQ(mSlider->getSliderValue(), 10.0f);
   EXPECT_EQ(Con::getVariableInt("$cmd"), 0);
   xdotool("mouseup 1");
   pump(1);
   xdotool("keyup shift");
   pump(1);
   EXPECT_EQ(Con::getVariableInt("$cmd"), 1);
   EXPECT_EQ(Con::getVariableInt("$cmdControl"), S32(mSlider->getId()));
   EXPECT_EQ(Con::getVariableInt("$alt"), 1 + Con::getVariableInt("$drags")) << "one AltCommand per placement";
   EXPECT_EQ(Con::getVariableInt("$drags"), 4);
   draw();
   EXPECT_EQ(drawnThumbLeft(), 87);
}

TEST_F(SliderInputTest, TheValueTextStaysInsideTheControlAtBothEnds)
{
   for (const char *value : {"0", "10", "5"})
   {
      mSlider->setValue(value);
      draw();
      S32 first = 0, last = 0;
      textColumns(first, last);
      ASSERT_GE(last, first) << value << ": no text drawn";
      EXPECT_GE(first, Left) << value;
      EXPECT_LT(last, Left + Width) << value;
      if (std::string(value) == "5")
      {
         // In the middle the text is centred under the thumb.
         const S32 thumbMiddle = TrackX + mSlider->getThumb().point.x + 4;
         EXPECT_NEAR((first + last) / 2, thumbMiddle, 3);
      }
   }
}

TEST_F(SliderInputTest, ShiftDoesNothingWithTwoTicksOrFewer)
{
   for (const char *ticks : {"2", "-1"})
   {
      eval(std::string("Slider.ticks = ") + ticks + ";");
      moveTo(TrackX + 10, Top + 10);
      xdotool("keydown shift mousedown 1");
      pump(2);
      moveTo(TrackX + 58, Top + 10);
      EXPECT_NEAR(mSlider->getSliderValue(), 58.0f / 9.0f, 0.001f) << ticks;
      xdotool("mouseup 1 keyup shift");
      pump(2);
      draw();   // no tick divides by zero
      EXPECT_EQ(drawnThumbLeft(), S32(58.0f / 90.0f * 91.0f) - 4) << ticks;
   }
}

TEST_F(SliderInputTest, TheProgressBarFillsFromTheLeftAndFollowsItsVariableAsABar)
{
   struct Case
   {
      const char *value;
      const char *read;
      S32 filled;
   };
   // 101 pixels wide: 0.5 fills columns 0 .. 49.
   const Case cases[] = {{"0.5", "0.5", 50}, {"1.5", "1", 101}, {"-3", "0", 0}, {"a word", "0", 0}};
   const U32 Bar = 0x00C800u, Border = 0xC80000u;
   for (const Case &c : cases)
   {
      mBar->setValue(c.value);
      EXPECT_EQ(std::string(mBar->getValue()), c.read) << c.value;
      draw();
      // Row 3 of the bar, clear of the centred text; the outline is at the
      // control's edges, so the fill shows from column 1.
      for (S32 x = 1; x < 100; x++)
         EXPECT_EQ(at(300 + x, 303), x < c.filled ? Bar : Background) << c.value << " column " << x;
      EXPECT_EQ(at(300, 303), Border);
      EXPECT_EQ(at(400, 303), Border);
   }

   eval("Bar.Variable = \"$loading\"; $loading = 0.25;");
   EXPECT_EQ(std::string(mBar->getValue()), "0") << "not before the frame";
   draw();   // the frame reads the variable before it draws
   EXPECT_EQ(std::string(mBar->getValue()), "0.25");
   EXPECT_EQ(std::string(mBar->getText()), "Loading");
   // A new text leaves the variable (the bar's value) alone.
   eval("Bar.setText(\"Saving\");");
   EXPECT_EQ(std::string(Con::getVariableString("$loading")), "0.25");
   EXPECT_EQ(std::string(mBar->getText()), "Saving");
   EXPECT_EQ(at(300 + 24, 303), Bar);
   EXPECT_EQ(at(300 + 25, 303), Background);
}

TEST_F(SliderInputTest, FiveBitmapPiecesDrawTheCapsTheTrackAndTheThumbWithTheValueUnderItOnce)
{
   // Five 8 x 20 pieces, each its own colour, under a magenta row and cut
   // apart by magenta columns: left cap, track, right cap, thumb, thumb under
   // the mouse.
   const U32 piece[5] = {0xC81E1Eu, 0x1EC81Eu, 0x1E1EC8u, 0xC8C81Eu, 0x1EC8C8u};
   putBitmap("ui/sliderSkin.png", 5 * 9, 21, [&](U32 x, U32 y) {
      if (y == 0 || x % 9 == 8)
         return ColorI(255, 0, 255);
      const U32 c = piece[x / 9];
      return ColorI(U8(c >> 16), U8(c >> 8), U8(c));
   });
   eval("new GuiControlProfile(SkinnedSlider : GuiDefaultProfile) { bitmap = \"ui/sliderSkin\"; };"
        "Slider.setProfile(SkinnedSlider); Screen.remove(Slider); Screen.add(Slider);");
   ASSERT_TRUE(mSlider->isAwake());
   ASSERT_TRUE(mSlider->inBitmapMode());
   // The caps and the stretched track a quarter of the height down
   // (y 110), read beside the thumb and the value text.
   mSlider->setValue("10");
   draw();
   EXPECT_EQ(at(Left + 1, Top + 15), piece[0]);
   EXPECT_EQ(at(Left + 50, Top + 15), piece[1]);
   mSlider->setValue("0");
   draw();
   EXPECT_EQ(at(Left + Width - 2, Top + 15), piece[2]);
   // The thumb at the track origin - 4, from the top; no raised box.
   EXPECT_EQ(at(TrackX - 4, Top + 2), piece[3]);
   EXPECT_EQ(at(TrackX + 3, Top + 2), piece[3]);
   EXPECT_EQ(at(TrackX - 5, Top + 2), Background);
   // The value text starts 2 above the thumb's bottom, placed by the offset
   // once: white glyphs in the control's lower half and nothing below it.
   bool textInside = false, textBelow = false;
   for (S32 y = Top + 20; y < Top + Height; y++)
      for (S32 x = Left; x < Left + 60; x++)
         textInside = textInside || at(x, y) == Lines;
   for (S32 y = Top + Height; y < Top + Height + 140; y++)
      for (S32 x = Left; x < Left + 200; x++)
         textBelow = textBelow || at(x, y) != Background;
   EXPECT_TRUE(textInside);
   EXPECT_FALSE(textBelow);

   // Under the mouse the fifth piece is the thumb.
   moveTo(TrackX + 50, Top + 5);
   draw();
   EXPECT_EQ(at(TrackX - 4, Top + 2), piece[4]);
}
