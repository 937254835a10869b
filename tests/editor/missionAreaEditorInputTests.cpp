// The mission area editor and the creator tree met as a person meets them:
// the engine's window on a private Xvfb, real X input (xdotool) handed to
// the canvas, frames drawn and read back. A 512-pixel map of a 2048-unit
// terrain at (20, 20): a quarter pixel per unit, the world origin at
// (276, 276). Dragging the right handle widens the area step by step, with
// the red outline and the handles following; the mirror line, footprints,
// the camera wedge and the cross of a map without terrain are drawn where
// they belong. A click on a group's plus box opens it and a click on an item
// selects it (its name in the highlight colour) and runs the tree's command.
#include "editor/missionAreaEditorTestSupport.h"
#include "gui/guiCanvasInputTestSupport.h"

#include "editor/creatorTree.h"
#include "sim/sceneTestObjects.h"

#include <cstdlib>
#include <functional>
#include <string>

namespace
{
const S32 MapX = 20, MapY = 20, Origin = 276;

S32 red(U32 rgb) { return S32(rgb >> 16 & 0xFF); }
S32 green(U32 rgb) { return S32(rgb >> 8 & 0xFF); }
S32 blue(U32 rgb) { return S32(rgb & 0xFF); }
bool near(S32 a, S32 b) { return std::abs(a - b) <= 3; }
bool isColour(U32 rgb, S32 r, S32 g, S32 b) { return near(red(rgb), r) && near(green(rgb), g) && near(blue(rgb), b); }
} // namespace

class MissionAreaInputTest : public GuiCanvasInputTest, public MissionAreaEditorTestBase
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      sceneUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
           "   fontColor = \"255 255 255 255\"; fontColorHL = \"255 255 0 255\"; fillColor = \"0 0 200 255\"; };"
           "new GuiControlProfile(WhiteProfile) { opaque = true; fillColor = \"255 255 255 255\"; modal = true; };"
           "new GuiControlProfile(TreeProfile) { fontType = \"DejaVu Sans\"; fontSize = 14; modal = true;"
           "   fontColor = \"0 0 0 255\"; fontColorHL = \"255 255 0 255\"; fillColor = \"0 0 200 255\"; };");
      eval(cursorSetup());
   }

   void TearDown() override
   {
      Sim::shutdown();
      Canvas = nullptr;
      NetConnection::setServerConnection(nullptr);
      sceneDown();
      GuiCanvasInputTest::TearDown();
   }

   // The screen with the map (fields added) and a creator tree beside it.
   void openScreen(const std::string &fields = "")
   {
      eval("new GuiControl(Screen) { Profile = \"WhiteProfile\"; Extent = \"" + std::to_string(mWidth) + " " +
           std::to_string(mHeight) + "\"; };"
           "Screen.add(new MissionAreaEditor(Map) { Position = \"20 20\"; Extent = \"512 512\"; " + fields + " });"
           "Screen.add(new CreatorTree(Creator) { Profile = \"TreeProfile\"; Position = \"560 20\"; });");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      ASSERT_NE(find<MissionAreaEditor>("Map"), nullptr);
      draw();
   }

   // The terrain's grey ramp: column c of the map is grey c.
   void rampTerrain() { makeTerrain([](S32 x, S32) { return U16(32 * x); }); }

   // Red within a pixel of the point (lines at whole coordinates may fall
   // on either side).
   bool redNear(S32 x, S32 y) const
   {
      for (S32 dy = -1; dy <= 1; dy++)
         for (S32 dx = -1; dx <= 1; dx++)
            if (isColour(at(x + dx, y + dy), 255, 0, 0))
               return true;
      return false;
   }

   void expectHandleAt(S32 x, S32 y) const
   {
      EXPECT_EQ(at(x - 3, y), 0xFFFFFFu) << x << ", " << y;
      EXPECT_EQ(at(x + 3, y - 3), 0xFFFFFFu) << x << ", " << y;
      EXPECT_EQ(at(x, y), 0x000000u) << x << ", " << y;
      EXPECT_EQ(at(x + 2, y + 2), 0x000000u) << x << ", " << y;
   }

   // Pixels in [x0, x1) x [y0, y1) that pass the test, or of exactly the colour.
   S32 countIn(S32 x0, S32 y0, S32 x1, S32 y1, const std::function<bool(U32)> &test) const
   {
      S32 count = 0;
      for (S32 y = y0; y < y1; y++)
         for (S32 x = x0; x < x1; x++)
            count += test(at(x, y));
      return count;
   }
   S32 countIn(S32 x0, S32 y0, S32 x1, S32 y1, U32 rgb) const
   {
      return countIn(x0, y0, x1, y1, [rgb](U32 pixel) { return pixel == rgb; });
   }

   // The pointer pressed at one point, dragged through the others, released.
   void drag(S32 x, S32 y, std::initializer_list<std::pair<S32, S32>> steps)
   {
      moveTo(x, y);
      xdotool("mousedown 1");
      pump(1);
      for (const auto &step : steps)
      {
         moveTo(step.first, step.second);
         draw();
      }
      xdotool("mouseup 1");
      pump(1);
      draw();
   }
};

TEST_F(MissionAreaInputTest, DraggingTheRightHandleWidensTheAreaAndTheOutlineFollows)
{
   makeArea("-256 -256 512 512");
   rampTerrain();
   eval("function Map::onUpdate(%this, %area) { $updates = $updates @ \"[\" @ %area @ \"]\"; }");
   ASSERT_NO_FATAL_FAILURE(openScreen());
   // The area on the map: (212, 212) 128 x 128; handles at 212, 275 and 339.
   expectHandleAt(339, 275);
   expectHandleAt(212, 212);
   EXPECT_TRUE(redNear(340, 240));
   EXPECT_TRUE(isColour(at(100, 100), 40, 40, 40)) << "map column 40";

   eval("$updates = \"\";");
   drag(339, 275, {{359, 275}, {379, 275}});
   EXPECT_EQ(call("return $updates;"), "[-256 -256 592 512][-256 -256 672 512]");
   EXPECT_EQ(call("return Map.getArea();"), "-256 -256 672 512");

   // 160 units wider: the right edge 40 pixels on, at 380, its handles at 379.
   expectHandleAt(379, 275);
   expectHandleAt(379, 212);
   expectHandleAt(379, 339);
   expectHandleAt((212 + 379) / 2, 212);
   EXPECT_TRUE(redNear(380, 240));
   EXPECT_TRUE(redNear(360, 212));
   EXPECT_FALSE(redNear(340, 240)) << "the old edge is gone";
   EXPECT_TRUE(isColour(at(339, 275), 159, 159, 159)) << "the map where the old handle was";
}

TEST_F(MissionAreaInputTest, DraggingTheInsideMovesTheAreaAndEditingOffMovesThePlayer)
{
   makeArea("-256 -256 512 512");
   makeTerrain([](S32, S32) { return U16(32 * 60); });
   GameBase *control = makeControlObject(Point3F(0, 0, 10));
   ASSERT_NO_FATAL_FAILURE(openScreen());
   drag(260, 260, {{268, 264}});
   EXPECT_EQ(call("return Map.getArea();"), "-224 -240 512 512");
   EXPECT_TRUE(redNear(220, 250)) << "the left edge 8 pixels on";

   eval("Map.enableEditing = false;");
   draw();
   EXPECT_FALSE(isColour(at(217, 279), 255, 255, 255)) << "no handles while editing is off";
   // A click 100 pixels right of and 40 below the origin: (400, 160).
   moveTo(Origin + 100, Origin + 40);
   xdotool("click 1");
   pump(2);
   const Point3F position = control->getTransform().getPosition();
   EXPECT_FLOAT_EQ(position.x, 400.0f);
   EXPECT_FLOAT_EQ(position.y, 160.0f);
   EXPECT_FLOAT_EQ(position.z, 70.0f);
   EXPECT_EQ(call("return Map.getArea();"), "-224 -240 512 512");
}

TEST_F(MissionAreaInputTest, TheMirrorLineRunsByItsIndex)
{
   makeArea("-256 -256 512 512");
   rampTerrain();
   ASSERT_NO_FATAL_FAILURE(openScreen("enableMirroring = true; mirrorLineColor = \"255 0 255 255\";"));
   auto magenta = [this](S32 x, S32 y) {
      return isColour(at(x, y), 255, 0, 255) || isColour(at(x, y + 1), 255, 0, 255) ||
             isColour(at(x, y - 1), 255, 0, 255);
   };
   // 0: across the middle (the arrow covers the centre).
   for (S32 x : {MapX + 10, MapX + 50, MapX + 470, MapX + 500})
      EXPECT_TRUE(magenta(x, MapY + 256)) << x;
   EXPECT_FALSE(magenta(MapX + 50, MapY + 50));
   EXPECT_FALSE(isColour(at(209, 275), 255, 255, 255)) << "no handles while mirroring";

   // 1: top-left to bottom-right.
   eval("Map.mirrorIndex = 1;");
   draw();
   for (S32 d : {10, 50, 470, 500})
      EXPECT_TRUE(magenta(MapX + d, MapY + d)) << d;
   EXPECT_FALSE(magenta(MapX + 50, MapY + 256));

   // -1 draws as 7 does.
   eval("Map.mirrorIndex = 7;");
   draw();
   const std::vector<U8> seven = mPixels;
   eval("Map.mirrorIndex = -1;");
   draw();
   EXPECT_TRUE(mPixels == seven);
   EXPECT_TRUE(magenta(MapX + 10, MapY + 502)) << "7: bottom-left to top-right";
   EXPECT_TRUE(magenta(MapX + 502, MapY + 10));
}

TEST_F(MissionAreaInputTest, FootprintsAndTheCameraWedgeLieWhereTheWorldPutsThem)
{
   makeArea("-256 -256 512 512");
   makeTerrain([](S32, S32) { return U16(0); });   // a black map
   ContainerTestBox *crate = new ContainerTestBox;
   crate->setTypeMask(0x2000);   // a static shape
   crate->placeAt(Box3F(Point3F(200, -400, 0), Point3F(264, -336, 8)));
   ASSERT_TRUE(crate->registerObject());
   Sim::getRootGroup()->addObject(crate);
   ContainerTestBox *pond = new ContainerTestBox;
   pond->setTypeMask(0x10);   // water
   pond->placeAt(Box3F(Point3F(-400, 200, 0), Point3F(-336, 264, 8)));
   ASSERT_TRUE(pond->registerObject());
   Sim::getRootGroup()->addObject(pond);
   ContainerTestBox *other = new ContainerTestBox;
   other->setTypeMask(0x1);   // no footprint
   other->placeAt(Box3F(Point3F(-400, -400, 0), Point3F(-336, -336, 8)));
   ASSERT_TRUE(other->registerObject());
   Sim::getRootGroup()->addObject(other);

   // The view from (0, 0) facing +y.
   std::unique_ptr<GameBase> camera(new GameBase);
   std::unique_ptr<GameConnection> toServer(new GameConnection);
   toServer->setControlObject(camera.get());
   NetConnection::setServerConnection(toServer.get());
   ASSERT_NO_FATAL_FAILURE(openScreen());

   // The crate's top at screen (326..342, 176..192): green at alpha 100.
   EXPECT_TRUE(isColour(at(Origin + 58, Origin - 92), 0, 100, 0)) << std::hex << at(Origin + 58, Origin - 92);
   EXPECT_TRUE(isColour(at(Origin - 92, Origin + 58), 0, 0, 100)) << std::hex << at(Origin - 92, Origin + 58);
   EXPECT_TRUE(isColour(at(Origin - 92, Origin - 92), 0, 0, 0)) << "not an object type of the map";
   // Both lines of the wedge halfway out: 250 units along +/-30 degrees from +y.
   EXPECT_TRUE(redNear(Origin - 31, Origin + 54));
   EXPECT_TRUE(redNear(Origin + 31, Origin + 54));
   EXPECT_FALSE(redNear(Origin, Origin + 54));

   eval("Map.renderCamera = false;");
   draw();
   EXPECT_FALSE(redNear(Origin - 31, Origin + 54));
   NetConnection::setServerConnection(nullptr);
}

TEST_F(MissionAreaInputTest, WithoutTerrainTheMapIsACross)
{
   makeArea("-256 -256 512 512");
   ASSERT_NO_FATAL_FAILURE(openScreen());
   for (S32 d : {30, 200, 480})
   {
      EXPECT_EQ(at(MapX + d, MapY + d), 0x000000u) << d;
      EXPECT_EQ(at(MapX + d, MapY + 512 - d), 0x000000u) << d;
   }
   EXPECT_EQ(at(MapX + 100, MapY + 200), 0xFFFFFFu) << "nothing else is drawn";
}

TEST_F(MissionAreaInputTest, APlusBoxOpensAGroupAndAnItemClickSelectsAndPlacesIt)
{
   makeArea("-256 -256 512 512");
   rampTerrain();
   ASSERT_NO_FATAL_FAILURE(openScreen());
   eval("$shapes = Creator.addGroup(0, \"Shapes\");"
        "$crate = Creator.addItem($shapes, \"crate\", \"new ScriptObject(PlacedCrate);\");"
        "Creator.addItem($shapes, \"rock\", \"new ScriptObject(PlacedRock);\");"
        "Creator.command = \"if (!Creator.isGroup(Creator.getSelected())) eval(Creator.getValue(Creator.getSelected()));\";");
   draw();
   // Row 0 at (560, 20): the plus box at x 562..570, its stroke at x 566.
   const S32 c = 560, b = 20;
   EXPECT_EQ(at(c + 6, b + 3), 0x000000u) << "the plus's vertical stroke";
   EXPECT_EQ(at(c + 5, b + 5), 0x000000u) << "its bar";
   EXPECT_EQ(at(c + 4, b + 3), 0x0000C8u) << "the box's fill";
   EXPECT_EQ(at(c + 30, b + 16), 0xFFFFFFu) << "no second row yet";

   moveTo(c + 6, b + 5);
   xdotool("click 1");
   pump(2);
   draw();
   EXPECT_EQ(at(c + 6, b + 3), 0x0000C8u) << "a minus now";
   EXPECT_EQ(at(c + 5, b + 5), 0x000000u);
   // The items at depth 1: their connector from x 577 right, the rock's
   // (last) stopping at its row's middle.
   EXPECT_EQ(at(c + 11 + 8, b + 11 + 5), 0x000000u) << "the crate's connector";
   EXPECT_EQ(at(c + 11 + 6, b + 22 + 2), 0x000000u) << "the rock's corner";
   EXPECT_EQ(at(c + 11 + 6, b + 22 + 8), 0xFFFFFFu) << "nothing below the last item's corner";
   EXPECT_EQ(call("return isObject(PlacedCrate);"), "0");

   moveTo(c + 11 + 11 + 5 + 8, b + 11 + 5);
   xdotool("click 1");
   pump(2);
   draw();
   EXPECT_EQ(call("return Creator.getSelected();"), call("return $crate;"));
   // Names: a group holding items in dark red, items in dark blue, the
   // selected one in the highlight colour.
   EXPECT_GT(countIn(c + 16, b, c + 80, b + 11, 0x800000u), 0);
   EXPECT_GT(countIn(c + 27, b + 11, c + 90, b + 22, 0xFFFF00u), 0);
   // Dark blue over white blends to equal red and green well below blue.
   auto navy = [](U32 rgb) { return red(rgb) == green(rgb) && blue(rgb) - red(rgb) > 60; };
   EXPECT_EQ(countIn(c + 27, b + 11, c + 90, b + 22, navy), 0);
   EXPECT_GT(countIn(c + 27, b + 22, c + 90, b + 33, navy), 0);
   EXPECT_EQ(call("return isObject(PlacedCrate);"), "1");
   EXPECT_EQ(call("return isObject(PlacedRock);"), "0");
}
