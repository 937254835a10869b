// The numeric edit slider under a canvas without a window, pressed and
// dragged through the canvas's mouse events, its frames stepped on the
// simulation clock: arrow clicks within the range, the hold delay and the
// growing repeat, drag speed by distance, typed text read at the press, and
// formats that are refused for a safe default.
#include "gui/guiTestSupport.h"
#include "testing/printCapture.h"

#include "console/simManager.h"
#include "gui/controls/guiTextEditSliderCtrl.h"

#include <cstdio>
#include <string>

namespace
{
   // The control sits at (100, 200), 80 x 20: its arrow box spans x 167..179,
   // the up arrow above y 210 and the down arrow below it.
   const S32 Left = 100, Top = 200, Width = 80, Height = 20;
   const S32 ArrowX = Left + Width - 7;
   const S32 UpY = Top + 4, DownY = Top + Height - 4;

   class EditSliderTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         defaultProfile();
         eval("new GuiControlProfile(EditProfile) { canKeyFocus = true; modal = true; };");
         eval("new GuiControl(SliderRoot) { Extent = \"640 480\"; };");
         canvas = openTestCanvas(find<GuiControl>("SliderRoot"));
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         closeTestCanvas();
         GuiTest::TearDown();
      }

      GuiTextEditSliderCtrl *slider(const std::string &fields = "")
      {
         eval("SliderRoot.add(new GuiTextEditSliderCtrl(Slider) { Profile = \"EditProfile\"; Position = \"" +
              std::to_string(Left) + " " + std::to_string(Top) + "\"; Extent = \"" + std::to_string(Width) + " " +
              std::to_string(Height) + "\"; " + fields + " });");
         return find<GuiTextEditSliderCtrl>("Slider");
      }

      void press(S32 x, S32 y)
      {
         canvasMouseMove(canvas, x, y);
         canvasLeftButton(canvas, true);
      }

      void release() { canvasLeftButton(canvas, false); }

      void click(S32 x, S32 y)
      {
         press(x, y);
         release();
      }

      // Frames of the given length on the simulation clock.
      static void frames(GuiTextEditSliderCtrl *slider, S32 count, SimTime msEach = 10)
      {
         for (S32 i = 0; i < count; i++)
         {
            Sim::advanceTime(msEach);
            slider->stepRepeat();
         }
      }

      static std::string shown(GuiTextEditSliderCtrl *slider) { return slider->getValue(); }

      GuiCanvas *canvas = nullptr;
   };
}

TEST_F(EditSliderTest, ArrowClicksStepByTheIncrementAndStopAtTheRange)
{
   GuiTextEditSliderCtrl *edit =
      slider("range = \"0 10\"; increment = 1; Command = \"$commands++;\"; Variable = \"$sliderValue\";");
   ASSERT_NE(edit, nullptr);
   edit->setText("9.5");
   EXPECT_EQ(shown(edit), "9.50");
   Con::setVariableInt("$commands", 0);

   click(ArrowX, UpY);
   EXPECT_EQ(shown(edit), "10.00");
   click(ArrowX, UpY);
   EXPECT_EQ(shown(edit), "10.00");
   EXPECT_FLOAT_EQ(edit->getValueNumber(), 10.0f);
   // The edit command runs at each release, then the variable is written.
   EXPECT_EQ(Con::getVariableInt("$commands"), 2);
   EXPECT_STREQ(Con::getVariableString("$sliderValue"), "10.00");

   click(ArrowX, DownY);
   EXPECT_EQ(shown(edit), "9.00");
   EXPECT_EQ(edit->getMode(), GuiTextEditSliderCtrl::Idle);
}

TEST_F(EditSliderTest, SetTextClampsIntoTheRangeAndNonNumbersReadAsZero)
{
   GuiTextEditSliderCtrl *edit = slider();
   ASSERT_NE(edit, nullptr);
   const struct
   {
      const char *text, *expected;
   } cases[] = {{"5", "1.00"}, {"-3", "0.00"}, {"0.25", "0.25"}, {"pear", "0.00"}, {"nan", "0.00"}, {"inf", "1.00"}};
   for (const auto &c : cases)
   {
      edit->setText(c.text);
      EXPECT_EQ(shown(edit), c.expected) << c.text;
   }
   eval("Slider.setText(7);");
   EXPECT_EQ(shown(edit), "1.00");
}

TEST_F(EditSliderTest, HoldingAnArrowStepsOnceWaitsThenRepeatsEverFaster)
{
   GuiTextEditSliderCtrl *edit = slider("range = \"0 1000\"; increment = 1;");
   ASSERT_NE(edit, nullptr);
   edit->setText("0");
   press(ArrowX, UpY);
   EXPECT_EQ(edit->getMode(), GuiTextEditSliderCtrl::UpArrowHeld);
   EXPECT_FLOAT_EQ(edit->getValueNumber(), 1.0f);

   // No step during the first 750 ms of holding.
   frames(edit, 74);
   EXPECT_FLOAT_EQ(edit->getValueNumber(), 1.0f);

   // Then 0.15 a frame: a step about every seventh frame.
   frames(edit, 2);
   const F32 afterDelay = edit->getValueNumber();
   frames(edit, 70);
   EXPECT_NEAR(edit->getValueNumber() - afterDelay, 10.0f, 1.0f);

   // Past 7 x 750 ms the speed is full: one step every frame.
   Sim::advanceTime(5000);
   frames(edit, 1);
   const F32 atFullSpeed = edit->getValueNumber();
   frames(edit, 20);
   EXPECT_FLOAT_EQ(edit->getValueNumber() - atFullSpeed, 20.0f);
   EXPECT_FLOAT_EQ(edit->getSpeed(), 1.0f);

   // Released: nothing more.
   release();
   const F32 released = edit->getValueNumber();
   frames(edit, 20);
   EXPECT_FLOAT_EQ(edit->getValueNumber(), released);
   EXPECT_EQ(shown(edit), std::to_string(S32(released)) + ".00");

   // The down arrow repeats downward.
   edit->setText("500");
   press(ArrowX, DownY);
   Sim::advanceTime(6000);
   frames(edit, 10);
   // (The fraction left over from the last hold may delay the first step.)
   EXPECT_NEAR(edit->getValueNumber(), 489.0f, 1.0f);
   release();
}

TEST_F(EditSliderTest, DraggingAboveOrBelowChangesTheValueByDistanceAndLevelSelectsText)
{
   GuiTextEditSliderCtrl *edit = slider("range = \"-1000 1000\"; increment = 1;");
   ASSERT_NE(edit, nullptr);
   edit->setText("0");
   press(Left + 60, Top + 10);   // in the text, past its end
   EXPECT_EQ(edit->getMode(), GuiTextEditSliderCtrl::Idle);

   // 50 pixels above: half speed, a step every other frame.
   canvasMouseMove(canvas, Left + 10, Top - 50);
   EXPECT_EQ(edit->getMode(), GuiTextEditSliderCtrl::DraggingValue);
   EXPECT_FLOAT_EQ(edit->getSpeed(), 0.5f);
   frames(edit, 10);
   EXPECT_FLOAT_EQ(edit->getValueNumber(), 5.0f);

   // 100 pixels or more away: full speed either way.
   canvasMouseMove(canvas, Left + 10, Top - 150);
   EXPECT_FLOAT_EQ(edit->getSpeed(), 1.0f);
   canvasMouseMove(canvas, Left + 10, Top + Height + 25);
   EXPECT_FLOAT_EQ(edit->getSpeed(), -0.25f);
   canvasMouseMove(canvas, Left + 10, Top + Height + 400);
   EXPECT_FLOAT_EQ(edit->getSpeed(), -1.0f);

   // Back level with the control: no more steps, the drag selects text.
   canvasMouseMove(canvas, Left + 2, Top + 10);
   EXPECT_EQ(edit->getMode(), GuiTextEditSliderCtrl::Idle);
   const F32 level = edit->getValueNumber();
   frames(edit, 10);
   EXPECT_FLOAT_EQ(edit->getValueNumber(), level);
   EXPECT_EQ(edit->getBlockStart(), 0);
   EXPECT_GT(edit->getBlockEnd(), 0);
   release();
}

TEST_F(EditSliderTest, TypedTextBecomesTheValueAtTheNextPress)
{
   GuiTextEditSliderCtrl *edit = slider("range = \"0 10\"; increment = 1;");
   ASSERT_NE(edit, nullptr);
   edit->setText("0");
   edit->setFirstResponder();
   edit->selectAllText();
   GuiEventInfo three;
   three.keyCode = KEY_3;
   three.ascii = '3';
   edit->onKeyDown(three);
   EXPECT_EQ(shown(edit), "3");
   EXPECT_FLOAT_EQ(edit->getValueNumber(), 0.0f);
   click(ArrowX, UpY);
   EXPECT_EQ(shown(edit), "4.00");
}

TEST_F(EditSliderTest, AFormatWithoutExactlyOneFloatConversionFallsBackWithAWarning)
{
   const struct
   {
      const char *format;
      bool used;
   } cases[] = {
      {"%3.2f", true},  {"%5.1f%%", true}, {"x = %e", true},  {"%+08.3g", true}, {"%.0f units", true},
      {"%s", false},    {"%n", false},     {"%d", false},     {"%f %f", false},  {"%*f", false},
      {"%lf", false},   {"plain", false},  {"50%", false},    {"%Lf", false},    {"%x", false},
      {"%12.10f", true}, {"%123f", false}, {"%.999999999f", false},
   };
   for (const auto &c : cases)
   {
      PrintCapture capture;
      eval(std::string("new GuiTextEditSliderCtrl(Formatted) { Profile = \"EditProfile\"; range = \"0 100\"; format = \"") +
           c.format + "\"; };");
      GuiTextEditSliderCtrl *edit = find<GuiTextEditSliderCtrl>("Formatted");
      ASSERT_NE(edit, nullptr) << c.format;
      edit->setText("42.5");
      char expected[32];
      std::snprintf(expected, sizeof(expected), c.used ? c.format : "%3.2f", 42.5);
      EXPECT_EQ(shown(edit), expected) << c.format;
      EXPECT_EQ(capture.has("using \"%3.2f\""), !c.used) << c.format;
      edit->deleteObject();
   }

   // A format set later is checked too.
   GuiTextEditSliderCtrl *edit = slider("range = \"0 100\";");
   ASSERT_NE(edit, nullptr);
   PrintCapture capture;
   eval("Slider.format = \"%s%s%n\";");
   edit->setText("1");
   EXPECT_EQ(shown(edit), "1.00");
   EXPECT_TRUE(capture.has("using \"%3.2f\""));
}

TEST_F(EditSliderTest, TheShownValueIsCutTo19Characters)
{
   GuiTextEditSliderCtrl *edit = slider("range = \"0 1e30\"; format = \"%.6f\";");
   ASSERT_NE(edit, nullptr);
   edit->setText("1e25");
   EXPECT_EQ(shown(edit).size(), 19u);
}
