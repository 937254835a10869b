// Static shapes: the datablock's dynamic type bits (up to bit 24 only); the
// powered flag reaching clients only with the next update; following the
// object they are mounted on, drawn at its interpolated mount; the update's
// place, scale and lighting options (seven light-group ghosts at most); a
// scope-always shape's flags (its ghosting far from every view is the
// network test's, itemNetTests.cpp).
#include "shapeBaseTestSupport.h"

#include "game/moveManager.h"
#include "game/staticShape.h"
#include "lightingSystem/lightManager.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRoot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
   class StaticGhost : public StaticShape
   {
   public:
      StaticGhost() { mNetFlags |= IsGhost; }
   };

   /// A light object with its own ghost index (on a connection that does
   /// not ghost, an object's own index answers).
   class GroupLight : public NetObject, public qnLightGroupMember
   {
   public:
      // The index is given by hand, so that the indices arriving at the ghost can be told apart
      // and their order checked.
      explicit GroupLight(S32 index) { mNetIndex = index; }
      qnLightRecord *getLinkedLightRecord() override { return nullptr; }
   };

   class StaticShapeTest : public ShapeBaseTestBase
   {
   protected:
      // The server's scene graph and its root are set up here because registering a server shape
      // places it in that scene. The path returned by putShape is what the datablocks below use as
      // their shape file.
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         gServerSceneGraph = new SceneGraph(false);
         gServerSceneRoot = new SceneRoot;
         gServerSceneGraph->insertObject(gServerSceneRoot);
         path = putShape("generator");
      }

      // The base teardown runs first, while the server scene still stands. The root leaves the
      // graph before it is deleted, and both globals are set to null so that no later test sees a
      // dangling pointer.
      void TearDown() override
      {
         ShapeBaseTestBase::TearDown();
         gServerSceneGraph->removeObject(gServerSceneRoot);
         delete gServerSceneRoot;
         gServerSceneRoot = nullptr;
         delete gServerSceneGraph;
         gServerSceneGraph = nullptr;
      }

      StaticShapeData *staticData(const char *name, const std::string &fields = "")
      {
         eval(std::string("datablock StaticShapeData(") + name + ") { shapeFile = \"" + path + "\"; " + fields + " };");
         StaticShapeData *data = nullptr;
         Sim::findObject(name, data);
         return data;
      }

      // The datablock is set before registering, and the object then joins the root group, which
      // owns it from there on. The template parameter lets subclasses such as ScopeAlwaysShape
      // take the same path.
      template <class T = StaticShape>
      T *placed(StaticShapeData *data)
      {
         T *object = new T;
         object->setDataBlock(data);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      // Packs a full update, with every mask bit set, into a fresh ghost. The ghost is not
      // registered, so the unique_ptr is its sole owner.
      std::unique_ptr<StaticGhost> ghostOfShape(StaticShape *object)
      {
         std::unique_ptr<StaticGhost> ghost(new StaticGhost);
         feed(object, ghost.get(), 0xFFFFFFFF);
         return ghost;
      }

      std::string path;
   };
}

TEST_F(StaticShapeTest, TheDataBlocksDynamicTypeAddsItsLowBitsOnly)
{
   struct Case
   {
      U32 dynamicType;
      U32 added;
   } cases[] = {
      {0, 0},
      {0x1000000, 0x1000000},   // static scenery
      {0xFE000010, 0x10},       // the bits above are dropped
   };
   for (const Case &c : cases)
   {
      StaticShapeData *data = staticData(("Typed" + std::to_string(c.dynamicType)).c_str());
      // Written directly into the datablock before the object is made from it. As a signed value
      // 0xFE000010 is negative, so the high bits are tried with the sign bit set too.
      data->dynamicType = S32(c.dynamicType);
      StaticShape *object = placed(data);
      // The type bits a static shape has in any case. Masking them out leaves just what the
      // datablock added.
      const U32 base = StaticShape::StaticShapeObjectType | StaticShape::StaticObjectType |
                       ShapeBase::ShapeBaseObjectType | GameBase::GameBaseObjectType;
      EXPECT_EQ(object->getTypeMask() & ~base, c.added) << std::hex << c.dynamicType;
   }
}

TEST_F(StaticShapeTest, ThePoweredStateReachesClientsOnlyWithTheNextUpdate)
{
   StaticShape *object = placed(staticData("Generator"));
   std::unique_ptr<StaticGhost> ghost = ghostOfShape(object);
   EXPECT_FALSE(ghost->isPowered());
   // Starts from an empty mask, so that any bit found after the script call would have been set by
   // it.
   object->clearDirtyMask();
   EXPECT_STREQ(Con::evaluateFormatted("%u.setPoweredState(true);", U32(object->getId())), "");
   EXPECT_EQ(object->getDirtyMask(), 0u) << "nothing is marked";
   Con::evaluateFormatted("$p = %u.getPoweredState();", U32(object->getId()));
   EXPECT_EQ(Con::getVariableString("p"), std::string("1"));

   // Any other state that is sent carries it.
   object->setDamageLevel(0.1f);
   feed(object, ghost.get(), object->getDirtyMask());
   EXPECT_TRUE(ghost->isPowered());
   ghost->setPowered(false);
   EXPECT_TRUE(ghost->isPowered()) << "only the server sets it";
}

TEST_F(StaticShapeTest, AMountedShapeFollowsItsMountAndIsDrawnAtTheInterpolatedMount)
{
   ShapeBase *carrier = serverObject(dataBlock("Carrier", "shapeFile = \"" + path + "\";"));
   StaticShape *rider = placed(staticData("Rider"));
   ASSERT_TRUE(carrier->mountObject(rider, 0));
   // Two places, so that a rider which took its mount's place just once, when mounted, would fail
   // the second pass.
   for (F32 x : {5.0f, 9.0f})
   {
      MatrixF moved;
      moved.setPosition(Point3F(x, 0, 0));
      carrier->setTransform(moved);
      rider->processTick(nullptr);
      MatrixF mount;
      carrier->getMountTransform(0, &mount);
      EXPECT_EQ(rider->getPosition().x, mount.getPosition().x);
      EXPECT_EQ(rider->getPosition().y, mount.getPosition().y) << "mount0 stands 1 ahead";
      EXPECT_EQ(rider->getRenderTransform().getPosition().x, mount.getPosition().x);
   }

   // 7 lies between the ticks at 5 and 9. Just the carrier's render matrix is moved there and its
   // own transform stays at 9, so the rider's drawn place and real place can be told apart.
   MatrixF between;
   between.setPosition(Point3F(7, 0, 0));
   carrier->setRenderMatrix(between);
   rider->interpolateTick(0.5f);
   MatrixF drawn;
   carrier->getRenderMountTransform(0, &drawn);
   EXPECT_EQ(rider->getRenderTransform().getPosition().x, 7.0f);
   EXPECT_EQ(rider->getRenderTransform().getPosition().y, drawn.getPosition().y);
   EXPECT_EQ(rider->getPosition().x, 9.0f) << "the object's own transform stays at the tick";
}

TEST_F(StaticShapeTest, TheUpdateCarriesPlaceScaleAndAtMostSevenLightGroupGhosts)
{
   StaticShape *object = placed(staticData("Lit"));
   MatrixF place;
   place.setPosition(Point3F(4, 5, 6));
   object->setTransform(place);
   object->setScale(Point3F(2, 3, 4));
   object->setDataField(StringTable->insert("useAdaptiveSelfIllumination"), nullptr, "1");
   std::vector<std::unique_ptr<GroupLight>> lights;
   std::string names;
   // Nine lights with ghost indices 20 to 28, named Bulb0 to Bulb8 and joined by semicolons. They
   // are registered and named before the update is packed, since the shape knows them by name
   // alone. The seventh to arrive is 20 + 6 = 26.
   for (S32 i = 0; i < 9; i++)
   {
      lights.emplace_back(new GroupLight(20 + i));
      ASSERT_TRUE(lights.back()->registerObject());
      const std::string name = "Bulb" + std::to_string(i);
      lights.back()->assignName(name.c_str());
      names += (i ? ";" : "") + name;
   }
   object->setDataField(StringTable->insert("lightGroupName"), nullptr, names.c_str());

   std::unique_ptr<StaticGhost> ghost = ghostOfShape(object);
   EXPECT_NEAR(ghost->getPosition().y, 5, 1e-5f);
   EXPECT_EQ(ghost->getScale().z, 4.0f);
   EXPECT_EQ(ghost->getRenderTransform().getPosition().z, 6.0f);
   EXPECT_TRUE(ghost->getUseAdaptiveSelfIllumination());
   ASSERT_EQ(ghost->getLightGroupGhosts().size(), 7u) << "the first seven of nine";
   EXPECT_EQ(ghost->getLightGroupGhosts()[6], 26);
   // deleteObject frees the light, so the unique_ptr has to give up its pointer straight after, or
   // it would delete the same object a second time.
   for (auto &light : lights)
      light->deleteObject(), light.release();
}

TEST_F(StaticShapeTest, AScopeAlwaysShapeIsGhostableAndInEveryScope)
{
   eval(std::string("datablock ScopeAlwaysShapeData(Beacon) { shapeFile = \"") + path + "\"; };");
   ScopeAlwaysShapeData *data = nullptr;
   ASSERT_TRUE(Sim::findObject("Beacon", data));
   ScopeAlwaysShape *object = placed<ScopeAlwaysShape>(data);
   EXPECT_EQ(object->getNetFlags() & (NetObject::Ghostable | NetObject::ScopeAlways),
             U32(NetObject::Ghostable | NetObject::ScopeAlways));
   EXPECT_TRUE(object->getTypeMask() & ScopeAlwaysShape::StaticOccluderType);
   // A plain static shape for contrast: the flag comes from the ScopeAlwaysShape class and not
   // from the way the objects are placed.
   StaticShape *plain = placed(staticData("Plain"));
   EXPECT_FALSE(plain->getNetFlags() & NetObject::ScopeAlways);
}
