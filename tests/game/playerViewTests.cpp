// The player as the window shows it: a client's player ahead of a camera at
// the origin, read back from the window. One's own player in first person
// leaves the view when the datablock's renderFirstPerson is off; a cloaked
// player blends with what lies behind it by (1 - cloak) x 0.96 + 0.04.
#include "gui/guiRenderTestSupport.h"

#include "game/gameConnection.h"
#include "game/player.h"
#include "gui/core/guiTSControl.h"
#include "sceneGraph/sceneGraph.h"
#include "testing/clientScene.h"
#include "ts/tsShapeInstance.h"
#include "ts/writer/shapeText.h"
#include "ts/writer/shapeWriter.h"
#include "gameScript.h"

#include <cmath>

namespace
{
   // A view from the origin that draws only the client scene, without needing a connection or a
   // control object for its camera.
   class ForwardView : public GuiTSCtrl
   {
   public:
      bool queryCamera(CameraView &camera) override
      {
         // The default camera is kept apart from its near plane and a 90 degree field of view.
         camera = CameraView();
         camera.nearPlane = 0.1f;
         camera.fov = F32(M_PI / 2);
         return true;
      }
      void renderScene(const RectI &) override
      {
         // Depth left by earlier drawing could hide the scene, so it is cleared first.
         glClear(GL_DEPTH_BUFFER_BIT);
         gClientSceneGraph->renderScene();
      }
   };

   /// A client's copy of a player, with its cloak set by hand.
   class ClientPlayer : public Player
   {
   public:
      // The ghost flag is set in the constructor so that it is already there when the object is
      // registered.
      ClientPlayer() { mNetFlags |= IsGhost; }
      void setCloak(F32 level)
      {
         // Flag and level are set together, which gives the wanted cloak at once without running
         // any ticks.
         mCloaked = level > 0;
         mCloakLevel = level;
      }
   };
}

class PlayerViewTest : public GuiRenderTest
{
protected:
   // The order matters: the scene is opened before objects are registered, and the texture and
   // shape are written before the datablocks that name the shape.
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      openClientScene();
      putBitmap("shapes/stalk_base.png", 8, 8, [](U32, U32) { return ColorI(230, 200, 40, 255); });
      shapeWriter::Shape shape;
      shapeWriter::Breakage breakage;
      std::string error;
      ASSERT_TRUE(shapeWriter::parseShapeText(gameScript("shapes/player.txt"), &shape, &breakage, &error)) << error;
      const std::vector<uint8_t> bytes = shapeWriter::write(shape);
      put("shapes/player.dts", bitmapTest::Bytes(bytes.begin(), bytes.end()));
      eval("datablock PlayerData(Seen) { shapeFile = \"shapes/player.dts\"; renderFirstPerson = true; };"
           "datablock PlayerData(Unseen) { shapeFile = \"shapes/player.dts\"; renderFirstPerson = false; };");
      mView = new ForwardView;
      mView->setExtent(Point2I(mWidth, mHeight));
      ASSERT_TRUE(mView->registerObject());
      mPlayer = new ClientPlayer;
      mPlayer->setDataBlock(find<PlayerData>("Seen"));
      MatrixF at;
      at.setPosition(Point3F(0, 4, -1.2f));   // the body's middle at the view's centre
      mPlayer->setTransform(at);
      // No tick runs in these tests to carry the transform over to the drawn one, so the render
      // matrix is set by hand.
      mPlayer->setRenderMatrix(at);
      ASSERT_TRUE(mPlayer->registerObject());
      Sim::getRootGroup()->addObject(mPlayer);
   }

   // Undoes SetUp from the inside out: the connection pointer is dropped before the objects go,
   // the objects before their scene, and the fog texture before the base class ends the rendering.
   void TearDown() override
   {
      NetConnection::setServerConnection(nullptr);
      Sim::shutdown();
      closeClientScene();
      TSShapeInstance::releaseFogTexture();
      GuiRenderTest::TearDown();
   }

   void renderAll()
   {
      frame([&] { mView->render(Point2I(0, 0), RectI(0, 0, mWidth, mHeight)); });
   }

   /// The centre pixel's distance from the backdrop's colour, summed over
   /// red, green and blue.
   S32 centreAgainst(U32 backdrop)
   {
      // The pixel is packed with eight bits a channel. Differences keep their sign, so +30, -10
      // and 0 sum to 20; callers take the absolute value or a ratio.
      const U32 pixel = at(mWidth / 2, mHeight / 2);
      S32 sum = 0;
      for (int shift : {16, 8, 0})
         sum += S32((pixel >> shift) & 0xFF) - S32((backdrop >> shift) & 0xFF);
      return sum;
   }

   ForwardView *mView = nullptr;
   ClientPlayer *mPlayer = nullptr;
};

TEST_F(PlayerViewTest, OwnPlayerInFirstPersonLeavesTheViewWhenItsDatablockSaysSo)
{
   // The player is hidden for one frame to learn the backdrop's colour at the centre pixel.
   mPlayer->setHidden(true);
   renderAll();
   const U32 backdrop = at(mWidth / 2, mHeight / 2);
   mPlayer->setHidden(false);
   renderAll();
   // Without a clear difference between body and backdrop, the later checks would prove nothing.
   ASSERT_GT(std::abs(centreAgainst(backdrop)), 60) << "the body is drawn";

   GameConnection *connection = new GameConnection;
   ASSERT_TRUE(connection->registerObject());
   Sim::getRootGroup()->addObject(connection);
   NetConnection::setServerConnection(connection);
   // Controlling the player is what makes it one's own; up to here no connection was set.
   connection->setControlObject(mPlayer);
   ASSERT_TRUE(connection->isFirstPerson());
   renderAll();
   EXPECT_GT(std::abs(centreAgainst(backdrop)), 60) << "renderFirstPerson on: one's own body is drawn";
   mPlayer->setDataBlock(find<PlayerData>("Unseen"));
   renderAll();
   // Six allows about two colour levels a channel of rounding.
   EXPECT_LE(std::abs(centreAgainst(backdrop)), 6) << "renderFirstPerson off: it is not";
   // The Unseen datablock stays in place, so only the loss of control brings the body back.
   connection->setControlObject(nullptr);
   renderAll();
   EXPECT_GT(std::abs(centreAgainst(backdrop)), 60) << "another's player is drawn whatever its datablock";
}

TEST_F(PlayerViewTest, ACloakedPlayerBlendsWithTheBackdrop)
{
   mPlayer->setHidden(true);
   renderAll();
   const U32 backdrop = at(mWidth / 2, mHeight / 2);
   mPlayer->setHidden(false);
   renderAll();
   // The uncloaked difference is the measure for the cases: blending with opacity a leaves a times
   // this difference from the backdrop.
   const S32 full = centreAgainst(backdrop);
   ASSERT_GT(std::abs(full), 60);
   // By the blend formula a cloak of 0.5 gives 0.5 x 0.96 + 0.04 = 0.52, and a full cloak still
   // leaves 0.04.
   struct Case
   {
      F32 cloak;
      F32 alpha;
   } cases[] = {{0.5f, 0.52f}, {1, 0.04f}};
   for (const Case &c : cases)
   {
      mPlayer->setCloak(c.cloak);
      renderAll();
      EXPECT_NEAR(F32(centreAgainst(backdrop)) / F32(full), c.alpha, 0.03f) << c.cloak;
   }
}
