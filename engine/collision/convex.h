// Convex pieces of collision geometry, their working lists and pair states.
//
// A Convex stands for one convex piece of an object's collision geometry.
// Each collidable object heads a ring of the pieces it owns (next/prev; a
// lone convex links to itself). A mover's convex keeps a working list of the
// pieces near it; every node of that list is at the same time in the
// reference list of the piece it points at, so a piece knows who uses it.
// For each near piece the mover keeps a CollisionState (a GJK state) that is
// listed by both convexes.
//
// Destroying a convex takes it out of its ring, deletes its states and
// releases every node of its working and reference lists: nothing keeps a
// pointer to a convex (or its owner) that is gone. Link nodes are recycled
// through process-wide free lists carved from one block allocator. Main
// thread only.
#pragma once
#include "math/mathBox.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class AbstractPolyList;
class CollisionObject;
class CollisionState;
class Convex;
class ConvexFeatureSet;
struct CollisionContactList;

// The kind of a convex piece; creators compare it to find their own pieces
// in a working list.
enum ConvexKind
{
   BoxConvexKind = 1,
   TerrainConvexKind = 2,
   InteriorConvexKind = 3,
   ShapeConvexKind = 4,
   StaticShapeConvexKind = 5,
   MapInteriorConvexKind = 6,
};

// A node of a convex's list of pair states. A head links to itself.
struct CollisionStateLink
{
   CollisionStateLink *next;
   CollisionStateLink *prev;
   CollisionState *state;

   CollisionStateLink() : next(this), prev(this), state(nullptr) {}
   bool isEmpty() const { return next == this; }
   void linkAfter(CollisionStateLink *head);
   void unlink();

   static CollisionStateLink *allocate();
   // Unlinks the node and puts it on the free list.
   static void release(CollisionStateLink *link);
};

// A node that is in one convex's working list (work pair) and in the pointed
// convex's reference list (ref pair) at once. A head links to itself.
struct ConvexWorkingLink
{
   ConvexWorkingLink *workNext;
   ConvexWorkingLink *workPrev;
   ConvexWorkingLink *refNext;
   ConvexWorkingLink *refPrev;
   Convex *convex;

   ConvexWorkingLink() : workNext(this), workPrev(this), refNext(this), refPrev(this), convex(nullptr) {}
   bool isWorkEmpty() const { return workNext == this; }
   bool isRefEmpty() const { return refNext == this; }
   void linkWorkAfter(ConvexWorkingLink *head);
   void linkRefAfter(ConvexWorkingLink *head);
   void unlinkWork();
   void unlinkRef();

   static ConvexWorkingLink *allocate();
   // Unlinks the node from both of its lists and puts it on the free list.
   static void release(ConvexWorkingLink *link);
};

class Convex
{
public:
   Convex *next;
   Convex *prev;
   U32 tag;
   CollisionStateLink stateList;
   ConvexWorkingLink workingList;
   ConvexWorkingLink referenceList;
   CollisionObject *object;
   U32 kind;

   Convex();
   virtual ~Convex();

   // The owner's object-to-world matrix and scale (identity and 1 without
   // an owner).
   virtual const MatrixF &getObjectTransform();
   virtual const Point3F &getObjectScale();
   // The owner's object box scaled by scale, bounded in the matrix's space.
   virtual Box3F getBoxInTransform(const MatrixF &matrix, const Point3F &scale);
   virtual Box3F getWorldBox();
   // The point of the piece farthest along direction, both in object space.
   virtual Point3F getSupportPoint(const VectorF &direction);
   // The features facing along direction (object space), in the space of
   // matrix; the base sets no object and adds nothing.
   virtual void getFeatures(const MatrixF &matrix, const VectorF &direction, ConvexFeatureSet *set);
   virtual void getPolyList(AbstractPolyList *list);

   // Ring of an owner's pieces.
   void addToRing(Convex *other);
   void linkAfter(Convex *other);
   void unlink();
   // Deletes every other ring member that no working list uses.
   void deleteUnreferenced();
   // Deletes every ring member except this head.
   void deleteAll();

   // Puts other at the front of this convex's working list.
   void appendWorkingConvex(Convex *other);
   // Releases every node of the working list.
   void clearWorkingList();
   // Drops working pieces that left box or whose owner suspended collision,
   // then asks the owner container's objects in box to add their pieces.
   void rebuildWorkingList(const Box3F &box, U32 typeMask);
   // Deletes states whose other piece left this convex's grown box (swept
   // along displacement when given) and makes states for working pieces in
   // it that have none.
   void refreshStateList(const MatrixF &transform, const Point3F &scale, const VectorF *displacement);
   // The state of the nearest piece when it is nearer than dontCareDist.
   CollisionState *nearestCollisionState(const MatrixF &transform, const Point3F &scale, F32 dontCareDist);
   // Adds the contacts of every state within tolerance to list; true when
   // the list holds any.
   bool collectContacts(const MatrixF &transform, const Point3F &scale, CollisionContactList *list,
                        F32 tolerance);

   // The process-wide query stamp.
   static U32 getQueryTag();

private:
   Convex(const Convex &) = delete;
   Convex &operator=(const Convex &) = delete;
};

// The distance between two convexes, kept from one query to the next.
class CollisionState
{
public:
   CollisionStateLink *linkA;
   CollisionStateLink *linkB;
   Convex *a;
   Convex *b;
   F32 dist;
   VectorF v;

   CollisionState();
   // Releases both list nodes, which takes the state out of both lists.
   virtual ~CollisionState();

   virtual void swap();
   virtual void set(Convex *inA, Convex *inB, const MatrixF &matA, const MatrixF &matB);
   virtual F32 distance(const MatrixF &matA, const MatrixF &matB, F32 dontCareDist, const MatrixF *invA,
                        const MatrixF *invB);

private:
   CollisionState(const CollisionState &) = delete;
   CollisionState &operator=(const CollisionState &) = delete;
};

// The transform scaled column by column, and its inverse built as the
// reciprocal scale times the rigid inverse (a zero scale component gives 0).
void convexScaledTransform(const MatrixF &transform, const Point3F &scale, MatrixF &out, MatrixF &inverse);
