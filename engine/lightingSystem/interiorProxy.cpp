// The interior proxy: surface records, their placement on the light map,
// the slices of lighting, the shadow volumes offered to terrain lighting
// and the interior cache chunk.
#include "lightingSystem/interiorProxy.h"

#include "console/console.h"
#include "constructor/constructorSimpleMesh.h"
#include "dgl/gBitmap.h"
#include "interior/interior.h"
#include "interior/interiorInstance.h"
#include "interior/interiorLMManager.h"
#include "interior/interiorRes.h"
#include "lightingSystem/lightManager.h"
#include "lightingSystem/qnLightRecord.h"
#include "lightingSystem/qnLightingModel.h"
#include "lightingSystem/qnLightingStats.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/shadowBspTree.h"

#include <cmath>
#include <cstring>

namespace
{
   /// The interior files read here carry no light-map border of their own.
   const U32 LightmapBorder = 0;
   // appliesTo treats a local ambient amount up to this value as none.
   const F32 LightThreshold = 0.0039215f;

   // The placement divides by plane components and bitmap sizes, so its results may be infinite or
   // NaN; one such component rejects the whole point.
   bool isFinite(const Point3D &p)
   {
      return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
   }

   // Axis 0 is x, 1 is y and anything else z, the same numbering as planeComponent and singleAxis
   // use.
   void setComponent(Point3D &p, U32 axis, F64 value)
   {
      (axis == 0 ? p.x : (axis == 1 ? p.y : p.z)) = value;
   }

   F32 planeComponent(const Plane3F &plane, U32 axis)
   {
      return axis == 0 ? plane.x : (axis == 1 ? plane.y : plane.z);
   }

   /// The one axis the plane uses, or -1 when it uses none or several.
   S32 singleAxis(const Plane3F &plane)
   {
      // A plane with normal (0, 0.25, 0) gives 1, while (0.25, 0.25, 0) uses two axes and gives
      // -1.
      S32 axis = -1;
      for (U32 i = 0; i < 3; i++)
         if (planeComponent(plane, i) != 0.0f)
         {
            if (axis >= 0)
               return -1;
            axis = S32(i);
         }
      return axis;
   }

   // The scale is applied in interior space, before the transform; the other way round a rotated
   // building would be stretched along the world's axes.
   Point3F toWorldPoint(InteriorInstance *instance, const Point3F &p)
   {
      const Point3F &scale = instance->getScale();
      Point3F world(p.x * scale.x, p.y * scale.y, p.z * scale.z);
      instance->getTransform().transformPoint(world);
      return world;
   }

   // For steps and directions: the matrix's translation entries m[3], m[7] and m[11] are left out,
   // unlike in toWorldPoint.
   Point3D toWorldVector(InteriorInstance *instance, const Point3D &v)
   {
      const Point3F &scale = instance->getScale();
      const F32 *m = instance->getTransform().m;
      const F64 x = v.x * scale.x, y = v.y * scale.y, z = v.z * scale.z;
      return Point3D(m[0] * x + m[1] * y + m[2] * z, m[4] * x + m[5] * y + m[6] * z, m[8] * x + m[9] * y + m[10] * z);
   }

   // Turns a direction without applying the instance's scale, as normals need; a scaled normal
   // must be corrected first, as toWorldPlane does.
   Point3F rotate(InteriorInstance *instance, const Point3F &v)
   {
      Point3F out;
      instance->getTransform().transformVectorTo(v, out);
      return out;
   }

   /// An interior-space plane in world space through the instance's
   /// transform and scale.
   Plane3F toWorldPlane(InteriorInstance *instance, const Plane3F &plane)
   {
      const Point3F &scale = instance->getScale();
      Point3F normal(plane.x, plane.y, plane.z);
      const F32 length = normal.length();
      // Written so that a NaN length is caught as well as 0; the zero plane is returned in place
      // of a division by zero.
      if (!(length > 0.0f))
         return Plane3F(0, 0, 0, 0);
      // The point of the plane nearest the origin. For 2x - 6 = 0 this is (2,0,0) * 6 / 4 =
      // (3,0,0).
      const Point3F onPlane = normal.times(-plane.d / (length * length));
      // Normals are divided by the scale where points are multiplied by it. With scale (2,1,1) the
      // normal (1,1,0) becomes (0.5,1,0), which is still at right angles to the stretched surface.
      Point3F scaled(scale.x != 0 ? normal.x / scale.x : 0, scale.y != 0 ? normal.y / scale.y : 0,
                     scale.z != 0 ? normal.z / scale.z : 0);
      Point3F worldNormal = rotate(instance, scaled);
      worldNormal.normalizeIfNonZero();
      const Point3F worldPoint = toWorldPoint(instance, onPlane);
      return Plane3F(worldNormal.x, worldNormal.y, worldNormal.z, -mathDot(worldNormal, worldPoint));
   }

   // A side of 0 counts as 1, so computePlacement can divide by it.
   U32 bitmapSide(U32 side)
   {
      return side ? side : 1;
   }

   /// The instance's copy differs from the interior's own light map.
   bool hasInstanceCopy(S32 interiorHandle, S32 instanceHandle, U32 index)
   {
      const InteriorLMManager::LightmapList *list = gInteriorLMManager.getLightmapList(interiorHandle, instanceHandle);
      if (!list || index >= list->size() || !(*list)[index] || !(*list)[index]->getBitmap())
         return false;
      // Compares bitmap pointers, not pixels: a slot that still shares the interior's own bitmap
      // is no copy.
      return (*list)[index]->getBitmap() != gInteriorLMManager.getBitmap(interiorHandle, 0, index);
   }

   // Callers walk width * height * 3 bytes of level 0, so the format, the presence of the bits and
   // the size are all checked together.
   bool isRgb(const GBitmap *bitmap)
   {
      return bitmap && bitmap->getBytesPerPixel() == 3 && bitmap->getBits(0) &&
             bitmap->getByteSize() >= bitmap->getWidth() * bitmap->getHeight() * 3;
   }
}

SceneLighting::InteriorProxy::InteriorProxy(InteriorInstance *instance)
   : ObjectProxy(instance), mNextSurface(0), mSurfacesPerStep(0)
{
}

SceneLighting::InteriorProxy::~InteriorProxy()
{
   deleteSurfaces();
   // The occluder list holds pointers that are only sure to live as long
   // as the run; the next interior rebuilds it at its first light.
   qnPlanarLightMap::clearOccluders();
}

InteriorInstance *SceneLighting::InteriorProxy::getInstance() const
{
   // Null when the object is gone or of another class, so callers test the result before using it.
   return dynamic_cast<InteriorInstance *>(getObject());
}

void SceneLighting::InteriorProxy::deleteSurfaces()
{
   // The records are allocated with new and belong to this proxy alone, so they must be deleted
   // before the vector is cleared.
   for (SurfaceRecord *record : mSurfaces)
      delete record;
   mSurfaces.clear();
}

const char *SceneLighting::InteriorProxy::getInteriorFile() const
{
   InteriorInstance *instance = getInstance();
   return instance ? instance->getInteriorFile() : nullptr;
}

U32 SceneLighting::InteriorProxy::getResourceCRC()
{
   InteriorInstance *instance = getInstance();
   return instance ? instance->getInteriorCrc() : 0;
}

bool SceneLighting::InteriorProxy::loadResources()
{
   // Only detail level 0 is asked for its light maps; an instance without a resource or levels
   // cannot be lit.
   InteriorInstance *instance = getInstance();
   if (!instance || !instance->getResource() || instance->getNumDetailLevels() == 0)
      return false;
   Interior *level = instance->getDetailLevel(0);
   return level && gInteriorLMManager.loadBaseLightmaps(level->lightmapHandle, instance->getLightmapHandle());
}

void SceneLighting::InteriorProxy::processLightingStart()
{
   InteriorInstance *instance = getInstance();
   if (!instance)
      return;
   // Drops what an earlier run left for this instance at every level. lightSurface makes new
   // copies later, only for surfaces that receive light.
   for (U32 i = 0; i < instance->getNumDetailLevels(); i++)
      if (Interior *level = instance->getDetailLevel(i))
         gInteriorLMManager.clearInstanceLightmaps(level->lightmapHandle, instance->getLightmapHandle());
}

//-----------------------------------------------------------------------------
// Light intake and surface records

bool SceneLighting::InteriorProxy::qnAddLight(qnLightRecord *light)
{
   InteriorInstance *instance = getInstance();
   // False means the object takes no part in the lighting. Once past this test the result is true
   // even if the light does not reach the box, so it does not tell whether the light was kept.
   if (!instance || !light || !LightManager::passesRelightFilter(instance->getWorldBox(), false))
      return false;
   const U32 start = Platform::getRealMilliseconds();
   qnLightingModel *model = qnLightingModel::find(light->lightingModelName);
   if (model)
   {
      // The model must hold the light before it can judge the box, and resetLight below releases
      // it again on every path through this block.
      model->setLight(light);
      if (model->canLightBox(instance->getWorldBox()))
      {
         mLights.push_back(light);
         // The occluders and surface records do not depend on the light, so they are built once,
         // at the first light that is accepted, and shared by the later ones.
         if (mLights.size() == 1)
         {
            gLightingStats.interiorObjectIncludedCount++;
            qnPlanarLightMap::rebuildOccluders(instance);
            deleteSurfaces();
            mNextSurface = 0;
            buildSurfaces(instance);
         }
      }
      // Spreads the surfaces over the light calls: 100 surfaces and 3 lights give 33 per step, and
      // the last light takes the remaining 34. Worked out again for each light offered, as the
      // list may have grown.
      mSurfacesPerStep = mLights.empty() ? 0 : U32(mSurfaces.size() / mLights.size());
      model->resetLight();
   }
   Con::printNormal("SceneLighting::InteriorProxy::qnAddLight (%d)", S32(Platform::getRealMilliseconds() - start));
   return true;
}

void SceneLighting::InteriorProxy::buildSurfaces(InteriorInstance *instance)
{
   // Every detail level is included, because each interior has its own light-map handle and its
   // own surfaces to light.
   for (U32 detail = 0; detail < instance->getNumDetailLevels(); detail++)
   {
      Interior *interior = instance->getDetailLevel(detail);
      if (!interior)
         continue;
      for (U32 surface = 0; surface < interior->surfaces.size(); surface++)
         addInteriorSurface(instance, detail, interior, surface);
      for (ConstructorSimpleMesh *mesh : interior->staticMeshes)
         for (U32 primitive = 0; mesh && primitive < mesh->primitives.size(); primitive++)
            addMeshPrimitive(instance, detail, interior, mesh, primitive);
   }
}

// Turns one interior surface into a record with world-space points and a light-map placement. A
// surface whose indices do not hold is reported and left without a record, so the later steps can
// rely on those indices.
void SceneLighting::InteriorProxy::addInteriorSurface(InteriorInstance *instance, U32 detail, Interior *interior,
                                                      U32 index)
{
   const Interior::Surface &surface = interior->surfaces[index];
   Plane3F plane;
   // The plane reference carries a flip bit next to the index, so it must be masked before it is
   // used as one.
   const U32 planeIndex = surface.planeRef & Interior::PlaneIndexMask;
   // Every table read below is covered by these tests. The winding sum is done in 64 bits so that
   // a large start plus count cannot wrap round and pass.
   if (!interior->getSurfacePlane(index, plane) || planeIndex >= interior->planes.size() ||
       index >= interior->normalLightmapOf.size() || index >= interior->lightmapTexGens.size() ||
       U64(surface.windingStart) + surface.windingCount > interior->windings.size())
   {
      Con::printWarning("SceneLighting::InteriorProxy: surface %u of detail level %u is damaged; skipped", index,
                        detail);
      return;
   }

   SurfaceRecord *record = new SurfaceRecord;
   record->detail = detail;
   record->surface = S32(index);
   record->plane = toWorldPlane(instance, plane);
   record->outsideVisible = (surface.flags & Interior::SurfaceOutside) != 0;
   record->lightmapIndex = interior->normalLightmapOf[index];

   // Read straight from the table by index, so the flip bit plays no part in the point normals;
   // checkOrientation later brings the winding into line with them.
   const Plane3F &unflipped = interior->planes[planeIndex];
   const Point3F planeNormal(unflipped.x, unflipped.y, unflipped.z);
   for (U32 k = 0; k < surface.windingCount; k++)
   {
      const U32 winding = surface.windingStart + k;
      Point3F position;
      // A point that cannot be read is left out, so a record may hold fewer points than the
      // winding count says.
      if (!interior->getWindingPoint(winding, position))
         continue;
      Point3F normal = planeNormal;
      // From file version 11 a winding point may have its own normal. A frame index out of range
      // keeps the plane's normal, while a bad normal entry gives a zero normal, which appliesTo
      // never counts as facing a light.
      if (interior->fileVersion >= 11 && winding < interior->tangentFrameRefs.size())
      {
         const U32 frame = interior->tangentFrameRefs[winding];
         if (frame < interior->tangentFrames.size())
         {
            const S32 entry = interior->tangentFrames[frame].normal;
            normal = entry >= 0 && U32(entry) < interior->frameNormals.size() ? interior->frameNormals[entry]
                                                                              : Point3F(0, 0, 0);
         }
      }
      qnPlanarLightMap::SurfacePoint point;
      point.position = toWorldPoint(instance, position);
      point.spare = Point3F(0, 0, 0);
      point.normal = rotate(instance, normal);
      record->points.push_back(point);
   }

   // Instance handle 0 stands for the interior's own light map; only its size is needed here, to
   // turn texture coordinates into pixels.
   const GBitmap *bitmap = gInteriorLMManager.getBitmap(interior->lightmapHandle, 0, record->lightmapIndex);
   PlacementInput input;
   input.planeS = interior->lightmapTexGens[index].planeS;
   input.planeT = interior->lightmapTexGens[index].planeT;
   // The interior-space plane, not record->plane: computePlacement works before the instance's
   // transform, and place converts its results afterwards.
   input.plane = plane;
   input.bitmapWidth = bitmapSide(bitmap ? bitmap->getWidth() : 0);
   input.bitmapHeight = bitmapSide(bitmap ? bitmap->getHeight() : 0);
   input.offsetX = S32(surface.lightmapX);
   input.offsetY = S32(surface.lightmapY);
   input.border = LightmapBorder;
   // The border is counted once on each side, which matches the origin that place moves back by
   // one border.
   record->width = surface.lightmapWidth + 2 * LightmapBorder;
   record->height = surface.lightmapHeight + 2 * LightmapBorder;
   place(*record, instance, input);
   checkOrientation(*record);
   mSurfaces.push_back(record);
}

void SceneLighting::InteriorProxy::addMeshPrimitive(InteriorInstance *instance, U32 detail, Interior *interior,
                                                    ConstructorSimpleMesh *mesh, U32 index)
{
   const MeshPrimitive &primitive = mesh->primitives[index];
   // Three vertices are needed for the plane below, and the 64-bit sum keeps a damaged range from
   // wrapping round the vertex count.
   if (primitive.indexCount < 3 || U64(primitive.firstIndex) + primitive.indexCount > mesh->vertices.size())
   {
      Con::printWarning("SceneLighting::InteriorProxy: static mesh primitive %u of detail level %u has no "
                        "triangle; skipped",
                        index, detail);
      return;
   }
   // Mesh space to interior space: scale, then the mesh transform.
   auto toInterior = [&](const Point3F &p) {
      Point3F out(p.x * mesh->scale.x, p.y * mesh->scale.y, p.z * mesh->scale.z);
      mesh->transform.transformPoint(out);
      return out;
   };
   Plane3F plane;
   // The first three vertices stand for the whole primitive; they are brought into interior space
   // first, as toWorldPlane expects.
   plane.setFromPoints(toInterior(mesh->vertices[primitive.firstIndex]),
                       toInterior(mesh->vertices[primitive.firstIndex + 1]),
                       toInterior(mesh->vertices[primitive.firstIndex + 2]));

   SurfaceRecord *record = new SurfaceRecord;
   record->detail = detail;
   // A marker in place of a surface index; the mesh pointer set next tells which mesh the record
   // belongs to.
   record->surface = qnPlanarLightMap::StaticMeshSurface;
   record->mesh = mesh;
   record->plane = toWorldPlane(instance, plane);
   // Static meshes have no outside flag here, so directional lights are applied to all of their
   // primitives.
   record->outsideVisible = true;
   record->lightmapIndex = primitive.lightmapIndex;
   for (U32 k = 0; k < primitive.indexCount; k++)
   {
      const U32 vertex = primitive.firstIndex + k;
      Point3F normal = vertex < mesh->normals.size() ? mesh->normals[vertex] : Point3F(plane.x, plane.y, plane.z);
      mesh->transform.transformVector(normal);
      qnPlanarLightMap::SurfacePoint point;
      point.position = toWorldPoint(instance, toInterior(mesh->vertices[vertex]));
      point.spare = Point3F(0, 0, 0);
      point.normal = rotate(instance, normal);
      record->points.push_back(point);
   }

   const GBitmap *bitmap = gInteriorLMManager.getBitmap(interior->lightmapHandle, 0, primitive.lightmapIndex);
   PlacementInput input;
   input.planeS = primitive.lightmapPlaneS;
   input.planeT = primitive.lightmapPlaneT;
   input.plane = plane;
   input.bitmapWidth = bitmapSide(bitmap ? bitmap->getWidth() : 0);
   input.bitmapHeight = bitmapSide(bitmap ? bitmap->getHeight() : 0);
   input.offsetX = S32(primitive.lightmapX);
   input.offsetY = S32(primitive.lightmapY);
   input.border = LightmapBorder;
   record->width = primitive.lightmapWidth + 2 * LightmapBorder;
   record->height = primitive.lightmapHeight + 2 * LightmapBorder;
   place(*record, instance, input);
   checkOrientation(*record);
   mSurfaces.push_back(record);
}

// Inverts the light map's texture planes: finds the interior-space point of the first pixel and
// the steps to the next column and row, all lying in the surface's plane. It works only when S and
// T each follow a single, different axis; the third coordinate then comes from the plane equation.
bool SceneLighting::InteriorProxy::computePlacement(const PlacementInput &input, Point3D &start,
                                                    Point3D &columnStep, Point3D &rowStep)
{
   const S32 b = singleAxis(input.planeS), a = singleAxis(input.planeT);
   if (b < 0 || a < 0 || a == b)
      return false;
   // The axis neither S nor T uses: with b = 1 and a = 0 it is 2, because the three numbers add up
   // to 3.
   const U32 m = 3 - U32(a) - U32(b);
   Point3F n(input.plane.x, input.plane.y, input.plane.z);
   const F32 length = n.length();
   if (!(length > 0.0f) || !std::isfinite(length))
      return false;
   const F64 nx = n.x / length, ny = n.y / length, nz = n.z / length, nd = input.plane.d / length;
   const F64 normal[3] = {nx, ny, nz};
   // A surface parallel to the remaining axis has no single value along it for a given S and T, so
   // nothing can be solved.
   if (normal[m] == 0.0)
      return false;
   const F64 W = input.bitmapWidth, H = input.bitmapHeight, g = input.border;
   // Neither can be 0, because singleAxis only returns an axis whose component is not.
   const F64 sb = planeComponent(input.planeS, U32(b)), ta = planeComponent(input.planeT, U32(a));
   const F64 ks = 1.0 / (W * sb), kt = 1.0 / (H * ta);

   start = Point3D(0, 0, 0);
   // Solves s = sb * position + d for the position. With width 256, offset 64, border 0, d = 0 and
   // sb = 0.125 this is 0.25 / 0.125 = 2, and one column, ks, is 1 / 32.
   const F64 startB = ((F64(input.offsetX) - g) / W - input.planeS.d) / sb;
   const F64 startA = ((F64(input.offsetY) - g) / H - input.planeT.d) / ta;
   setComponent(start, U32(b), startB);
   setComponent(start, U32(a), startA);
   // From n.p + d = 0: a floor with normal (0,0,1) and d = -5 gives 5, whatever the other two
   // coordinates are.
   setComponent(start, m, -(normal[b] * startB + normal[a] * startA + nd) / normal[m]);

   columnStep = Point3D(0, 0, 0);
   setComponent(columnStep, U32(b), ks);
   // Moves the third coordinate along so that the step stays in the plane: with ks = 1 / 32 and
   // normal components 0.6 along b and 0.8 along m it is -0.0234375.
   setComponent(columnStep, m, -ks * normal[b] / normal[m]);
   rowStep = Point3D(0, 0, 0);
   setComponent(rowStep, U32(a), kt);
   setComponent(rowStep, m, -kt * normal[a] / normal[m]);
   return isFinite(start) && isFinite(columnStep) && isFinite(rowStep);
}

// Carries the interior-space placement into the world. When none can be computed, the record stays
// in the list with placed false and lightSurface passes over it.
void SceneLighting::InteriorProxy::place(SurfaceRecord &record, InteriorInstance *instance,
                                         const PlacementInput &input)
{
   Point3D start, column, row;
   record.originX = input.offsetX - S32(input.border);
   record.originY = input.offsetY - S32(input.border);
   if (!computePlacement(input, start, column, row))
   {
      Con::printWarning("SceneLighting::InteriorProxy: surface %d of detail level %u has light-map planes that "
                        "place no light map; it keeps the interior's own",
                        record.surface, record.detail);
      record.placed = false;
      return;
   }
   // The start is a point and takes the translation; the two steps are differences and go through
   // toWorldVector without it.
   const Point3F worldStart = toWorldPoint(instance, Point3F(F32(start.x), F32(start.y), F32(start.z)));
   record.start = Point3D(worldStart.x, worldStart.y, worldStart.z);
   record.columnStep = toWorldVector(instance, column);
   record.rowStep = toWorldVector(instance, row);
   // The instance's scale and transform enter here, so the results are tested again even though
   // computePlacement has already checked its own.
   record.placed = isFinite(record.start) && isFinite(record.columnStep) && isFinite(record.rowStep);
}

// Makes the winding of the points agree with their normals. Later steps get the points and the
// plane together, so the order may only change here, before the record is used.
void SceneLighting::InteriorProxy::checkOrientation(SurfaceRecord &record)
{
   std::vector<qnPlanarLightMap::SurfacePoint> &points = record.points;
   if (points.size() < 3)
      return;
   Plane3F plane;
   plane.setFromPoints(points[0].position, points[1].position, points[2].position);
   // The sum of the three normals, not divided by 3, since only the sign of the dot product
   // matters.
   Point3F mean = points[0].normal.plus(points[1].normal).plus(points[2].normal);
   if (mathDot(Point3F(plane.x, plane.y, plane.z), mean) > 0.0f)
      return;
   // Swapping neighbours after the first point reverses the turn of a strip. Five points become 0
   // 2 1 4 3, whose outline runs 0 2 4 3 1 where it ran 0 1 3 4 2 before.
   for (size_t i = 1; i + 1 < points.size(); i += 2)
      std::swap(points[i], points[i + 1]);
   // A mesh's plane was derived from its vertex order and must follow the swap; an interior
   // surface keeps the plane from its file.
   if (record.mesh)
      record.plane.setFromPoints(points[0].position, points[1].position, points[2].position);
}

//-----------------------------------------------------------------------------
// Lighting

void SceneLighting::InteriorProxy::light(qnLightRecord *light)
{
   // Each call lights a slice of the surfaces, and lightSurface applies all accepted lights to
   // each of them. The light passed in only decides whether this is the last call, which finishes
   // whatever is left.
   InteriorInstance *instance = getInstance();
   if (!instance)
      return;
   const U32 start = Platform::getRealMilliseconds();
   gLightingStats.interiorObjectIlluminationCount++;
   const bool last = !mLights.empty() && light == mLights.back();
   U32 done = 0;
   while (mNextSurface < mSurfaces.size())
   {
      lightSurface(instance, *mSurfaces[mNextSurface]);
      mNextSurface++;
      done++;
      // Tested after a surface is done, so each call makes progress even when there are more
      // lights than surfaces and the step is 0.
      if (!last && done >= mSurfacesPerStep)
         break;
   }
   Con::printNormal("SceneLighting::InteriorProxy::light (%d)", S32(Platform::getRealMilliseconds() - start));
}

// Directional lights depend only on whether the surface is visible from outside; the other kinds
// depend on position and normals. It spares a surface the work for lights that cannot reach its
// front.
bool SceneLighting::InteriorProxy::appliesTo(const qnLightRecord *light, const SurfaceRecord &record) const
{
   if (light->type == qnLightRecord::Directional)
      return record.outsideVisible;
   // Local ambient light also reaches faces turned away from the light, so such a light applies
   // without regard to the side it is on.
   if (light->localAmbientAmount > LightThreshold || record.plane.distanceTo(light->position) > 0.0f)
      return true;
   // Point normals may differ from the plane, as on rounded shapes, so a light behind the plane
   // can still be in front of a single point.
   for (const qnPlanarLightMap::SurfacePoint &point : record.points)
      if (mathDot(point.normal, light->position.minus(point.position)) > 0.0f)
         return true;
   return false;
}

void SceneLighting::InteriorProxy::lightSurface(InteriorInstance *instance, const SurfaceRecord &record)
{
   if (!record.placed)
      return;
   Interior *interior = instance->getDetailLevel(record.detail);
   if (!interior)
      return;
   qnPlanarLightMap map(record.width, record.height, instance, record.detail, record.surface, record.mesh,
                        record.plane, record.points);
   // The placement must be known before setup, and setup must be done before the first light.
   map.setPlacement(record.start, record.columnStep, record.rowStep);
   map.setup();
   for (qnLightRecord *light : mLights)
      if (light && appliesTo(light, record))
         map.light(light);
   // An unlit surface makes no copy, so the instance goes on using the interior's own light map
   // for it and the cache chunk stays small.
   if (!map.isLit())
      return;
   // The result goes into the instance's copy, not the interior's own map, which other instances
   // of the same interior share.
   TextureRef *copy =
      gInteriorLMManager.duplicateBaseLightmap(interior->lightmapHandle, instance->getLightmapHandle(), record.lightmapIndex);
   GBitmap *bitmap = copy ? copy->getBitmap() : nullptr;
   // The origin is cast to unsigned below, so a negative one has to be stopped here.
   if (isRgb(bitmap) && record.originX >= 0 && record.originY >= 0)
      map.mergeIntoBitmap(bitmap, U32(record.originX), U32(record.originY));
}

void SceneLighting::InteriorProxy::processLightingCompleted(bool success)
{
   InteriorInstance *instance = getInstance();
   // After a run that failed or was broken off, the vertex colours stay as they were.
   if (success && instance)
      instance->rebuildVertexColors();
}

//-----------------------------------------------------------------------------
// Shadow volumes for terrain lighting

void SceneLighting::InteriorProxy::addShadowVolumes(ShadowBspTree &tree, const qnLightRecord &light, S32 detail)
{
   InteriorInstance *instance = getInstance();
   if (!instance || instance->getNumDetailLevels() == 0)
      return;
   // Only a building standing outside casts its shadow on the ground.
   bool outside = instance->getZoneRefs() == nullptr;
   // An instance without zone references counts as outside; otherwise one reference to zone 0 is
   // enough, even if the building also reaches into other zones.
   for (const ZoneRef *ref = instance->getZoneRefs(); ref; ref = ref->nextInObject)
      outside = outside || ref->zone == 0;
   if (!outside)
      return;
   // A negative detail asks for the last detail level.
   const U32 level = detail < 0 ? instance->getNumDetailLevels() - 1 : U32(detail);
   Interior *interior = instance->getDetailLevel(level);
   if (!interior)
      return;

   // Several hulls may refer to the same surface; this keeps it from casting its shadow more than
   // once.
   std::vector<bool> seen(interior->surfaces.size(), false);
   for (const Interior::ConvexHull &hull : interior->convexHulls)
      for (U32 i = 0; i < hull.surfaceCount && U64(hull.surfaceStart) + i < interior->hullSurfaceRefs.size(); i++)
      {
         const U32 ref = interior->hullSurfaceRefs[hull.surfaceStart + i];
         // The hidden bit is part of the reference itself, so it is tested before the reference is
         // used as an index.
         if ((ref & Interior::HiddenSurfaceBit) || ref >= interior->surfaces.size() || seen[ref])
            continue;
         seen[ref] = true;
         const Interior::Surface &surface = interior->surfaces[ref];
         Plane3F plane;
         if (!(surface.flags & Interior::SurfaceOutside) || !interior->getSurfacePlane(ref, plane))
            continue;
         const Plane3F world = toWorldPlane(instance, plane);
         // Only surfaces facing the light go on. For light straight down, (0,0,-1), a roof with
         // normal (0,0,1) gives -1 and is kept, while a wall gives 0 and is skipped.
         if (mathDot(light.direction, Point3F(world.x, world.y, world.z)) > -0.01f)
            continue;
         if (surface.windingCount < 3 || U64(surface.windingStart) + surface.windingCount > interior->windings.size())
            continue;

         // Strip order to polygon order: 0, the odd points up, the even down.
         std::vector<U32> order;
         order.push_back(0);
         for (U32 k = 1; k < surface.windingCount; k += 2)
            order.push_back(k);
         // Starts from the highest even index: six points give 0, 1, 3, 5 and then 4, 2.
         for (U32 k = (surface.windingCount - 1) & ~1u; k >= 2; k -= 2)
            order.push_back(k);
         ShadowBspTree::ShadowPoly *poly = tree.allocPoly();
         poly->numPoints = 0;
         for (U32 j = 0; j < order.size() && poly->numPoints < ShadowBspTree::MaxPoints; j++)
         {
            // The mask has a bit for each of the first 32 places in polygon order, and a clear bit
            // drops the point from the outline. Later places have no bit and are kept.
            if (j < 32 && !(surface.outlineMask & (1u << j)))
               continue;
            Point3F point;
            if (interior->getWindingPoint(surface.windingStart + order[j], point))
               poly->points[poly->numPoints++] = toWorldPoint(instance, point);
         }
         const bool flipped = (surface.planeRef & Interior::PlaneFlipBit) != 0;
         // Negating all four numbers describes the same plane with its front on the other side.
         poly->plane = flipped ? world : Plane3F(-world.x, -world.y, -world.z, -world.d);
         // Points dropped by the mask or unreadable may leave no polygon; it then goes back to the
         // tree that allocated it.
         if (poly->numPoints < 3)
         {
            tree.freePolys(poly);
            continue;
         }
         tree.addShadowVolume(poly, light);
         tree.pushPoly(tree.rootSlot(), poly);
      }
}

//-----------------------------------------------------------------------------
// The cache chunk

bool SceneLighting::InteriorProxy::getPersistInfo(PersistInfo::PersistChunk *chunk)
{
   // Fills the chunk level by level in the order in which setPersistInfo reads it back: counts per
   // level, and the items of all levels behind one another in shared arrays.
   ObjectProxy::getPersistInfo(chunk);
   InteriorInstance *instance = getInstance();
   if (!instance || chunk->chunkType != PersistInfo::PersistChunk::InteriorChunkType)
      return false;
   PersistInfo::InteriorChunk *info = static_cast<PersistInfo::InteriorChunk *>(chunk);
   const S32 instanceHandle = instance->getLightmapHandle();
   for (U32 level = 0; level < instance->getNumDetailLevels(); level++)
   {
      Interior *interior = instance->getDetailLevel(level);
      U32 count = 0;
      const InteriorLMManager::LightmapList *list =
         interior ? gInteriorLMManager.getLightmapList(interior->lightmapHandle, instanceHandle) : nullptr;
      for (U32 i = 0; list && i < list->size(); i++)
      {
         // Only maps that were really lit are stored; lightmapIndices records which ones they are.
         if (!hasInstanceCopy(interior->lightmapHandle, instanceHandle, i))
            continue;
         const GBitmap *own = gInteriorLMManager.getBitmap(interior->lightmapHandle, 0, i);
         const GBitmap *copy = (*list)[i]->getBitmap();
         if (!isRgb(own) || !isRgb(copy) || own->getWidth() != copy->getWidth() ||
             own->getHeight() != copy->getHeight())
            continue;
         // The chunk keeps the difference from the interior's own map, not the lit map itself. The
         // bitmap is handed to the chunk through its list.
         GBitmap *difference = new GBitmap(copy->getWidth(), copy->getHeight());
         const U32 bytes = copy->getWidth() * copy->getHeight() * 3;
         const U8 *a = copy->getBits(0), *b = own->getBits(0);
         U8 *out = difference->getBits(0);
         for (U32 j = 0; j < bytes; j++)
            out[j] = U8(a[j] - b[j]);
         info->lightmapIndices.push_back(i);
         info->lightmaps.push_back(difference);
         count++;
      }
      // Pushed even when it is 0 or the level has no interior, because chunkFits expects one count
      // per detail level.
      info->lightmapCounts.push_back(count);
   }
   Interior *first = instance->getDetailLevel(0);
   // Level 0 decides for all levels whether alarm colours are stored.
   info->hasAlarmColors = first && first->alarmCapable;
   for (U32 level = 0; level < instance->getNumDetailLevels(); level++)
   {
      const Vector<ColorI> *normal = instance->getVertexColors(level, false);
      const Vector<ColorI> *alarm = instance->getVertexColors(level, true);
      const U32 count = normal ? normal->size() : 0;
      info->vertexColorCounts.push_back(count);
      for (U32 i = 0; i < count; i++)
      {
         info->vertexColorsNormal.push_back((*normal)[i]);
         // A missing alarm colour is replaced by the normal one, so both arrays keep the same
         // length, as chunkFits demands.
         if (info->hasAlarmColors)
            info->vertexColorsAlarm.push_back(alarm && i < alarm->size() ? (*alarm)[i] : (*normal)[i]);
      }
   }
   return true;
}

// Runs before setPersistInfo changes any colour or light map, so a chunk that does not fit leaves
// them untouched. It compares every count and index in the chunk with the instance, since the
// loading loops use them unchecked.
bool SceneLighting::InteriorProxy::chunkFits(InteriorInstance *instance, const PersistInfo::InteriorChunk &chunk) const
{
   const U32 levels = instance->getNumDetailLevels();
   if (chunk.vertexColorCounts.size() != levels)
      return false;
   // The vertex lighting choice taken for this run must still match the current preference;
   // otherwise the chunk is turned down.
   if (SceneLighting::getVertexLightingSnapshot() != Con::getVariableBool("$pref::Interior::VertexLighting"))
      return false;
   // Summed in 64 bits, so that large counts from a damaged chunk cannot wrap round to the
   // expected total.
   U64 colours = 0;
   for (U32 count : chunk.vertexColorCounts)
      colours += count;
   if (colours != chunk.vertexColorsNormal.size() ||
       (chunk.hasAlarmColors && chunk.vertexColorsAlarm.size() != chunk.vertexColorsNormal.size()))
      return false;
   // setPersistInfo dereferences both tables at every level, even when the chunk has no alarm
   // colours.
   for (U32 level = 0; level < levels; level++)
      if (!instance->getVertexColors(level, false) || !instance->getVertexColors(level, true))
         return false;
   // With vertex lighting only the colours are restored, so the light maps in the chunk are not
   // looked at.
   if (SceneLighting::getVertexLightingSnapshot())
      return true;

   if (chunk.lightmapCounts.size() != levels)
      return false;
   U64 total = 0;
   for (U32 count : chunk.lightmapCounts)
      total += count;
   if (chunk.lightmapIndices.size() != total || chunk.lightmaps.size() != total)
      return false;
   // Counts through the maps of all levels; the checked totals keep it inside both arrays.
   U32 stored = 0;
   for (U32 level = 0; level < levels; level++)
   {
      Interior *interior = instance->getDetailLevel(level);
      const InteriorLMManager::LightmapList *list =
         interior ? gInteriorLMManager.getLightmapList(interior->lightmapHandle, instance->getLightmapHandle())
                  : nullptr;
      const U32 size = list ? list->size() : 0;
      if (chunk.lightmapCounts[level] > size)
         return false;
      for (U32 i = 0; i < chunk.lightmapCounts[level]; i++, stored++)
      {
         const U32 index = chunk.lightmapIndices[stored];
         const GBitmap *bitmap = chunk.lightmaps[stored];
         // The index comes from the chunk and is compared with the list's size before it is used
         // for a lookup.
         const GBitmap *own = index < size ? gInteriorLMManager.getBitmap(interior->lightmapHandle, 0, index) : nullptr;
         // Sizes of 0 count as 1; the bytes are added whole, so they must
         // be as many as the own light map's.
         if (!isRgb(own) || !isRgb(bitmap) || bitmapSide(bitmap->getWidth()) != bitmapSide(own->getWidth()) ||
             bitmapSide(bitmap->getHeight()) != bitmapSide(own->getHeight()) ||
             bitmap->getByteSize() < own->getWidth() * own->getHeight() * 3)
            return false;
      }
   }
   return true;
}

bool SceneLighting::InteriorProxy::setPersistInfo(PersistInfo::PersistChunk *chunk)
{
   ObjectProxy::setPersistInfo(chunk);
   InteriorInstance *instance = getInstance();
   if (!instance || chunk->chunkType != PersistInfo::PersistChunk::InteriorChunkType)
      return false;
   const PersistInfo::InteriorChunk &info = *static_cast<PersistInfo::InteriorChunk *>(chunk);
   if (!chunkFits(instance, info))
      return false;

   // Runs on across the levels: with counts 3 and 2, level 1 starts at colour 3.
   U32 colour = 0;
   for (U32 level = 0; level < instance->getNumDetailLevels(); level++)
   {
      Vector<ColorI> &normal = *instance->getVertexColors(level, false);
      Vector<ColorI> &alarm = *instance->getVertexColors(level, true);
      const U32 count = info.vertexColorCounts[level];
      normal.resize(count);
      // Emptied when the chunk carries no alarm colours, so none from an earlier run stay behind.
      alarm.resize(info.hasAlarmColors ? count : 0);
      for (U32 i = 0; i < count; i++, colour++)
      {
         normal[i] = info.vertexColorsNormal[colour];
         if (info.hasAlarmColors)
            alarm[i] = info.vertexColorsAlarm[colour];
      }
   }
   if (SceneLighting::getVertexLightingSnapshot())
      return true;

   U32 stored = 0;
   for (U32 level = 0; level < instance->getNumDetailLevels(); level++)
   {
      Interior *interior = instance->getDetailLevel(level);
      for (U32 i = 0; i < info.lightmapCounts[level]; i++, stored++)
      {
         const U32 index = info.lightmapIndices[stored];
         TextureRef *copy =
            gInteriorLMManager.duplicateBaseLightmap(interior->lightmapHandle, instance->getLightmapHandle(), index);
         GBitmap *bitmap = copy ? copy->getBitmap() : nullptr;
         const GBitmap *own = gInteriorLMManager.getBitmap(interior->lightmapHandle, 0, index);
         // If the copy were the interior's own bitmap, the sum below would change the map that all
         // its instances share.
         if (!isRgb(bitmap) || !isRgb(own) || bitmap == own || bitmap->getWidth() != own->getWidth() ||
             bitmap->getHeight() != own->getHeight())
            return false;
         const U32 bytes = own->getWidth() * own->getHeight() * 3;
         const U8 *base = own->getBits(0), *difference = info.lightmaps[stored]->getBits(0);
         U8 *out = bitmap->getBits(0);
         // Undoes the subtraction of getPersistInfo with the same wrapping. The sum starts from
         // the interior's own map, so it does not matter what the copy held before.
         for (U32 j = 0; j < bytes; j++)
            out[j] = U8(base[j] + difference[j]);
      }
   }
   return true;
}
