/*
 * Lights the lexel grid of one flat surface and adds the result to a bitmap. setup() runs first,
 * since it chooses the axes, cuts the point strip into triangles and sorts the lexels into inner
 * and border ones that light() walks. Each call of light() adds one light's colour on top of what
 * is already there, and mergeIntoBitmap() comes last. Shadows need rebuildOccluders() before
 * light(): gatherOccluders() narrows that shared list to the objects near one light and surface,
 * and findOccluder() then tests one segment per lexel against them and against the surface's own
 * interior.
 */
#include "lightingSystem/qnPlanarLightMap.h"

#include "collision/collision.h"
#include "console/console.h"
#include "constructor/constructorSimpleMesh.h"
#include "dgl/gBitmap.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "lightingSystem/qnLightingModel.h"
#include "lightingSystem/qnLightingModels.h"
#include "lightingSystem/qnLightingStats.h"
#include "lightingSystem/qnShadowObjects.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>

Vector<SceneObject *> qnPlanarLightMap::smOccluders;

namespace
{
   // Multiplied by the 255 of mergeIntoBitmap this is just under 1, so a contribution that moves
   // no channel by about one byte step is dropped, and for diffuse light its shadow ray is saved
   // too.
   const F32 LightThreshold = 0.0039215f;
   // For unit normals this is an angle of about 11.5 degrees.
   const F32 SmoothingDot = 0.98f;
   // Compared with a cross product that is not divided by the edge length: with a unit plane
   // normal and an edge 10 long, a point must lie 0.0001 inside it. A point exactly on an edge
   // counts as outside.
   const F32 InsideTolerance = 0.001f;
   // Compared with squared distances, so an edge more than 1000 units away is never chosen.
   const F32 NoNearEdge = 1000000.0f;
   const F32 SingularGradient = 1e-12f;
   // Multiplies the light's direction to give the far end of a directional shadow ray. With a unit
   // direction, an object more than 100 units up the ray casts no shadow.
   const F32 DirectionalReach = 100.0f;

   F64 componentOf(const Point3D &p, U32 axis)
   {
      return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
   }

   F32 componentOf(const Point3F &p, U32 axis)
   {
      return axis == 0 ? p.x : (axis == 1 ? p.y : p.z);
   }

   /// The component of largest magnitude (the first on ties), among those
   /// allowed by the mask.
   U32 majorAxis(const Point3D &v, U32 allowed = 7)
   {
      // 3 means that no axis has been taken yet; it is returned only when the mask allows none of
      // the three.
      U32 best = 3;
      for (U32 axis = 0; axis < 3; axis++)
         if ((allowed & (1 << axis)) && (best == 3 || std::fabs(componentOf(v, axis)) > std::fabs(componentOf(v, best))))
            best = axis;
      return best;
   }

   /// How far the major component stands above the other two.
   F64 majorMargin(const Point3D &v, U32 axis)
   {
      // For (3, 1, -2) and axis 0 the result is 3 - 2 = 1. The larger it is, the more clearly the
      // vector runs along that axis.
      F64 other = 0;
      for (U32 i = 0; i < 3; i++)
         if (i != axis)
            other = std::max(other, std::fabs(componentOf(v, i)));
      return std::fabs(componentOf(v, axis)) - other;
   }

   bool overThreshold(const ColorF &c)
   {
      return c.red > LightThreshold || c.green > LightThreshold || c.blue > LightThreshold;
   }

   void addColour(ColorF &to, const ColorF &c)
   {
      to.red += c.red;
      to.green += c.green;
      to.blue += c.blue;
      to.alpha += c.alpha;
   }

   // Takes all eight corners through the transform, because a rotation can make any of them the
   // extreme one. The result encloses the turned box and can be larger than it, so an overlap test
   // on it may let too much through but does not lose a real overlap.
   Box3F transformedBox(const Box3F &box, const MatrixF &transform, const Point3F &scale)
   {
      // Starts inside out, so that the first corner sets both ends.
      Box3F out(Point3F(F32_MAX, F32_MAX, F32_MAX), Point3F(-F32_MAX, -F32_MAX, -F32_MAX));
      for (U32 i = 0; i < 8; i++)
      {
         Point3F corner((i & 1) ? box.max.x : box.min.x, (i & 2) ? box.max.y : box.min.y,
                        (i & 4) ? box.max.z : box.min.z);
         // The scale belongs to the object's own axes and must come before the transform;
         // toObjectSpace undoes the two in the opposite order.
         corner.set(corner.x * scale.x, corner.y * scale.y, corner.z * scale.z);
         transform.transformPoint(corner);
         out.min.componentMin(corner);
         out.max.componentMax(corner);
      }
      return out;
   }

   /// A world point in the object's space (world-to-object, divided by the
   /// scale); false for a flat scale.
   bool toObjectSpace(const SceneObject *object, const Point3F &world, Point3F &local)
   {
      const Point3F &scale = object->getScale();
      if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f)
         return false;
      object->getWorldTransform().transformPointTo(world, local);
      local.set(local.x / scale.x, local.y / scale.y, local.z / scale.z);
      return true;
   }
}

// Only stores its arguments; the plane and points are copied, the instance and mesh are kept as
// pointers and not owned. The surface box starts inside out and holds nothing useful until
// buildTriangles has grown it.
qnPlanarLightMap::qnPlanarLightMap(U32 width, U32 height, InteriorInstance *instance, U32 detail, S32 surface,
                                   ConstructorSimpleMesh *mesh, const Plane3F &plane,
                                   const std::vector<SurfacePoint> &points)
   : qnLightMap(width, height), mPlane(plane), mPoints(points), mLit(false), mSmoothing(false), mColumnAxis(0),
     mRowAxis(1), mSurfaceBox(Point3F(F32_MAX, F32_MAX, F32_MAX), Point3F(-F32_MAX, -F32_MAX, -F32_MAX)),
     mInstance(instance), mDetail(detail), mSurface(surface), mMesh(mesh)
{
}

//-----------------------------------------------------------------------------
// Setup

void qnPlanarLightMap::setup()
{
   qnLightingStats::Timer timer(gLightingStats.interiorSurfaceSetupTime);
   gLightingStats.interiorSurfaceSetupCount++;
   // Fewer than three points make no triangle. Stopping here also protects nearestEdgeTriangle,
   // whose result is used as an index into the triangles.
   if (mPoints.size() < 3)
      return;
   // Normals are compared with the first one only, and the loop ends at the first that differs
   // enough.
   for (size_t i = 1; i < mPoints.size() && !mSmoothing; i++)
      mSmoothing = mathDot(mPoints[i].normal, mPoints[0].normal) < SmoothingDot;
   // The order matters: the gradients in buildTriangles are taken along the chosen axes, and
   // placeLexels tests each position against the finished triangles.
   chooseAxes();
   buildTriangles();
   placeLexels();
   if (mInnerLexels.empty())
      addTinySurfaceSamples();
   gLightingStats.interiorSurfaceIncludedCount++;
   if (mSmoothing)
   {
      gLightingStats.interiorSurfaceSmoothedCount++;
      gLightingStats.interiorSurfaceSmoothedLexelCount += U32(mInnerLexels.size() + mBorderLexels.size());
   }
}

// Picks the two world axes that serve as column and row coordinates; they must differ, or the
// gradient equations of buildTriangles have no solution. When both steps favour the same axis, the
// step with the smaller margin gives way. For column step (3, 1, 0) and row step (2, 0, 1) both
// favour x, with margins 2 and 1, so the column keeps x and the row takes z.
void qnPlanarLightMap::chooseAxes()
{
   mColumnAxis = majorAxis(mColumnStep);
   mRowAxis = majorAxis(mRowStep);
   if (mColumnAxis != mRowAxis)
      return;
   // Clears the contested axis from the three-bit mask: if both chose axis 0, 7 becomes 6, which
   // leaves y and z.
   const U32 others = 7 & ~(1u << mColumnAxis);
   if (majorMargin(mColumnStep, mColumnAxis) < majorMargin(mRowStep, mRowAxis))
      mColumnAxis = majorAxis(mColumnStep, others);
   else
      mRowAxis = majorAxis(mRowStep, others);
}

// Reads the points as a triangle strip, so n points give n - 2 triangles. Every second triangle
// has its first two corners swapped to keep one winding: four points give (0, 1, 2) and (2, 1, 3).
// contains() relies on that, as it looks at the sign of its cross products.
void qnPlanarLightMap::buildTriangles()
{
   for (size_t i = 0; i + 2 < mPoints.size(); i++)
   {
      // Zeroed so that a triangle without gradients stays usable: smoothNormal then yields the
      // normal of corner 0 everywhere.
      Triangle t = {};
      U32 order[3] = {U32(i), U32(i + 1), U32(i + 2)};
      if (i & 1)
         std::swap(order[0], order[1]);
      for (U32 c = 0; c < 3; c++)
      {
         t.corners[c] = mPoints[order[c]].position;
         t.normals[c] = mPoints[order[c]].normal;
         mSurfaceBox.min.componentMin(t.corners[c]);
         mSurfaceBox.max.componentMax(t.corners[c]);
      }
      // Edge c runs from corner c to the next one, the pairing that contains() expects.
      for (U32 c = 0; c < 3; c++)
         t.edges[c] = t.corners[(c + 1) % 3].minus(t.corners[c]);

      if (mSmoothing)
      {
         // n_k - n_2 = gCol (col_k - col_2) + gRow (row_k - row_2), k = 0, 1.
         const F32 a = componentOf(t.corners[0], mColumnAxis) - componentOf(t.corners[2], mColumnAxis);
         const F32 b = componentOf(t.corners[0], mRowAxis) - componentOf(t.corners[2], mRowAxis);
         const F32 c = componentOf(t.corners[1], mColumnAxis) - componentOf(t.corners[2], mColumnAxis);
         const F32 d = componentOf(t.corners[1], mRowAxis) - componentOf(t.corners[2], mRowAxis);
         // The two equations are solved by Cramer's rule, once for each component of the normal.
         // With (column, row) corners (0, 0), (4, 0), (0, 4) and normal x values 0, 0.4, 0, the
         // determinant is 16, the column gradient 1.6 / 16 = 0.1 and the row gradient 0.
         const F32 determinant = a * d - b * c;
         for (U32 k = 0; k < 3; k++)
         {
            if (std::fabs(determinant) < SingularGradient)
               continue;   // a triangle with no extent on the axes: no gradient
            const F32 n0 = componentOf(t.normals[0], k) - componentOf(t.normals[2], k);
            const F32 n1 = componentOf(t.normals[1], k) - componentOf(t.normals[2], k);
            t.gradientColumn[k] = (n0 * d - b * n1) / determinant;
            t.gradientRow[k] = (a * n1 - c * n0) / determinant;
         }
      }
      mTriangles.push_back(t);
   }
}

// A point is inside when it lies on the inner side of all three edges. The products are positive
// there only if the corners run clockwise as seen from the side the plane normal points to. A
// triangle with a zero-length edge contains nothing, since that product is 0 and falls below the
// tolerance.
bool qnPlanarLightMap::contains(const Triangle &triangle, const Point3F &position) const
{
   const Point3F normal = mPlane.getNormal();
   for (U32 c = 0; c < 3; c++)
      if (mathDot(mathCross(position.minus(triangle.corners[c]), triangle.edges[c]), normal) < InsideTolerance)
         return false;
   return true;
}

// Starts from the normal at corner 0 and follows the gradients along the two chosen axes. Nothing
// limits this to the triangle, so border lexels get an extrapolated normal. The sum of unit
// normals' parts is seldom of unit length, hence the normalising at the end.
Point3F qnPlanarLightMap::smoothNormal(const Triangle &triangle, const Point3F &position) const
{
   const F32 column = componentOf(position, mColumnAxis) - componentOf(triangle.corners[0], mColumnAxis);
   const F32 row = componentOf(position, mRowAxis) - componentOf(triangle.corners[0], mRowAxis);
   Point3F normal(triangle.normals[0].x + triangle.gradientColumn[0] * column + triangle.gradientRow[0] * row,
                  triangle.normals[0].y + triangle.gradientColumn[1] * column + triangle.gradientRow[1] * row,
                  triangle.normals[0].z + triangle.gradientColumn[2] * column + triangle.gradientRow[2] * row);
   normal.normalizeIfNonZero();
   return normal;
}

// Chooses the triangle whose normals a border lexel continues. On a tie, such as an edge shared by
// two triangles, the earlier triangle wins.
U32 qnPlanarLightMap::nearestEdgeTriangle(const Point3F &position) const
{
   U32 best = 0;
   F32 bestDistance = NoNearEdge;
   for (U32 i = 0; i < mTriangles.size(); i++)
      for (U32 c = 0; c < 3; c++)
      {
         const F32 distance =
            distanceSquaredToSegment(mTriangles[i].corners[c], mTriangles[i].corners[(c + 1) % 3], position);
         if (distance < bestDistance)
         {
            bestDistance = distance;
            best = i;
         }
      }
   return best;
}

void qnPlanarLightMap::placeLexels()
{
   const U32 mask = profileMask();
   const Point3F surfaceNormal = mPlane.getNormal();
   for (U32 y = 0; y < mHeight; y++)
      for (U32 x = 0; x < mWidth; x++)
      {
         // Keeps only lexels whose coordinates have no bit of the mask set: a mask of 3 keeps 0,
         // 4, 8 and so on in both directions. The others get no light here and are left to the
         // profile step of mergeIntoBitmap.
         if ((x & mask) || (y & mask))
            continue;
         const Point3D at = lexelPosition(x, y);
         Lexel lexel;
         lexel.x = x;
         lexel.y = y;
         lexel.position.set(F32(at.x), F32(at.y), F32(at.z));
         lexel.normal = surfaceNormal;
         // Stays -1 when no triangle contains the position, which makes this a border lexel.
         // Otherwise the first match wins, so a lexel is entered once.
         S32 inside = -1;
         for (U32 i = 0; i < mTriangles.size() && inside < 0; i++)
            if (contains(mTriangles[i], lexel.position))
               inside = S32(i);
         if (mSmoothing)
            lexel.normal =
               smoothNormal(mTriangles[inside >= 0 ? U32(inside) : nearestEdgeTriangle(lexel.position)], lexel.position);
         (inside >= 0 ? mInnerLexels : mBorderLexels).push_back(lexel);
      }
}

// Each triangle gives its centroid and first corner, and the last one gives all its corners. Four
// points make triangles (0, 1, 2) and (2, 1, 3), hence two centroids and the corners 0, 2, 1 and
// 3: six samples.
void qnPlanarLightMap::addTinySurfaceSamples()
{
   for (size_t i = 0; i < mTriangles.size(); i++)
   {
      const Triangle &t = mTriangles[i];
      Lexel sample;
      sample.x = sample.y = 0;
      sample.position = t.corners[0].plus(t.corners[1]).plus(t.corners[2]).times(1.0f / 3.0f);
      sample.normal = t.normals[0].plus(t.normals[1]).plus(t.normals[2]);
      sample.normal.normalizeIfNonZero();
      mInnerLexels.push_back(sample);
      const U32 corners = i + 1 == mTriangles.size() ? 3 : 1;
      for (U32 c = 0; c < corners; c++)
      {
         sample.position = t.corners[c];
         sample.normal = t.normals[c];
         mInnerLexels.push_back(sample);
      }
   }
}

//-----------------------------------------------------------------------------
// Lighting

void qnPlanarLightMap::rebuildOccluders(SceneObject *object)
{
   // Cleared before the checks, so an object without a container leaves an empty list and not the
   // previous interior's objects.
   smOccluders.clear();
   Container *container = object ? object->getContainer() : nullptr;
   if (!container)
      return;
   container->forEachObject(
      [](SceneObject *found, void *) {
         if (found->getTypeMask() & LightManager::StaticOccluderMask)
            smOccluders.pushBack(found);
      },
      nullptr);
}

void qnPlanarLightMap::clearOccluders()
{
   smOccluders.clear();
}

// Tells whether a light restricted to its zones may reach this surface. Any nonzero zone the
// instance touches is enough; failing that, the zone of the surface itself decides.
bool qnPlanarLightMap::insideLightZones(const qnLightRecord *light) const
{
   if (!mInstance)
      return false;
   for (const ZoneRef *ref = mInstance->getZoneRefs(); ref; ref = ref->nextInObject)
      if (ref->zone != 0 && light->isInZone(ref->zone))
         return true;
   // A static mesh primitive has no entry in the interior's surface table, so the per-surface
   // lookup below cannot serve it.
   if (mSurface == StaticMeshSurface || mSurface < 0)
      return false;
   S32 zone = -1;
   Interior *level = mInstance->getNumDetailLevels() > mDetail ? mInstance->getDetailLevel(mDetail) : nullptr;
   // The table holds zones relative to the interior: with a range start of 5, an entry of 2 means
   // zone 7. A negative entry or a missing level falls back to the instance's first zone
   // reference.
   if (level && U32(mSurface) < level->surfaceZones.size() && level->surfaceZones[mSurface] >= 0)
      zone = S32(mInstance->getZoneRangeStart()) + level->surfaceZones[mSurface];
   else if (const ZoneRef *ref = mInstance->getZoneRefs())
      zone = ref->zone;
   return zone >= 0 && light->isInZone(zone);
}

// Refills both candidate lists for one light, so they are valid only until the next call.
void qnPlanarLightMap::gatherOccluders(const qnLightRecord *, const Box3F &queryBox)
{
   mCandidates.clear();
   mMeshOccluders.clear();
   for (SceneObject *object : smOccluders)
   {
      // The surface's own instance is left out because findOccluder tests it separately, where it
      // can exclude the surface being lit.
      if (object == mInstance || !object->getWorldBox().overlaps(queryBox))
         continue;
      mCandidates.push_back(object);
      InteriorInstance *interior = dynamic_cast<InteriorInstance *>(object);
      if (!interior || interior->getNumDetailLevels() == 0)
         continue;
      // Other interiors cast shadows with the meshes of level 0, whatever level this surface
      // belongs to.
      Interior *level = interior->getDetailLevel(0);
      for (ConstructorSimpleMesh *mesh : level->staticMeshes)
      {
         // Goes from mesh to interior and then to world space, boxing at each step. The box can
         // only grow on the way, so no mesh that reaches the query box is missed.
         const Box3F inInterior = transformedBox(mesh->bounds, mesh->transform, mesh->scale);
         if (transformedBox(inInterior, interior->getTransform(), interior->getScale()).overlaps(queryBox))
            mMeshOccluders.push_back({mesh, interior});
      }
   }
}

// Returns the first hit in a fixed search order, not the nearest one: other objects, their static
// meshes, the own interior level, its other meshes, then the own mesh. light() compares the
// results between lexels, so this order affects which border lexels end up shadowed.
bool qnPlanarLightMap::findOccluder(const Lexel &lexel, const Point3F &lightPoint, Occluder &found) const
{
   Point3F start, end;
   for (SceneObject *object : mCandidates)
   {
      RayHit hit;
      if (toObjectSpace(object, lexel.position, start) && toObjectSpace(object, lightPoint, end) &&
          object->castRay(start, end, &hit))
      {
         found = {object, S32(hit.face)};
         return true;
      }
   }
   // The segment is brought into the interior's space only; qnShadowObjects::castRay takes it on
   // into the mesh's space.
   for (const auto &entry : mMeshOccluders)
      if (toObjectSpace(entry.second, lexel.position, start) && toObjectSpace(entry.second, lightPoint, end) &&
          qnShadowObjects::castRay(entry.first, start, end))
      {
         found = {entry.first, StaticMeshSurface};
         return true;
      }
   // From here on start and end stay in the own instance's space and serve all the remaining
   // tests.
   if (!mInstance || mDetail >= mInstance->getNumDetailLevels() || !toObjectSpace(mInstance, lexel.position, start) ||
       !toObjectSpace(mInstance, lightPoint, end))
      return false;
   Interior *level = mInstance->getDetailLevel(mDetail);
   RayHit hit;
   // A hit on the surface being lit is not an occluder.
   if (level->castRay(start, end, &hit) && S32(hit.face) != mSurface)
   {
      found = {level, S32(hit.face)};
      return true;
   }
   for (ConstructorSimpleMesh *mesh : level->staticMeshes)
      if (mesh != mMesh && qnShadowObjects::castRay(mesh, start, end))
      {
         found = {mesh, StaticMeshSurface};
         return true;
      }
   // The ends are swapped for the own mesh. Its triangle test counts only triangles facing the
   // start of the ray, so here those facing the light are considered, not those facing the lexel.
   if (mMesh && qnShadowObjects::castRay(mMesh, end, start))
   {
      found = {mMesh, StaticMeshSurface};
      return true;
   }
   return false;
}

// Adds one light to the grid. Diffuse light is subject to shadow rays, ambient light is not, and
// each has its own zone restriction; a light barred on both counts is dropped before any model is
// set up.
void qnPlanarLightMap::light(qnLightRecord *light)
{
   qnLightingStats::Timer timer(gLightingStats.interiorLexelTime);
   gLightingStats.interiorSurfaceIlluminationCount++;

   const bool inside = insideLightZones(light);
   const bool diffuseApplied = !light->diffuseRestrictZone || inside;
   const bool ambientApplied = !light->ambientRestrictZone || inside;
   if (!diffuseApplied && !ambientApplied)
      return;

   // setLight and resetLight must stay paired on each way out, including the early return below.
   qnLightingModel *model = qnLightingModel::find(light->lightingModelName);
   model->setLight(light);
   if (!model->canLightBox(mSurfaceBox))
   {
      model->resetLight();
      return;
   }
   model->prepareStaticLighting();

   const bool directional = light->type == qnLightRecord::Directional;
   // Spans the surface and the light, so it covers the segments from the surface to the light. For
   // a directional light the far ends of the rays are added: with direction (0, 0, -1) they lie
   // 100 above the points.
   Box3F queryBox = mSurfaceBox;
   queryBox.min.componentMin(light->position);
   queryBox.max.componentMax(light->position);
   if (directional)
      for (const SurfacePoint &point : mPoints)
      {
         const Point3F far = point.position.minus(light->direction.times(DirectionalReach));
         queryBox.min.componentMin(far);
         queryBox.max.componentMax(far);
      }
   const bool shadows =
      light->castsShadows && Con::getVariableBool("$pref::LightManager::qnLightingProfileAllowShadows", true);
   // Without this call the lists still hold an earlier light's candidates, which is why
   // findOccluder is also guarded by the same flag.
   if (shadows)
      gatherOccluders(light, queryBox);

   gLightingStats.interiorSurfaceIlluminatedCount++;
   gLightingStats.interiorLexelCount += U32(mInnerLexels.size() + mBorderLexels.size());
   // Stays set during the shadow rays and is cleared after the loops; a return added in between
   // would leave it on.
   Interior::lightingRays = true;

   // The inner pass must come first, because it collects the occluders that may shadow border
   // lexels. If A hides an inner lexel, it also darkens border lexels; if B is found only from a
   // border lexel, that lexel stays lit. Border lexels lie off the surface, where a ray can meet
   // things that hide none of the surface.
   std::vector<Occluder> innerOccluders;
   for (U32 pass = 0; pass < 2; pass++)
   {
      const bool border = pass == 1;
      for (const Lexel &lexel : border ? mBorderLexels : mInnerLexels)
      {
         ColorF diffuse(0, 0, 0, 0), ambient(0, 0, 0, 0);
         Point3F lightVector(0, 0, 0);
         model->lightPoint(lexel.position, lexel.normal, diffuse, ambient, lightVector);
         ColorF &target = this->lexel(U32(lexel.x), U32(lexel.y));
         if (diffuseApplied && overThreshold(diffuse))
         {
            gLightingStats.interiorLexelDiffuseCount++;
            bool shadowed = false;
            Occluder occluder;
            // Must use the same reach as the query box above, or rays would run past the objects
            // gathered for them.
            const Point3F lightPoint =
               directional ? lexel.position.minus(light->direction.times(DirectionalReach)) : light->position;
            if (shadows && findOccluder(lexel, lightPoint, occluder))
            {
               const bool known = std::find(innerOccluders.begin(), innerOccluders.end(), occluder) !=
                                  innerOccluders.end();
               if (!border && !known)
                  innerOccluders.push_back(occluder);
               shadowed = !border || known;
            }
            if (!shadowed)
            {
               addColour(target, diffuse);
               mLit = true;
            }
         }
         if (ambientApplied && overThreshold(ambient))
         {
            addColour(target, ambient);
            mLit = true;
         }
      }
   }

   Interior::lightingRays = false;
   model->resetLight();
}

//-----------------------------------------------------------------------------
// Merging

void qnPlanarLightMap::mergeIntoBitmap(GBitmap *bitmap, U32 offsetX, U32 offsetY)
{
   qnLightingStats::Timer timer(gLightingStats.interiorSurfaceMergeTime);
   gLightingStats.interiorSurfaceMergeCount++;
   // Both steps come before the bitmap check, so they run even when there is no bitmap to write
   // to.
   LightManager::applyLightingProfile(mLexels.data(), mWidth, mHeight);
   filter();
   if (!bitmap || bitmap->getFormat() != GBitmap::RGB)
      return;
   for (U32 y = 0; y < mHeight; y++)
      for (U32 x = 0; x < mWidth; x++)
      {
         // Added in 64 bits, so a large offset cannot wrap round to a small coordinate and hit a
         // wrong pixel.
         const U64 px = U64(offsetX) + x, py = U64(offsetY) + y;
         if (px >= bitmap->getWidth() || py >= bitmap->getHeight())
            continue;
         U8 *pixel = bitmap->getPixelAddress(U32(px), U32(py));
         const ColorF &c = lexel(x, y);
         const F32 channels[3] = {c.red, c.green, c.blue};
         for (U32 i = 0; i < 3; i++)
         {
            // Adds to what the bitmap already holds: a byte of 100 and a channel of 0.5 give
            // 227.5, stored as 227.
            const F32 sum = F32(pixel[i]) + channels[i] * 255.0f;
            // Clamped before the cut toward zero, so huge or not-a-number
            // sums stay in range.
            pixel[i] = sum >= 255.0f ? 255 : (sum > 0.0f ? U8(S32(sum)) : 0);
         }
      }
}
