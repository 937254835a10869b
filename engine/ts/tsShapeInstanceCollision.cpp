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
   return false;
}

bool TSShapeInstance::ObjectInstance::buildConvexHull(S32, const MatrixF &, const Point3F &, ConvexFeatureSet *)
{
   return false;
}

void TSShapeInstance::ObjectInstance::support(S32, const Point3F *, F32 *, Point3F *) {}

bool TSShapeInstance::ObjectInstance::castRay(S32, const Point3F *, const Point3F *, RayHit *)
{
   return false;
}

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

void TSShapeInstance::MeshObjectInstance::support(S32 objectDetail, const Point3F *direction, F32 *currentMaxDot,
                                                  Point3F *currentSupport)
{
   if (TSMesh *mesh = getCollisionMesh(objectDetail))
      mesh->getSupportVertex(frame, *direction, *currentMaxDot, *currentSupport);
}

bool TSShapeInstance::MeshObjectInstance::castRay(S32 objectDetail, const Point3F *start, const Point3F *end,
                                                  RayHit *hit)
{
   TSMesh *mesh = getCollisionMesh(objectDetail);
   return mesh && mesh->castRay(frame, *start, *end, hit);
}

// ---- Detail level queries ---------------------------------------------------

namespace
{
   const MatrixF &identityMatrix()
   {
      static const MatrixF identity;
      return identity;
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
      const MatrixF kept = polyList->objectMatrix;
      const Point3F keptScale = polyList->scale;
      MatrixF scaled = kept;
      MatrixF diagonal;
      diagonal(0, 0) = keptScale.x;
      diagonal(1, 1) = keptScale.y;
      diagonal(2, 2) = keptScale.z;
      scaled.postMultiply(diagonal);
      const Point3F unit(1, 1, 1);
      const MatrixF *previous = nullptr;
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
   best.t = 1.0f;
   const MatrixF *bestNode = nullptr;
   bool found = false;
   const MatrixF *previous = nullptr;
   Point3F localStart, localEnd;
   const S32 first = mShape->subShapeFirstObject[U32(subShape)];
   const S32 last = first + mShape->subShapeObjectCount[U32(subShape)];
   for (S32 k = first; k < last; k++)
   {
      MeshObjectInstance &object = meshObjects[U32(k)];
      if (!object.object || objectDetail >= object.object->meshCount)
         continue;
      const MatrixF &node = object.nodeIndex >= 0 ? nodeTransforms[U32(object.nodeIndex)] : identityMatrix();
      if (&node != previous)
      {
         MatrixF inverse = node;
         mathMatrixInverse(inverse);
         inverse.transformPointTo(*start, localStart);
         inverse.transformPointTo(*end, localEnd);
         previous = &node;
      }
      if (!object.castRay(objectDetail, &localStart, &localEnd, hit))
         continue;
      if (!hit)
      {
         clearStatics();
         return true;
      }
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
      const Point3F along = end->minus(*start);
      hit->point = start->plus(along.times(hit->t));
   }
   clearStatics();
   return found;
}
