// Bitmap controls drawn for real: stretched and wrapped bitmaps read back at
// their tile seams, the outline of a missing file, the start point, the
// eight-piece border control and the background container.
#include "gui/guiRenderTestSupport.h"

#include "gui/controls/guiBitmapBorderCtrl.h"
#include "gui/controls/guiBitmapCtrl.h"
#include "testing/printCapture.h"

#include <string>

namespace
{
   // These are constants at namespace scope, so the lambda that paints the tile can use them
   // without capturing anything.
   const ColorI Blue(0, 0, 255, 255), Red(255, 0, 0, 255), Green(0, 255, 0, 255);

   // The root fills the drawing area from its top left corner, so a control's position is also its
   // pixel position. It is left asleep, and each test wakes it when its controls are ready.
   class BitmapCtrlTest : public GuiRenderTest
   {
   protected:
      void SetUp() override
      {
         GuiRenderTest::SetUp();
         eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14;"
              " borderColor = \"255 255 255 255\"; };"
              "new GuiControl(BitmapRoot) { Extent = \"" + std::to_string(mWidth) + " " +
              std::to_string(mHeight) + "\"; };");
         root = find<GuiControl>("BitmapRoot");
         // A 64 x 64 tile: a blue band along its left side, a red one along
         // its top, green elsewhere.
         putBitmap("ui/tile.png", 64, 64, [](U32 x, U32 y) { return x < 4 ? Blue : y < 4 ? Red : Green; });
      }

      GuiBitmapCtrl *bitmapCtrl(const std::string &name, const std::string &fields)
      {
         eval("BitmapRoot.add(new GuiBitmapCtrl(" + name + ") { " + fields + " });");
         return find<GuiBitmapCtrl>(name.c_str());
      }

      GuiControl *root = nullptr;
   };
}

TEST_F(BitmapCtrlTest, AWrapped64BitmapIn100PixelsDrawsThreeByThreeTilesFromTheStartPoint)
{
   GuiBitmapCtrl *tiles = bitmapCtrl("Tiles", "Position = \"100 100\"; Extent = \"100 100\"; wrap = true;"
                                              " bitmap = \"ui/tile\";");
   root->awaken();
   ASSERT_TRUE(bool(tiles->getTexture()));
   // Half the bitmap is added: the tiles start 32 pixels up and left.
   tiles->setValue(0, 0);
   // The value 0 plus half of 64. Moving the start to 100 - 32 = 68 means the first tile is cut by
   // the control's left and top edges.
   EXPECT_EQ(tiles->getStartPoint().x, 32);
   EXPECT_EQ(tiles->getStartPoint().y, 32);
   frame(root);
   // Tile columns begin at 68, 132 and 196, rows likewise.
   for (S32 seam : {132, 196})
   {
      // One pixel past a seam lies in the next tile's blue band, and one before it is the previous
      // tile's last green column. Row 150 is 18 pixels into its tile, well below the red band.
      EXPECT_EQ(at(seam + 1, 150), 0x0000FFu) << "column seam " << seam;
      EXPECT_EQ(at(seam - 1, 150), 0x00FF00u) << "before column seam " << seam;
      EXPECT_EQ(at(150, seam + 1), 0xFF0000u) << "row seam " << seam;
      EXPECT_EQ(at(150, seam - 1), 0x00FF00u) << "before row seam " << seam;
   }
   // Three pixels into the tile both ways, the last pixel of both bands. Blue wins because the
   // tile's painter tests x first.
   EXPECT_EQ(at(199, 199), 0x0000FFu) << "the third tile of the last row";
   // The third tile would run on to 259, while the control ends at 199.
   EXPECT_EQ(at(200, 150), 0u) << "clipped to the control";
   EXPECT_EQ(at(150, 200), 0u);
}

TEST_F(BitmapCtrlTest, WithoutWrapTheBitmapStretchesAndResizingTakesItsSize)
{
   GuiBitmapCtrl *stretched = bitmapCtrl("Stretched", "Position = \"10 10\"; Extent = \"256 128\";"
                                                      " bitmap = \"ui/tile\";");
   root->awaken();
   frame(root);
   // Four texels of 64 become 16 pixels across and 8 down.
   EXPECT_EQ(at(12, 60), 0x0000FFu);
   EXPECT_EQ(at(40, 12), 0xFF0000u);
   EXPECT_EQ(at(200, 100), 0x00FF00u);
   // The control covers 10 to 265, so this is its last column and 267 is already outside.
   EXPECT_EQ(at(265, 60), 0x00FF00u);
   EXPECT_EQ(at(267, 60), 0u);

   // The second argument makes the control take the bitmap's size; the plain setBitmap call in the
   // next test leaves the extent alone.
   stretched->setBitmap("ui/tile", true);
   EXPECT_EQ(stretched->getExtent().x, 64);
   EXPECT_EQ(stretched->getExtent().y, 64);
}

TEST_F(BitmapCtrlTest, WithBorderZeroOnlyAMissingFileIsOutlined)
{
   bitmapCtrl("Present", "Position = \"10 10\"; Extent = \"64 64\"; bitmap = \"ui/tile\";");
   GuiBitmapCtrl *missing = bitmapCtrl("Missing", "Position = \"100 10\"; Extent = \"64 64\";");
   PrintCapture capture;
   missing->setBitmap("ui/nothingHere");
   EXPECT_FALSE(bool(missing->getTexture()));
   root->awaken();
   frame(root);
   // Column 10 is the control's outermost one. An outline would have turned it white, the default
   // profile's border colour.
   EXPECT_EQ(at(10, 40), 0x0000FFu) << "no outline over a loaded bitmap";
   EXPECT_EQ(at(40, 10), 0xFF0000u);
   EXPECT_EQ(at(100, 40), 0xFFFFFFu) << "the outline of the missing one";
   // The control covers 100 to 163 across and 10 to 73 down, so the outline lies on its outermost
   // pixels and the inside stays empty.
   EXPECT_EQ(at(163, 40), 0xFFFFFFu);
   EXPECT_EQ(at(130, 73), 0xFFFFFFu);
   EXPECT_EQ(at(130, 40), 0u);

   // A profile with a border outlines a loaded bitmap too.
   eval("new GuiControlProfile(Outlined) { border = 1; borderColor = \"255 255 255 255\"; };"
        "Present.setProfile(Outlined);");
   frame(root);
   // The same pixel was blue under the default profile. The outline goes over the bitmap's edge
   // and leaves its inside showing.
   EXPECT_EQ(at(10, 40), 0xFFFFFFu);
   EXPECT_EQ(at(30, 40), 0x00FF00u);
}

TEST_F(BitmapCtrlTest, TheStartPointIsReducedIntoAByte)
{
   // Without a bitmap nothing is added to the value, so only the reduction modulo 256 is seen.
   GuiBitmapCtrl *bare = bitmapCtrl("Bare", "");
   const struct
   {
      // The first pair is what is set and the second what is kept: 300 - 256 = 44, -1 + 256 = 255
      // and -257 + 512 = 255. Negative values come out positive.
      S32 x, y, startX, startY;
   } cases[] = {{-1, 300, 255, 44}, {0, 0, 0, 0}, {256, -256, 0, 0}, {-257, 511, 255, 255}};
   for (const auto &c : cases)
   {
      bare->setValue(c.x, c.y);
      EXPECT_EQ(bare->getStartPoint().x, c.startX) << c.x;
      EXPECT_EQ(bare->getStartPoint().y, c.startY) << c.y;
   }
   // With a 64 x 64 texture half of it is added first; script goes the same way.
   eval("Bare.setBitmap(\"ui/tile\"); Bare.setValue(-1, 300);");
   EXPECT_EQ(bare->getStartPoint().x, 31);
   // 300 + 32 = 332, less 256 gives 76. The x value is -1 + 32 = 31 and needs no reduction.
   EXPECT_EQ(bare->getStartPoint().y, 76);
   // Offsets at the limits wrap rather than overflow.
   eval("Bare.setValue(2147483647, \"-2147483648\");");
   // The largest value leaves 255 modulo 256, and 255 + 32 = 287 reduces to 31. The smallest is a
   // multiple of 256, so just the 32 remains.
   EXPECT_EQ(bare->getStartPoint().x, 31);
   EXPECT_EQ(bare->getStartPoint().y, 32);
}

TEST_F(BitmapCtrlTest, TheTextureFollowsTheNameAcrossSleepAndWake)
{
   GuiBitmapCtrl *ctrl = bitmapCtrl("Follower", "bitmap = \"ui/tile\";");
   EXPECT_TRUE(bool(ctrl->getTexture())) << "the field loads while asleep";
   root->awaken();
   EXPECT_TRUE(ctrl->isActive());
   root->sleep();
   // Sleeping drops the texture but keeps the bitmap's name, from which the next wake loads it
   // again.
   EXPECT_FALSE(bool(ctrl->getTexture()));
   root->awaken();
   EXPECT_TRUE(bool(ctrl->getTexture()));
   eval("Follower.bitmap = \"\";");
   EXPECT_FALSE(bool(ctrl->getTexture()));

   // After an editor change a control of no size takes its bitmap's, unless
   // it tiles.
   eval("Follower.bitmap = \"ui/tile\";");
   // The extent is written directly, so no resize runs and the control really has no size when the
   // editor's pair of calls comes.
   ctrl->mBounds.extent.set(0, 0);
   ctrl->inspectPreApply();
   ctrl->inspectPostApply();
   EXPECT_EQ(ctrl->getExtent().x, 64);
   EXPECT_EQ(ctrl->getExtent().y, 64);
   eval("Follower.wrap = true;");
   ctrl->mBounds.extent.set(0, 0);
   ctrl->inspectPreApply();
   ctrl->inspectPostApply();
   EXPECT_EQ(ctrl->getExtent().x, 0);
}

namespace
{
   // Pieces of 6 x 6 between magenta separators, piece i in colour i.
   ColorI frameColour(U32 i) { return ColorI(U8(30 + i * 25), U8(200 - i * 20), U8(60 + i * 10), 255); }
   // Packs a piece's colour the way pixels are read back, red in the high byte. Piece 0 is 30,
   // 200, 60 and gives 0x1EC83C. Up to piece 7 the components stay between 0 and 255, so nothing
   // wraps and the colours all differ.
   U32 frameRgb(U32 i)
   {
      const ColorI c = frameColour(i);
      return U32(c.red) << 16 | U32(c.green) << 8 | U32(c.blue);
   }
}

TEST_F(BitmapCtrlTest, ABorderControlNeedsEightPiecesAndFillsOverItsChildren)
{
   for (U32 pieces : {7u, 8u})
   {
      const std::string name = "Frame" + std::to_string(pieces);
      // A piece takes 7 columns, 6 of its own and a separator at the end, below one separator row.
      // Eight pieces make a bitmap of 56 by 7, and x / 7 tells which piece a column belongs to.
      putBitmap("ui/" + name + ".png", pieces * 7, 7, [](U32 x, U32 y) {
         return y == 0 || x % 7 == 6 ? ColorI(255, 0, 255, 255) : frameColour(x / 7);
      });
      eval("new GuiControlProfile(" + name + ") { bitmap = \"ui/" + name + "\"; opaque = true;"
           " fillColor = \"40 40 40 255\"; };");
   }
   eval("new GuiControlProfile(Yellow) { opaque = true; fillColor = \"255 255 0 255\"; };"
        "BitmapRoot.add(new GuiBitmapBorderCtrl(Short) { Profile = \"Frame7\"; });"
        "BitmapRoot.add(new GuiBitmapBorderCtrl(Framed) { Profile = \"Frame8\"; Position = \"100 100\";"
        "   Extent = \"60 40\"; });"
        "Framed.add(new GuiControl(Inside) { Profile = \"Yellow\"; Extent = \"60 40\"; });");
   PrintCapture capture;
   // Short fails in this call, yet Framed, added after it, still wakes and is drawn below.
   root->awaken();
   EXPECT_TRUE(capture.hasError("GuiControl::awaken: failed onWake for obj: Short"));
   EXPECT_EQ(find<GuiControl>("Short"), nullptr);
   EXPECT_EQ(find<GuiControlProfile>("Frame7")->getRefCount(), 0) << "the failed wake gave its references back";

   frame(root);
   // Corners 0, 1, 5, 7; edges 2 (top), 3 (left), 4 (right), 6 (bottom).
   EXPECT_EQ(at(101, 101), frameRgb(0));
   // The control covers 100 to 159 across and 100 to 139 down. Every edge and corner point is 1
   // pixel from the outside, well inside the 6 pixel pieces.
   EXPECT_EQ(at(158, 101), frameRgb(1));
   EXPECT_EQ(at(130, 101), frameRgb(2));
   EXPECT_EQ(at(101, 120), frameRgb(3));
   EXPECT_EQ(at(158, 120), frameRgb(4));
   EXPECT_EQ(at(101, 138), frameRgb(5));
   EXPECT_EQ(at(130, 138), frameRgb(6));
   EXPECT_EQ(at(158, 138), frameRgb(7));
   // 0x28 is the 40 of the profile's fill colour. The child covers the whole control, so any other
   // drawing order would show yellow here.
   EXPECT_EQ(at(130, 120), 0x282828u) << "the fill lies over the yellow child";
}

TEST_F(BitmapCtrlTest, ABackgroundControlDrawsOnlyItsChildren)
{
   eval("new GuiControlProfile(Opaque) { opaque = true; fillColor = \"255 0 0 255\"; border = 1; };"
        "new GuiControlProfile(Yellow) { opaque = true; fillColor = \"255 255 0 255\"; };"
        "BitmapRoot.add(new GuiBackgroundCtrl(Back) { Profile = \"Opaque\"; Position = \"50 50\";"
        "   Extent = \"100 100\"; });"
        "Back.add(new GuiControl(Kid) { Profile = \"Yellow\"; Position = \"10 10\"; Extent = \"20 20\"; });");
   root->awaken();
   frame(root);
   EXPECT_EQ(at(70, 70), 0xFFFF00u);
   // Inside the container but outside its child, which covers 60 to 79. The profile asks for a red
   // fill and a border, and neither this pixel nor the container's corner shows them.
   EXPECT_EQ(at(100, 100), 0u);
   EXPECT_EQ(at(50, 50), 0u);
}
