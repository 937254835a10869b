// The terrain preview's root and origin as script sees them, and the
// mapping from world to texture and control.
#include "gui/guiTestSupport.h"

#include "editor/guiTerrPreviewCtrl.h"

#include <string>

namespace
{
class TerrPreviewTest : public GuiTest
{
protected:
   void SetUp() override
   {
      GuiTest::SetUp();
      eval("new GuiTerrPreviewCtrl(Preview) { Extent = \"256 256\"; };");
      mPreview = find<GuiTerrPreviewCtrl>("Preview");
      ASSERT_NE(mPreview, nullptr);
   }
   static std::string text(const char *script) { return Con::evaluateText(script); }
   GuiTerrPreviewCtrl *mPreview = nullptr;
};
} // namespace

TEST_F(TerrPreviewTest, OriginAndRootReadBackWithScriptY)
{
   eval("Preview.setOrigin(10, 20);");
   EXPECT_EQ(text("return Preview.getOrigin();"), "10 20");
   // Kept as -y inside.
   EXPECT_EQ(mPreview->worldToTexture(Point2F(0, 0)).y, 0.0f);
   eval("Preview.setRoot();");
   EXPECT_EQ(text("return Preview.getValue();"), "10 20 0 0");
   EXPECT_EQ(text("return Preview.getRoot();"), "10 20");
   EXPECT_FLOAT_EQ(mPreview->worldToTexture(Point2F(0, 0)).y, (2048.0f - 20.0f) / 2048.0f);
   eval("Preview.setValue(\"1 2 3 4\");");
   EXPECT_EQ(text("return Preview.getValue();"), "1 2 3 4");
   eval("Preview.reset();");
   EXPECT_EQ(text("return Preview.getValue();"), "0 0 0 0");
}

TEST_F(TerrPreviewTest, WrapBringsPointsIntoOneTile)
{
   struct Case
   {
      F32 in, out;
   } cases[] = {{0, 0}, {2048, 2048}, {2049, 1}, {-1, 2047}, {-4096 - 10, 2038}, {1e9f, std::fmod(1e9f, 2048.0f)}};
   for (const Case &c : cases)
   {
      EXPECT_FLOAT_EQ(mPreview->wrap(Point2F(c.in, 0)).x, c.out) << c.in;
      EXPECT_FLOAT_EQ(mPreview->wrap(Point2F(0, c.in)).y, c.out) << c.in;
   }
   // The control shows a tile across its width: 2048 world units in 256 pixels.
   EXPECT_FLOAT_EQ(mPreview->worldToCtrl(Point2F(1024 + 80, 1024)).x, 10.0f);
}
