/*
 * Checks box pieces and the linked lists that connect them to their owners and to a mover.
 * rebuildWorkingList searches the container, and each owner found links a piece from its own ring
 * into the mover's working list; refreshStateList and nearestCollisionState pair the mover with
 * those pieces in collision states; collectContacts turns near states into contacts. The calls
 * have to come in that order, as each works on what the one before left. A working list refers to
 * pieces but does not own them, so several tests delete one side and check that the other is left
 * with no stale links.
 */
#include "collision/boxConvex.h"
#include "collision/collision.h"
#include "collision/concretePolyList.h"
#include "collision/gjkCollisionState.h"
#include "collisionStandIns.h"
#include "math/mathRoutineTable.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
   // The list is circular and its head is a bare link, not an entry: an empty list is a head that
   // points at itself, and the walk ends on coming back to it.
   U32 workingCount(Convex &convex)
   {
      U32 count = 0;
      for (ConvexWorkingLink *link = convex.workingList.workNext; link != &convex.workingList; link = link->workNext)
         count++;
      return count;
   }

   // A state is linked into the lists of both convexes it joins, so this can be asked of the mover
   // or of the piece.
   U32 stateCount(Convex &convex)
   {
      U32 count = 0;
      for (CollisionStateLink *link = convex.stateList.next; link != &convex.stateList; link = link->next)
         count++;
      return count;
   }

   // The head is itself a Convex in the ring but only marks its start, so it is not counted.
   U32 ringCount(Convex &head)
   {
      U32 count = 0;
      for (Convex *c = head.next; c != &head; c = c->next)
         count++;
      return count;
   }

   // A mover: an owner with a box piece of its own, searching its container.
   struct Mover
   {
      StandInBoxOwner owner;
      OrthoBoxConvex convex;

      // Type mask 2 keeps the mover out of its own searches, which use mask 1; otherwise it would
      // collect a piece of itself.
      Mover(StandInContainer *container, const Point3F &position)
         : owner(container, position, Point3F(0.5f, 0.5f, 0.5f), 2)
      {
         convex.object = &owner;
         convex.halfSize.set(0.5f, 0.5f, 0.5f);
      }

      // For a mover at the origin and grow = 1 the box runs from -1.5 to 1.5 on each axis, so an
      // owner spanning x = 1 to 2 is found before it touches.
      Box3F queryBox(F32 grow) const
      {
         Box3F box = owner.getWorldBox();
         box.min.subtractInPlace(Point3F(grow, grow, grow));
         box.max.addInPlace(Point3F(grow, grow, grow));
         return box;
      }
   };
}

TEST(BoxConvex, SupportPointAndCornersFollowTheDirectionSigns)
{
   BoxConvex box;
   box.center.set(0, 0, 1);
   box.halfSize.set(1, 2, 1);
   struct Case
   {
      VectorF direction;
      Point3F expected;
   };
   // Each axis takes the high side unless its component is negative, so a zero picks the high side
   // too: (1, -1, 0) gives z = 1 + 1 = 2, and the zero direction gives the corner (1, 2, 2).
   const Case cases[] = {
      {VectorF(1, -1, 0), Point3F(1, -2, 2)},
      {VectorF(0, 0, 0), Point3F(1, 2, 2)},
      {VectorF(-1, -1, -1), Point3F(-1, -2, 0)},
   };
   for (const Case &c : cases)
      EXPECT_TRUE(box.getSupportPoint(c.direction).equals(c.expected));
   // 5 is 1 + 4: high x, low y, high z.
   EXPECT_TRUE(box.getCorner(5).equals(Point3F(1, -2, 2)));
   EXPECT_TRUE(box.getCorner(0).equals(Point3F(-1, -2, 0)));
}

TEST(BoxConvex, OrthoBoxKeepsTheOwnersPositionWithoutItsRotation)
{
   StandInBoxOwner owner(nullptr, Point3F(0, 0, 0), Point3F(1, 1, 1));
   MatrixF turned;
   mathEulerToMatrix(Point3F(0, 0, F32(MathSinglePi / 2)), turned);
   turned.setPosition(Point3F(3, 4, 5));
   owner.setMatrix(turned);

   OrthoBoxConvex box;
   // The axis-aligned box reports the same kind as a plain one, so code that picks by kind treats
   // the two alike.
   EXPECT_EQ(box.kind, U32(BoxConvexKind));
   box.object = &owner;
   const MatrixF &m = box.getObjectTransform();
   MatrixF expected;
   expected.setPosition(Point3F(3, 4, 5));
   // Exact comparison is fine because the expected matrix is a pure translation; any trace of the
   // quarter turn would show in the upper elements.
   for (S32 i = 0; i < 16; i++)
      EXPECT_EQ(m.m[i], expected.m[i]) << i;
}

TEST(BoxConvex, PolyListGetsEightCornersAndSixOutwardFaces)
{
   StandInBoxOwner owner(nullptr, Point3F(10, 0, 0), Point3F(1, 1, 1));
   BoxConvex box;
   box.object = &owner;
   box.halfSize.set(1, 1, 1);
   ConcretePolyList list;
   box.getPolyList(&list);
   ASSERT_EQ(list.points.size(), 8u);
   ASSERT_EQ(list.polygons.size(), 6u);
   EXPECT_EQ(list.currentObject, &owner);
   // This is the order in which the box emits its faces: -y, -x, +y, +x, -z, +z.
   const Point3F normals[6] = {Point3F(0, -1, 0), Point3F(-1, 0, 0), Point3F(0, 1, 0),
                               Point3F(1, 0, 0),  Point3F(0, 0, -1), Point3F(0, 0, 1)};
   for (U32 f = 0; f < 6; f++)
   {
      Point3F n = list.polygons[f].plane.getNormal();
      EXPECT_NEAR(n.x, normals[f].x, 1e-6f);
      EXPECT_NEAR(n.y, normals[f].y, 1e-6f);
      EXPECT_NEAR(n.z, normals[f].z, 1e-6f);
      EXPECT_EQ(list.polygons[f].object, &owner);
      // Every face plane lies one unit from the centre at (10, 0, 0).
      EXPECT_NEAR(list.polygons[f].plane.distanceTo(Point3F(10, 0, 0)), -1.0f, 1e-5f);
   }
}

TEST(Convex, RingDeletionKeepsPiecesStillInAWorkingList)
{
   Convex head;
   head.deleteAll();   // a ring of one
   EXPECT_EQ(ringCount(head), 0u);

   Convex user;
   // Pieces in a ring are deleted by the ring, so they have to come from new; the head stays on
   // the stack and survives deleteAll.
   BoxConvex *used = new BoxConvex;
   head.addToRing(new BoxConvex);
   head.addToRing(used);
   head.addToRing(new BoxConvex);
   // This link is what counts as a reference: of the three pieces only this one outlives
   // deleteUnreferenced.
   user.appendWorkingConvex(used);
   head.deleteUnreferenced();
   EXPECT_EQ(ringCount(head), 1u);
   EXPECT_EQ(head.next, used);

   // Unlike deleteUnreferenced, this also deletes pieces in use, so used must not be touched
   // afterwards.
   head.deleteAll();
   EXPECT_EQ(ringCount(head), 0u);
   // The deleted piece left the user's working list.
   EXPECT_EQ(workingCount(user), 0u);
}

TEST(Convex, WorkingListGathersNearPiecesOncePerOwner)
{
   StandInContainer container;
   Mover mover(&container, Point3F(0, 0, 0));
   StandInBoxOwner near(&container, Point3F(1.5f, 0, 0), Point3F(0.5f, 0.5f, 0.5f));
   StandInBoxOwner far(&container, Point3F(20, 0, 0), Point3F(0.5f, 0.5f, 0.5f));
   // It overlaps the search box just as near does, but 4 & 1 is 0, so its type alone keeps it out.
   StandInBoxOwner otherType(&container, Point3F(1.5f, 1, 0), Point3F(0.5f, 0.5f, 0.5f), 4);

   mover.convex.rebuildWorkingList(mover.queryBox(1), 1);
   EXPECT_EQ(workingCount(mover.convex), 1u);
   EXPECT_EQ(mover.convex.workingList.workNext->convex->object, &near);
   // The rebuild stamps the kept piece with the new query tag, and collectConvexes returns on
   // seeing it. Without the stamp a second piece would be made and listed.
   mover.convex.rebuildWorkingList(mover.queryBox(1), 1);
   EXPECT_EQ(workingCount(mover.convex), 1u);
   EXPECT_EQ(near.piecesMade, 1u);
   EXPECT_EQ(far.piecesMade, 0u);
   EXPECT_EQ(otherType.piecesMade, 0u);

   // Moving away drops the piece; it is then unreferenced and its owner
   // deletes it on its next gathering.
   mover.owner.setTransform(Point3F(-10, 0, 0));
   mover.convex.rebuildWorkingList(mover.queryBox(1), 1);
   EXPECT_EQ(workingCount(mover.convex), 0u);
   // The box is far from the owner on purpose: collectConvexes clears unreferenced pieces first
   // and then returns without making a new one.
   near.collectConvexes(Box3F(100, 100, 100, 101, 101, 101), &mover.convex);
   EXPECT_EQ(ringCount(*near.getConvexList()), 0u);
}

TEST(Convex, SuspendedOwnersPiecesLeaveTheWorkingList)
{
   StandInContainer container;
   Mover mover(&container, Point3F(0, 0, 0));
   StandInBoxOwner near(&container, Point3F(1.5f, 0, 0), Point3F(0.5f, 0.5f, 0.5f));
   mover.convex.rebuildWorkingList(mover.queryBox(1), 1);
   ASSERT_EQ(workingCount(mover.convex), 1u);
   // The owner has not moved, so distance cannot be the reason its piece goes. The rebuild must
   // drop it from the kept entries, and the container search must not bring it back.
   near.suspendCollision();
   mover.convex.rebuildWorkingList(mover.queryBox(1), 1);
   EXPECT_EQ(workingCount(mover.convex), 0u);
}

TEST(Convex, AnOwnerDeletedWhileListedLeavesNoDanglingEntries)
{
   StandInContainer container;
   Mover mover(&container, Point3F(0, 0, 0));
   std::unique_ptr<StandInBoxOwner> near(
      new StandInBoxOwner(&container, Point3F(1.5f, 0, 0), Point3F(0.5f, 0.5f, 0.5f)));
   mover.convex.rebuildWorkingList(mover.queryBox(1), 1);
   // This call makes the states it needs from the working list, so the owner is now tied to the
   // mover by both a link and a state.
   ASSERT_NE(mover.convex.nearestCollisionState(mover.owner.getTransform(), Point3F(1, 1, 1), 10), nullptr);
   ASSERT_EQ(stateCount(mover.convex), 1u);

   // Deleting the owner takes it out of the container and destroys its pieces, which must unlink
   // themselves from the mover's lists.
   near.reset();
   EXPECT_EQ(workingCount(mover.convex), 0u);
   EXPECT_EQ(stateCount(mover.convex), 0u);
   // The next queries walk only live lists.
   mover.convex.rebuildWorkingList(mover.queryBox(1), 1);
   EXPECT_EQ(mover.convex.nearestCollisionState(mover.owner.getTransform(), Point3F(1, 1, 1), 10), nullptr);
}

TEST(Convex, AMoverDeletedWhileListedLeavesItsPiecesUnreferenced)
{
   StandInContainer container;
   StandInBoxOwner near(&container, Point3F(1.5f, 0, 0), Point3F(0.5f, 0.5f, 0.5f));
   {
      Mover mover(&container, Point3F(0, 0, 0));
      mover.convex.rebuildWorkingList(mover.queryBox(1), 1);
      // A null move means the mover stands still; the gap of 0.5 is small enough for a state.
      mover.convex.refreshStateList(mover.owner.getTransform(), Point3F(1, 1, 1), nullptr);
      ASSERT_EQ(stateCount(*near.getConvexList()->next), 1u);
   }
   // The piece stays in its owner's ring after the mover is gone; nothing refers to it, so the
   // owner's next gathering may delete it.
   Convex *piece = near.getConvexList()->next;
   EXPECT_TRUE(piece->referenceList.isRefEmpty());
   EXPECT_EQ(stateCount(*piece), 0u);
}

TEST(Convex, StateListCoversTheWholeMove)
{
   StandInContainer container;
   Mover mover(&container, Point3F(0, 0, 0));
   StandInBoxOwner ahead(&container, Point3F(10, 0, 0), Point3F(0.5f, 0.5f, 0.5f));
   Box3F sweep = mover.queryBox(1);
   // Stretches the search to x = 11.5 so that the owner at 9.5 to 10.5 gets into the working list
   // at all.
   sweep.max.x += 10;
   mover.convex.rebuildWorkingList(sweep, 1);
   ASSERT_EQ(workingCount(mover.convex), 1u);

   // Standing still, the gap of 9 is too wide for a state even though the piece is listed. Only
   // the move of 10 brings it within reach.
   mover.convex.refreshStateList(mover.owner.getTransform(), Point3F(1, 1, 1), nullptr);
   EXPECT_EQ(stateCount(mover.convex), 0u);
   VectorF move(10, 0, 0);
   mover.convex.refreshStateList(mover.owner.getTransform(), Point3F(1, 1, 1), &move);
   EXPECT_EQ(stateCount(mover.convex), 1u);
   // Refreshing again keeps the one state.
   mover.convex.refreshStateList(mover.owner.getTransform(), Point3F(1, 1, 1), &move);
   EXPECT_EQ(stateCount(mover.convex), 1u);
   // Without the move the far piece's state goes.
   mover.convex.refreshStateList(mover.owner.getTransform(), Point3F(1, 1, 1), nullptr);
   EXPECT_EQ(stateCount(mover.convex), 0u);
}

TEST(Convex, NearestStateIsNoneWithoutStatesOrBeyondTheCareDistance)
{
   StandInContainer container;
   Mover mover(&container, Point3F(0, 0, 0));
   EXPECT_EQ(mover.convex.nearestCollisionState(mover.owner.getTransform(), Point3F(1, 1, 1), 1), nullptr);

   StandInBoxOwner near(&container, Point3F(1.7f, 0, 0), Point3F(0.5f, 0.5f, 0.5f));
   StandInBoxOwner nearer(&container, Point3F(0, 1.6f, 0), Point3F(0.5f, 0.5f, 0.5f));
   // near starts at x = 1.2 and nearer at y = 1.1, both inside the search box; from the mover's
   // faces at 0.5 the gaps are 0.7 and 0.6.
   mover.convex.rebuildWorkingList(mover.queryBox(1), 1);
   CollisionState *state = mover.convex.nearestCollisionState(mover.owner.getTransform(), Point3F(1, 1, 1), 1);
   ASSERT_NE(state, nullptr);
   EXPECT_EQ(state->a, &mover.convex);
   EXPECT_EQ(state->b->object, &nearer);
   EXPECT_NEAR(state->dist, 0.6f, 1e-4f);
   // The nearest gap of 0.6 is over the limit of 0.5, so listed pieces still give no state.
   EXPECT_EQ(mover.convex.nearestCollisionState(mover.owner.getTransform(), Point3F(1, 1, 1), 0.5f), nullptr);
}

TEST(Convex, ContactsComeOnlyFromStatesWithinTolerance)
{
   StandInContainer container;
   Mover mover(&container, Point3F(0, 0, 0.5f));
   // A floor box whose top is at z = -0.05, 0.05 under the mover.
   StandInBoxOwner floor(&container, Point3F(0, 0, -1.05f), Point3F(4, 4, 1));
   // Both steps are needed before contacts: this lists the floor's piece, and the next call makes
   // the state that collectContacts reads.
   mover.convex.rebuildWorkingList(mover.queryBox(1), 1);
   ASSERT_NE(mover.convex.nearestCollisionState(mover.owner.getTransform(), Point3F(1, 1, 1), 1), nullptr);

   CollisionContactList none;
   // The gap of 0.05 is wider than this tolerance.
   EXPECT_FALSE(mover.convex.collectContacts(mover.owner.getTransform(), Point3F(1, 1, 1), &none, 0.01f));
   EXPECT_EQ(none.count, 0u);
   // The tolerance would now be met, but with no list to fill the answer is false, unlike
   // contactsWith on feature sets.
   EXPECT_FALSE(mover.convex.collectContacts(mover.owner.getTransform(), Point3F(1, 1, 1), nullptr, 0.1f));

   CollisionContactList list;
   // The floor reaches 4 units out, so its edges are nowhere near the mover's and no edge contacts
   // add to those of the corners.
   ASSERT_TRUE(mover.convex.collectContacts(mover.owner.getTransform(), Point3F(1, 1, 1), &list, 0.1f));
   // The mover's four bottom corners stand over the floor's top face.
   EXPECT_EQ(list.count, 4u);
   for (U32 i = 0; i < list.count; i++)
   {
      EXPECT_EQ(list.contacts[i].object, &floor);
      EXPECT_NEAR(list.contacts[i].normal.z, 1.0f, 1e-5f);
      EXPECT_NEAR(list.contacts[i].distance, 0.05f, 1e-4f);
   }
}
