// The heads-up display controls as they are seen, on a private X server:
// each control drawn into the window over black and read back, with the
// client's control object (under the connection to the server) a player,
// a vehicle or missing.
#include "gui/guiRenderTestSupport.h"

#include "gui/core/guiTSControl.h"

#include "game/gameConnection.h"
#include "game/hud/guiClockHud.h"
#include "game/hud/guiCrossHairHud.h"
#include "game/hud/guiHealthBarHud.h"
#include "game/hud/guiShapeNameHud.h"
#include "game/hud/guiSpeedometerHud.h"
#include "game/shapeBase.h"
#include "game/gameTestObjects.h"
#include "platform/platformTime.h"
#include "sim/netConnection.h"
#include "sim/netStringTable.h"
#include "sim/taggedStringHandle.h"
#include "testing/clientScene.h"
#include "ts/shapeBaseShapes.h"
#include "ts/writer/shapeWriter.h"

#include <cmath>
#include <string>

namespace
{
   // Pixels are 0x00RRGGBB. Red is not masked, so the top byte must be zero: 0x00FF8000 gives 255
   // here and 128 from green().
   S32 red(U32 pixel) { return S32(pixel >> 16); }
   S32 green(U32 pixel) { return S32((pixel >> 8) & 0xFF); }

   /// A client's shape-based object in the client scene.
   class HudShape : public ShapeBase
   {
   public:
      HudShape() { mNetFlags |= IsGhost; }
      // The result of enterScene is ignored on purpose, so the shape also registers in tests that
      // open no client scene. If the base class refuses, the scene is not entered at all.
      bool onAdd() override { return ShapeBase::onAdd() && (enterScene() || true); }
      void onRemove() override
      {
         // Undoes onAdd in reverse: out of the scene first, while the base class's state is still
         // there.
         leaveScene();
         ShapeBase::onRemove();
      }
   };

   /// A view from the origin along +y with a 90 degree field, for the name
   /// display to project through.
   class ForwardView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         camera = CameraView();
         // Half of pi: the field is given in radians.
         camera.fov = 1.5707963f;
         return true;
      }
      // Draws no scene, so whatever lights up in the window comes from the child controls.
      void renderScene(const RectI &) override {}
   };
}

// Makes one connection and installs it as the connection to the server, which is where the
// controls look for their control object. A test picks the case it wants through player(),
// setControlObject() or by clearing the connection.
class HudViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      // control() names GuiDefaultProfile in its script, so the profile has to exist before a
      // control is made.
      defaultProfile();
      mConnection = makeConnection();
      NetConnection::setServerConnection(mConnection);
   }

   void TearDown() override
   {
      // Cleared before the base class tears down, so the global does not outlive the connection it
      // points to.
      NetConnection::setServerConnection(nullptr);
      GuiRenderTest::TearDown();
   }

   // Builds the control through script, so its fields are parsed as they would be in a real
   // interface file, then finds it again by its generated name. Each entry in fields must end with
   // its own semicolon. A failed creation is reported and returns null.
   template <class T>
   T *control(const char *className, const std::string &fields)
   {
      static int count = 0;
      const std::string name = std::string("Hud") + std::to_string(++count);
      eval("new " + std::string(className) + "(" + name + ") { profile = GuiDefaultProfile; " + fields + " };");
      T *made = find<T>(name.c_str());
      EXPECT_NE(made, nullptr) << className;
      return made;
   }

   /// Draws the control where its position puts it, as the canvas would.
   void draw(GuiControl *control)
   {
      frame([&] { control->render(control->getPosition(), control->getBounds()); });
   }

   /// A player of the given damage and energy (0..1) as the control object.
   ShapeBase *player(F32 damage, F32 energy)
   {
      // Maxima of 1 make the damage and energy levels plain fractions.
      eval("datablock ShapeBaseData(HudPlayerData) { maxDamage = 1; maxEnergy = 1; };");
      ShapeBaseData *data = find<ShapeBaseData>("HudPlayerData");
      HudShape *shape = new HudShape;
      EXPECT_TRUE(shape->setDataBlock(data));
      // The bare ShapeBase gains the player bit here, which is what makes the controls accept it
      // as a player.
      shape->setTypeMask(shape->getTypeMask() | GameBase::PlayerObjectType);
      EXPECT_TRUE(shape->registerObject());
      Sim::getRootGroup()->addObject(shape);
      shape->setDamageLevel(damage);
      shape->setEnergyLevel(energy);
      // Replaces any earlier control object, so a test may switch from another object to a player
      // halfway through.
      mConnection->setControlObject(shape);
      return shape;
   }

   /// Window columns x0..x1 (inclusive) of row y that are green.
   S32 greenRun(S32 x0, S32 x1, S32 y) const
   {
      // Counts green pixels anywhere in the range. It does not ask that they be adjacent, so
      // position is checked with single pixels elsewhere.
      S32 count = 0;
      for (S32 x = x0; x <= x1; x++)
         count += green(at(x, y)) > 128 ? 1 : 0;
      return count;
   }

   GameConnection *mConnection = nullptr;
};

TEST_F(HudViewTest, TheClockReadsBackItsTimeAndShowsMinutesAndSeconds)
{
   GuiClockHud *clock = control<GuiClockHud>("GuiClockHud", "position = \"10 10\"; extent = \"120 40\";");
   // Moves the platform clock off its starting point, so the set time has to be kept relative to
   // now.
   Platform::advanceTime(1234);
   const std::string name = clock->getName();
   eval(name + ".setTime(3725);");
   eval("$t = " + name + ".getTime();");
   // No time is advanced between setting and reading, hence the exact comparison.
   EXPECT_EQ(Con::getVariableFloat("$t"), 3725.0f);

   const struct
   {
      // Hours are dropped and fractions cut off: 3725 s is 1 h 2 min 5 s and shows 02:05, 3600
      // shows 00:00, and 59.9 stays 00:59 and is not rounded up to a minute.
      F32 seconds;
      const char *text;
   } cases[] = {{3725, "02:05"}, {3725 + 59, "03:04"}, {3600, "00:00"}, {59.9f, "00:59"}};
   for (const auto &c : cases)
   {
      char text[16];
      GuiClockHud::formatTime(c.seconds, text, sizeof(text));
      EXPECT_STREQ(text, c.text) << c.seconds;
   }
   // The clock runs by itself: 59 s later it holds 3784, which is 3 min 4 s past the hour.
   Platform::advanceTime(59000);
   char text[16];
   GuiClockHud::formatTime(clock->getTime(), text, sizeof(text));
   EXPECT_STREQ(text, "03:04");
}

TEST_F(HudViewTest, TheClockTextIsCentredInTheControlWithoutAConnection)
{
   // The clock needs no control object, so it must draw without a connection.
   NetConnection::setServerConnection(nullptr);
   GuiClockHud *clock = control<GuiClockHud>(
      "GuiClockHud", "position = \"100 100\"; extent = \"200 60\"; showFill = false; showFrame = false;");
   clock->setTime(3725);
   draw(clock);
   // The box starts inside out, so the first lit pixel sets all four sides.
   S32 left = mWidth, right = -1, top = mHeight, bottom = -1, lit = 0;
   for (S32 y = 0; y < mHeight; y++)
      for (S32 x = 0; x < mWidth; x++)
         if (green(at(x, y)) > 128 && red(at(x, y)) < 64)
         {
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
            lit++;
         }
   // Stops here if nothing was drawn, because the sides would still hold their starting values.
   ASSERT_GT(lit, 30) << "the text is drawn in textColor";
   EXPECT_GE(left, 100);
   EXPECT_LE(right, 299);
   // The control covers x 100..299 and y 100..159, so its centre is (200, 130). The tolerances
   // allow for glyphs that do not fill their cells evenly.
   EXPECT_NEAR((left + right) / 2.0, 200.0, 3.0);
   EXPECT_NEAR((top + bottom) / 2.0, 130.0, 5.0);

   // The frame and fill: green outline round the control.
   clock->setDataField(StringTable->insert("showFrame"), nullptr, "1");
   draw(clock);
   // The first and last pixels inside the control, (100, 100) and (100 + 200 - 1, 100 + 60 - 1),
   // belong to the frame; the pixel diagonally outside the corner stays black.
   EXPECT_GT(green(at(100, 100)), 200);
   EXPECT_GT(green(at(299, 159)), 200);
   EXPECT_EQ(green(at(99, 99)), 0);
}

TEST_F(HudViewTest, TheDamageBarFramesItsRectAndFillsWhatIsLeftOnePixelIn)
{
   GuiCrossHairHud *cross = control<GuiCrossHairHud>(
      "GuiCrossHairHud", "damageFillColor = \"0 1 0 1\"; damageFrameColor = \"1 0 0 1\";");
   // With damageRect (50, 4) the bar's top centre at (100, 100): the frame
   // covers x 75..124, y 100..103.
   const struct
   {
      F32 damage;
      // The full fill is 49 wide. A damage of 0.98 leaves 0.98 of a pixel and shows none, while
      // 1.5 pixels left show as 2. Damage below 0 or above 1 counts as 0 or 1.
      S32 fillWidth;
   } cases[] = {{0.0f, 49}, {0.98f, 0}, {1.0f - 1.5f / 49.0f, 2}, {-1.0f, 49}, {2.0f, 0}};
   for (const auto &c : cases)
   {
      frame([&] { cross->drawDamage(Point2I(100, 100), c.damage, 1.0f); });
      EXPECT_EQ(greenRun(70, 130, 101), c.fillWidth) << c.damage;
      EXPECT_EQ(greenRun(70, 130, 102), c.fillWidth) << c.damage;
      EXPECT_EQ(greenRun(70, 130, 104), 0) << c.damage;
      EXPECT_EQ(red(at(75, 102)), 255) << "left edge";
      EXPECT_EQ(red(at(100, 100)), 255) << "top edge";
      EXPECT_EQ(red(at(74, 102)) + red(at(100, 99)), 0);
      // An empty bar has no fill to look for. Otherwise column 76 is the first one filled and row
      // 103 the last, so the fill lies over the frame's bottom row.
      if (c.fillWidth)
      {
         EXPECT_GT(green(at(76, 103)), 128) << "the fill starts one pixel in and is 3 high";
      }
   }
}

TEST_F(HudViewTest, TheCrossHairNeedsAFirstPersonPlayerOrVehicle)
{
   putBitmap("cross.png", 8, 8, [](U32, U32) { return ColorI(0, 255, 0, 255); });
   GuiCrossHairHud *cross = control<GuiCrossHairHud>(
      "GuiCrossHairHud", "position = \"20 20\"; extent = \"8 8\"; bitmap = \"cross\";");
   draw(cross);
   EXPECT_EQ(green(at(24, 24)), 0) << "no control object";

   RecordingObject *viewer = makeObject(makeDataBlock());
   mConnection->setControlObject(viewer);
   draw(cross);
   EXPECT_EQ(green(at(24, 24)), 0) << "neither a player nor a vehicle";

   // Adds the vehicle bit to the same object, so the type is all that changed since the draw
   // before.
   viewer->setTypeMask(viewer->getTypeMask() | 0x10000);
   draw(cross);
   EXPECT_GT(green(at(24, 24)), 200) << "a vehicle in first person";

   player(0, 0);
   draw(cross);
   EXPECT_GT(green(at(24, 24)), 200) << "a player in first person";
   mConnection->setFirstPerson(false);
   MatrixF view;
   // Asked for after the switch and before the draw so that the connection's view takes up third
   // person; the matrix itself is not used.
   mConnection->getControlCameraTransform(1.0f, &view);
   draw(cross);
   EXPECT_EQ(green(at(24, 24)), 0) << "third person";
}

TEST_F(HudViewTest, TheHealthBarFillsItsShareFromTheSideItsShapeAndFlipSay)
{
   // In a 200-wide rectangle from x 50 (or 200 high from y 50), half full.
   const struct
   {
      // The longer side decides the direction: 200 by 10 fills along x, 10 by 200 along y.
      const char *extent;
      bool flipped;
      S32 x, y;   // a point that is filled
      // Half of 200 is 100 pixels. A wide bar fills x 50..149, or 150..249 when flipped. A tall
      // one fills from the bottom, y 150..249, or 50..149 when flipped. Most of the points sit at
      // those borders, so a shift by one pixel or so shows.
      S32 emptyX, emptyY;   // one that is not
   } cases[] = {
      {"200 10", false, 50, 55, 150, 55},  {"200 10", false, 149, 55, 151, 55},
      {"200 10", true, 150, 55, 149, 55},  {"200 10", true, 249, 55, 60, 55},
      {"10 200", false, 55, 150, 55, 149}, {"10 200", false, 55, 249, 55, 60},
      {"10 200", true, 55, 50, 55, 150},   {"10 200", true, 55, 149, 55, 240},
   };
   player(0.5f, 0.25f);
   for (const auto &c : cases)
   {
      GuiHealthBarHud *bar = control<GuiHealthBarHud>(
         "GuiHealthBarHud", std::string("position = \"50 50\"; extent = \"") + c.extent +
                               "\"; showFill = false; showFrame = false; flipped = " + (c.flipped ? "1" : "0") + ";");
      draw(bar);
      // The bar shows what is left, 1 minus the damage, which is also 0.5 here; the energy of 0.25
      // must not leak in.
      EXPECT_EQ(bar->getBarValue(), 0.5f);
      EXPECT_GT(green(at(c.x, c.y)), 200) << c.extent << " flipped " << c.flipped;
      EXPECT_EQ(green(at(c.emptyX, c.emptyY)), 0) << c.extent << " flipped " << c.flipped;
      bar->deleteObject();
   }
   GuiHealthBarHud *energy = control<GuiHealthBarHud>(
      "GuiHealthBarHud", "position = \"50 50\"; extent = \"200 10\"; displayEnergy = true;");
   draw(energy);
   EXPECT_EQ(energy->getBarValue(), 0.25f);
   // A quarter of 200 fills x 50..99. The count begins at 51 to stay clear of the frame, which is
   // on by default, and so finds 49.
   EXPECT_EQ(greenRun(51, 248, 55), 49);
}

TEST_F(HudViewTest, TheHealthBarDrawsNothingWithoutAPlayer)
{
   GuiHealthBarHud *bar = control<GuiHealthBarHud>("GuiHealthBarHud", "position = \"50 50\"; extent = \"200 10\";");
   draw(bar);
   EXPECT_EQ(green(at(50, 50)), 0) << "not even the frame";
   // Tells a missing control object apart from one of the wrong type; both must leave the window
   // black.
   mConnection->setControlObject(makeObject(makeDataBlock()));
   draw(bar);
   EXPECT_EQ(green(at(50, 50)), 0) << "a control object that is no player";
}

TEST_F(HudViewTest, BelowTheThresholdTheBarPulsesOncePerPulseRate)
{
   GuiHealthBarHud *bar = control<GuiHealthBarHud>(
      "GuiHealthBarHud", "position = \"50 50\"; extent = \"200 10\"; showFill = false; showFrame = false;"
                         " pulseRate = 1000; pulseThreshold = 0.3;");
   const struct
   {
      F32 value;
      U32 now;
      // With a period of 1000 ms the brightness is 0 at the start of a period, half at a quarter,
      // full at the middle and half again at three quarters. A value of 0.5 is above the threshold
      // of 0.3, so it stays full even at 3000, where 0.2 is dark.
      S32 level;
   } cases[] = {{0.2f, 3000, 0}, {0.2f, 3500, 255}, {0.2f, 3250, 128}, {0.2f, 3750, 128}, {0.5f, 3000, 255}};
   for (const auto &c : cases)
   {
      // The time is passed in, so each phase is exact and does not depend on the platform clock.
      frame([&] { bar->drawBar(bar->getBounds(), c.value, c.now); });
      EXPECT_NEAR(green(at(51, 55)), c.level, 3) << c.value << " at " << c.now;
   }
}

TEST_F(HudViewTest, TheSpeedometerNeedleTurnsWithTheVehiclesSpeed)
{
   GuiSpeedometerHud *meter = control<GuiSpeedometerHud>(
      "GuiSpeedometerHud", "position = \"300 300\"; extent = \"100 100\"; length = 40; width = 1; tail = 0;"
                           " color = \"1 0 0 1\";");
   // Neither the angles nor maxSpeed are set above, so these numbers rest on the defaults: 200
   // degrees at rest, falling by 2 for each unit of speed to 0 at 100, and held there beyond it.
   EXPECT_FLOAT_EQ(meter->needleAngle(0), 200.0f);
   EXPECT_FLOAT_EQ(meter->needleAngle(50), 100.0f);
   EXPECT_FLOAT_EQ(meter->needleAngle(100), 0.0f);
   EXPECT_FLOAT_EQ(meter->needleAngle(250), 0.0f);

   // Red found within two pixels across the needle's axis, 25 along it from
   // the pivot (350, 350), at angle degrees counter-clockwise from the right.
   auto needleAt = [&](F32 degrees) {
      const F32 r = degrees * 3.1415927f / 180.0f;
      // Window rows grow downwards, so the sine is negated. For 100 degrees the point 25 along the
      // axis rounds to (346, 325), up and slightly left of the pivot.
      const F32 ax = std::cos(r), ay = -std::sin(r);
      for (S32 k = -2; k <= 2; k++)
      {
         // (-ay, ax) is the axis turned by a right angle; k steps along it to absorb rounding in
         // where the thin needle lands.
         const S32 x = S32(std::lround(350 + 25 * ax - k * ay)), y = S32(std::lround(350 + 25 * ay + k * ax));
         if (red(at(x, y)) > 128)
            return true;
      }
      return false;
   };
   draw(meter);
   EXPECT_FALSE(needleAt(100)) << "no vehicle: nothing drawn";

   RecordingObject *vehicle = makeObject(makeDataBlock());
   vehicle->setTypeMask(vehicle->getTypeMask() | 0x10000);
   // A 3-4-5 triangle: the speed is 50, which puts the needle at 100 degrees.
   vehicle->velocity = Point3F(30, 40, 0);
   mConnection->setControlObject(vehicle);
   draw(meter);
   EXPECT_FLOAT_EQ(meter->getSpeed(), 50.0f);
   EXPECT_TRUE(needleAt(100));
   EXPECT_FALSE(needleAt(0));

   vehicle->velocity = Point3F(0, 300, 0);
   draw(meter);
   // The speed itself is held at the dial's maximum: 300 reads as 100, not just the needle's
   // angle.
   EXPECT_FLOAT_EQ(meter->getSpeed(), 100.0f);
   EXPECT_TRUE(needleAt(0));
   EXPECT_FALSE(needleAt(100));

   // A dial without a top speed rests its needle at minAngle.
   meter->setDataField(StringTable->insert("maxSpeed"), nullptr, "0");
   // The vehicle still moves at 300, so the resting needle comes from the zero top speed alone,
   // which cannot serve as a divisor.
   draw(meter);
   EXPECT_TRUE(needleAt(200));
}

TEST(GuiShapeNameHud, NamesFadeFromTheFadeDistanceToTheVisibleDistance)
{
   const struct
   {
      // Between the two distances opacity falls linearly: at 55 it is (100 - 55) / (100 - 10) =
      // 0.5. Up to 10 it stays 1.
      F32 distance, opacity;
   } cases[] = {{0, 1}, {10, 1}, {55, 0.5f}, {100, 0}};
   for (const auto &c : cases)
      EXPECT_FLOAT_EQ(GuiShapeNameHud::fadeOpacity(c.distance, 10, 100), c.opacity) << c.distance;
}

TEST_F(HudViewTest, NamesShowAboveTheShapesInViewFadingToTheVisibleDistance)
{
   // The scene must be open before any HudShape registers, since onAdd enters it.
   openClientScene();
   gClientSceneGraph->setVisibleDistance(100.0f);
   // Shape names are tagged strings and need the table; it is created only if an earlier test has
   // not done so.
   if (!NetStringTable::get())
      NetStringTable::create();
   ShapeBase *viewer = player(0, 0);
   // The viewer gets a name too, so a missing label shows that it was left out and not that it had
   // nothing to show.
   viewer->setShapeName(TaggedStringHandle::fromText("Me"));
   // Named ghosts of the connection: near (full), at 55 of 100 with the
   // fade from 10 (half), beyond the visible distance, behind the camera;
   // and one without a name.
   const struct
   {
      const char *name;
      // The sideways offsets keep the labels apart on the screen, so each can be sampled by
      // itself.
      Point3F at;
   } ghosts[] = {{"Near", {0, 5, 0}}, {"Mid", {-20, 55, 0}}, {"Far", {20, 120, 0}}, {"Back", {0, -20, 0}},
                 {"", {15, 20, 0}}};
   ShapeBaseData *data = find<ShapeBaseData>("HudPlayerData");
   for (const auto &g : ghosts)
   {
      HudShape *shape = new HudShape;
      ASSERT_TRUE(shape->setDataBlock(data));
      ASSERT_TRUE(shape->registerObject());
      MatrixF place;
      place.setPosition(g.at);
      shape->setTransform(place);
      if (*g.name)
         shape->setShapeName(TaggedStringHandle::fromText(g.name));
      mConnection->addObject(shape);
   }
   // Joins the same connection as the others, so the viewer is among the objects the name display
   // goes through.
   mConnection->addObject(viewer);

   ForwardView *view = new ForwardView;
   view->setExtent(Point2I(mWidth, mHeight));
   ASSERT_TRUE(view->registerObject());
   Sim::getRootGroup()->addObject(view);
   GuiShapeNameHud *names = control<GuiShapeNameHud>(
      "GuiShapeNameHud", "showFill = false; showFrame = false; textColor = \"0 1 0 1\"; distanceFade = 0.1;"
                         " verticalOffset = 0.5;");
   // Covers the whole view, so positions in the control and in the window are the same.
   names->setExtent(Point2I(mWidth, mHeight));
   view->addObject(names);
   frame([&] { view->render(Point2I(0, 0), RectI(0, 0, mWidth, mHeight)); });

   // The brightest green in the rows just above where a label belongs: the
   // point half a unit over the shape, seen through the 90 degree view.
   auto labelGreen = [&](const Point3F &place) {
      // With a 90 degree field half the window's width spans x / y from 0 to 1. The vertical scale
      // uses the width too, as pixels are square. In a window 640 wide the near label's point lies
      // 0.5 / 5 x 320 = 32 pixels above the centre.
      const S32 sx = mWidth / 2 + S32(place.x / place.y * F32(mWidth / 2));
      const S32 sy = mHeight / 2 - S32((place.z + 0.5f) / place.y * F32(mWidth / 2));
      const S32 height = names->getProfile()->mFont->getHeight();
      S32 best = 0;
      // The label stands on the projected point, so the search covers one font height above it
      // with a margin of two rows.
      for (S32 y = sy - height - 2; y < sy + 2; y++)
         for (S32 x = sx - 40; x < sx + 40; x++)
            if (x >= 0 && y >= 0 && x < mWidth && y < mHeight)
               best = std::max(best, green(at(x, y)));
      return best;
   };
   EXPECT_GT(labelGreen(ghosts[0].at), 200) << "near: full opacity";
   // Over black, brightness is opacity: half of 255 is about 128.
   EXPECT_NEAR(labelGreen(ghosts[1].at), 128, 30) << "at 55 of 100, fading from 10";
   EXPECT_EQ(labelGreen(ghosts[2].at), 0) << "beyond the visible distance";
   EXPECT_EQ(labelGreen(ghosts[4].at), 0) << "no name";
   S32 lit = 0;
   // Labels ahead sit half a unit above the eye and so in the upper half. The shape behind has a
   // negative depth, and projecting it unchecked would put its label below the centre.
   for (S32 y = mHeight / 2; y < mHeight; y++)
      for (S32 x = 0; x < mWidth; x++)
         lit += green(at(x, y)) > 0;
   EXPECT_EQ(lit, 0) << "nothing below the horizon: neither the one behind nor the viewer itself";

   // The order matters: the connection is let go first, then Sim::shutdown removes the shapes,
   // whose onRemove leaves the scene, and only then is the scene closed.
   NetConnection::setServerConnection(nullptr);
   Sim::shutdown();
   closeClientScene();
}

TEST_F(HudViewTest, TheCrossHairShowsTheDamageOfTheNamedShapeItLooksAt)
{
   openClientScene();
   gClientSceneGraph->setVisibleDistance(100.0f);
   if (!NetStringTable::get())
      NetStringTable::create();
   // The target needs a real shape file for the look ray to hit, so one is written in memory and
   // stored under the path its datablock names.
   const std::vector<uint8_t> bytes = shapeWriter::write(shapeBaseShapes::standardShape());
   put("shapes/target.dts", bitmapTest::Bytes(bytes.begin(), bytes.end()));
   eval("datablock ShapeBaseData(TargetData) { shapeFile = \"shapes/target.dts\"; maxDamage = 1; };");
   ShapeBaseData *data = find<ShapeBaseData>("TargetData");
   ASSERT_NE(data, nullptr);
   player(0, 0);

   // A shape 10 ahead of the viewer, at half damage.
   HudShape *target = new HudShape;
   ASSERT_TRUE(target->setDataBlock(data));
   ASSERT_TRUE(target->registerObject());
   Sim::getRootGroup()->addObject(target);
   MatrixF ahead;
   ahead.setPosition(Point3F(0, 10, 0));
   target->setTransform(ahead);
   target->setDamageLevel(0.5f);

   GuiCrossHairHud *cross = control<GuiCrossHairHud>(
      "GuiCrossHairHud", "position = \"300 200\"; extent = \"200 100\"; damageFillColor = \"0 1 0 1\";"
                         " damageFrameColor = \"1 0 0 1\";");
   // The bar's top centre: the rectangle's centre (400, 250) and 32 down.
   draw(cross);
   // The bar's top is at y 282, so row 283 is the first row of fill; the frame's left edge is at
   // 400 - 25 = 375.
   EXPECT_EQ(greenRun(370, 430, 283), 0) << "a shape without a name shows no bar";
   target->setShapeName(TaggedStringHandle::fromText("Target"));
   draw(cross);
   EXPECT_EQ(red(at(375, 283)), 255) << "the bar's frame";
   // Half damage leaves 24.5 of the 49 pixels, which shows as 24.
   EXPECT_EQ(greenRun(370, 430, 283), 24) << "half of 49";

   // Looking past it: nothing.
   MatrixF aside;
   // The name and the damage stay as they were, so only the missed ray can make the bar vanish.
   aside.setPosition(Point3F(30, 10, 0));
   target->setTransform(aside);
   draw(cross);
   EXPECT_EQ(red(at(375, 283)), 0);

   // Shapes leave the scene during Sim::shutdown, so the scene has to stay open until after it.
   NetConnection::setServerConnection(nullptr);
   Sim::shutdown();
   closeClientScene();
}
