// Controls drawn for real: a script-built tree woken under a root the size
// of the engine's window on a private Xvfb (Mesa), rendered and read back,
// and a cursor drawn at its render offset.
#include "guiRenderTestSupport.h"

#include "gui/core/guiCanvas.h"
#include "platform/platformProcess.h"
#include "platform/platformTime.h"

#include <functional>

TEST_F(GuiRenderTest, FillsLieAtTheirPlacesAndFollowAResize)
{
   eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
        "new GuiControlProfile(RedFill) { opaque = true; fillColor = \"255 0 0 255\"; };"
        "new GuiControlProfile(GreenFill) { opaque = true; fillColor = \"0 255 0 255\"; };"
        "new GuiControlProfile(BlueFill) { opaque = true; fillColor = \"0 0 255 255\"; };"
        "new GuiControl(DrawRoot) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
        "DrawRoot.add(new GuiControl(Panel) { Profile = \"RedFill\"; Position = \"100 50\"; Extent = \"200 100\"; });"
        "Panel.add(new GuiControl(Inner) { Profile = \"GreenFill\"; Position = \"10 10\"; Extent = \"300 20\"; });"
        "DrawRoot.add(new GuiControl(Corner) { Profile = \"BlueFill\"; HorizSizing = \"left\";"
        "   Position = \"" + std::to_string(mWidth - 40) + " 0\"; Extent = \"40 30\"; });");
   GuiControl *root = find<GuiControl>("DrawRoot");
   root->awaken();
   ASSERT_TRUE(find<GuiControl>("Inner")->isAwake());
   frame(root);
   EXPECT_EQ(at(100, 50), 0xFF0000u);
   EXPECT_EQ(at(299, 149), 0xFF0000u);
   EXPECT_EQ(at(300, 150), 0u);
   EXPECT_EQ(at(99, 50), 0u);
   // The inner fill is clipped to its parent.
   EXPECT_EQ(at(110, 60), 0x00FF00u);
   EXPECT_EQ(at(299, 79), 0x00FF00u);
   EXPECT_EQ(at(300, 65), 0u);
   EXPECT_EQ(at(mWidth - 40, 0), 0x0000FFu);
   EXPECT_EQ(at(mWidth - 41, 0), 0u);

   // The root follows a narrower window: the "left" child moves with the edge.
   root->resize(Point2I(0, 0), Point2I(mWidth - 100, mHeight));
   EXPECT_EQ(find<GuiControl>("Corner")->getPosition().x, mWidth - 140);
   frame(root);
   EXPECT_EQ(at(mWidth - 140, 0), 0x0000FFu);
   EXPECT_EQ(at(mWidth - 40, 0), 0u);
}

TEST_F(GuiRenderTest, AWindowResizedFromOutsideResizesTheTree)
{
   eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; };"
        "new GuiControlProfile(BlueFill) { opaque = true; fillColor = \"0 0 255 255\"; };"
        "new GuiControlProfile(GreenFill) { opaque = true; fillColor = \"0 255 0 255\"; };"
        "new GuiControl(SizedRoot) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\"; };"
        "SizedRoot.add(new GuiControl(LeftKid) { Profile = \"BlueFill\"; HorizSizing = \"left\";"
        "   Position = \"" + std::to_string(mWidth - 40) + " 0\"; Extent = \"40 30\"; });"
        "SizedRoot.add(new GuiControl(WideKid) { Profile = \"GreenFill\"; HorizSizing = \"width\";"
        "   Position = \"0 100\"; Extent = \"" + std::to_string(mWidth - 100) + " 20\"; });");
   GuiControl *root = find<GuiControl>("SizedRoot");
   root->awaken();
   frame(root);
   ASSERT_EQ(at(mWidth - 101, 100), 0x00FF00u);
   ASSERT_EQ(at(mWidth - 100, 100), 0u);

   // A real resize request to the server, 50 pixels narrower; the window
   // size follows once the window's messages are handled.
   const S32 oldWidth = mWidth, height = mHeight;
   const std::string window = std::to_string(Platform::getMainWindow());
   ASSERT_EQ(mXvfb.run("xdotool windowsize " + window + " " + std::to_string(oldWidth - 50) + " " +
                       std::to_string(height)), 0);
   S32 width = oldWidth, newHeight = height;
   for (int i = 0; i < 500 && width == oldWidth; i++)
   {
      Platform::process();
      Platform::getWindowSize(width, newHeight);
      if (width == oldWidth)
         Platform::sleep(10);
   }
   ASSERT_EQ(width, oldWidth - 50);
   EXPECT_EQ(newHeight, height);

   root->resize(Point2I(0, 0), Point2I(width, newHeight));
   EXPECT_EQ(find<GuiControl>("LeftKid")->getPosition().x, oldWidth - 90);
   EXPECT_EQ(find<GuiControl>("WideKid")->getExtent().x, oldWidth - 150);
   // Read back within the smaller window; rows keep their places (the height
   // is unchanged).
   mWidth = width;
   frame(root);
   EXPECT_EQ(at(oldWidth - 90, 0), 0x0000FFu);
   EXPECT_EQ(at(oldWidth - 91, 0), 0u);
   EXPECT_EQ(at(oldWidth - 151, 100), 0x00FF00u);
   EXPECT_EQ(at(oldWidth - 150, 100), 0u);
}

TEST_F(GuiRenderTest, ACursorIsDrawnAtItsRenderOffset)
{
   putBitmap("ui/cursor.png", 32, 16, [](U32, U32) { return ColorI(255, 255, 0, 255); });
   eval("new GuiCursor(TestCursor) { bitmapName = \"ui/cursor\"; hotSpot = \"1 1\"; renderOffset = \"0.5 0.5\"; };");
   GuiCursor *cursor = find<GuiCursor>("TestCursor");
   ASSERT_NE(cursor, nullptr);
   EXPECT_EQ(cursor->getGroup(), Sim::gGuiDataGroup);
   frame([&] { cursor->render(Point2I(200, 100)); });
   EXPECT_EQ(cursor->getExtent().x, 32);
   EXPECT_EQ(at(184, 92), 0xFFFF00u);
   EXPECT_EQ(at(215, 107), 0xFFFF00u);
   EXPECT_EQ(at(183, 92), 0u);
   EXPECT_EQ(at(184, 91), 0u);
   EXPECT_EQ(at(216, 107), 0u);
   EXPECT_EQ(at(215, 108), 0u);
}

// Frames on demand: after a frame the canvas is due again only when
// something on it changed (script on an awake control, a field, a wake) or
// a control asked for a frame, and never sooner than the frame-rate cap.
TEST_F(GuiRenderTest, ACanvasFrameIsDueOnlyAfterAChangeOrARequestAndWithinTheCap)
{
   eval("new GuiControlProfile(GuiDefaultProfile) { opaque = true; fillColor = \"0 0 0 255\"; };"
        "new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) + "\";"
        "   new GuiControl(Box) { Position = \"10 10\"; Extent = \"20 20\"; }; };"
        "new GuiControl(Asleep);");
   GuiCanvas *canvas = new GuiCanvas;
   ASSERT_TRUE(canvas->registerObjectWithName("Canvas"));
   Canvas = canvas;
   canvas->setContent(find<GuiControl>("Screen"));
   GuiCanvas::smMaxFrameRate = 50;   // 20 ms between frames
   const U32 longest = 100;

   struct Case
   {
      const char *what;
      std::function<void()> change;
      U32 afterMs;    // how long after the frame the question is asked
      bool due;
      U32 wait;       // the frame wait asked at the same moment
   };
   const Case cases[] = {
      {"nothing changed", [] {}, 30, false, longest},
      {"an engine method on an awake control", [&] { eval("Box.getPosition();"); }, 30, true, 0},
      {"a field of an awake control", [&] { eval("Box.position = \"12 12\";"); }, 30, true, 0},
      {"a change inside the cap", [&] { eval("Box.setVisible(true);"); }, 5, false, 15},
      {"a control woken on the canvas", [&] { find<GuiControl>("Screen")->addObject(find<GuiControl>("Asleep")); }, 30, true, 0},
      {"script on a control that is not on the canvas", [&] { eval("new GuiControl(Loose); Loose.getPosition();"); }, 30, false, longest},
      {"a request 40 ms ahead, asked at 30", [&] { canvas->requestFrame(40); }, 30, false, 10},
      {"a request 10 ms ahead, asked at 30", [&] { canvas->requestFrame(10); }, 30, true, 0},
      {"input through the canvas's owner", [&] { canvas->markChanged(); }, 20, true, 0},
   };
   for (const Case &c : cases)
   {
      canvas->renderFrame(false, true);
      const U32 frameAt = Platform::getVirtualMilliseconds();
      ASSERT_FALSE(canvas->isFrameDue(frameAt + 1000)) << c.what << ": the frame took every change";
      c.change();
      Platform::advanceTime(c.afterMs);
      const U32 now = Platform::getVirtualMilliseconds();
      EXPECT_EQ(canvas->isFrameDue(now), c.due) << c.what;
      EXPECT_EQ(canvas->getFrameWait(now, longest), c.wait) << c.what;
   }
   GuiCanvas::smMaxFrameRate = 60;
}
