// The tick control's ticking switch and the vector-field control drawn for
// real: its green tint read back over black and white, the GL state it
// leaves, its own texture's wrap, and its test map.
#include "gui/guiRenderTestSupport.h"

#include "gui/utility/guiTickCtrl.h"
#include "gui/utility/guiVectorFieldCtrl.h"

#include <string>

namespace
{
   // Passed to glGetTexParameterfv, which writes four floats for it, so the array that receives
   // them needs four elements.
   const GLenum TextureBorderColor = 0x1004;

   // Counts the processTick calls that reach it. The test drives it through ITickable::advanceAll,
   // so it needs neither a script object nor a frame.
   class CountingTickCtrl : public GuiTickCtrl
   {
   public:
      void processTick() override { ticks++; }
      int ticks = 0;
   };

   class VectorFieldCtrlTest : public GuiRenderTest
   {
   protected:
      void SetUp() override
      {
         GuiRenderTest::SetUp();
         // The root draws no fill of its own, so the window stays black at x below 400 and white
         // from 400 to 799. A field that spans x = 400 can then be read over both colours in one
         // frame.
         eval("new GuiControlProfile(GuiDefaultProfile) { opaque = false; };"
              "new GuiControlProfile(WhiteFill) { opaque = true; fillColor = \"255 255 255 255\"; };"
              "new GuiControl(FieldRoot) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) +
              "\"; };"
              "FieldRoot.add(new GuiControl(WhitePatch) { Profile = \"WhiteFill\"; Position = \"400 0\";"
              " Extent = \"400 600\"; });");
         root = find<GuiControl>("FieldRoot");
      }

      // The argument is script text pasted into the object's body, so each assignment in it needs
      // its own semicolon. A test that wants the test map must call putBitmap first, because the
      // control looks for the texture as it is created.
      GuiVectorFieldCtrl *addField(const std::string &fields)
      {
         eval("FieldRoot.add(new GuiVectorFieldCtrl(Field) { " + fields + " });");
         return find<GuiVectorFieldCtrl>("Field");
      }

      // Leaves the named texture bound. The value starts at -1 so that a failed query, which
      // writes nothing, can't pass for a real wrap mode.
      GLint parameter(GLuint name, GLenum what)
      {
         GLint value = -1;
         glBindTexture(GL_TEXTURE_2D, name);
         glGetTexParameteriv(GL_TEXTURE_2D, what, &value);
         return value;
      }

      GuiControl *root = nullptr;
   };
}

TEST_F(VectorFieldCtrlTest, SetProcessTicksTurnsTicksOnWithoutAnArgumentAndOffWithZero)
{
   eval("new GuiTickCtrl(Ticker);");
   GuiTickCtrl *ticker = find<GuiTickCtrl>("Ticker");
   ASSERT_NE(ticker, nullptr);
   EXPECT_FALSE(ticker->isProcessingTicks()) << "ticks start off";
   eval("Ticker.setProcessTicks();");
   EXPECT_TRUE(ticker->isProcessingTicks());
   eval("Ticker.setProcessTicks(0);");
   EXPECT_FALSE(ticker->isProcessingTicks());
   eval("Ticker.setProcessTicks(1);");
   EXPECT_TRUE(ticker->isProcessingTicks());

   // A subclass gets one tick each 32 ms while ticking.
   CountingTickCtrl counting;
   ITickable::resetTime();
   // 100 ms would be enough for three ticks, so a count of 0 shows that ticking starts off.
   ITickable::advanceAll(100);
   EXPECT_EQ(counting.ticks, 0);
   counting.setProcessTicks(true);
   ITickable::resetTime();
   // 96 ms is exactly 3 x 32 ms.
   ITickable::advanceAll(96);
   EXPECT_EQ(counting.ticks, 3);
}

TEST_F(VectorFieldCtrlTest, TheTintAddsATenthOfItsGreenAndLeavesLaterFillsAlone)
{
   putBitmap("common/TestMap.png", 200, 100, [](U32, U32) { return ColorI(255, 255, 255, 255); });
   GuiVectorFieldCtrl *field = addField("Position = \"200 100\"; Extent = \"400 300\";");
   ASSERT_NE(field, nullptr);
   root->awaken();
   // Both start true, so the checks below fail if the drawing function never runs.
   bool blendLeft = true, textureLeft = true;
   frame([&] {
      root->render(Point2I(0, 0), RectI(0, 0, mWidth, mHeight));
      // Read straight after the render, before the fill below can change the state.
      blendLeft = glIsEnabled(GL_BLEND);
      textureLeft = glIsEnabled(GL_TEXTURE_2D);
      // The fill lies at y 500 to 549, below the control's 100 to 399, and a clip rectangle left
      // at the control would cut it away.
      dgl::SetClipRect(RectI(0, 0, mWidth, mHeight));
      // A half-transparent red fill after the control draws as it would alone.
      dgl::FillRect(RectI(0, 500, 100, 50), ColorI(255, 0, 0, 128));
   });
   const U32 black = at(300, 200), white = at(500, 200);
   EXPECT_EQ(black >> 16, 0u);
   // 0.1 x 128 = 12.8, which reads back as 13. Over white the same sum passes 255 and is clamped.
   EXPECT_NEAR(int((black >> 8) & 0xFF), 13, 1) << "a tenth of 128 over black";
   EXPECT_EQ(black & 0xFF, 0u);
   EXPECT_EQ(white, 0xFFFFFFu) << "white stays white";
   EXPECT_EQ(at(100, 200), 0u) << "nothing beside the control";
   // 255 x 128 / 255 = 128 of red over black.
   EXPECT_NEAR(int(at(50, 520) >> 16), 128, 2);
   EXPECT_EQ(at(50, 520) & 0xFFFF, 0u);
   EXPECT_FALSE(blendLeft);
   EXPECT_FALSE(textureLeft);
}

TEST_F(VectorFieldCtrlTest, TheWrapAndBorderGoOnItsOwnTextureOnly)
{
   putBitmap("common/TestMap.png", 64, 64, [](U32, U32) { return ColorI(255, 255, 255, 255); });
   putBitmap("art/other.png", 64, 64, [](U32, U32) { return ColorI(1, 2, 3, 255); });
   GuiVectorFieldCtrl *field = addField("Extent = \"100 100\";");
   TextureRef other("art/other");
   ASSERT_FALSE(other.isNull());
   ASSERT_NE(field->getTestTexture(), nullptr);
   const GLuint own = field->getTestTexture()->getGLTexture(), bound = other.getGLTexture();
   ASSERT_NE(own, 0u);
   const GLint otherWrap = parameter(bound, GL_TEXTURE_WRAP_S);
   root->awaken();
   frame([&] {
      // A foreign texture is bound on entry, so a wrap set before the control binds its own
      // texture would land on this one and show in the comparison with otherWrap.
      glBindTexture(GL_TEXTURE_2D, bound);
      field->render(Point2I(0, 0), RectI(0, 0, 100, 100));
   });
   EXPECT_EQ(parameter(bound, GL_TEXTURE_WRAP_S), otherWrap) << "the texture left bound is not touched";
   EXPECT_EQ(parameter(own, GL_TEXTURE_WRAP_S), GLint(GL_CLAMP_TO_EDGE));
   EXPECT_EQ(parameter(own, GL_TEXTURE_WRAP_T), GLint(GL_CLAMP_TO_EDGE));
   GLfloat border[4] = {};
   glBindTexture(GL_TEXTURE_2D, own);
   glGetTexParameterfv(GL_TEXTURE_2D, TextureBorderColor, border);
   EXPECT_EQ(border[0], 1.0f);
   EXPECT_EQ(border[1], 0.0f);
   EXPECT_EQ(border[3], 1.0f);
}

TEST_F(VectorFieldCtrlTest, ResizeRefillsTheFieldToTheTestMapsShareAndPlacesTheCopy)
{
   putBitmap("common/TestMap.png", 200, 100, [](U32, U32) { return ColorI(255, 255, 255, 255); });
   GuiVectorFieldCtrl *field = addField("Position = \"10 20\"; Extent = \"300 200\";");
   ASSERT_NE(field->getVectorField(), nullptr);
   EXPECT_EQ(field->getVectorField()->getWidth(), 16);
   EXPECT_EQ(field->getVectorField()->getHeight(), 21);
   EXPECT_EQ(field->getVectorField()->getExtentX(), 1.0f);
   EXPECT_EQ(field->getDynamicTexture().getCopyWidth(), 300);
   field->resize(Point2I(50, 100), Point2I(400, 200));
   // The 200 x 100 map sits in a 256 x 128 texture, so both shares are 0.78125. The extent was
   // still 1 before this resize.
   EXPECT_FLOAT_EQ(field->getVectorField()->getExtentX(), 200.0f / 256.0f);
   EXPECT_FLOAT_EQ(field->getVectorField()->getExtentY(), 100.0f / 128.0f);
   EXPECT_EQ(field->getDynamicTexture().getCopyWidth(), 400);
   // GL counts y from the bottom of the window: the top at 100 plus the height of 200 is taken
   // from the window's height, which gives 300 for a window 600 high.
   EXPECT_EQ(field->getDynamicTexture().getCopyY(), mHeight - 100 - 200);
}

TEST_F(VectorFieldCtrlTest, WithoutTheTestMapTheControlWarnsAndStillRegisters)
{
   GuiVectorFieldCtrl *field = addField("Extent = \"100 100\";");
   ASSERT_NE(field, nullptr);
   EXPECT_TRUE(mConsole.has("Could not locate texture: common/TestMap"));
   // The handle itself exists and only the texture in it is null, so getTestTexture can be
   // dereferenced here.
   EXPECT_TRUE(field->getTestTexture()->isNull());
   field->resize(Point2I(0, 0), Point2I(120, 80));
   EXPECT_EQ(field->getVectorField()->getExtentX(), 1.0f) << "the extent of 1 x 1, not the null texture's";
   root->awaken();
   frame(root);
   // The tint doesn't depend on the map: the same 13 of green appears without it.
   EXPECT_NEAR(int((at(50, 40) >> 8) & 0xFF), 13, 1);
   // Removed, it frees the field and the texture handle.
   eval("Field.delete();");
   EXPECT_EQ(find<GuiVectorFieldCtrl>("Field"), nullptr);
}
