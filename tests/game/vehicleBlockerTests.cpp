// Vehicle blockers: the box from "dimensions", what meets it (vehicles,
// not players), one convex per working list, and what its update carries.
#include "playerTestSupport.h"

#include "game/main/demoBody.h"
#include "game/vehicles/vehicleBlocker.h"
#include "sim/container.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
   // Builds blockers from a "dimensions" string and checks them from three sides: the box they
   // occupy, what meets them, and what a client's copy reads. Queries go through the server
   // container with a type mask, or straight to the object, which links its convex into the
   // caller's working list. A crate is driven at a blocker and then over open ground, to compare
   // how far it gets. The update tests unpack into a ghost that is never registered, first from a
   // real update and then from 22 hand-written floats with one bad value.
   class BlockerGhost : public VehicleBlocker
   {
   public:
      BlockerGhost() { mNetFlags |= IsGhost; }
   };

   class VehicleBlockerTest : public ShapeBaseTestBase
   {
   protected:
      // Dimensions and place are set before registration, so the object enters the scene with its
      // final box.
      VehicleBlocker *blocker(const char *dimensions, const Point3F &at = Point3F())
      {
         VehicleBlocker *object = new VehicleBlocker;
         object->setDataField(StringTable->insert("dimensions"), nullptr, dimensions);
         MatrixF place;
         place.setPosition(at);
         object->setTransform(place);
         EXPECT_TRUE(object->registerObject());
         Sim::getRootGroup()->addObject(object);
         return object;
      }

      static S32 countFound(const Box3F &box, U32 mask)
      {
         S32 count = 0;
         // The callback is a plain function without captures, so the counter reaches it through
         // the untyped key.
         gServerContainer.forEachObjectInBox(
            box, mask, [](SceneObject *, void *key) { ++*static_cast<S32 *>(key); }, &count);
         return count;
      }
   };

   // Walks the ring of links until it is back at the head and counts only those whose convex
   // belongs to the owner.
   S32 workingCount(Convex &convex, SceneObject *owner)
   {
      S32 count = 0;
      for (ConvexWorkingLink *link = convex.workingList.workNext; link != &convex.workingList; link = link->workNext)
         count += link->convex->object == owner;
      return count;
   }
}

TEST_F(VehicleBlockerTest, DimensionsGiveABoxStandingOnTheOrigin)
{
   VehicleBlocker *object = blocker("4 4 10", Point3F(100, 50, 3));
   // The whole mask is compared, because an extra type bit would let queries for other types find
   // the blocker.
   EXPECT_EQ(object->getTypeMask(), U32(VehicleBlocker::VehicleBlockerObjectType));
   const Box3F &box = object->getObjBox();
   // The first two dimensions are half widths and the third is the full height: 4 4 10 gives -4 to
   // 4 in x and y, and 0 to 10 in z.
   EXPECT_TRUE(box.min.equals(Point3F(-4, -4, 0)));
   EXPECT_TRUE(box.max.equals(Point3F(4, 4, 10)));
   const Box3F &world = object->getWorldBox();
   EXPECT_TRUE(world.min.equals(Point3F(96, 46, 3)));
   EXPECT_TRUE(world.max.equals(Point3F(104, 54, 13)));
}

TEST_F(VehicleBlockerTest, StopsVehiclesAndNotPlayers)
{
   // Players neither move against nor touch the blocker's type.
   const Box3F around(-1, -1, -1, 1, 1, 1);
   // Lowered by 5, the blocker spans z from -5 to 5 and encloses the query box.
   blocker("4 4 10", Point3F(0, 0, -5));
   EXPECT_EQ(countFound(around, Player::MoveCollisionMask), 0);
   EXPECT_EQ(countFound(around, Player::ServerCollisionContactMask), 0);
   // The same box finds the blocker by its own type, so the zeros above come from the masks and
   // not from a miss.
   EXPECT_EQ(countFound(around, DemoBody::VehicleBlockerObjectType), 1);
}

TEST_F(VehicleBlockerTest, SlidingCrateStopsAtTheBlocker)
{
   // The shape file must be there before the datablock that names it.
   putGameShape("crate");
   eval("datablock VehicleData(Crate) { shapeFile = \"game/shapes/crate.dts\"; mass = 2;"
        "bodyRestitution = 0.2; bodyFriction = 0.5; integration = 4; };");
   VehicleData *data = nullptr;
   ASSERT_TRUE(Sim::findObject("Crate", data));
   TestBlock *ground = new TestBlock(Box3F(-50, -50, -1, 50, 50, 0), MatrixF());
   ASSERT_TRUE(ground->registerObject());
   Sim::getRootGroup()->addObject(ground);

   // The second run, without a blocker, shows that the crate would otherwise pass the place where
   // it was stopped.
   for (bool blocked : {true, false})
   {
      VehicleBlocker *wall = blocked ? blocker("4 4 10") : nullptr;
      DemoBody *crate = new DemoBody;
      crate->setDataBlock(data);
      MatrixF place;
      place.setPosition(Point3F(-7.5f, 0, 1.06f));
      crate->setTransform(place);
      ASSERT_TRUE(crate->registerObject());
      // Momentum is mass times speed, 2 * 10. The velocity is derived from it, so it has to be
      // updated before the first tick.
      crate->rigid.linearMomentum.set(2 * 10.0f, 0, 0);
      crate->rigid.updateVelocity();
      F32 farthest = -100;
      for (S32 i = 0; i < 60; i++)
      {
         crate->processTick(nullptr);
         // Keeps the greatest x reached, because the crate may bounce back before the 60 ticks are
         // over.
         farthest = std::max(farthest, crate->getPosition().x);
      }
      // The blocker's near face is at x = -4. The crate's origin must stay more than 0.9 short of
      // it when blocked, and go past it when free.
      if (blocked)
         EXPECT_LT(farthest, -4.9f);
      else
         EXPECT_GT(farthest, -4.0f);
      crate->deleteObject();
      if (wall)
         wall->deleteObject();
   }
}

TEST_F(VehicleBlockerTest, TwoQueriesGiveOneConvex)
{
   VehicleBlocker *object = blocker("4 4 10");
   Convex querying;
   const Box3F box(-1, -1, 1, 1, 1, 2);
   object->collectConvexes(box, &querying);
   // Asking twice with the same list must reuse the convex that is already linked.
   object->collectConvexes(box, &querying);
   EXPECT_EQ(workingCount(querying, object), 1);
   // A box that misses the blocker adds nothing.
   Convex elsewhere;
   object->collectConvexes(Box3F(10, 10, 10, 11, 11, 11), &elsewhere);
   EXPECT_EQ(workingCount(elsewhere, object), 0);
   querying.clearWorkingList();
}

TEST_F(VehicleBlockerTest, UpdateCarriesTransformScaleAndDimensions)
{
   VehicleBlocker *object = blocker("2 3 5", Point3F(1, 2, 3));
   object->setScale(Point3F(2, 2, 1));
   U8 buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   object->packUpdate(connection(), 0xFFFFFFFF, &out);
   // Sixteen matrix floats, three of scale and three of dimensions make 22, or 704 bits.
   EXPECT_EQ(out.getBitPosition(), 22 * 32);
   BlockerGhost ghost;
   BitStream in(buffer, sizeof(buffer));
   connection()->setPacketError("%s", "");
   ghost.unpackUpdate(connection(), &in);
   EXPECT_STREQ(NetConnection::getPacketError(), "");
   EXPECT_TRUE(ghost.getDimensions().equals(Point3F(2, 3, 5)));
   EXPECT_TRUE(ghost.getScale().equals(Point3F(2, 2, 1)));
   // The matrix travels as raw floats, so the copy must match byte for byte and not just closely.
   EXPECT_EQ(std::memcmp(&ghost.getTransform(), &object->getTransform(), sizeof(MatrixF)), 0);
   // The object box follows the dimensions alone; the scale of 2 2 1 is not worked into it.
   EXPECT_TRUE(ghost.getObjBox().max.equals(Point3F(2, 3, 5)));
}

TEST_F(VehicleBlockerTest, UpdateThatIsNoNumberIsRefused)
{
   const F32 nan = std::numeric_limits<F32>::quiet_NaN();
   // The indices reach each part of the update: 0 and 11 lie in the matrix, 17 in the scale, 20
   // and 21 in the dimensions. The 2e6 is an ordinary number but too large, so a check for finite
   // values alone would not catch it.
   const struct
   {
      S32 index; // of the 22 floats
      F32 value;
   } cases[] = {{0, nan}, {11, std::numeric_limits<F32>::infinity()}, {17, nan}, {20, 2e6f}, {21, -nan}};
   for (const auto &c : cases)
   {
      // A valid update: identity matrix, scale 1 1 1, dimensions 4 4 10. Each case spoils one
      // value of it.
      F32 values[22] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 10};
      values[c.index] = c.value;
      U8 buffer[256] = {};
      BitStream out(buffer, sizeof(buffer));
      for (F32 value : values)
         out.write(value);
      BlockerGhost ghost;
      BitStream in(buffer, sizeof(buffer));
      connection()->setPacketError("%s", "");
      ghost.unpackUpdate(connection(), &in);
      EXPECT_STREQ(NetConnection::getPacketError(), "Invalid packet VehicleBlocker::unpackUpdate()") << c.index;
      // A refused update must not leave its dimensions behind, even when the bad value was in the
      // matrix.
      EXPECT_TRUE(ghost.getDimensions().equals(Point3F())) << c.index;
   }
}
