/*
 * Tracks which convex pieces lie near a moving convex, keeps a distance state for each close pair
 * and turns close states into contacts. rebuildWorkingList gathers candidates,
 * nearestCollisionState pairs them through refreshStateList and measures each pair, and
 * collectContacts reads those measurements. The lists are circular with the head as sentinel, so
 * linking and unlinking need no null or end tests. Both passes over the lists share one stamp
 * counter, and link nodes are recycled through free lists, so a node must leave its lists before
 * it is reused.
 */
#include "collision/convex.h"
#include "collision/collision.h"
#include "collision/collisionObject.h"
#include "collision/convexFeatureSet.h"
#include "collision/gjkCollisionState.h"
#include "core/dataChunker.h"
#include "math/mathRoutineTable.h"

namespace
{
   // Raised at the start of rebuildWorkingList and refreshStateList, so stamps from an earlier
   // pass stop matching without being cleared. A new convex has tag 0 and the counter is raised
   // before use, so it starts out unstamped.
   U32 sQueryTag = 0;
   CollisionStateLink *sFreeStateLinks = nullptr;
   ConvexWorkingLink *sFreeWorkingLinks = nullptr;

   // Both kinds of node are carved from one allocator that lives until the
   // process ends (convexes in static objects may release nodes late in
   // static destruction, so it is never torn down before them).
   DataChunker &linkChunker()
   {
      static DataChunker *chunker = new DataChunker(DataChunker::ChunkSize);
      return *chunker;
   }

   MatrixF sIdentity;
   const Point3F sUnitScale(1.0f, 1.0f, 1.0f);

   void collectFromObject(CollisionObject *object, void *user)
   {
      // Must keep the same members in the same order as the unnamed struct in rebuildWorkingList:
      // the pointer arrives as void * and the compiler cannot check the match.
      struct Query
      {
         Convex *convex;
         const Box3F *box;
      };
      Query *query = static_cast<Query *>(user);
      object->collectConvexes(*query->box, query->convex);
   }
}

//----------------------------------------------------------------------------
// Link nodes.

void CollisionStateLink::linkAfter(CollisionStateLink *head)
{
   // The node must not be in a list already, because its old neighbours are not patched.
   // head->next is overwritten last, since the lines before it still need the old successor.
   next = head->next;
   prev = head;
   head->next->prev = this;
   head->next = this;
}

void CollisionStateLink::unlink()
{
   prev->next = next;
   next->prev = prev;
   // Pointing back at itself makes a repeated unlink harmless, so release can unlink a node
   // whether or not it is still listed.
   next = prev = this;
}

CollisionStateLink *CollisionStateLink::allocate()
{
   CollisionStateLink *link = sFreeStateLinks;
   if (link)
      sFreeStateLinks = link->next;
   else
      link = static_cast<CollisionStateLink *>(linkChunker().alloc(sizeof(CollisionStateLink)));
   // Construction in place resets the links; a recycled node still holds its free list pointer in
   // next.
   return new (link) CollisionStateLink();
}

void CollisionStateLink::release(CollisionStateLink *link)
{
   link->unlink();
   link->state = nullptr;
   link->next = sFreeStateLinks;
   sFreeStateLinks = link;
}

void ConvexWorkingLink::linkWorkAfter(ConvexWorkingLink *head)
{
   workNext = head->workNext;
   workPrev = head;
   head->workNext->workPrev = this;
   head->workNext = this;
}

void ConvexWorkingLink::linkRefAfter(ConvexWorkingLink *head)
{
   refNext = head->refNext;
   refPrev = head;
   head->refNext->refPrev = this;
   head->refNext = this;
}

void ConvexWorkingLink::unlinkWork()
{
   workPrev->workNext = workNext;
   workNext->workPrev = workPrev;
   workNext = workPrev = this;
}

void ConvexWorkingLink::unlinkRef()
{
   refPrev->refNext = refNext;
   refNext->refPrev = refPrev;
   refNext = refPrev = this;
}

ConvexWorkingLink *ConvexWorkingLink::allocate()
{
   ConvexWorkingLink *link = sFreeWorkingLinks;
   if (link)
      sFreeWorkingLinks = link->workNext;
   else
      link = static_cast<ConvexWorkingLink *>(linkChunker().alloc(sizeof(ConvexWorkingLink)));
   return new (link) ConvexWorkingLink();
}

void ConvexWorkingLink::release(ConvexWorkingLink *link)
{
   // A node may be reached through either of its lists, so both are patched here. The free list
   // runs through workNext, which may be overwritten only after unlinkWork has used it.
   link->unlinkWork();
   link->unlinkRef();
   link->convex = nullptr;
   link->workNext = sFreeWorkingLinks;
   sFreeWorkingLinks = link;
}

//----------------------------------------------------------------------------
// Convex.

Convex::Convex() : next(this), prev(this), tag(0), object(nullptr), kind(0)
{
}

Convex::~Convex()
{
   unlink();
   while (!stateList.isEmpty())
   {
      CollisionStateLink *link = stateList.next;
      // The state's destructor releases both of its nodes, including the one at the front here, so
      // the loop advances and link must not be touched afterwards.
      if (link->state)
         delete link->state;
      else
         CollisionStateLink::release(link);
   }
   clearWorkingList();
   while (!referenceList.isRefEmpty())
      ConvexWorkingLink::release(referenceList.refNext);
}

const MatrixF &Convex::getObjectTransform()
{
   return object ? object->getTransform() : sIdentity;
}

const Point3F &Convex::getObjectScale()
{
   return object ? object->getScale() : sUnitScale;
}

Box3F Convex::getBoxInTransform(const MatrixF &matrix, const Point3F &scale)
{
   Box3F box = object ? object->getObjBox() : Box3F(0, 0, 0, 0, 0, 0);
   // The scale is applied to the box before the matrix, so a matrix that already contains the
   // scale would apply it twice.
   box.min.set(box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z);
   box.max.set(box.max.x * scale.x, box.max.y * scale.y, box.max.z * scale.z);
   mathMatrixTransformBox(matrix, box.min, box.max);
   return box;
}

Box3F Convex::getWorldBox()
{
   return object ? object->getWorldBox() : Box3F(0, 0, 0, 0, 0, 0);
}

Point3F Convex::getSupportPoint(const VectorF &)
{
   return Point3F(0, 0, 0);
}

void Convex::getFeatures(const MatrixF &, const VectorF &, ConvexFeatureSet *set)
{
   set->object = nullptr;
}

void Convex::getPolyList(AbstractPolyList *)
{
}

void Convex::addToRing(Convex *other)
{
   other->linkAfter(this);
}

void Convex::linkAfter(Convex *other)
{
   next = other->next;
   prev = other;
   other->next->prev = this;
   other->next = this;
}

void Convex::unlink()
{
   prev->next = next;
   next->prev = prev;
   next = prev = this;
}

void Convex::deleteUnreferenced()
{
   for (Convex *member = next; member != this; member = member->next)
   {
      if (member->referenceList.isRefEmpty())
      {
         // Step back before deleting, because the member's next cannot be read afterwards. With A
         // and B behind the head, deleting A resumes at the head, whose next is by then B.
         Convex *before = member->prev;
         delete member;
         member = before;
      }
   }
}

void Convex::deleteAll()
{
   // The destructor unlinks the deleted member, which moves next on to the following one.
   while (next != this)
      delete next;
}

void Convex::appendWorkingConvex(Convex *other)
{
   // No search for an existing node is made, so a caller that wants a piece listed once must check
   // first; the stamp left by rebuildWorkingList can serve for that.
   ConvexWorkingLink *link = ConvexWorkingLink::allocate();
   link->convex = other;
   link->linkWorkAfter(&workingList);
   link->linkRefAfter(&other->referenceList);
}

void Convex::clearWorkingList()
{
   while (!workingList.isWorkEmpty())
      ConvexWorkingLink::release(workingList.workNext);
}

U32 Convex::getQueryTag()
{
   return sQueryTag;
}

void Convex::rebuildWorkingList(const Box3F &box, U32 typeMask)
{
   sQueryTag++;
   for (ConvexWorkingLink *link = workingList.workNext; link != &workingList;)
   {
      // Read before a possible release, which reuses workNext for the free list.
      ConvexWorkingLink *following = link->workNext;
      Convex *piece = link->convex;
      // Stamped before the tests, so pieces dropped below carry the current stamp just like those
      // that stay.
      piece->tag = sQueryTag;
      bool suspended = piece->object && piece->object->getCollisionDisableCount() != 0;
      if (suspended || !piece->getWorldBox().overlaps(box))
         ConvexWorkingLink::release(link);
      link = following;
   }

   // Without an owner or a container there is nothing to search, and the call only prunes the
   // list.
   if (!object || !object->getCollisionContainer())
      return;
   struct
   {
      Convex *convex;
      const Box3F *box;
   } query = {this, &box};
   object->getCollisionContainer()->findObjectsInBox(box, typeMask, collectFromObject, &query);
}

void Convex::refreshStateList(const MatrixF &transform, const Point3F &scale, const VectorF *displacement)
{
   Box3F box = getBoxInTransform(transform, scale);
   box.min.subtractInPlace(Point3F(1, 1, 1));
   box.max.addInPlace(Point3F(1, 1, 1));
   // The box becomes the union of its start and end positions. An extent of -1 to 1 grows to -2 to
   // 2; a displacement of 5 moves that to 3 to 7, and the result is -2 to 7.
   if (displacement)
   {
      Point3F minMoved = box.min.plus(*displacement);
      Point3F maxMoved = box.max.plus(*displacement);
      box.min.componentMin(minMoved);
      box.min.componentMin(maxMoved);
      box.max.componentMax(minMoved);
      box.max.componentMax(maxMoved);
   }

   sQueryTag++;
   for (CollisionStateLink *link = stateList.next; link != &stateList;)
   {
      CollisionStateLink *following = link->next;
      CollisionState *state = link->state;
      Convex *other = state->a == this ? state->b : state->a;
      other->tag = sQueryTag;
      if (!box.overlaps(other->getWorldBox()))
      {
         // The state's nodes may include the following one (a state of a
         // convex with itself): start again from the head then.
         bool nextGoes = following == state->linkA || following == state->linkB;
         delete state;
         // Restarting only repeats the test for states that already passed. Each restart follows a
         // deletion, so the loop still ends.
         link = nextGoes ? stateList.next : following;
         continue;
      }
      link = following;
   }

   for (ConvexWorkingLink *link = workingList.workNext; link != &workingList; link = link->workNext)
   {
      Convex *piece = link->convex;
      // A current stamp means the loop above met a state for this piece. Stamping newly paired
      // pieces as well gives a piece listed twice a single state.
      if (piece->tag == sQueryTag || !box.overlaps(piece->getWorldBox()))
         continue;
      piece->tag = sQueryTag;
      GjkCollisionState *state = new GjkCollisionState;
      state->set(this, piece, transform, piece->getObjectTransform());
      // Both link nodes must exist by now, since they are used without a test. Each convex lists
      // its own node, which lets either one find and delete the state.
      state->linkA->linkAfter(&stateList);
      state->linkB->linkAfter(&piece->stateList);
   }
}

void convexScaledTransform(const MatrixF &transform, const Point3F &scale, MatrixF &out, MatrixF &inverse)
{
   out = transform;
   mathMatrixScale(out, scale);
   inverse = transform;
   mathMatrixAffineInverse(inverse);
   const F32 reciprocal[3] = {scale.x != 0.0f ? 1.0f / scale.x : 0.0f, scale.y != 0.0f ? 1.0f / scale.y : 0.0f,
                              scale.z != 0.0f ? 1.0f / scale.z : 0.0f};
   // Undoing a scale that was applied before the transform multiplies the rows of the inverse,
   // translation column included. A scale.x of 2 halves all four entries of row 0.
   for (S32 row = 0; row < 3; row++)
      for (S32 column = 0; column < 4; column++)
         inverse.m[4 * row + column] *= reciprocal[row];
}

CollisionState *Convex::nearestCollisionState(const MatrixF &transform, const Point3F &scale, F32 dontCareDist)
{
   refreshStateList(transform, scale, nullptr);

   MatrixF a, invA;
   convexScaledTransform(transform, scale, a, invA);

   F32 best = 1e30f;
   CollisionState *result = nullptr;
   for (CollisionStateLink *link = stateList.next; link != &stateList; link = link->next)
   {
      CollisionState *state = link->state;
      // The matrices below are passed with this convex as side a, so a state created from the
      // other side is turned round first.
      if (state->a != this)
         state->swap();
      MatrixF b, invB;
      convexScaledTransform(state->b->getObjectTransform(), state->b->getObjectScale(), b, invB);
      F32 d = state->distance(a, b, dontCareDist, &invA, &invB);
      if (d < best)
      {
         best = d;
         result = state;
      }
   }
   // An empty list gives null, as does a nearest distance exactly equal to dontCareDist.
   return best < dontCareDist ? result : nullptr;
}

namespace
{
   // The upper-left 3x3 of the general inverse of m applied to v.
   VectorF directionInObjectSpace(const MatrixF &m, const VectorF &v)
   {
      MatrixF inverse = m;
      mathMatrixInverse(inverse);
      VectorF out;
      inverse.transformVectorTo(v, out);
      return out;
   }
}

bool Convex::collectContacts(const MatrixF &transform, const Point3F &scale, CollisionContactList *list,
                             F32 tolerance)
{
   if (!list)
      return false;
   // Only dist and v from the last distance query are used and no state is refreshed, so
   // nearestCollisionState has to run first for the same pose.
   MatrixF a = transform;
   mathMatrixScale(a, scale);
   for (CollisionStateLink *link = stateList.next; link != &stateList; link = link->next)
   {
      CollisionState *state = link->state;
      if (state->a != this)
         state->swap();
      // The negated test also skips a distance that is NaN.
      if (!(state->dist <= tolerance))
         continue;
      ConvexFeatureSet fa, fb;
      getFeatures(a, directionInObjectSpace(a, state->v.times(-1.0f)), &fa);
      MatrixF b = state->b->getObjectTransform();
      mathMatrixScale(b, state->b->getObjectScale());
      state->b->getFeatures(b, directionInObjectSpace(b, state->v), &fb);
      fa.contactsWith(fb, list, tolerance);
   }
   // Entries that were in the list before the call count too.
   return list->count != 0;
}

//----------------------------------------------------------------------------
// The base pair state.

CollisionState::CollisionState() : linkA(nullptr), linkB(nullptr), a(nullptr), b(nullptr), dist(0.0f)
{
}

CollisionState::~CollisionState()
{
   if (linkA)
      CollisionStateLink::release(linkA);
   if (linkB)
      CollisionStateLink::release(linkB);
}

void CollisionState::swap()
{
}

void CollisionState::set(Convex *, Convex *, const MatrixF &, const MatrixF &)
{
}

F32 CollisionState::distance(const MatrixF &, const MatrixF &, F32, const MatrixF *, const MatrixF *)
{
   return 0.0f;
}
