// The mission area and region, and the mission markers: way points and
// spawn spheres, with their replication and their place outside the scene.
#include "game/missionArea.h"
#include "game/missionMarker.h"
#include "pointText.h"
#include "shapeBaseTestSupport.h"
#include "sim/container.h"
#include "sim/pathMarker.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
   // The flag is set during construction, so it is in place before registerObject or unpackUpdate
   // can ask which side the object is on. "this->" is required because mNetFlags belongs to a base
   // that depends on the template parameter.
   template <class Base>
   class Ghost : public Base
   {
   public:
      Ghost() { this->mNetFlags |= NetObject::IsGhost; }
   };

   class MissionObjectTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         connection = new GameConnection;
         connection->registerObject();
         Sim::getRootGroup()->addObject(connection);
         eval("datablock MissionMarkerData(Mark) { category = \"Markers\"; };");
      }

      /// Hands what the server object writes for mask to the ghost.
      void feed(NetObject *server, NetObject *ghost, U32 mask)
      {
         std::vector<U8> buffer(1024);
         BitStream out(buffer.data(), S32(buffer.size()));
         server->packUpdate(connection, mask, &out);
         BitStream in(buffer.data(), S32(buffer.size()));
         // The error is emptied just before unpacking, so the check at the end sees only what this
         // update caused. The bit positions are compared as well, since a field read too short or
         // too long need not raise an error.
         connection->setPacketError("%s", "");
         ghost->unpackUpdate(connection, &in);
         EXPECT_EQ(in.getBitPosition(), out.getBitPosition());
         EXPECT_STREQ(NetConnection::getPacketError(), "");
      }

      template <class T>
      T *named(const char *name)
      {
         // The cast gives null for a missing object and for one of another class alike, so a null
         // check on the result covers both.
         return dynamic_cast<T *>(Sim::findObject(name));
      }

      GameConnection *connection = nullptr;
   };

   std::string areaText(const RectI &r)
   {
      return std::to_string(r.point.x) + " " + std::to_string(r.point.y) + " " + std::to_string(r.extent.x) + " " +
             std::to_string(r.extent.y);
   }

   // Adds to the caller's count and never resets it, so several searches that share one counter
   // yield a running total.
   void countFound(CollisionObject *, void *user) { ++*static_cast<int *>(user); }
}

TEST_F(MissionObjectTest, DefaultAreaAndItsReplication)
{
   eval("new MissionArea(Area);");
   MissionArea *area = named<MissionArea>("Area");
   ASSERT_NE(area, nullptr);
   EXPECT_EQ(method(area, "getArea"), "768 768 512 512");
   EXPECT_EQ(area->getArea().point.x + area->getArea().extent.x, 1280);
   EXPECT_EQ(MissionArea::getServerObject(), area);

   Ghost<MissionArea> ghost;
   feed(area, &ghost, 0xFFFFFFFF);
   EXPECT_EQ(ghost.getArea().extent.y, 512);
   EXPECT_EQ(ghost.getFlightCeiling(), 2000.0f);

   // The dirty bits left from creation are cleared first, so that the mask below holds only what
   // setArea marks.
   area->clearDirtyMask();
   // The negative origin checks that the rectangle keeps its sign on the wire. On the server
   // object the call changes the static current area too, not just the object's own.
   method(area, "setArea", {"0", "-16", "2048", "1024"});
   EXPECT_EQ(area->getDirtyMask(), U32(MissionArea::UpdateMask));
   EXPECT_EQ(MissionArea::getCurrentArea().extent.x, 2048);
   feed(area, &ghost, area->getDirtyMask());
   EXPECT_EQ(areaText(ghost.getArea()), "0 -16 2048 1024");
   EXPECT_EQ(MissionArea::getCurrentArea().point.y, -16) << "a client leaves the current area alone";
}

TEST_F(MissionObjectTest, ASecondAreaAndClientChangesAreRefused)
{
   eval("new MissionArea(Area) { area = \"0 0 100 100\"; };");
   PrintCapture capture;
   // The second area is turned away in onAdd, so it never gets registered under its name, and the
   // first one keeps its rectangle.
   eval("new MissionArea(Second);");
   EXPECT_EQ(named<MissionArea>("Second"), nullptr);
   EXPECT_TRUE(capture.hasError("MissionArea::onAdd - MissionArea already instantiated!"));
   EXPECT_EQ(method(named<MissionArea>("Area"), "getArea"), "0 0 100 100");

   // A ghost may be registered although a server area exists: the limit of one applies to server
   // objects. It is made on the heap because it joins the root group.
   Ghost<MissionArea> *ghost = new Ghost<MissionArea>;
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   method(ghost, "setArea", {"1", "2", "3", "4"});
   EXPECT_TRUE(capture.hasError("MissionArea::cSetArea - cannot alter client object!"));
   // The refused call must leave the rectangle at its default as well as print the error. The
   // region below follows the same rule with its own message.
   EXPECT_EQ(areaText(ghost->getArea()), "768 768 512 512");
   Ghost<MissionRegion> *region = new Ghost<MissionRegion>;
   ASSERT_TRUE(region->registerObject());
   Sim::getRootGroup()->addObject(region);
   method(region, "setArea", {"1", "2", "3", "4"});
   EXPECT_TRUE(capture.hasError("MissionRegion::cSetArea - cannot alter client object!"));
   EXPECT_EQ(areaText(region->getArea()), "768 768 512 512");
}

TEST_F(MissionObjectTest, RegionReplicatesItsRectangle)
{
   eval("new MissionRegion(Region) { area = \"5 6 7 8\"; };");
   MissionRegion *region = named<MissionRegion>("Region");
   ASSERT_NE(region, nullptr);
   Ghost<MissionRegion> ghost;
   // Only the update bit is passed, without the bits of a first full update, so this bit alone has
   // to carry the rectangle.
   feed(region, &ghost, MissionRegion::UpdateMask);
   EXPECT_EQ(areaText(ghost.getArea()), "5 6 7 8");
}

TEST_F(MissionObjectTest, WayPointsOutsideTheEditorAreInNoContainer)
{
   ASSERT_FALSE(editorActive);
   eval("new WayPoint(Point) { dataBlock = Mark; position = \"3 4 5\"; name = \"Gate\"; team = 2; };");
   WayPoint *server = named<WayPoint>("Point");
   ASSERT_NE(server, nullptr);
   EXPECT_FALSE(server->isInScene());
   int found = 0;
   // The box holds the point 3 4 5 and the mask accepts every type, so finding nothing can only
   // mean that the marker is not in the container.
   gServerContainer.findObjectsInBox(Box3F(Point3F(-100, -100, -100), Point3F(100, 100, 100)), 0xFFFFFFFF,
                                     countFound, &found);
   EXPECT_EQ(found, 0);

   Ghost<WayPoint> *ghost = new Ghost<WayPoint>;
   // The update is read before the ghost is registered, so name, team and position are already set
   // when onAdd runs.
   feed(server, ghost, 0xFFFFFFFF);
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);
   EXPECT_STREQ(ghost->getName(), "Gate");
   EXPECT_EQ(ghost->getTeam(), 2);
   EXPECT_EQ(pointText(ghost->getPosition()), "3 4 5");
   // Only the client's ghost joins the way point set; the server's object stays out of it.
   EXPECT_TRUE(Sim::gWayPointSet->contains(ghost));
   EXPECT_FALSE(Sim::gWayPointSet->contains(server));
   gClientContainer.findObjectsInBox(Box3F(Point3F(-100, -100, -100), Point3F(100, 100, 100)), 0xFFFFFFFF,
                                     countFound, &found);
   EXPECT_EQ(found, 0);

   // The editor puts markers into the scene and takes them out again.
   ghost->onEditorEnable();
   // The counter was still 0 after two empty searches, so the 1 below comes from this search
   // alone.
   gClientContainer.findObjectsInBox(Box3F(Point3F(-100, -100, -100), Point3F(100, 100, 100)), 0xFFFFFFFF,
                                     countFound, &found);
   EXPECT_EQ(found, 1);
   ghost->onEditorDisable();
   EXPECT_FALSE(ghost->isInScene());
}

TEST_F(MissionObjectTest, TeamSetOnTheServerReplicatesOnAClientStaysLocal)
{
   eval("new WayPoint(Point) { dataBlock = Mark; };");
   WayPoint *server = named<WayPoint>("Point");
   ASSERT_NE(server, nullptr);
   Ghost<WayPoint> *ghost = new Ghost<WayPoint>;
   feed(server, ghost, 0xFFFFFFFF);
   ASSERT_TRUE(ghost->registerObject());
   Sim::getRootGroup()->addObject(ghost);

   server->clearDirtyMask();
   // A plain assignment from script is enough to mark the team as changed, and it marks nothing
   // else. Feeding just that mask then brings the 7 to the ghost.
   eval("Point.team = 7;");
   EXPECT_EQ(server->getDirtyMask(), U32(WayPoint::UpdateTeamMask));
   feed(server, ghost, server->getDirtyMask());
   EXPECT_EQ(ghost->getTeam(), 7);

   ghost->clearDirtyMask();
   // The field name goes through the string table because fields are looked up by the table's
   // pointer and not by comparing text. On a ghost the new value is stored but no bit becomes
   // dirty, and the server keeps its 7.
   ghost->setDataField(StringTable->insert("team"), nullptr, "9");
   EXPECT_EQ(ghost->getTeam(), 9);
   EXPECT_EQ(ghost->getDirtyMask(), 0u);
   EXPECT_EQ(server->getTeam(), 7);

   server->clearDirtyMask();
   server->setHidden(true);
   EXPECT_EQ(server->getDirtyMask(), U32(WayPoint::UpdateHiddenMask));
   feed(server, ghost, server->getDirtyMask());
   EXPECT_TRUE(ghost->isHidden());
}

TEST_F(MissionObjectTest, SpawnSphereReplicatesItsWeights)
{
   eval("new SpawnSphere(Spawn) { dataBlock = Mark; radius = 12; indoorWeight = 3; };");
   SpawnSphere *server = named<SpawnSphere>("Spawn");
   ASSERT_NE(server, nullptr);
   EXPECT_NE(server->getDirtyMask() & SpawnSphere::UpdateSphereMask, 0u);
   Ghost<SpawnSphere> ghost;
   // The sphere's bit has to carry both radius and weights, as no other bit for them is passed.
   feed(server, &ghost, SpawnSphere::UpdateSphereMask | MissionMarker::PositionMask);
   EXPECT_EQ(ghost.getRadius(), 12.0f);
   // The field comes back as text, and the std::string on the right makes this a comparison of
   // characters instead of pointers.
   EXPECT_EQ(ghost.getDataField(StringTable->insert("indoorWeight"), nullptr), std::string("3"));
}

TEST_F(MissionObjectTest, AMarkerNeedsAMarkerDataBlock)
{
   // One marker has no datablock and the other has one of the wrong class, a ShapeBaseData.
   // Neither gets registered, so neither can be found by name.
   eval("datablock ShapeBaseData(Plain) { category = \"Plain\"; };"
        "new WayPoint(NoData);"
        "new WayPoint(WrongData) { dataBlock = Plain; };");
   EXPECT_EQ(Sim::findObject("NoData"), nullptr);
   EXPECT_EQ(Sim::findObject("WrongData"), nullptr);
}
