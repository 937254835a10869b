// Mounting shape-based objects: a second carrier takes the object after the
// first lets it go, the newest mount comes first, nodes outside the 32 and
// loops are refused, a deleted carrier drops what it carries, the repair
// point and inherited energy follow the mount, and the mount section of the
// ghost update keeps its bit until the carrier has a ghost.
#include "shapeBaseTestSupport.h"

#include <gtest/gtest.h>

namespace
{
   // Objects are given names because both the script methods and the log refer to them by name.
   // Most steps go through method(), which calls the script method and returns its result as text.
   class ShapeBaseMountTest : public ShapeBaseTestBase
   {
   protected:
      void SetUp() override
      {
         ShapeBaseTestBase::SetUp();
         path = putShape("carrier");
         // The maximum energy of 50 is what the inherited energy value is divided by further down.
         data = dataBlock("MountData", "shapeFile = \"" + path + "\"; maxEnergy = 50;");
         ASSERT_NE(data, nullptr);
         // Each callback adds the rider's name, the carrier's name and the node, so Rider on First
         // at node 2 gives "onMount Rider First 2;".
         eval("function MountData::onMount(%db, %obj, %mount, %node)"
              "{ $log = $log @ \"onMount \" @ %obj.getName() SPC %mount.getName() SPC %node @ \";\"; }"
              "function MountData::onUnmount(%db, %obj, %mount, %node)"
              "{ $log = $log @ \"onUnmount \" @ %obj.getName() SPC %mount.getName() SPC %node @ \";\"; }");
      }

      // Uses the fixture's datablock unless another one is passed.
      ShapeBase *named(const char *name, ShapeBaseData *with = nullptr)
      {
         ShapeBase *object = serverObject(with ? with : data);
         object->assignName(name);
         return object;
      }

      std::string path;
      ShapeBaseData *data = nullptr;
   };
}

TEST_F(ShapeBaseMountTest, ASecondCarrierTakesTheObjectAfterTheFirstLetsGo)
{
   ShapeBase *first = named("First");
   ShapeBase *second = named("Second");
   ShapeBase *rider = named("Rider");
   EXPECT_EQ(method(first, "mountObject", {"Rider", "2"}), "1");
   // Nothing unmounts the rider first. The log shows that this call does so itself, and that
   // onUnmount for the old carrier runs before onMount for the new one.
   EXPECT_EQ(method(second, "mountObject", {"Rider", "0"}), "1");
   EXPECT_EQ(log(), "onMount Rider First 2;onUnmount Rider First 2;onMount Rider Second 0;");
   EXPECT_EQ(rider->getObjectMount(), second);
   EXPECT_EQ(first->getMountedObjectCount(), 0);
   EXPECT_EQ(rider->getProcessAfter(), second) << "it ticks after its carrier";
   EXPECT_EQ(method(rider, "isMounted"), "1");
   EXPECT_EQ(method(rider, "getObjectMount"), idText(second));
   method(rider, "unmount");
   EXPECT_EQ(rider->getObjectMount(), nullptr);
   EXPECT_EQ(rider->getProcessAfter(), nullptr);
   // The rider is already off, so the "1" tells only that the name was found, not that anything
   // was unmounted.
   EXPECT_EQ(method(second, "unmountObject", {"Rider"}), "1") << "a ShapeBase was named";
   EXPECT_EQ(method(second, "unmountObject", {"Nobody"}), "0");
}

TEST_F(ShapeBaseMountTest, NodesOutsideThe32AndLoopsAreRefused)
{
   ShapeBase *carrier = named("Carrier");
   ShapeBase *rider = named("Rider");
   ShapeBase *top = named("Top");
   // The script method checks the node and refuses it, while the engine's mountObject() further
   // down takes the same 40, turns it into 0 and succeeds.
   EXPECT_EQ(method(carrier, "mountObject", {"Rider", "40"}), "0");
   EXPECT_EQ(method(carrier, "mountObject", {"Rider", "-1"}), "0");
   EXPECT_EQ(carrier->getMountedObjectCount(), 0) << "nothing mounted";
   EXPECT_TRUE(carrier->mountObject(rider, 40));
   EXPECT_EQ(rider->getMountNode(), 0) << "the engine's own call mounts at 0";
   EXPECT_TRUE(rider->mountObject(top, 1));
   // The carrier holds the rider and the rider holds top, so this mount would close a ring with no
   // outermost carrier.
   EXPECT_FALSE(top->mountObject(carrier, 0)) << "a loop";
   EXPECT_FALSE(carrier->mountObject(carrier, 0)) << "itself";
   EXPECT_EQ(carrier->getObjectMount(), nullptr);
   // Mounting again on the same carrier is allowed and moves the rider from node 0 to node 3.
   EXPECT_EQ(method(carrier, "mountObject", {"Rider", "3"}), "1");
   EXPECT_EQ(rider->getMountNode(), 3);
}

TEST_F(ShapeBaseMountTest, TheNewestMountComesFirst)
{
   ShapeBase *carrier = named("Carrier");
   ShapeBase *a = named("A");
   ShapeBase *b = named("B");
   // Nodes and list positions differ: A sits at node 1 and B at node 2, but B, mounted last, has
   // index 0 and A index 1.
   carrier->mountObject(a, 1);
   carrier->mountObject(b, 2);
   EXPECT_EQ(method(carrier, "getMountedObjectCount"), "2");
   EXPECT_EQ(method(carrier, "getMountedObject", {"0"}), idText(b));
   EXPECT_EQ(method(carrier, "getMountedObject", {"1"}), idText(a));
   EXPECT_EQ(method(carrier, "getMountedObject", {"2"}), "0");
   EXPECT_EQ(method(carrier, "getMountedObject", {"-1"}), "0");
   EXPECT_EQ(method(carrier, "getMountedObjectNode", {"1"}), "1");
   // A missing entry gives -1 here and not "0", because 0 is a valid node.
   EXPECT_EQ(method(carrier, "getMountedObjectNode", {"5"}), "-1");
   EXPECT_EQ(method(carrier, "getMountNodeObject", {"2"}), idText(b));
   EXPECT_EQ(method(carrier, "getMountNodeObject", {"7"}), "0");

   carrier->deleteObject();
   EXPECT_EQ(a->getObjectMount(), nullptr) << "a deleted carrier drops what it carries";
   EXPECT_EQ(b->getObjectMount(), nullptr);
}

TEST_F(ShapeBaseMountTest, RepairPointSlotTransformsAndEnergyFollowTheMount)
{
   ShapeBase *carrier = named("Carrier");
   MatrixF place;
   place.setPosition(Point3F(10, 0, 0));
   carrier->setTransform(place);
   // The repair point lies 2 units along x from the object, which stands at x = 10.
   EXPECT_EQ(method(carrier, "getAIRepairPoint"), "12 0 0");
   // Only the position at the front of the text is compared; the rotation behind it is cut off.
   EXPECT_EQ(method(carrier, "getSlotTransform", {"0"}).substr(0, 7), "10 1 0 ") << "mount0 at (0, 1, 0)";
   // A slot that the shape has no node for gives the origin, not the object's own place.
   EXPECT_EQ(method(carrier, "getSlotTransform", {"7"}).substr(0, 6), "0 0 0 ");
   // Has no shape, and its own maximum of 10 is below the carrier's energy, so a reading of 20 can
   // only come from the mount.
   ShapeBaseData *bare = dataBlock("BareData", "maxEnergy = 10; inheritEnergyFromMount = true;");
   ShapeBase *rider = named("Rider", bare);
   EXPECT_EQ(method(rider, "getAIRepairPoint"), "0 0 0") << "no AIRepairNode";

   carrier->setEnergyLevel(20);
   carrier->mountObject(rider, 0);
   EXPECT_EQ(rider->getEnergyLevel(), 20.0f);
   // 20 / 50 = 0.4; the rider's own maximum would have given 2.
   EXPECT_FLOAT_EQ(rider->getEnergyValue(), 0.4f) << "over the mount's maxEnergy";
   rider->setEnergyLevel(30);
   EXPECT_EQ(carrier->getEnergyLevel(), 30.0f) << "passed to the mount";
}

TEST_F(ShapeBaseMountTest, AMountWithoutAGhostKeepsItsBit)
{
   ShapeBase *carrier = named("Carrier");
   ShapeBase *rider = named("Rider");
   carrier->mountObject(rider, 0);
   // A registered connection that has no ghost of the carrier, so the update cannot name what the
   // rider is mounted on.
   GameConnection *connection = new GameConnection;
   connection->registerObject();
   Sim::getRootGroup()->addObject(connection);
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   // The mask returned holds what still has to be sent. Clearing the bit here would lose the mount
   // for this client.
   const U32 left = rider->packUpdate(connection, ShapeBase::MountBit, &out);
   EXPECT_NE(left & ShapeBase::MountBit, 0u);

   // Unmounted between two updates: 1 then 0, and the ghost unmounts.
   TestGhost *ghostCarrier = new TestGhost;
   TestGhost *ghost = new TestGhost;
   ghost->setDataBlock(data);
   ghostCarrier->setDataBlock(data);
   ASSERT_TRUE(ghostCarrier->registerObject());
   ASSERT_TRUE(ghost->registerObject());
   // Mounts the ghosts by hand, so that the update has something to undo.
   ghostCarrier->mountObject(ghost, 0);
   rider->unmount();
   BitStream again(buffer, sizeof(buffer));
   // Without a mount there is no carrier to wait for, so the bit is cleared this time.
   EXPECT_EQ(rider->packUpdate(connection, ShapeBase::MountBit, &again) & ShapeBase::MountBit, 0u);
   BitStream in(buffer, sizeof(buffer));
   // The error text is shared by all connections, so it is emptied first and anything found
   // afterwards comes from this read.
   connection->setPacketError("%s", "");
   ghost->unpackUpdate(connection, &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_EQ(ghost->getObjectMount(), nullptr);
   ghost->deleteObject();
   ghostCarrier->deleteObject();
}
