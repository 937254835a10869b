// The menu's player view as a person meets it, on a private Xvfb: the
// demonstration mover (written by the shape writer from game/shapes/mover.txt)
// in a skin whose texture colour the window shows, turned by a real left
// drag and moved by a real right drag (xdotool); and the view's rules for
// skin names, its weapon table, its orbit limits and its sequence index.
#include "game/guiPlayerView.h"
#include "gui/guiCanvasInputTestSupport.h"
#include "testing/tempDirectory.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
   S32 red(U32 pixel) { return S32(pixel >> 16); }
   S32 blue(U32 pixel) { return S32(pixel & 0xFF); }

   GuiEventInfo mouseAt(S32 x, S32 y)
   {
      GuiEventInfo event;
      event.mousePoint = Point2I(x, y);
      return event;
   }
}

class PlayerViewWindowTest : public GuiCanvasInputTest
{
protected:
   void SetUp() override
   {
      GuiCanvasInputTest::SetUp();
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; };");
      // The mover's texture "body_base.png" in blue, its "red" skin in red.
      putBitmap("shapes/body_base.png", 8, 8, [](U32, U32) { return ColorI(20, 40, 230, 255); });
      putBitmap("shapes/body_red.png", 8, 8, [](U32, U32) { return ColorI(230, 30, 20, 255); });
      writeMover("shapes/mover.dts", "");
      eval("new GuiControl(Screen) { Extent = \"" + std::to_string(mWidth) + " " + std::to_string(mHeight) +
           "\"; };"
           "Screen.add(new GuiPlayerView(View) { Profile = \"GuiDefaultProfile\"; Position = \"100 100\";"
           " Extent = \"400 300\"; });");
      ASSERT_NO_FATAL_FAILURE(openCanvas());
      mView = find<GuiPlayerView>("View");
      ASSERT_NE(mView, nullptr);
   }

   /// The mover written to path, its radius replaced when one is given.
   static void writeMover(const std::string &path, const std::string &radius)
   {
      std::ifstream in(std::string(CRELIX_GAME_DIRECTORY) + "/shapes/mover.txt");
      std::stringstream text;
      text << in.rdbuf();
      std::string description = text.str();
      if (!radius.empty())
      {
         const size_t bounds = description.find("\nbounds 1.2 ");
         ASSERT_NE(bounds, std::string::npos);
         description.replace(bounds, 12, "\nbounds " + radius + " ");
      }
      TempDirectory::writeFile("mover.txt", description);
      ASSERT_EQ(std::system(("mkdir -p shapes && '" + std::string(CRELIX_SHAPEWRITER) + "' mover.txt " + path).c_str()),
                0);
   }

   /// The dominant colour at the view's centre: 'r', 'b' or '-'.
   char centreColour()
   {
      draw();
      const U32 pixel = at(300, 250);
      if (red(pixel) > 120 && red(pixel) > 2 * blue(pixel))
         return 'r';
      if (blue(pixel) > 120 && blue(pixel) > 2 * red(pixel))
         return 'b';
      return '-';
   }

   GuiPlayerView *mView = nullptr;
};

TEST_F(PlayerViewWindowTest, TheSkinShowsAndSurvivesADragThatTurnsTheModel)
{
   eval("View.setModel(\"shapes/mover.dts\", \"red\");");
   ASSERT_NE(mView->getModel(), nullptr);
   EXPECT_EQ(centreColour(), 'r') << "the red skin's texture";
   const F32 yaw = mView->getRotation().z;

   // A real left drag across the view turns it by 0.01 a pixel.
   moveTo(250, 250);
   xdotool("mousedown 1");
   pump(1);
   EXPECT_EQ(mView->getMouseState(), GuiPlayerView::Turning);
   moveTo(290, 250);
   moveTo(330, 250);
   xdotool("mouseup 1");
   pump(1);
   EXPECT_EQ(mView->getMouseState(), GuiPlayerView::Idle);
   EXPECT_NEAR(mView->getRotation().z - yaw, 0.8f, 0.011f);
   EXPECT_EQ(centreColour(), 'r') << "turned, the model keeps its skin";

   // A skin without a texture of its own keeps the base texture.
   eval("View.setModel(\"shapes/mover.dts\", \"green\");");
   EXPECT_EQ(centreColour(), 'b');
   // Another view of the same shape in its base skin is not touched by
   // this one's skin.
   eval("View.setModel(\"shapes/mover.dts\", \"red\");");
   TSShapeInstance other(ResourceHandle<TSShape>("shapes/mover.dts"), true);
   EXPECT_NE(other.getMaterialList(), mView->getModel()->getMaterialList());
}

TEST_F(PlayerViewWindowTest, ARightDragZoomsEvenWhileInactiveALeftPressDoesNot)
{
   eval("View.setModel(\"shapes/mover.dts\", \"red\"); View.setActive(false);");
   moveTo(250, 250);
   xdotool("mousedown 1");
   pump(1);
   EXPECT_EQ(mView->getMouseState(), GuiPlayerView::Idle) << "inactive: the left button is ignored";
   xdotool("mouseup 1");
   pump(1);

   const F32 before = mView->getOrbitDistance();
   xdotool("mousedown 3");
   pump(1);
   EXPECT_EQ(mView->getMouseState(), GuiPlayerView::Zooming);
   moveTo(250, 300);
   xdotool("mouseup 3");
   pump(1);
   EXPECT_NEAR(mView->getOrbitDistance() - before, 0.5f, 0.011f);
}

TEST_F(PlayerViewWindowTest, TheOrbitStaysBetweenTheModelsRadiusAndFive)
{
   const struct
   {
      const char *radius;
      F32 dragged, expected;
   } cases[] = {{"2", 10, 5}, {"8", 10, 8}, {"2", 1, 2}, {"2", 4, 4}};
   for (const auto &c : cases)
   {
      const std::string path = std::string("shapes/radius") + c.radius + ".dts";
      writeMover(path, c.radius);
      mView->setModel(path.c_str(), "base");
      ASSERT_NE(mView->getModel(), nullptr) << path;
      // A right drag from where the distance is to the distance wanted.
      mView->onRightMouseDown(mouseAt(0, 0));
      mView->onRightMouseDragged(mouseAt(0, S32(std::lround((c.dragged - mView->getOrbitDistance()) * 100.0f))));
      mView->onRightMouseUp(mouseAt(0, 0));
      EXPECT_NEAR(mView->getOrbitDistance(), c.dragged, 0.01f);
      CameraView camera;
      EXPECT_TRUE(mView->queryCamera(camera));
      EXPECT_NEAR(mView->getOrbitDistance(), c.expected, 0.01f) << c.radius << " " << c.dragged;
      EXPECT_FLOAT_EQ(camera.fov, 0.8975714f);
      // The camera looks at the centre from that distance.
      EXPECT_NEAR(camera.cameraMatrix.getPosition().length(), c.expected, 0.01f);
      // The next frame keeps it there.
      EXPECT_TRUE(mView->queryCamera(camera));
      EXPECT_NEAR(mView->getOrbitDistance(), c.expected, 0.01f) << c.radius << " " << c.dragged;
   }
}

TEST_F(PlayerViewWindowTest, SkinNamesReplaceBaseOnlyInNamesOfSixTo199Characters)
{
   const struct
   {
      std::string name;
      const char *skinned;
   } cases[] = {
      {"soldier.base.hands", "soldier.red.hands"},
      {"base.", nullptr},
      {"xbase.", "xred."},
      {"body_base.png", "body_red.png"},
      {"plain.png", nullptr},
      {std::string(194, 'a') + "base.", "yes"},
      {std::string(195, 'a') + "base.", nullptr},
   };
   for (const auto &c : cases)
   {
      char out[256] = "untouched";
      EXPECT_EQ(GuiPlayerView::skinnedName(c.name.c_str(), "red", out, sizeof(out)), c.skinned != nullptr)
         << c.name.size();
      if (c.skinned && std::string(c.skinned) != "yes")
      {
         EXPECT_STREQ(out, c.skinned);
      }
   }
}

TEST_F(PlayerViewWindowTest, TheWeaponTableGivesEachGroupItsWeaponAndTheMoverItsGun)
{
   EXPECT_STREQ(GuiPlayerView::weaponFor("shapes/mover.dts"), "shapes/gun.dts");
   EXPECT_STREQ(GuiPlayerView::weaponFor("shapes/tank.dts"), "shapes/gun.dts");
   EXPECT_STREQ(GuiPlayerView::weaponFor("shapes/scout.dts"), GuiPlayerView::weaponFor("shapes/runner.dts"));
   EXPECT_STRNE(GuiPlayerView::weaponFor("shapes/scout.dts"), "shapes/gun.dts");
   EXPECT_STREQ(GuiPlayerView::weaponFor("Shapes/Mover.dts"), GuiPlayerView::weaponFor("anything"))
      << "names compare case-sensitively";
   EXPECT_STRNE(GuiPlayerView::weaponFor("anything"), "shapes/gun.dts");

   // The mover holds the gun on its mount0 at the gun's mountPoint.
   std::ifstream in(std::string(CRELIX_GAME_DIRECTORY) + "/shapes/gun.txt");
   ASSERT_TRUE(in.good());
   ASSERT_EQ(std::system(("'" + std::string(CRELIX_SHAPEWRITER) + "' '" + CRELIX_GAME_DIRECTORY +
                          "/shapes/gun.txt' shapes/gun.dts")
                            .c_str()),
             0);
   mView->setModel("shapes/mover.dts", "base");
   ASSERT_NE(mView->getWeapon(), nullptr);
   EXPECT_EQ(mView->getModelMountNode(), mView->getModel()->getShape()->findNode(
                                            mView->getModel()->getShape()->findName("mount0")));
   EXPECT_GE(mView->getModelMountNode(), 0);
   EXPECT_GE(mView->getWeaponMountNode(), 0);
   // A model that does not load leaves the view empty.
   mView->setModel("shapes/none.dts", "base");
   EXPECT_EQ(mView->getModel(), nullptr);
   EXPECT_EQ(mView->getWeapon(), nullptr);
   EXPECT_EQ(centreColour(), '-');
}

TEST_F(PlayerViewWindowTest, SetSeqKeepsOnlyIndicesZeroToSix)
{
   const struct
   {
      const char *index;
      S32 kept;
   } cases[] = {{"3", 3}, {"7", 3}, {"-1", 3}, {"6", 6}, {"0", 0}};
   for (const auto &c : cases)
   {
      eval(std::string("View.setSeq(") + c.index + ");");
      EXPECT_EQ(mView->getSequence(), c.kept) << c.index;
   }
}
