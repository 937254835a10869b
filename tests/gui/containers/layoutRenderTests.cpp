// The layout containers drawn for real on a private Xvfb and read back: a
// skinned tab book (three-piece tabs by state, on top and on the left, over
// its nine-piece background), a skinned pane's state image and bar, and a
// frame set's dividers in the profile's border colour inset by the fudge
// factor.
#include "gui/guiRenderTestSupport.h"
#include "gui/windowSkin.h"

#include "gui/containers/guiFrameSetCtrl.h"
#include "gui/containers/guiPaneControl.h"
#include "gui/containers/guiTabBookCtrl.h"

#include <string>

namespace
{
   // Controls are drawn below a root as large as the drawing area, so their positions are also the
   // pixel positions read back. The skins give each image its own colour, and the expected values
   // name the image by its index.
   class LayoutRenderTest : public GuiRenderTest
   {
   protected:
      void SetUp() override
      {
         GuiRenderTest::SetUp();
         // The tab skin has images 0 to 27 and the pane skin 0 to 4; the last index of each is
         // among those checked below.
         putBitmap("ui/tabs.png", windowSkin::width(28), windowSkin::Height, windowSkin::pixel);
         putBitmap("ui/pane.png", windowSkin::width(5), windowSkin::Height, windowSkin::pixel);
         // The root stays asleep here. Each test adds its container first and then wakes the whole
         // tree.
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
              "new GuiControlProfile(TabsProfile) { bitmap = \"ui/tabs\"; fontType = \"DejaVu Sans\"; fontSize = 14;"
              "   justify = \"center\"; };"
              "new GuiControlProfile(GuiTabPageProfile) {};"
              "new GuiControlProfile(PaneProfile) { bitmap = \"ui/pane\"; };"
              "new GuiControlProfile(FramesProfile) { opaque = true; fillColor = \"0 0 255 255\";"
              "   borderColor = \"255 255 0 255\"; };"
              "new GuiControl(DrawRoot) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) +
              "\"; };");
         root = find<GuiControl>("DrawRoot");
      }

      GuiControl *root = nullptr;
   };

   TEST_F(LayoutRenderTest, SkinnedTabsDrawTheirStatesOverTheNinePieceBackground)
   {
      eval("DrawRoot.add(new GuiTabBookCtrl(Book) { Profile = \"TabsProfile\"; Extent = \"400 300\"; TabHeight = 16;"
           "   new GuiTabPageCtrl() { Profile = \"GuiTabPageProfile\"; text = \"A\"; };"
           "   new GuiTabPageCtrl() { Profile = \"GuiTabPageProfile\"; text = \"B\"; };"
           "   new GuiTabPageCtrl() { Profile = \"GuiTabPageProfile\"; text = \"C\"; }; });");
      root->awaken();
      GuiTabBookCtrl *book = find<GuiTabBookCtrl>("Book");
      book->selectPage(S32(0));
      GuiEventInfo over;
      // Tabs are 64 wide, so 150 falls in the third one, which covers 128 to 191. The handler is
      // called directly, as there is no canvas to route a move.
      over.mousePoint = Point2I(150, 8);
      book->onMouseMove(over);
      ASSERT_EQ(book->getHoverPage(), book->getTabs()[2].page);
      frame(root);
      // Tabs of 64: left end 0-15, middle stretched 16-47, right end 48-63;
      // the centred captions lie on the middles.
      EXPECT_EQ(at(4, 4), windowSkin::rgb(0)) << "active tab, left end";
      // Each state uses three images in a row: left end, middle, right end. The active tab has 0
      // to 2 and the normal one 3 to 5.
      EXPECT_EQ(at(57, 12), windowSkin::rgb(2)) << "active tab, right end";
      EXPECT_EQ(at(64 + 4, 4), windowSkin::rgb(3)) << "normal tab";
      EXPECT_EQ(at(64 + 56, 12), windowSkin::rgb(5));
      EXPECT_EQ(at(128 + 4, 4), windowSkin::rgb(6)) << "the tab under the pointer";
      // The nine background pieces are images 19 to 27 in reading order, so the centre is 19 + 4
      // and the bottom-right corner 19 + 8.
      EXPECT_EQ(at(200, 150), windowSkin::rgb(23)) << "the background's centre";
      EXPECT_EQ(at(396, 296), windowSkin::rgb(27)) << "the background's bottom-right corner";

      eval("Book.TabPosition = \"Left\";");
      PreRenderPass(root);
      frame(root);
      // A side tab is 16 wide: its right end covers its left end.
      EXPECT_EQ(at(8, 4), windowSkin::rgb(11)) << "active side tab";
      // Side tabs are stacked downwards in steps of 64, so this is 4 pixels into the second one.
      EXPECT_EQ(at(8, 64 + 4), windowSkin::rgb(14)) << "normal side tab";
      // The page area starts where the tab column ends, and that column is as wide as TabHeight.
      EXPECT_EQ(book->getPageRect().point.x, 16);
   }

   TEST_F(LayoutRenderTest, SkinnedPaneDrawsItsStateImageAndBarAndHidesItsChildCollapsed)
   {
      eval("new GuiControlProfile(RedFill) { opaque = true; fillColor = \"255 0 0 255\"; };"
           "DrawRoot.add(new GuiPaneControl(Pane) { Profile = \"PaneProfile\"; Position = \"10 10\";"
           "   Extent = \"300 200\"; caption = \"\";"
           "   new GuiControl(PaneChild) { Profile = \"RedFill\"; }; });");
      root->awaken();
      GuiPaneControl *pane = find<GuiPaneControl>("Pane");
      // The child has no position or extent of its own, so its place below the header comes from
      // the pane. The pane is resized to its own bounds before the header is measured and the
      // frame drawn.
      pane->resize(pane->getPosition(), pane->getExtent());
      const S32 header = pane->getHeaderSize().y;
      frame(root);
      EXPECT_EQ(at(18, 18), windowSkin::rgb(1)) << "the expanded image";
      // The bar is centred in the header: this takes the header's middle, goes up half an image to
      // the bar's top and then 8 pixels into it. With a header of 20 and a Size of 16 that is 10 +
      // 10 - 8 + 8 = 20.
      const S32 barY = 10 + header / 2 - windowSkin::Size / 2 + 8;
      EXPECT_EQ(at(10 + 16 + 8, barY), windowSkin::rgb(2)) << "the bar's left end after the image";
      EXPECT_EQ(at(150, barY), windowSkin::rgb(3)) << "the bar's middle";
      EXPECT_EQ(at(10 + 300 - 8, barY), windowSkin::rgb(4)) << "the bar's right end at the pane's edge";
      EXPECT_EQ(at(150, 10 + header + 50), 0xFF0000u) << "the child below the header";

      pane->setCollapsed(true);
      frame(root);
      EXPECT_EQ(at(18, 18), windowSkin::rgb(0)) << "the collapsed image";
      // The header height was read while the pane was expanded, so this is the very pixel that was
      // red before. Zero means nothing was drawn there.
      EXPECT_EQ(at(150, 10 + header + 50), 0u) << "the child is hidden";
   }

   TEST_F(LayoutRenderTest, DividersTakeTheProfilesBorderColourInsetByTheFudgeFactor)
   {
      eval("DrawRoot.add(new GuiFrameSetCtrl(Frames) { Profile = \"FramesProfile\"; Extent = \"400 300\";"
           "   columns = \"0 202\"; rows = \"0 152\"; fudgeFactor = 10; });");
      root->awaken();
      frame(root);
      // Pixel 199 is divider and 197 is not, so the divider starts at 198 or 199, just before the
      // second column at 202. A fudge factor of 10 leaves the pixels at 5 in the fill colour and
      // those at 100 untouched.
      EXPECT_EQ(at(199, 100), 0xFFFF00u) << "the column divider";
      EXPECT_EQ(at(199, 5), 0x0000FFu) << "inset from the top edge";
      EXPECT_EQ(at(100, 149), 0xFFFF00u) << "the row divider";
      EXPECT_EQ(at(5, 149), 0x0000FFu) << "inset from the left edge";
      EXPECT_EQ(at(197, 100), 0x0000FFu);

      // Set on an awake control, this takes effect with the next frame; no sleep and wake is
      // needed.
      eval("Frames.borderEnable = \"alwaysOff\";");
      frame(root);
      EXPECT_EQ(at(199, 100), 0x0000FFu) << "no dividers while borders are off";
   }
}
