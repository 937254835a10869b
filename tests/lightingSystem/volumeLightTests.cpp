// The volume light's shaft without a window: where its fins stand and how
// they spread, the subdivision counts it draws, its script setters, and its
// update on the wire.
#include "lightingSystem/volumeLight.h"
#include "lightingSystem/qnLightObjectData.h"

#include "core/bitStream.h"
#include "sim/netConnection.h"
#include "testing/clientScene.h"
#include "testing/serverSceneTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
   class GhostShaft : public volumeLight
   {
   public:
      GhostShaft() { mNetFlags |= IsGhost; }
   };

   class VolumeLightTest : public ServerSceneTest
   {
   protected:
      void SetUp() override
      {
         ServerSceneTest::SetUp();
         openClientScene();
         Con::evaluateText("datablock qnLightObjectData(ShaftLight) { LightOn = true; };");
         ASSERT_TRUE(Sim::findObject("ShaftLight", block));
      }

      void TearDown() override
      {
         ServerSceneTest::TearDown();
         closeClientScene();
      }

      volumeLight *serverShaft(const char *name = "Shaft")
      {
         volumeLight *made = new volumeLight;
         made->setDataBlock(block);
         EXPECT_TRUE(made->registerObject());
         made->assignName(name);
         Sim::getRootGroup()->addObject(made);
         return made;
      }

      qnLightObjectData *block = nullptr;
   };

   /// The x positions of the fins across x at the foot (their first vertex).
   std::set<F32> finFeetX(const Vector<volumeLight::ShaftVertex> &vertices, U32 count)
   {
      std::set<F32> xs;
      for (U32 fin = 0; fin < count; fin++)
         xs.insert(vertices[fin * 8].position.x);
      return xs;
   }
}

TEST_F(VolumeLightTest, OneSubdivisionDrawsTwoFinsAtTheFootsEdges)
{
   volumeLight *shaft = serverShaft();
   Con::evaluateText("Shaft.setXextent(4); Shaft.setYextent(2); Shaft.setSubdivideU(1); Shaft.setSubdivideV(0);");
   Vector<volumeLight::ShaftVertex> fins;
   shaft->buildFins(fins);
   ASSERT_EQ(fins.size(), 16u);   // two fins, two quads each, none across y
   EXPECT_EQ(finFeetX(fins, 2), (std::set<F32>{-2.0f, 2.0f}));
   // The first fin is the one at +hx (drawn from SubdivideU down), texture u 1.
   EXPECT_FLOAT_EQ(fins[0].position.x, 2.0f);
   EXPECT_FLOAT_EQ(fins[0].texCoord.x, 1.0f);
   EXPECT_FLOAT_EQ(fins[8].texCoord.x, 0.0f);
   // The foot end of each quad is at the foot, the far end a ray's length on.
   EXPECT_FLOAT_EQ(fins[0].position.z, 0.0f);
   EXPECT_NEAR(fins[3].position.minus(fins[0].position).length(), 15.0f, 1e-4f);
}

TEST_F(VolumeLightTest, TheVirtualLightsDistanceSetsHowWideTheFinsSpread)
{
   volumeLight *shaft = serverShaft();
   Con::evaluateText("Shaft.setSubdivideU(1); Shaft.setSubdivideV(0);");
   // The far end of the +hx fin's lower ray, against its foot.
   const struct
   {
      F32 lpDistance;
      F32 minSpread;
      F32 maxSpread;
   } cases[] = {{10000.0f, 0.0f, 0.01f}, {8.0f, 4.0f, 6.0f}, {0.5f, 10.0f, 11.0f}};
   for (const auto &c : cases)
   {
      shaft->setLpDistance(c.lpDistance);
      Vector<volumeLight::ShaftVertex> fins;
      shaft->buildFins(fins);
      const F32 spread = fins[3].position.x - fins[0].position.x;
      EXPECT_GE(spread, c.minSpread) << c.lpDistance;
      EXPECT_LE(spread, c.maxSpread) << c.lpDistance;
   }
}

TEST_F(VolumeLightTest, SubdivisionsBelowOneDrawNoFinsAndRawCountsAreBounded)
{
   const struct
   {
      S32 count;
      S32 drawn;
   } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {32, 32}, {256, 256}, {257, 256}, {0x7FFFFFFF, 256}};
   for (const auto &c : cases)
      EXPECT_EQ(volumeLight::drawnSubdivisions(c.count), c.drawn) << c.count;
   volumeLight *shaft = serverShaft();
   shaft->setSubdivideU(-1);
   shaft->setSubdivideV(3);
   Vector<volumeLight::ShaftVertex> fins;
   shaft->buildFins(fins);
   EXPECT_EQ(fins.size(), 4u * 8u);   // only the four fins across y
}

TEST_F(VolumeLightTest, TheTailColourSetterLeavesTheFootColour)
{
   volumeLight *shaft = serverShaft();
   Con::evaluateText("Shaft.setfootColour(0.1, 0.2, 0.3, 0.4); Shaft.settailColour(0.9, 0.8, 0.7, 0.6);");
   EXPECT_FLOAT_EQ(shaft->getFootColour().green, 0.2f);
   EXPECT_FLOAT_EQ(shaft->getFootColour().alpha, 0.4f);
   EXPECT_FLOAT_EQ(shaft->getTailColour().red, 0.9f);
   EXPECT_FLOAT_EQ(shaft->getTailColour().alpha, 0.6f);
   Vector<volumeLight::ShaftVertex> fins;
   shaft->buildFins(fins);
   EXPECT_FLOAT_EQ(fins[0].colour.blue, 0.3f);   // foot vertex
   EXPECT_FLOAT_EQ(fins[3].colour.blue, 0.7f);   // tail vertex
}

TEST_F(VolumeLightTest, SizesSetTheBoxAndTheWholeShaftTravelsInAnUpdate)
{
   volumeLight *shaft = serverShaft();
   Con::evaluateText("Shaft.setXextent(3); Shaft.setYextent(5); Shaft.setShootDistance(9); Shaft.setlpDistance(2);"
                     "Shaft.setSubdivideU(7); Shaft.setSubdivideV(300); Shaft.setLTexture(\"no/such/texture\");"
                     "Shaft.settailColour(1, 0, 0, 1);");
   EXPECT_FLOAT_EQ(shaft->getObjBox().max.x, 3.0f);
   EXPECT_FLOAT_EQ(shaft->getObjBox().min.z, -9.0f);
   MatrixF place;
   place.setPosition(Point3F(4, 5, 6));
   shaft->setTransform(place);

   NetConnection connection;
   GhostShaft *ghost = new GhostShaft;
   ghost->setDataBlock(block);
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   U8 buffer[1024];
   BitStream out(buffer, sizeof(buffer));
   shaft->packUpdate(&connection, 0, &out);   // no dirty bit: the shaft goes anyway
   BitStream in(buffer, sizeof(buffer));
   NetConnection::clearPacketError();
   ghost->unpackUpdate(&connection, &in);
   ASSERT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
   EXPECT_TRUE(ghost->getPosition().equals(Point3F(4, 5, 6)));
   EXPECT_FLOAT_EQ(ghost->getXExtent(), 3.0f);
   EXPECT_FLOAT_EQ(ghost->getYExtent(), 5.0f);
   EXPECT_FLOAT_EQ(ghost->getShootDistance(), 9.0f);
   EXPECT_FLOAT_EQ(ghost->getLpDistance(), 2.0f);
   EXPECT_EQ(ghost->getSubdivideU(), 7);
   EXPECT_EQ(ghost->getSubdivideV(), 300);
   EXPECT_STREQ(ghost->getTextureName(), "no/such/texture");
   EXPECT_FLOAT_EQ(ghost->getTailColour().red, 1.0f);
   EXPECT_FLOAT_EQ(ghost->getObjBox().max.y, 5.0f);
   // A texture that does not load: nothing to draw with.
   EXPECT_TRUE(ghost->getTexture().isNull());

   // A size that is not a number is refused.
   shaft->setXExtent(std::nanf(""));
   BitStream bad(buffer, sizeof(buffer));
   shaft->packUpdate(&connection, 0, &bad);
   BitStream again(buffer, sizeof(buffer));
   ghost->unpackUpdate(&connection, &again);
   EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet volumeLight::unpackUpdate()");
   EXPECT_FLOAT_EQ(ghost->getXExtent(), 3.0f);
   NetConnection::clearPacketError();
}
