// The GUI editor and the inspector as a person meets them: the canvas in the
// engine's window on a private Xvfb, real clicks, drags and keys through
// xdotool, and the knobs read back from the drawn frame.
#include "gui/guiCanvasInputTestSupport.h"

#include "gui/editor/guiEditCtrl.h"
#include "gui/editor/guiInspector.h"
#include "gui/editor/guiInspectorGroup.h"
#include "gui/editor/guiInspectorField.h"

#include <string>

namespace
{
   const U32 White = 0xFFFFFF, Black = 0x000000;
}

class GuiEditorInputTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
           "   canKeyFocus = true; opaque = true; fillColor = \"40 40 90 255\"; fontColor = \"255 255 255 255\";"
           "   borderColor = \"200 200 200 255\"; };"
           "new GuiControlProfile(GuiInspectorTextEditProfile : GuiDefaultProfile) { fillColor = \"20 20 20 255\"; };"
           "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\";"
           "   new GuiControl(Edited) { Extent = \"360 480\";"
           "      new GuiButtonCtrl(B) { Position = \"100 100\"; Extent = \"60 30\"; text = \"B\"; };"
           "   };"
           "   new GuiEditCtrl(Editor) { Extent = \"360 480\"; };"
           "   new GuiInspector(Insp) { Position = \"400 10\"; Extent = \"300 100\"; };"
           "};"
           "new GuiControl(Target) { hovertime = 1000; };");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      eval("Editor.setRoot(Edited);");
      mEditor = find<GuiEditCtrl>("Editor");
      mB = find<GuiControl>("B");
      ASSERT_TRUE(mEditor && mB);
   }

   void click(S32 x, S32 y)
   {
      moveTo(x, y);
      xdotool("click 1");
      pump(2);
   }
   void keys(const std::string &names)
   {
      xdotool("key --delay 5 " + names);
      size_t count = 1;
      for (char c : names)
         count += c == ' ';
      pump(count * 2);
   }
   // The centre of a control, in window coordinates.
   static Point2I centreOf(GuiControl *control)
   {
      const Point2I origin = control->toGlobal(Point2I(0, 0));
      return Point2I(origin.x + control->getExtent().x / 2, origin.y + control->getExtent().y / 2);
   }

   GuiEditCtrl *mEditor = nullptr;
   GuiControl *mB = nullptr;
};

TEST_F(GuiEditorInputTest, AClickSelectsTheKnobDragSizesByTheDragAndDeleteRemoves)
{
   click(130, 115);
   ASSERT_EQ(mEditor->getSelected().size(), 1u);
   ASSERT_EQ(mEditor->getSelected()[0], mB);
   draw();
   // The bottom-right knob of the one selected control: black inside a white
   // outline.
   EXPECT_EQ(at(159, 129), Black);
   EXPECT_EQ(at(161, 129), Black);
   EXPECT_EQ(at(162, 129), White);
   EXPECT_EQ(at(159, 132), White);

   // The press lands on the corner the extent ends at, inside the knob's
   // reach: the edge then follows the pointer pixel for pixel.
   moveTo(160, 130);
   xdotool("mousedown 1");
   pump(1);
   moveTo(170, 135);
   moveTo(180, 140);
   xdotool("mouseup 1");
   pump(1);
   EXPECT_EQ(mB->getExtent().x, 80);
   EXPECT_EQ(mB->getExtent().y, 40);
   EXPECT_EQ(mB->getPosition().x, 100);
   draw();
   EXPECT_EQ(at(179, 139), Black);
   EXPECT_EQ(at(182, 139), White);
   EXPECT_NE(at(162, 129), White) << "the knob stayed behind";

   keys("Delete");
   EXPECT_EQ(find<GuiControl>("B"), nullptr);
   EXPECT_TRUE(mEditor->getSelected().empty());
}

TEST_F(GuiEditorInputTest, TypingInARowSetsTheFieldAndAddFieldIsRenamedByItsNameEdit)
{
   eval("Insp.inspect(Target);");
   GuiInspector *inspector = find<GuiInspector>("Insp");
   ASSERT_NE(inspector, nullptr);
   GuiInspectorField *row = nullptr;
   GuiInspectorDynamicGroup *dynamic = nullptr;
   for (GuiInspectorGroup *group : inspector->getGroups())
   {
      if (GuiInspectorField *found = group->fieldByName("hovertime"))
         row = found;
      if (GuiInspectorDynamicGroup *d = dynamic_cast<GuiInspectorDynamicGroup *>(group))
         dynamic = d;
   }
   ASSERT_TRUE(row && dynamic);
   const Point2I edit = centreOf(row->getEditor());
   click(edit.x, edit.y);
   keys("End BackSpace BackSpace BackSpace BackSpace 4 2 Return");
   EXPECT_EQ(std::string(Con::evaluateText("return Target.hovertime;")), "42");

   // The "Add Field" strip down the dynamic group's left column, its text
   // drawn there in the font's colour.
   const Point2I groupOrigin = dynamic->toGlobal(Point2I(0, 0));
   draw();
   int lit = 0;
   for (S32 y = groupOrigin.y + dynamic->getHeaderHeight(); y < groupOrigin.y + dynamic->getExtent().y; y++)
      for (S32 x = groupOrigin.x; x < groupOrigin.x + dynamic->getIndent(); x++)
         lit += at(x, y) == White;
   EXPECT_GT(lit, 10);
   click(groupOrigin.x + dynamic->getIndent() / 2, groupOrigin.y + dynamic->getHeaderHeight() + 10);
   EXPECT_EQ(std::string(Con::evaluateText("return Target.NewDynamicField;")), "Default Value");
   GuiInspectorDynamicField *field = dynamic->dynamicEditor("NewDynamicField");
   ASSERT_NE(field, nullptr);
   const Point2I name = centreOf(field->getNameEditor());
   click(name.x, name.y);
   std::string erase = "End";
   for (int i = 0; i < 15; i++)
      erase += " BackSpace";
   keys(erase + " s p e e d Return");
   EXPECT_EQ(std::string(Con::evaluateText("return Target.speed;")), "Default Value");
   EXPECT_EQ(std::string(Con::evaluateText("return Target.NewDynamicField;")), "");
}

TEST_F(GuiEditorInputTest, SeveralSelectedDrawWhiteKnobsInBlackGreyWithoutFocusAndTheRulerMarksTens)
{
   eval("Edited.add(new GuiButtonCtrl(C) { Position = \"200 200\"; Extent = \"40 40\"; });"
        "Screen.add(new GuiEditorRuler(Ruler) { Position = \"0 460\"; Extent = \"300 12\"; });");
   click(130, 115);
   moveTo(220, 220);
   xdotool("keydown shift click 1 keyup shift");
   pump(4);
   ASSERT_EQ(mEditor->getSelected().size(), 2u);
   draw();
   EXPECT_EQ(at(159, 129), White);
   EXPECT_EQ(at(162, 129), Black);
   // Focus elsewhere: the knobs fill grey.
   eval("Screen.add(new GuiTextEditCtrl(Elsewhere) { Position = \"400 300\"; Extent = \"100 20\"; });");
   find<GuiControl>("Elsewhere")->setFirstResponder();
   ASSERT_FALSE(mEditor->isFirstResponder());
   draw();
   EXPECT_EQ(at(159, 129), 0x808080u);

   // The ruler: a mark every 10 pixels down to 10 from 6, from 4 every 20
   // and from 1 every 100; nothing between. (Rows well inside each mark: a
   // line's end pixels are the rasteriser's choice.)
   EXPECT_EQ(at(100, 460 + 3), Black);
   EXPECT_EQ(at(120, 460 + 2), White);
   EXPECT_EQ(at(120, 460 + 6), Black);
   EXPECT_EQ(at(130, 460 + 4), White);
   EXPECT_EQ(at(130, 460 + 8), Black);
   EXPECT_EQ(at(135, 460 + 8), White);
}
