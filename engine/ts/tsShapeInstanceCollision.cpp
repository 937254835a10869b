// Collision against one detail level of a shape instance: the level's
// polygons into a poly list, a ray cast over its objects, and the object
// instances' forwarding to their meshes. Every object's mesh is placed by its
// node's current transform; an object without a node (outside the design of
// a collision level) sits at the identity.
#include "ts/tsShapeInstance.h"

#include "collision/abstractPolyList.h"
#include "collision/collision.h"
#include "math/mathRoutineTable.h"
#include "ts/tsMesh.h"

// ---- Object instances -------------------------------------------------------

bool TSShapeInstance::ObjectInstance::buildPolyList(S32, AbstractPolyList *, U32 *)
{
   // False tells the caller that nothing was added, which is the right answer for an instance type
   // with no geometry of its own.
   return false;
}

bool TSShapeInstance::ObjectInstance::buildConvexHull(S32, const MatrixF &, const Point3F &, ConvexFeatureSet *)
{
   return false;
}

// Leaves the running maximum and support point as they came in, so such an object never wins the
// search.
void TSShapeInstance::ObjectInstance::support(S32, const Point3F *, F32 *, Point3F *) {}

bool TSShapeInstance::ObjectInstance::castRay(S32, const Point3F *, const Point3F *, RayHit *)
{
   return false;
}

// Gate shared by the four queries below. It gives null when the object has faded to a visibility
// of 0.01 or less, has no mesh at this detail, or shows a frame the mesh does not have. The
// callers therefore pass the frame on without testing it again.
TSMesh *TSShapeInstance::MeshObjectInstance::getCollisionMesh(S32 objectDetail) const
{
   TSMesh *mesh = visibility > 0.01f ? getMesh(objectDetail) : nullptr;
   if (!mesh || frame < 0 || frame >= mesh->frameCount)
      return nullptr;
   return mesh;
}

bool TSShapeInstance::MeshObjectInstance::buildPolyList(S32 objectDetail, AbstractPolyList *polyList,
                                                        U32 *surfaceKey)
{
   TSMesh *mesh = getCollisionMesh(objectDetail);
   return mesh && mesh->buildPolyList(frame, polyList, *surfaceKey);
}

bool TSShapeInstance::MeshObjectInstance::buildConvexHull(S32 objectDetail, const MatrixF &transform,
                                                          const Point3F &scale, ConvexFeatureSet *features)
{
   TSMesh *mesh = getCollisionMesh(objectDetail);
   if (!mesh)
      return false;
   mesh->addToFeatureSet(frame, transform, scale, features);
   return true;
}

// The maximum and the point go to the mesh as the caller's own variables, so a search over several
// objects carries its best so far from one to the next. Without a mesh they stay unchanged.
void TSShapeInstance::MeshObjectInstance::support(S32 objectDetail, const Point3F *direction, F32 *currentMaxDot,
                                                  Point3F *currentSupport)
{
   if (TSMesh *mesh = getCollisionMesh(objectDetail))
      mesh->getSupportVertex(frame, *direction, *currentMaxDot, *currentSupport);
}

// Start and end must already be in the space of the object's node. TSShapeInstance::castRay
// converts them before calling.
bool TSShapeInstance::MeshObjectInstance::castRay(S32 objectDetail, const Point3F *start, const Point3F *end,
                                                  RayHit *hit)
{
   TSMesh *mesh = getCollisionMesh(objectDetail);
   return mesh && mesh->castRay(frame, *start, *end, hit);
}

// ---- Detail level queries ---------------------------------------------------

namespace
{
   // One shared object, so that consecutive objects without a node yield the same address and pass
   // the "same node as before" tests in the two queries below.
   const MatrixF &identityMatrix()
   {
      static const MatrixF identity;
      return identity;
   }

   /// The inverse of an affine transform (a 3 x 3 part and a translation,
   /// scaled or not); false for one that flattens space.
   bool affineInverse(const MatrixF &in, MatrixF &out)
   {
      // Inverts the 3 x 3 part as its cofactors over the determinant. For a uniform scale of 2 the
      // determinant is 8 and A is 4, so out(0, 0) becomes 4 / 8 = 0.5.
      const F32 a = in(0, 0), b = in(0, 1), c = in(0, 2);
      const F32 d = in(1, 0), e = in(1, 1), f = in(1, 2);
      const F32 g = in(2, 0), h = in(2, 1), k = in(2, 2);
      const F32 A = e * k - f * h, B = f * g - d * k, C = d * h - e * g;
      const F32 determinant = a * A + b * B + c * C;
      // Written as a negated test so that a NaN determinant is refused as well. On refusal nothing
      // has been written to out.
      if (!(determinant > 1e-12f || determinant < -1e-12f))
         return false;
      const F32 r = 1.0f / determinant;
      out(0, 0) = A * r;
      out(0, 1) = (c * h - b * k) * r;
      out(0, 2) = (b * f - c * e) * r;
      out(1, 0) = B * r;
      out(1, 1) = (a * k - c * g) * r;
      out(1, 2) = (c * d - a * f) * r;
      out(2, 0) = C * r;
      out(2, 1) = (b * g - a * h) * r;
      out(2, 2) = (a * e - b * d) * r;
      const Point3F t = in.getPosition();
      // The inverse translation is the old one taken through the inverted 3 x 3 part and negated.
      // With scale 2 and x translation 4 it is -2: x = 5 goes out to 14, and 0.5 * 14 - 2 brings
      // back 5.
      for (S32 row = 0; row < 3; row++)
         out(row, 3) = -(out(row, 0) * t.x + out(row, 1) * t.y + out(row, 2) * t.z);
      out(3, 0) = out(3, 1) = out(3, 2) = 0;
      out(3, 3) = 1;
      return true;
   }
}

bool TSShapeInstance::addToPolyList(AbstractPolyList *polyList, S32 detail)
{
   if (!mShape || detail < 0 || detail >= S32(mShape->details.size()))
      return false;
   const TSShape::Detail &level = mShape->details[U32(detail)];
   const S32 subShape = level.subShape;
   const S32 objectDetail = level.objectDetail;
   if (subShape < 0)
      return false;
   setStatics(detail, 0.0f, nullptr);
   bool added = false;
   const S32 first = mShape->subShapeFirstObject[U32(subShape)];
   const S32 end = first + mShape->subShapeObjectCount[U32(subShape)];
   if (first < end)
   {
      // Copies, not references, because setTransform in the loop replaces the list's own values
      // and the caller's must be put back afterwards.
      const MatrixF kept = polyList->objectMatrix;
      const Point3F keptScale = polyList->scale;
      MatrixF scaled = kept;
      MatrixF diagonal;
      diagonal(0, 0) = keptScale.x;
      diagonal(1, 1) = keptScale.y;
      diagonal(2, 2) = keptScale.z;
      // The list's scale has to act after the node transform, so it is folded into the matrix and
      // the list is given a unit scale. With an x scale of 2 and a node offset of 3, x = 1 must
      // become (1 + 3) * 2 = 8, whereas scaling first would give 5.
      scaled.postMultiply(diagonal);
      const Point3F unit(1, 1, 1);
      const MatrixF *previous = nullptr;
      // Lives outside the loop, so all the meshes work on the same key variable.
      U32 surfaceKey = 0;
      for (S32 k = first; k < end; k++)
      {
         MeshObjectInstance &object = meshObjects[U32(k)];
         if (!object.object || objectDetail >= object.object->meshCount)
            continue;
         const MatrixF &node =
            object.nodeIndex >= 0 ? nodeTransforms[U32(object.nodeIndex)] : identityMatrix();
         if (&node != previous)
         {
            MatrixF placed;
            mathMatrixMultiply(scaled, node, placed);
            polyList->setTransform(&placed, unit);
            previous = &node;
         }
         // The compound assignment does not short-circuit, so later objects are still added after
         // one has succeeded.
         added |= object.buildPolyList(objectDetail, polyList, &surfaceKey);
      }
      polyList->setTransform(&kept, keptScale);
   }
   clearStatics();
   return added;
}

bool TSShapeInstance::castRay(const Point3F *start, const Point3F *end, RayHit *hit, S32 detail)
{
   if (!mShape || detail < 0 || detail >= S32(mShape->details.size()))
      return false;
   const TSShape::Detail &level = mShape->details[U32(detail)];
   const S32 subShape = level.subShape;
   const S32 objectDetail = level.objectDetail;
   if (subShape < 0)
      return false;
   setStatics(detail, 0.0f, nullptr);
   RayHit best;
   // The end of the ray is the farthest a hit may lie. As the test below uses <=, a hit exactly at
   // 1 still counts, and of two equal hits the later object wins.
   best.t = 1.0f;
   const MatrixF *bestNode = nullptr;
   bool found = false;
   const MatrixF *previous = nullptr;
   bool invertible = true;
   Point3F localStart, localEnd;
   const S32 first = mShape->subShapeFirstObject[U32(subShape)];
   const S32 last = first + mShape->subShapeObjectCount[U32(subShape)];
   for (S32 k = first; k < last; k++)
   {
      MeshObjectInstance &object = meshObjects[U32(k)];
      if (!object.object || objectDetail >= object.object->meshCount)
         continue;
      const MatrixF &node = object.nodeIndex >= 0 ? nodeTransforms[U32(object.nodeIndex)] : identityMatrix();
      // Moves the ray into node space once per run of objects on the same node. An affine
      // transform keeps the fraction t along a segment, so hits found in different node spaces can
      // be compared directly.
      if (&node != previous)
      {
         MatrixF inverse;
         invertible = affineInverse(node, inverse);
         inverse.transformPointTo(*start, localStart);
         inverse.transformPointTo(*end, localEnd);
         previous = &node;
      }
      // A node scaled flat holds nothing a ray can meet.
      if (!invertible || !object.castRay(objectDetail, &localStart, &localEnd, hit))
         continue;
      // Without a result to fill, the caller only asks whether anything is hit, so the first hit
      // ends the search. The statics must be cleared on this way out too.
      if (!hit)
      {
         clearStatics();
         return true;
      }
      // Each object's cast may overwrite hit, so the nearest result is kept in best, together with
      // the node its normal belongs to.
      if (hit->t <= best.t)
      {
         best = *hit;
         bestNode = &node;
      }
      found = true;
   }
   if (found && hit)
   {
      *hit = best;
      if (bestNode)
         bestNode->transformVector(hit->normal);
      // The point is rebuilt from t on the caller's own ray, which avoids transforming it back
      // from node space. From x = 0 to x = 10 with t = 0.25 it lies at 2.5.
      const Point3F along = end->minus(*start);
      hit->point = start->plus(along.times(hit->t));
   }
   clearStatics();
   return found;
}
