// The curve editor's values from script and from the mouse.
#include "gui/guiTestSupport.h"
#include "testing/printCapture.h"

#include "gui/editor/guiFilterCtrl.h"

#include <string>

// Drives the curve control through script calls, direct frame preparation and simulated mouse
// input. Tests build a control named Curve, change it, then compare the text of getValue, where
// each value has five decimals and a trailing space, or read the stored floats. Only the mouse
// test opens a canvas, so the count test has to call beforeRender itself to stand in for a frame.
class GuiFilterCtrlTest : public GuiTest
{
protected:
   static std::string value(const char *name) { return Con::evaluateText((std::string(name) + ".getValue();").c_str()); }
};

TEST_F(GuiFilterCtrlTest, ANewFilterIsASevenPointRampAndSetValueTakesEitherForm)
{
   defaultProfile();
   eval("new GuiFilterCtrl(Curve);");
   // Value i of seven is i / 6, so the third prints as 2 / 6 = 0.33333.
   EXPECT_EQ(value("Curve"), "0.00000 0.16667 0.33333 0.50000 0.66667 0.83333 1.00000 ");
   eval("Curve.setValue(\"0 0.5 1\");");
   EXPECT_EQ(value("Curve"), "0.00000 0.50000 1.00000 ");
   EXPECT_EQ(find<GuiFilterCtrl>("Curve")->getControlPoints(), 3);
   eval("Curve.setValue(0, 0.25, 1);");
   EXPECT_EQ(value("Curve"), "0.00000 0.25000 1.00000 ");
   // The count of three survives identity; only the values return to the ramp i / 2.
   eval("Curve.identity();");
   EXPECT_EQ(value("Curve"), "0.00000 0.50000 1.00000 ");
}

TEST_F(GuiFilterCtrlTest, ANewCountResetsTheCurveNextFrameAndABadCountKeepsIt)
{
   defaultProfile();
   eval("new GuiFilterCtrl(Curve);");
   GuiFilterCtrl *curve = find<GuiFilterCtrl>("Curve");
   // Writing the field only asks for a new count. The curve is rebuilt in beforeRender, giving i /
   // 4 for five points.
   eval("Curve.setValue(\"0.3 0.3 0.3\"); Curve.controlPoints = 5;");
   curve->beforeRender();
   EXPECT_EQ(value("Curve"), "0.00000 0.25000 0.50000 0.75000 1.00000 ");

   // Each pass first sets two values, so a refused count must leave both them and the count of 2
   // in place.
   for (const char *bad : {"1", "0", "-4", "1025"})
   {
      PrintCapture print;
      eval("Curve.setValue(\"0.3 0.6\"); Curve.controlPoints = " + std::string(bad) + ";");
      curve->beforeRender();
      EXPECT_EQ(value("Curve"), "0.30000 0.60000 ") << bad;
      EXPECT_EQ(curve->getControlPoints(), 2) << bad;
      EXPECT_TRUE(print.has("controlPoints")) << bad;
   }
   std::string many;
   for (S32 i = 0; i < 18; i++)
      many += (i ? ", " : "") + std::string("0.123456");
   eval("Curve.setValue(" + many + ");");
   // Each value prints as "0.12346 ", eight characters, so a list cut short would show in the
   // length.
   EXPECT_EQ(value("Curve").size(), 18u * 8u);
}

TEST_F(GuiFilterCtrlTest, PressAndDragSetTheNearestValueAndTheReleaseRunsTheCommandOnce)
{
   defaultProfile();
   eval("new GuiControlProfile(CurveProfile : GuiDefaultProfile) { modal = true; };");
   eval("new GuiControl(Root) { Extent = \"640 480\"; new GuiFilterCtrl(Curve) { Profile = CurveProfile; Position = \"100 100\"; "
        "Extent = \"104 104\"; Command = \"$released++; $who = $ThisControl;\"; }; };");
   GuiCanvas *canvas = openTestCanvas(find<GuiControl>("Root"));
   ASSERT_NE(canvas, nullptr);
   GuiFilterCtrl *curve = find<GuiFilterCtrl>("Curve");
   // Value 2 of seven stands at x = 2 * 100 / 6.
   canvasMouseMove(canvas, 100 + 35, 150);
   canvasLeftButton(canvas, true);
   // The pointer is at 35, 50 inside the control. Value 2 stands at 33.3, nearer than 1 at 16.7 or
   // 3 at 50, and the height gives 1 - 50 / 104 = 0.519.
   EXPECT_NEAR(curve->getFilter()[2], 1.0f - 50.0f / 104.0f, 1e-5f);
   canvasMouseMove(canvas, 100 + 35, 20);   // above the control: the top
   EXPECT_EQ(curve->getFilter()[2], 1.0f);
   // Neither the press nor the drag has run the command yet.
   EXPECT_EQ(Con::getVariableInt("$released"), 0);
   canvasLeftButton(canvas, false);
   EXPECT_EQ(Con::getVariableInt("$released"), 1);
   EXPECT_EQ(Con::getVariableInt("$who"), S32(curve->getId()));

   // Past the right edge: the last value. One value: clicks change nothing.
   canvasMouseMove(canvas, 100 + 103, 203);
   canvasLeftButton(canvas, true);
   canvasLeftButton(canvas, false);
   EXPECT_NEAR(curve->getFilter()[6], 1.0f - 103.0f / 104.0f, 1e-5f);
   // With a single value the spacing by count - 1 has nothing to divide by, so the press must
   // leave it alone.
   eval("Curve.setValue(\"0.5\");");
   canvasMouseMove(canvas, 101, 203);
   canvasLeftButton(canvas, true);
   canvasLeftButton(canvas, false);
   EXPECT_EQ(value("Curve"), "0.50000 ");
   closeTestCanvas();
}
