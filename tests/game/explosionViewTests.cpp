// Explosions and debris as they are seen, on a private X server, in fixed
// 32 ms ticks: an explosion's flash brightens the mover's lit top below it
// and fades back to the top's own colour by the explosion's end; a piece of
// debris (the game's gun barrel) falls onto a floor and comes to rest on it,
// no pixel of it ever below the floor's line.
#include "gui/guiRenderTestSupport.h"

#include "collision/collision.h"
#include "game/fx/debris.h"
#include "game/fx/explosion.h"
#include "game/fx/particlePool.h"
#include "game/gameConnection.h"
#include "game/main/demoLight.h"
#include "game/main/demoMover.h"
#include "gameScript.h"
#include "gameTestObjects.h"
#include "lightingSystem/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"
#include "ts/writer/shapeText.h"

#include <memory>

namespace
{
   S32 red(U32 pixel) { return S32(pixel >> 16); }
   S32 green(U32 pixel) { return S32((pixel >> 8) & 0xFF); }
   S32 blue(U32 pixel) { return S32(pixel & 0xFF); }

   /// A client floor of terrain kind: what its box covers stops a ray; it
   /// draws nothing.
   class Floor : public SceneObject
   {
   public:
      Floor()
      {
         mNetFlags |= IsGhost;
         mTypeMask = 0x4;
         mObjBox = Box3F(-50, -50, -2, 50, 50, -1);
      }
      bool onAdd() override { return SceneObject::onAdd() && (enterScene() || true); }
      void onRemove() override
      {
         leaveScene();
         SceneObject::onRemove();
      }
      bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
      {
         return castRayVisual(start, end, hit);
      }
   };
}

class ExplosionViewTest : public GuiRenderTest
{
protected:
   void SetUp() override
   {
      GuiRenderTest::SetUp();
      openClientScene();
      gClientSceneGraph->setVisibleDistance(500.0f);
      ParticlePool::init();
      GameConnection *connection = makeConnection();
      NetConnection::setServerConnection(connection);
      Explosion::random().reseed(S32(0xDEADBEEF));
   }

   void TearDown() override
   {
      NetConnection::setServerConnection(nullptr);
      Sim::shutdown();
      closeClientScene();
      ParticlePool::destroy();
      GuiRenderTest::TearDown();
   }

   /// The scene from the origin along +y.
   void scene()
   {
      frame([&] {
         glClear(GL_DEPTH_BUFFER_BIT);
         dgl::SetViewport(RectI(0, 0, mWidth, mHeight));
         glMatrixMode(GL_PROJECTION);
         glLoadIdentity();
         dgl::SetFrustum(-0.1, 0.1, -0.075, 0.075, 0.1, 500.0);
         glMatrixMode(GL_MODELVIEW);
         glLoadIdentity();
         gClientSceneGraph->renderScene();
      });
   }
};

TEST_F(ExplosionViewTest, TheFlashBrightensTheMoverBelowAndFadesBackByItsEnd)
{
   // A dim sun (so the mover is lit) and the mover's top seen from above.
   Con::evaluateText("new DemoLight(DimSun) { sun = true; color = \"0.1 0.1 0.1 1\"; ambient = \"0.05 0.05 0.05 1\";"
                     " direction = \"0 0 -1\"; };");
   Sim::getRootGroup()->addObject(Sim::findObject("DimSun"));
   std::unique_ptr<DemoMover> mover(new DemoMover);
   mover->setObjBox(Box3F(-1, -1, -1, 1, 1, 1));
   mover->setTransform(MatrixF());
   auto topOfMover = [&] {
      gClientSceneGraph->getLightManager().registerLights(false);
      frame([&] {
         glMatrixMode(GL_PROJECTION);
         glPushMatrix();
         glLoadIdentity();
         glOrtho(-4, 4, -3, 3, -100, 100);
         glMatrixMode(GL_MODELVIEW);
         glPushMatrix();
         glLoadIdentity();
         glDisable(GL_TEXTURE_2D);
         mover->renderObject(nullptr, nullptr);
         glPopMatrix();
         glMatrixMode(GL_PROJECTION);
         glPopMatrix();
         glMatrixMode(GL_MODELVIEW);
      });
      return at(mWidth / 2, mHeight / 2);
   };
   const U32 plain = topOfMover();

   Con::evaluateText("datablock ExplosionData(Flash) { lifetimeMS = 320; lightStartRadius = 6; lightEndRadius = 6;"
                     " lightStartColor = \"1 1 1 1\"; lightEndColor = \"0 0 0 1\"; };");
   ExplosionData *db = ExplosionData::findByName("Flash");
   ASSERT_TRUE(db);
   Explosion *explosion = new Explosion;
   explosion->setDataBlock(db);
   explosion->place(Point3F(0, 0, 2), Point3F(0, 0, 1), 1.0f);
   ASSERT_TRUE(explosion->registerObject());
   const SimObjectId id = explosion->getId();

   const U32 lit = topOfMover();
   EXPECT_GT(red(lit), red(plain) + 30) << std::hex << plain << " " << lit;
   EXPECT_GT(green(lit), green(plain) + 10) << std::hex << plain << " " << lit;
   S32 last = red(lit);
   for (U32 tick = 1; tick < 10; tick++)
   {
      explosion->processTick(nullptr);
      const S32 now = red(topOfMover());
      EXPECT_LE(now, last + 1) << "tick " << tick;
      last = now;
   }
   EXPECT_LT(last, red(lit)) << "the flash fades over the explosion's life";
   explosion->processTick(nullptr);
   ASSERT_FALSE(Sim::findObject(id)) << "gone at its end";
   const U32 after = topOfMover();
   EXPECT_NEAR(red(after), red(plain), 2);
   EXPECT_NEAR(green(after), green(plain), 2);
   EXPECT_NEAR(blue(after), blue(plain), 2);
}

TEST_F(ExplosionViewTest, DebrisFallsOntoTheFloorAndRestsThereNeverBelowIt)
{
   // The game's gun barrel as the piece, level along +y, 10 units ahead.
   shapeWriter::Shape shape;
   shapeWriter::Breakage breakage;
   std::string error;
   ASSERT_TRUE(shapeWriter::parseShapeText(gameScript("shapes/gun.txt"), &shape, &breakage, &error)) << error;
   const std::vector<uint8_t> bytes = shapeWriter::write(shape);
   put("shapes/gun.dts", bitmapTest::Bytes(bytes.begin(), bytes.end()));
   Con::evaluateText("datablock DebrisData(Barrel) { shapeFile = \"shapes/gun.dts\"; numBounces = 2;"
                     " staticOnMaxBounce = true; elasticity = 0.3; lifetime = 10; fade = false; };");
   DebrisData *db = DebrisData::findByName("Barrel");
   ASSERT_TRUE(db);
   char text[256] = "";
   ASSERT_TRUE(db->preload(false, text, sizeof(text))) << text;
   Floor *floor = new Floor;
   ASSERT_TRUE(floor->registerObject());
   Sim::getRootGroup()->addObject(floor);
   Debris *piece = new Debris;
   piece->setDataBlock(db);
   piece->init(Point3F(0, 10, 1), Point3F(0, 0, 0));
   ASSERT_TRUE(piece->registerObject());

   // The floor's top (z = -1) at the piece's nearest end (y = 9.6) lies
   // this many rows below the window's middle.
   const S32 floorRow = mHeight / 2 + S32(1.0f / 9.6f / 0.75f * F32(mHeight) / 2.0f) + 1;
   auto lowestLitRow = [&] {
      S32 lowest = -1;
      for (S32 y = 0; y < mHeight; y++)
         for (S32 x = mWidth / 2 - 40; x < mWidth / 2 + 40; x++)
            if (at(x, y) != 0)
               lowest = y;
      return lowest;
   };
   S32 restRow = -1;
   for (U32 frameIndex = 0; frameIndex < 150 && !piece->isStatic(); frameIndex++)
   {
      piece->advanceTime(0.032f);
      piece->processTick(nullptr);
      scene();
      const S32 lowest = lowestLitRow();
      EXPECT_LE(lowest, floorRow) << "frame " << frameIndex;
      restRow = lowest;
   }
   ASSERT_TRUE(piece->isStatic()) << "two bounces, then at rest";
   EXPECT_GE(piece->getRenderedPosition().z, -1.0f);
   EXPECT_GT(restRow, mHeight / 2) << "it came down to the floor, below the horizon";
   EXPECT_GE(restRow, floorRow - 12) << "and lies on it";
   // At rest it stays where it is.
   piece->advanceTime(0.5f);
   scene();
   EXPECT_EQ(lowestLitRow(), restRow);
}
