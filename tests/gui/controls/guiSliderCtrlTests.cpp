// The slider under a canvas without a window: where the thumb sits for a
// value (horizontal and vertical, with and without the value shown), what
// setValue and wake run, snapping with Shift, and ranges and tick counts that
// would divide by zero.
#include "gui/guiTestSupport.h"

#include "gui/controls/guiSliderCtrl.h"

#include <cmath>
#include <string>

namespace
{
   class SliderTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         defaultProfile();
         // The class's own profile, found by name at wake: hit by the mouse.
         eval("new GuiControlProfile(GuiSliderProfile : GuiDefaultProfile) { modal = true; };");
         eval("new GuiControl(SliderRoot) { Extent = \"640 480\"; };");
         canvas = openTestCanvas(find<GuiControl>("SliderRoot"));
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         closeTestCanvas();
         GuiTest::TearDown();
      }

      GuiSliderCtrl *slider(const std::string &fields, const char *extent = "100 20")
      {
         eval("$alt = 0; $cmd = 0; $drags = 0; SliderRoot.add(new GuiSliderCtrl(Slider) { Position = \"100 100\"; Extent = \"" +
              std::string(extent) + "\"; AltCommand = \"$alt++;\"; Command = \"$cmd++;\"; " + fields + " });");
         GuiSliderCtrl *control = find<GuiSliderCtrl>("Slider");
         EXPECT_TRUE(control && control->isAwake());
         return control;
      }

      GuiCanvas *canvas = nullptr;
   };

   std::string box(const RectI &rect)
   {
      return std::to_string(rect.point.x) + " " + std::to_string(rect.point.y) + " " + std::to_string(rect.extent.x) +
             " " + std::to_string(rect.extent.y);
   }
}

TEST_F(SliderTest, TheThumbSitsAtTheTrackPositionOfTheValue)
{
   struct Case
   {
      const char *extent;
      const char *value;
      const char *thumb;
   };
   // 100 wide: L = 91, the left edge runs -4 .. 87. 20 high: the 14-point
   // font does not fit under the thumb, so the thumb is centred (m = 10).
   // 60 high shows the value: the thumb sits at the top (m = 10 too, y 0);
   // 30 high does not, and centres it (m = 15).
   // Taller than wide is vertical: across at L / 2 - 10, down by the value.
   const Case cases[] = {
      {"100 20", "0", "-4 0 8 20"},
      {"100 20", "10", "87 0 8 20"},
      {"100 20", "5", "41 0 8 20"},
      {"100 60", "10", "87 0 8 20"},
      {"100 30", "0", "-4 5 8 20"},
      {"30 200", "0", "0 -4 20 8"},
      {"30 200", "5", "0 96 20 8"},
      {"30 200", "10", "0 196 20 8"},
   };
   for (const Case &c : cases)
   {
      GuiSliderCtrl *control = slider("range = \"0 10\";", c.extent);
      control->setValue(c.value);
      EXPECT_EQ(box(control->getThumb()), c.thumb) << c.extent << " at " << c.value;
      control->deleteObject();
   }
}

TEST_F(SliderTest, TheValueIsShownFromFontHeightPlusSixteenAndNeverOnAVerticalSlider)
{
   GuiSliderCtrl *control = slider("");
   const S32 fontHeight = S32(control->getProfile()->mFont->getHeight());
   control->deleteObject();
   const std::string justTall = "100 " + std::to_string(fontHeight + 16);
   const std::string tooShort = "100 " + std::to_string(fontHeight + 15);
   EXPECT_TRUE(slider("", justTall.c_str())->showsValue());
   find<GuiSliderCtrl>("Slider")->deleteObject();
   EXPECT_FALSE(slider("", tooShort.c_str())->showsValue());
   find<GuiSliderCtrl>("Slider")->deleteObject();
   EXPECT_FALSE(slider("", "20 100")->isHorizontal());
}

TEST_F(SliderTest, SetValueClampsWritesTheVariableAndRunsTheAltCommandButWakeDoesNot)
{
   GuiSliderCtrl *control = slider("range = \"0 10\"; value = 3; Variable = \"$sliderValue\";");
   EXPECT_EQ(Con::getVariableInt("$alt"), 0) << "the wake placement is quiet";
   EXPECT_FLOAT_EQ(Con::getVariableFloat("$sliderValue"), 3.0f) << "but writes the variable";

   eval("Slider.setValue(20); $read = Slider.getValue();");
   EXPECT_FLOAT_EQ(control->getSliderValue(), 10.0f);
   EXPECT_EQ(std::string(Con::getVariableString("$read")), "10");
   EXPECT_FLOAT_EQ(Con::getVariableFloat("$sliderValue"), 10.0f);
   EXPECT_EQ(Con::getVariableInt("$alt"), 1);

   for (const char *text : {"-5", "a word", "nan"})
   {
      control->setValue(text);
      EXPECT_FLOAT_EQ(control->getSliderValue(), 0.0f) << text;
   }
   EXPECT_EQ(Con::getVariableInt("$alt"), 4);
   EXPECT_EQ(Con::getVariableInt("$cmd"), 0) << "Command is the release's";
}

TEST_F(SliderTest, EqualRangeEndsKeepTheThumbAtTheStartAndTheValueAtThatEnd)
{
   GuiSliderCtrl *control = slider("range = \"4 4\"; ticks = 3;");
   for (const char *text : {"4", "0", "9"})
   {
      control->setValue(text);
      EXPECT_EQ(control->getSliderValue(), 4.0f) << text;
      EXPECT_EQ(box(control->getThumb()), "-4 0 8 20") << text;
   }
   // A press and a Shift drag on it: no division, the value stays.
   canvasMouseMove(canvas, 160, 110);
   canvasLeftButton(canvas, true);
   MouseMoveEvent drag;
   drag.xPos = 170;
   drag.yPos = 110;
   drag.modifier = ModifierLeftShift;
   canvas->processMouseMoveEvent(&drag);
   canvasLeftButton(canvas, false);
   EXPECT_EQ(control->getSliderValue(), 4.0f);
   EXPECT_EQ(Con::getVariableInt("$cmd"), 1);
}

TEST_F(SliderTest, PressDragAndReleaseThroughTheCanvas)
{
   GuiSliderCtrl *control = slider("range = \"0 10\"; ticks = 4;");
   eval("function Slider::onMouseDragged(%this) { $drags++; }");
   // Track: x 105 .. 195 in the canvas, t = (x - 105) / 90.
   canvasMouseMove(canvas, 150, 110);
   canvasLeftButton(canvas, true);
   EXPECT_FLOAT_EQ(control->getSliderValue(), 5.0f);
   EXPECT_EQ(Con::getVariableInt("$alt"), 1);
   EXPECT_TRUE(control->hasMouseCapture());

   // Far outside the control: clamped to the end, still captured.
   canvasMouseMove(canvas, 400, 300);
   EXPECT_FLOAT_EQ(control->getSliderValue(), 10.0f);
   EXPECT_EQ(Con::getVariableInt("$drags"), 1);
   canvasLeftButton(canvas, false);
   EXPECT_FALSE(control->hasMouseCapture());
   EXPECT_EQ(Con::getVariableInt("$cmd"), 1);
   EXPECT_EQ(Con::getVariableInt("$alt"), 2);
}

TEST_F(SliderTest, ATickCountAtTheIntegerLimitSnapsWithoutOverflow)
{
   GuiSliderCtrl *control = slider("range = \"0 10\"; ticks = 2147483647;");
   canvasMouseMove(canvas, 120, 110);
   canvasLeftButton(canvas, true);
   MouseMoveEvent drag;
   drag.xPos = 150;
   drag.yPos = 110;
   drag.modifier = ModifierLeftShift;
   canvas->processMouseMoveEvent(&drag);
   canvasLeftButton(canvas, false);
   // Ticks finer than a float can tell apart: the snapped value is the value.
   EXPECT_NEAR(control->getSliderValue(), 5.0f, 1e-4f);
}
