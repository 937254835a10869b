// The colour picker without a window: its value in "Pallet" mode, setValue,
// the selector's picking area in each mode, and which mouse handlers move
// the selector.
#include "guiTestSupport.h"

#include "gui/controls/guiColorPickerCtrl.h"

namespace
{
   // Gives the selector position in the same "x y" form that the script side returns, so both can
   // be compared with one literal.
   std::string pos(GuiColorPickerCtrl *picker)
   {
      return std::to_string(picker->getSelectorPos().x) + " " + std::to_string(picker->getSelectorPos().y);
   }
}

class ColorPickerTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile);");
   }

   // The extra fields are pasted inside the picker's block, so each must be a complete assignment
   // ending in a semicolon. The picker joins the root before awaken() and wakes with it.
   GuiColorPickerCtrl *make(const std::string &fields = "")
   {
      eval("new GuiControl(PickRoot) { Extent = \"640 480\"; };"
           "PickRoot.add(new GuiColorPickerCtrl(Picker) { Position = \"20 30\"; " + fields + " });");
      find<GuiControl>("PickRoot")->awaken();
      return find<GuiColorPickerCtrl>("Picker");
   }

   static std::string value(const std::string &expression)
   {
      return Con::evaluateText(("return " + expression + ";").c_str());
   }

   // Takes a point local to the picker and adds the Position given in make(): at(40, 12) sends
   // (60, 42). The two must change together.
   static GuiEventInfo at(S32 x, S32 y)
   {
      GuiEventInfo event;
      event.mousePoint = Point2I(20 + x, 30 + y);
      return event;
   }
};

TEST_F(ColorPickerTest, PalletValueIsTheBaseColourAndSetValueKeepsWhatItDoesNotGive)
{
   GuiColorPickerCtrl *picker = make();
   // make() sets no Extent here, so 140 x 30 is the control's own default size.
   EXPECT_EQ(picker->getExtent().x, 140);
   EXPECT_EQ(picker->getExtent().y, 30);
   EXPECT_EQ(value("Picker.getValue()"), "1.000000 0.000000 1.000000 1.000000");
   eval("Picker.setValue(\"0.25 0.5 0.75 0.5\");");
   EXPECT_EQ(value("Picker.getValue()"), "0.250000 0.500000 0.750000 0.500000");
   // Two components replace red and green only; blue 0.75 and alpha 0.5 remain from the call
   // before.
   eval("Picker.setValue(\"0.1 0.2\");");
   EXPECT_EQ(value("Picker.getValue()"), "0.100000 0.200000 0.750000 0.500000");
   // Outside Pallet mode getValue reports the pick colour instead, and no frame has read one back
   // yet, so it is still opaque black.
   eval("Picker.DisplayMode = \"HorizColor\";");
   EXPECT_EQ(value("Picker.getValue()"), "0.000000 0.000000 0.000000 1.000000");
   EXPECT_EQ(value("Picker.DisplayMode"), "HorizColor");
}

TEST_F(ColorPickerTest, TheSelectorIsClampedIntoThePickingAreaOfItsMode)
{
   make("Extent = \"100 40\";");
   // With a 100 x 40 extent the bar modes keep the selector off the rim: 5000 becomes 97 and 38,
   // and 0 becomes 1. Dropper may use the whole box, 0 to 99 and 0 to 39.
   struct Case
   {
      const char *mode, *point, *expected;
   } cases[] = {
      {"HorizColor", "0 0", "1 1"},      {"HorizColor", "5000 5000", "97 38"},
      {"BlendColor", "-7 20", "1 20"},   {"BlendColor", "50 20", "50 20"},
      {"Dropper", "0 0", "0 0"},         {"Dropper", "5000 5000", "99 39"},
   };
   for (const Case &c : cases)
   {
      // The mode is set first because the clamp depends on the mode in force when the position is
      // set.
      eval(std::string("Picker.DisplayMode = \"") + c.mode + "\"; Picker.setSelectorPos(\"" + c.point + "\");");
      EXPECT_EQ(value("Picker.getSelectorPos()"), c.expected) << c.mode << " " << c.point;
   }
}

TEST_F(ColorPickerTest, DropperFollowsTheMouseUnpressedOtherModesOnlyWhilePressed)
{
   GuiColorPickerCtrl *picker = make("DisplayMode = \"Dropper\";");
   picker->onMouseMove(at(30, 10));
   EXPECT_EQ(pos(picker), "30 10");
   picker->onMouseDown(at(5, 5));   // nothing in Dropper mode
   EXPECT_EQ(pos(picker), "30 10");

   eval("Picker.DisplayMode = \"HorizColor\"; $moves = 0; Picker.AltCommand = \"$moves++;\";");
   picker->onMouseMove(at(60, 10));
   EXPECT_EQ(pos(picker), "30 10");
   picker->onMouseDragged(at(60, 10));   // not pressed: the selector stays, AltCommand runs
   EXPECT_EQ(pos(picker), "30 10");
   EXPECT_EQ(value("$moves"), "1");
   picker->onMouseDown(at(40, 12));
   EXPECT_EQ(pos(picker), "40 12");
   picker->onMouseDragged(at(45, 14));
   EXPECT_EQ(pos(picker), "45 14");
   // The counter starts just before the release, so the 1 below comes from onMouseUp alone.
   eval("$actions = 0; Picker.Command = \"$actions++;\";");
   picker->onMouseUp(at(45, 14));
   EXPECT_EQ(value("$actions"), "1");

   // Pallet mode never moves the selector.
   eval("Picker.DisplayMode = \"Pallet\";");
   picker->onMouseDown(at(70, 20));
   picker->onMouseDragged(at(80, 20));
   EXPECT_EQ(pos(picker), "45 14");
   picker->onMouseUp(at(80, 20));
}
