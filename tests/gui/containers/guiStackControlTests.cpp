// The stack container: children stacked from the top, from the bottom and
// from the left with padding, the stack's own height and width fitted to
// them, dynamic stacking by shape, and restacking after children change.
#include "gui/guiTestSupport.h"

#include "gui/containers/guiStackControl.h"

#include <string>

namespace
{
   // The tests build a stack and its children in one script, then compare child positions and the
   // stack's own extent with sums worked out by hand. The stack() helper names the children
   // Child0, Child1 and so on in list order, and child() finds them again by that name. Changes
   // are made through script, mostly without asking for a new layout, to show that the stack
   // reacts by itself; after setVisible the tests call updateStack themselves. No canvas is
   // opened, since the layout is checked without drawing or input.
   class StackTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         eval("new GuiControlProfile(GuiDefaultProfile) {};");
      }

      // A stack of the given fields holding children of the given extents.
      GuiStackControl *stack(const std::string &fields, const std::vector<Point2I> &children)
      {
         std::string script = "new GuiStackControl(Stack) { " + fields + " ";
         // MinExtent is set to 1 1 so that children as low as 5 keep the size a test gives them.
         for (size_t i = 0; i < children.size(); i++)
            script += "new GuiControl(Child" + std::to_string(i) + ") { Extent = \"" +
                      std::to_string(children[i].x) + " " + std::to_string(children[i].y) + "\"; MinExtent = \"1 1\"; };";
         eval(script + "};");
         return find<GuiStackControl>("Stack");
      }

      static GuiControl *child(S32 i) { return find<GuiControl>(("Child" + std::to_string(i)).c_str()); }
   };

   TEST_F(StackTest, VerticalStackPlacesChildrenWithPaddingAndFitsItsHeight)
   {
      GuiStackControl *s = stack("Extent = \"100 300\"; Padding = 4;", {{50, 20}, {60, 30}, {70, 10}});
      ASSERT_NE(s, nullptr);
      // Each top is the previous top plus that child's height plus the padding: 0 + 20 + 4 = 24,
      // then 24 + 30 + 4 = 58.
      const S32 expectedY[] = {0, 24, 58};
      const S32 expectedH[] = {20, 30, 10};
      for (S32 i = 0; i < 3; i++)
      {
         EXPECT_EQ(child(i)->getPosition().y, expectedY[i]) << i;
         EXPECT_EQ(child(i)->getPosition().x, 0) << i;
         EXPECT_EQ(child(i)->getExtent().x, 100) << "children take the stack's width";
         EXPECT_EQ(child(i)->getExtent().y, expectedH[i]) << i;
      }
      // The padding also follows the last child: 58 + 10 + 4 = 72.
      EXPECT_EQ(s->getExtent().y, 72);

      eval("Child1.setVisible(false); Stack.updateStack();");
      EXPECT_EQ(child(0)->getPosition().y, 0);
      EXPECT_EQ(child(2)->getPosition().y, 24);
      // With the middle child hidden, neither its height nor its padding counts: 24 + 10 + 4 = 38.
      EXPECT_EQ(s->getExtent().y, 38);

      eval("Child0.setVisible(false); Child2.setVisible(false); Stack.updateStack();");
      EXPECT_EQ(s->getExtent().y, 24) << "never below the minimum height";
   }

   TEST_F(StackTest, RestacksWhenChildrenAreAddedRemovedReorderedOrResized)
   {
      GuiStackControl *s = stack("Extent = \"100 10\";", {{10, 20}, {10, 30}});
      // With no padding the new child starts at 20 + 30 = 50 and the stack grows from its initial
      // height of 10 to 55.
      eval("Stack.add(new GuiControl(Child2) { Extent = \"10 5\"; MinExtent = \"1 1\"; });");
      EXPECT_EQ(child(2)->getPosition().y, 50);
      EXPECT_EQ(s->getExtent().y, 55);

      eval("Stack.reorderChild(Child2.getId(), Child0.getId());");
      // Child2, 5 high, now comes first, which pushes Child0 to 5 and Child1 to 25.
      EXPECT_EQ(child(2)->getPosition().y, 0);
      EXPECT_EQ(child(0)->getPosition().y, 5);

      eval("Child0.setExtent(10, 40);");
      // Child0 grew from 20 to 40, so Child1 moves to 5 + 40 = 45 and the stack ends at 45 + 30 =
      // 75.
      EXPECT_EQ(child(1)->getPosition().y, 45);
      EXPECT_EQ(s->getExtent().y, 75);

      eval("Stack.remove(Child0);");
      EXPECT_EQ(child(1)->getPosition().y, 5);
      EXPECT_EQ(s->getExtent().y, 35);
      // Child0 has left the stack, so it is deleted by its own name.
      eval("Child0.delete();");
   }

   struct DynamicCase
   {
      // The stack's size; wider than high should stack sideways, higher than wide downwards, and a
      // square not at all.
      Point2I extent;
      const char *expected;   // "horizontal", "vertical" or "none"
   };

   TEST_F(StackTest, DynamicStackingFollowsTheStacksShape)
   {
      const DynamicCase cases[] = {{{100, 50}, "horizontal"}, {{50, 100}, "vertical"}, {{60, 60}, "none"}};
      for (const DynamicCase &c : cases)
      {
         // Built where stacking does nothing, then made dynamic and given its shape.
         stack("StackingType = \"Horizontal\"; HorizStacking = \"Right to Left\";", {{30, 20}, {30, 20}});
         eval("Stack.StackingType = \"Dynamic\"; Stack.HorizStacking = \"Left to Right\"; Stack.resize(0, 0, " +
              std::to_string(c.extent.x) + ", " + std::to_string(c.extent.y) + ");");
         // Children start at 0 0; only stacking moves the second one.
         const Point2I second = child(1)->getPosition();
         const std::string got = second.x == 30 && second.y == 0   ? "horizontal"
                                 : second.x == 0 && second.y == 20 ? "vertical"
                                 : second.x == 0 && second.y == 0  ? "none"
                                                                   : "other";
         EXPECT_EQ(got, c.expected) << c.extent.x << " x " << c.extent.y;
         // The next pass reuses the names Stack, Child0 and Child1, which are looked up by name,
         // so this set must go first.
         eval("Stack.delete();");
      }
   }

   TEST_F(StackTest, HorizontalStackWidensToFitButNeverNarrows)
   {
      GuiStackControl *s = stack("StackingType = \"Horizontal\"; Extent = \"300 40\"; Padding = 2;", {{50, 10}, {60, 10}});
      // The second child starts after 50 + 2, and the total of 114 is less than 300, so the width
      // stays.
      EXPECT_EQ(child(1)->getPosition().x, 52);
      EXPECT_EQ(child(1)->getExtent().y, 40) << "children take the stack's height";
      EXPECT_EQ(s->getExtent().x, 300);

      eval("Stack.add(new GuiControl(Child2) { Extent = \"250 10\"; MinExtent = \"1 1\"; });");
      // 52 + 60 + 2 = 114 is the new child's left edge, and 114 + 250 + 2 = 366 no longer fits in
      // 300, so the stack widens.
      EXPECT_EQ(child(2)->getPosition().x, 114);
      EXPECT_EQ(s->getExtent().x, 366);
   }

   TEST_F(StackTest, RightToLeftLeavesChildrenWhereTheyAre)
   {
      stack("StackingType = \"Horizontal\"; HorizStacking = \"Right to Left\"; Extent = \"300 40\";",
            {{50, 10}, {60, 10}});
      EXPECT_EQ(child(1)->getPosition().x, 0);
      // The child also keeps its own height of 10 and is not stretched to the stack's 40.
      EXPECT_EQ(child(1)->getExtent().y, 10);
   }

   TEST_F(StackTest, BottomToTopStacksVisibleChildrenUpFromTheBottomEdge)
   {
      GuiStackControl *s =
         stack("VertStacking = \"Bottom to Top\"; Extent = \"100 100\"; Padding = 4;", {{10, 20}, {10, 15}, {10, 30}});
      // The last child sits on the bottom edge at 100 - 30 = 70. Going up, 70 - 4 - 15 = 51 and 51
      // - 4 - 20 = 27.
      EXPECT_EQ(child(2)->getPosition().y, 70);
      EXPECT_EQ(child(1)->getPosition().y, 51);
      EXPECT_EQ(child(0)->getPosition().y, 27);
      EXPECT_EQ(s->getExtent().y, 100) << "a bottom-up stack keeps its size";

      eval("Child1.setVisible(false); Stack.updateStack();");
      // Child0 now stands directly on Child2: 70 - 4 - 20 = 46.
      EXPECT_EQ(child(0)->getPosition().y, 46) << "hidden children take no room";
      for (S32 i = 0; i < 3; i++)
         EXPECT_GE(child(i)->getPosition().y, 0) << "nothing lies above the stack";
   }
}

namespace
{
   TEST_F(StackTest, HugePaddingClampsInsteadOfOverflowing)
   {
      GuiStackControl *s = stack("Padding = 2147483647;", {{10, 20}, {10, 30}});
      // The first child's 20 plus this padding would exceed the largest S32, so the position stops
      // at that limit instead of wrapping to a negative number.
      EXPECT_EQ(child(1)->getPosition().y, 2147483647);
      EXPECT_EQ(s->getExtent().y, 2147483647);
   }
}
