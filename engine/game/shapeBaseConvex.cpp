#include "game/shapeBaseConvex.h"

#include "collision/abstractPolyList.h"
#include "collision/convexFeatureSet.h"
#include "game/shapeBase.h"
#include "math/mathRoutineTable.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

ShapeBaseConvex::ShapeBaseConvex() : shapeBase(nullptr), hullIndex(0), node(-1), transform(nullptr), supportHint(0)
{
   kind = ShapeConvexKind;
}

S32 ShapeBaseConvex::detail() const
{
   ShapeBaseData *data = shapeBase ? shapeBase->getShapeDataBlock() : nullptr;
   if (!data || !shapeBase->getShapeInstance() || hullIndex < 0 || U32(hullIndex) >= data->collisionDetails.size())
      return -1;
   return data->collisionDetails[U32(hullIndex)];
}

const MatrixF &ShapeBaseConvex::getObjectTransform()
{
   // One shared result, as callers read it at once.
   static MatrixF result;
   result = transform ? *transform : shapeBase->getTransform();
   TSShapeInstance *instance = shapeBase->getShapeInstance();
   if (instance && node >= 0 && U32(node) < instance->nodeTransforms.size())
      result.postMultiply(instance->nodeTransforms[U32(node)]);
   return result;
}

Box3F ShapeBaseConvex::getBoxInTransform(const MatrixF &matrix, const Point3F &scale)
{
   Box3F scaled(box.min.x * scale.x, box.min.y * scale.y, box.min.z * scale.z, box.max.x * scale.x,
                box.max.y * scale.y, box.max.z * scale.z);
   mathMatrixTransformBox(matrix, scaled.min, scaled.max);
   return scaled;
}

Box3F ShapeBaseConvex::getWorldBox()
{
   return getBoxInTransform(transform ? *transform : shapeBase->getTransform(), shapeBase->getScale());
}

namespace
{
   /// The hull of the detail, null when it has no vertices.
   const TSShape::DetailHull *hullOf(ShapeBase *owner, S32 detail)
   {
      if (detail < 0)
         return nullptr;
      const TSShape::DetailHull *hull = owner->getShapeInstance()->getShape()->getDetailHull(detail);
      return hull && hull->vertexCount > 0 ? hull : nullptr;
   }
}

namespace
{
   /// Up to this many vertices a scan beats the climb.
   const S32 ScannedHullVertices = 24;
}

S32 hullSupportVertex(const TSShape::DetailHull &hull, const VectorF &direction, S32 start)
{
   // No direction ties every vertex: the first, as the scan finds. A small
   // hull is scanned faster than it is climbed.
   const bool none = direction.x == 0.0f && direction.y == 0.0f && direction.z == 0.0f;
   if (!hull.convex || none || hull.vertexCount <= ScannedHullVertices)
   {
      S32 best = 0;
      F32 bestDot = mathDot(hull.vertices[0], direction);
      for (S32 i = 1; i < hull.vertexCount; i++)
      {
         const F32 dot = mathDot(hull.vertices[U32(i)], direction);
         if (dot > bestDot)
         {
            bestDot = dot;
            best = i;
         }
      }
      return best;
   }
   // Climb: to the neighbour farthest along the direction, or to an equally
   // far one of a lower index, until none is; on a convex hull that is the
   // first of the farthest vertices, as a scan of them all would find.
   S32 best = start >= 0 && start < hull.vertexCount ? start : 0;
   F32 bestDot = mathDot(hull.vertices[U32(best)], direction);
   // The extreme vertices on the direction's side of each axis start nearer
   // when the start is stale.
   const F32 components[3] = {direction.x, direction.y, direction.z};
   for (U32 axis = 0; axis < 3; axis++)
   {
      const S32 extreme = hull.extremes[2 * axis + (components[axis] < 0.0f ? 1 : 0)];
      const F32 dot = mathDot(hull.vertices[U32(extreme)], direction);
      if (dot > bestDot || (dot == bestDot && extreme < best))
      {
         best = extreme;
         bestDot = dot;
      }
   }
   for (;;)
   {
      const U16 *neighbourhood = hull.getNeighbourhood(best);
      const U32 count = neighbourhood[0];
      S32 next = best;
      F32 nextDot = bestDot;
      for (U32 k = 1; k <= count; k++)
      {
         const S32 vertex = neighbourhood[k];
         const F32 dot = mathDot(hull.vertices[U32(vertex)], direction);
         if (dot > nextDot || (dot == nextDot && vertex < next))
         {
            next = vertex;
            nextDot = dot;
         }
      }
      if (next == best)
         return best;
      best = next;
      bestDot = nextDot;
   }
}

void addHullFeatures(const TSShape::DetailHull &hull, const MatrixF &matrix, const VectorF &direction,
                     ConvexFeatureSet *set)
{
   const U16 *entry = hull.getNeighbourhood(hullSupportVertex(hull, direction));
   const U32 base = set->vertices.size();
   const U32 vertexCount = *entry++;
   for (U32 k = 0; k < vertexCount; k++)
   {
      Point3F point = hull.vertices[*entry++];
      matrix.transformPoint(point);
      set->vertices.pushBack(point);
   }
   const U32 edgeCount = *entry++;
   for (U32 e = 0; e < edgeCount; e++, entry += 2)
      set->edges.pushBack({{base + entry[0], base + entry[1]}});
   const U32 faceCount = *entry++;
   for (U32 f = 0; f < faceCount; f++, entry += 4)
   {
      FeatureFace face;
      face.normal = hull.normals[entry[0]];
      matrix.transformVector(face.normal);
      face.vertex[0] = base + entry[1];
      face.vertex[1] = base + entry[2];
      face.vertex[2] = base + entry[3];
      set->faces.pushBack(face);
   }
}

S32 hullNode(const TSShape &shape, S32 detail)
{
   const TSShape::Detail &level = shape.details[U32(detail)];
   if (level.subShape < 0)
      return -1;
   const U32 sub = U32(level.subShape);
   const S32 first = shape.subShapeFirstObject[sub];
   for (S32 o = first; o < first + shape.subShapeObjectCount[sub]; o++)
   {
      const TSShape::Object &object = shape.objects[U32(o)];
      if (level.objectDetail >= 0 && level.objectDetail < object.meshCount &&
          shape.meshes[U32(object.firstMesh + level.objectDetail)])
         return object.nodeIndex;
   }
   return -1;
}

Point3F ShapeBaseConvex::getSupportPoint(const VectorF &direction)
{
   const TSShape::DetailHull *hull = hullOf(shapeBase, detail());
   if (!hull)
      return Point3F(0, 0, 0);
   // Successive directions of one query are close: climb from the last answer.
   supportHint = hullSupportVertex(*hull, direction, supportHint);
   return hull->vertices[U32(supportHint)];
}

void ShapeBaseConvex::getFeatures(const MatrixF &matrix, const VectorF &direction, ConvexFeatureSet *set)
{
   set->material = 0;
   set->object = shapeBase;
   if (const TSShape::DetailHull *hull = hullOf(shapeBase, detail()))
      addHullFeatures(*hull, matrix, direction, set);
}

void ShapeBaseConvex::getPolyList(AbstractPolyList *list)
{
   const S32 level = detail();
   if (level < 0)
      return;
   list->setTransform(&shapeBase->getTransform(), shapeBase->getScale());
   list->currentObject = shapeBase;
   TSShapeInstance *instance = shapeBase->getShapeInstance();
   instance->animateDetailLevel(level);
   instance->addToPolyList(list, level);
}
