// The pane container on a canvas without a window: a click on the header
// collapses it and hides its child, another restores the height; a pane
// that is not collapsable ignores both; the press's capture always goes;
// header sizes from the bitmap array, from one image and without one.
#include "gui/guiTestSupport.h"
#include "gui/windowSkin.h"

#include "gui/containers/guiPaneControl.h"
#include "gui/core/guiCanvas.h"

#include <algorithm>
#include <string>

namespace
{
   // The tests build a pane by script under PaneRoot, drive it with synthetic mouse events or
   // script calls, and read back its extents, the child's visibility and the canvas's mouse lock.
   // SetUp writes the bitmaps, then makes the profiles that refer to them, then opens the canvas
   // on the finished root. The pane() helper adds the control under test at 10 10, so clickAt(50,
   // 12) lands 2 pixels below its top edge, inside the header. Pane is looked up by name, so a
   // test that needs a second one deletes the first.
   class PaneTest : public GuiTest
   {
   protected:
      void SetUp() override
      {
         GuiTest::SetUp();
         putBitmap("ui/pane.png", windowSkin::width(5), windowSkin::Height, windowSkin::pixel);
         putBitmap("ui/onePane.png", windowSkin::width(1), windowSkin::Height, windowSkin::pixel);
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
              "new GuiControlProfile(PaneProfile) { modal = true; bitmap = \"ui/pane\"; };"
              "new GuiControlProfile(OnePaneProfile) { modal = true; bitmap = \"ui/onePane\"; };"
              "new GuiControlProfile(PlainPaneProfile) { modal = true; };"
              "new GuiControl(PaneRoot) { Extent = \"640 480\"; };");
         canvas = openTestCanvas(find<GuiControl>("PaneRoot"));
         ASSERT_NE(canvas, nullptr);
      }

      void TearDown() override
      {
         // The canvas is closed before the base class tears down, the reverse of the order in
         // SetUp.
         closeTestCanvas();
         GuiTest::TearDown();
      }

      // The fields string is pasted into the object's script block, so it must be empty or end in
      // a semicolon. The result is null when the script made no pane.
      GuiPaneControl *pane(const std::string &fields, const char *profile = "PaneProfile")
      {
         eval(std::string("PaneRoot.add(new GuiPaneControl(Pane) { Profile = \"") + profile +
              "\"; Position = \"10 10\"; Extent = \"200 150\"; " + fields +
              " new GuiControl(PaneChild) { MinExtent = \"0 0\"; }; });");
         GuiPaneControl *p = find<GuiPaneControl>("Pane");
         // Resizing the pane to the bounds it already has runs its layout with the child in place,
         // so tests can check the child's position at once.
         if (p)
            p->resize(p->getPosition(), p->getExtent());
         return p;
      }

      void clickAt(S32 x, S32 y)
      {
         // The move comes first because the button calls take no position: they act where the
         // cursor was last put.
         canvasMouseMove(canvas, x, y);
         canvasLeftButton(canvas, true);
         canvasLeftButton(canvas, false);
      }

      GuiCanvas *canvas = nullptr;
   };

   TEST_F(PaneTest, HeaderClickCollapsesAndAnotherRestores)
   {
      GuiPaneControl *p = pane("");
      ASSERT_NE(p, nullptr);
      GuiControl *child = find<GuiControl>("PaneChild");
      const S32 fontHeight = S32(p->getProfile()->mFont->getHeight());
      // The header is as tall as the larger of the skin image and the font, so the expected value
      // is computed here and holds for whatever height the font reports.
      const S32 header = std::max(windowSkin::Size, fontHeight);
      EXPECT_EQ(p->getHeaderSize().x, windowSkin::Size);
      EXPECT_EQ(p->getHeaderSize().y, header);
      EXPECT_EQ(child->getPosition().y, header);
      EXPECT_EQ(child->getExtent().y, 150 - header);

      clickAt(50, 12);
      EXPECT_TRUE(p->isCollapsed());
      EXPECT_EQ(p->getExtent().y, header);
      EXPECT_FALSE(child->isVisible());
      EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);

      // The same point works again because the collapsed pane still shows its header there.
      clickAt(50, 12);
      EXPECT_FALSE(p->isCollapsed());
      EXPECT_EQ(p->getExtent().x, 200);
      EXPECT_EQ(p->getExtent().y, 150);
      EXPECT_TRUE(child->isVisible());
      EXPECT_EQ(child->getExtent().y, 150 - header);
   }

   TEST_F(PaneTest, ClickBelowTheHeaderOrReleasedOutsideDoesNothing)
   {
      GuiPaneControl *p = pane("");
      // The pane covers y 10 to 160, so y 100 is inside it but 90 pixels down, past the header.
      clickAt(50, 100);
      EXPECT_FALSE(p->isCollapsed());

      canvasMouseMove(canvas, 50, 12);
      canvasLeftButton(canvas, true);
      // The release at y 300 lies below the whole pane, yet the press must still give up its mouse
      // lock.
      canvasMouseMove(canvas, 50, 300);
      canvasLeftButton(canvas, false);
      EXPECT_FALSE(p->isCollapsed()) << "a press released off the header";
      EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);
   }

   TEST_F(PaneTest, NotCollapsableIgnoresClicksAndSetCollapsed)
   {
      GuiPaneControl *p = pane("collapsable = false;");
      clickAt(50, 12);
      EXPECT_FALSE(p->isCollapsed());
      eval("Pane.setCollapsed(true);");
      EXPECT_FALSE(p->isCollapsed());
      EXPECT_EQ(p->getExtent().y, 150);
   }

   TEST_F(PaneTest, CaptureGoesEvenWhenCollapsableChangesDuringThePress)
   {
      GuiPaneControl *p = pane("");
      canvasMouseMove(canvas, 50, 12);
      canvasLeftButton(canvas, true);
      EXPECT_EQ(canvas->getMouseLockedControl(), p);
      // The field is switched off between press and release, so the release has to unlock the
      // mouse before it considers whether collapsing is allowed.
      eval("Pane.collapsable = false;");
      canvasLeftButton(canvas, false);
      EXPECT_EQ(canvas->getMouseLockedControl(), nullptr);
      EXPECT_FALSE(p->isCollapsed());
   }

   TEST_F(PaneTest, HeaderOfOneImageAndOfNoArray)
   {
      GuiPaneControl *one = pane("", "OnePaneProfile");
      const S32 fontHeight = S32(one->getProfile()->mFont->getHeight());
      EXPECT_EQ(one->getHeaderSize().x, windowSkin::Size);
      EXPECT_EQ(one->getHeaderSize().y, std::max(windowSkin::Size, fontHeight));
      eval("Pane.delete();");

      GuiPaneControl *plain = pane("", "PlainPaneProfile");
      EXPECT_EQ(plain->getHeaderSize().x, 20);
      EXPECT_EQ(plain->getHeaderSize().y, 20);
      eval("Pane.setCollapsed(true);");
      EXPECT_EQ(plain->getExtent().y, 20);
   }

   TEST_F(PaneTest, SetCollapsedFromScriptAndCaptionFromTheLanguageTable)
   {
      GuiPaneControl *p = pane("caption = \"Tools\";");
      EXPECT_STREQ(p->getCaption(), "Tools");
      // The second call must not store the collapsed height as the one to restore; otherwise the
      // 150 expected below would be lost.
      eval("Pane.setCollapsed(1); Pane.setCollapsed(1);");
      EXPECT_TRUE(p->isCollapsed());
      eval("Pane.setCollapsed(0);");
      EXPECT_EQ(p->getExtent().y, 150);
      p->setCaptionIDByName("$NoSuchCaption");
      EXPECT_STREQ(p->getCaption(), "Tools") << "an unset variable changes nothing";
   }
}
