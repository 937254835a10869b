// The spinning quad without a window: its box follows QuadSize, the update
// carries its fields (refused when not finite or naming an unsafe file), the
// server never loads its texture and without one nothing turns or draws.
#include "game/fx/fxRenderObject.h"

#include "console/simTestFixture.h"
#include "core/bitStream.h"
#include "sim/netConnection.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"
#include "testing/clientScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
   // Setting IsGhost in the constructor puts the object on the client's side before unpackUpdate()
   // or advance() runs, so no connection has to create it.
   class QuadGhost : public fxRenderObject
   {
   public:
      QuadGhost() { mNetFlags |= IsGhost; }
   };

   /// A server object whose fields the test sets as no script could.
   class SpoiledQuad : public fxRenderObject
   {
   public:
      // Writes the fields directly, past the script's field handling, so packUpdate() meets a NaN
      // or an infinity as it stands and the refusal has to come from the reading side.
      void spoil(F32 size, F32 speed, const char *texture)
      {
         mQuadSize = size;
         mQuadRotateSpeed = speed;
         mTextureName = StringTable->insert(texture);
      }
   };

   class FxRenderObjectTest : public SimTest
   {
   protected:
      void SetUp() override
      {
         SimTest::SetUp();
         gServerSceneGraph = new SceneGraph(false);
         gServerSceneRoot = new SceneRoot;
         gServerSceneGraph->insertObject(gServerSceneRoot);
         openClientScene();
      }
      void TearDown() override
      {
         // The base teardown runs while both scenes still stand. The root then leaves its graph
         // before either is deleted, and the globals return to null so the next test finds no
         // dangling pointer.
         SimTest::TearDown();
         closeClientScene();
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
      }

      // Made by script and found again by its name. The pointer starts null so that a caller's
      // ASSERT_TRUE can stop a test whose object was never made.
      static fxRenderObject *server(const char *fields)
      {
         Con::evaluateText((std::string("new fxRenderObject(Logo) { ") + fields + " };").c_str());
         fxRenderObject *made = nullptr;
         Sim::findObject("Logo", made);
         return made;
      }

      /// The update of source read by ghost; the packet error left.
      static std::string send(fxRenderObject *source, fxRenderObject *ghost)
      {
         // Two streams share one buffer: the second starts reading at the first bit. The error is
         // cleared just before the read, so the returned text belongs to this update alone.
         NetConnection connection;
         std::vector<U8> buffer(512);
         BitStream out(buffer.data(), S32(buffer.size()));
         source->packUpdate(&connection, fxRenderObject::UpdateMask, &out);
         BitStream in(buffer.data(), S32(buffer.size()));
         NetConnection::clearPacketError();
         ghost->unpackUpdate(&connection, &in);
         return NetConnection::getPacketError();
      }
   };
}

TEST_F(FxRenderObjectTest, TheUpdateCarriesPlaceTextureSizeSpeedAndColour)
{
   fxRenderObject *logo = server("position = \"1 2 3\"; QuadSize = 8; QuadRotateSpeed = -45; "
                                 "Texture = \"game/logo.png\"; ObjColor = \"1 2 3 4\";");
   ASSERT_TRUE(logo);
   EXPECT_TRUE(logo->getTexture().isNull());
   QuadGhost ghost;
   EXPECT_EQ(send(logo, &ghost), "");
   EXPECT_TRUE(ghost.getPosition().equals(Point3F(1, 2, 3)));
   EXPECT_EQ(ghost.getQuadSize(), 8.0f);
   EXPECT_EQ(ghost.getQuadRotateSpeed(), -45.0f);
   EXPECT_STREQ(ghost.getTextureName(), "game/logo.png");
   EXPECT_EQ(ghost.getObjColor().alpha, 4);
   // Half of QuadSize 8 is 4 along x and z; along y the box reaches 0.5 each way.
   EXPECT_TRUE(ghost.getObjBox().min.equals(Point3F(-4, -0.5f, -4)));
   EXPECT_TRUE(ghost.getObjBox().max.equals(Point3F(4, 0.5f, 4)));
}

TEST_F(FxRenderObjectTest, WithoutATextureNothingTurnsOrDraws)
{
   QuadGhost ghost;
   EXPECT_FALSE(ghost.advance(1000));
   // The second call comes 1000 after the first, so an angle still at 0 is not just the first call
   // having no earlier time to measure from.
   EXPECT_FALSE(ghost.advance(2000));
   EXPECT_EQ(ghost.getAngle(), 0.0f);
}

TEST_F(FxRenderObjectTest, AnUpdateThatIsNotFiniteOrNamesAnUnsafeFileIsAnInvalidPacket)
{
   // Each row spoils one value and leaves the others valid, so a failing row points at one check.
   struct Case
   {
      F32 size, speed;
      const char *texture;
   } cases[] = {
      {std::nanf(""), 90, "game/logo.png"},
      {5, INFINITY, "game/logo.png"},
      {5, 90, "/usr/share/logo.png"},
      {5, 90, "game/../../logo.png"},
   };
   for (const Case &c : cases)
   {
      SpoiledQuad logo;
      logo.spoil(c.size, c.speed, c.texture);
      QuadGhost ghost;
      EXPECT_EQ(send(&logo, &ghost), "Invalid packet fxRenderObject::unpackUpdate()") << c.texture;
      EXPECT_EQ(ghost.getTextureName(), nullptr) << c.texture;
   }
}
