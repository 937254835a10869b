// Fuzzes the ".dif" interior reader: a whole file held in memory read through
// the resource loader, as the resource manager reads interiors found on disk.
// A resource that loads is walked along every reference the reader promises
// to have checked, so that an index it let through reads out of bounds here,
// and asked the collision queries, which walk the hulls' feature and poly
// strings.
#include "fuzzConsole.h"

#include "constructor/constructorSimpleMesh.h"
#include "collision/concretePolyList.h"
#include "collision/collision.h"
#include "collision/convexFeatureSet.h"
#include "core/memStream.h"
#include "core/scratchArena.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"
#include "interior/interior.h"
#include "interior/interiorConvex.h"
#include "interior/interiorRes.h"
#include "interior/mirrorSubObject.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace
{
   U32 walkSurfaceRef(const Interior &interior, U32 ref)
   {
      if (ref & Interior::HiddenSurfaceBit)
         return interior.hiddenSurfaces[ref & ~Interior::HiddenSurfaceBit].windingCount;
      return interior.surfaces[ref].windingCount;
   }

   U32 walk(const Interior &interior, const InteriorResource &resource)
   {
      U32 sum = 0;
      for (U32 i = 0; i < interior.surfaces.size(); i++)
      {
         const Interior::Surface &surface = interior.surfaces[i];
         for (U32 k = 0; k < surface.windingCount; k++)
            sum += U32(interior.vertices[interior.windings[surface.windingStart + k]].point.x > 0);
         sum += U32(interior.resolvePlane(surface.planeRef).d > 0);
         sum += U32(interior.texGens[surface.texGenIndex].planeS.x > 0);
         sum += interior.materialList->getMaterialName(surface.textureIndex) ? 1 : 0;
         const GBitmap &lightmap = *interior.lightmaps[interior.normalLightmapOf[i]];
         if (surface.lightmapWidth && surface.lightmapHeight)
            sum += *lightmap.getPixelAddress(surface.lightmapX + surface.lightmapWidth - 1,
                                             surface.lightmapY + surface.lightmapHeight - 1);
         sum += U32(interior.surfaceZones[i] + 1) + U32(interior.lightmapTexGens[i].planeS.d > 0);
      }
      for (const Interior::BspNode &node : interior.bspNodes)
         for (U16 child : {node.front, node.back})
            if ((child & Interior::LeafBit) && (child & Interior::SolidLeafBit))
            {
               const Interior::SolidLeaf &leaf = interior.solidLeaves[child & Interior::LeafIndexMask];
               for (U32 k = 0; k < leaf.surfaceCount; k++)
                  sum += walkSurfaceRef(interior, interior.solidLeafSurfaceRefs[leaf.surfaceStart + k]);
            }
      for (const Point3F &p : {interior.boundingBox.min, interior.boundingBox.max, interior.boundingSphereCenter})
      {
         const S32 zone = interior.findZone(p);
         if (zone >= 0)
            sum += interior.zones[U32(zone)].surfaceCount;
      }
      for (const Interior::Zone &zone : interior.zones)
      {
         for (U32 k = 0; k < zone.portalCount; k++)
         {
            const Interior::Portal &portal = interior.portals[interior.zonePortalRefs[zone.portalStart + k]];
            sum += interior.zones[portal.frontZone].flags + interior.zones[portal.backZone].flags;
            for (U32 r = 0; r < portal.shapeCount; r++)
            {
               const Interior::WindingRun &run = interior.windingRuns[portal.shapeStart + r];
               for (U32 w = 0; w < run.count; w++)
                  sum += interior.windings[run.start + w];
            }
         }
         for (U32 k = 0; k < zone.planeCount; k++)
            sum += U32(interior.planes[interior.zonePlaneRefs[zone.planeStart + k]].d > 0);
         for (U32 k = 0; k < zone.staticMeshCount; k++)
            sum += interior.staticMeshes[interior.zoneStaticMeshRefs[zone.staticMeshStart + k]]->vertices.size();
      }
      for (U32 i = 0; i < interior.animatedLights.size(); i++)
      {
         const Interior::AnimatedLight &light = interior.animatedLights[i];
         sum += interior.getLightName(i)[0];
         for (U32 k = 0; k < light.keyFrameCount; k++)
         {
            const Interior::LightKeyFrame &key = interior.lightKeyFrames[light.firstKeyFrame + k];
            for (U32 s = 0; s < key.surfaceCount; s++)
            {
               const Interior::KeyFrameSurface &entry = interior.keyFrameSurfaces[key.firstSurface + s];
               const Interior::Surface &surface = interior.surfaces[entry.surfaceIndex];
               const U32 bytes = surface.lightmapWidth * surface.lightmapHeight;
               if (entry.mapOffset != Interior::NoIntensityMap && bytes)
                  sum += interior.intensityMaps[entry.mapOffset + bytes - 1];
            }
         }
      }
      for (const Interior::ConvexHull &hull : interior.convexHulls)
      {
         for (U32 k = 0; k < hull.pointCount; k++)
         {
            sum += U32(interior.vertices[interior.hullPoints[hull.pointStart + k]].point.z > 0);
            sum += interior.hullFeatureStrings[interior.hullFeatureOffsets[hull.pointStart + k]];
         }
         for (U32 k = 0; k < hull.surfaceCount; k++)
            sum += walkSurfaceRef(interior, interior.hullSurfaceRefs[hull.surfaceStart + k]);
      }
      for (const Interior::GridCell &cell : interior.hullGrid)
         for (U32 k = 0; k < cell.count; k++)
            sum += interior.convexHulls[interior.hullGridRefs[cell.start + k]].pointCount;
      for (const ConstructorSimpleMesh *mesh : interior.staticMeshes)
         for (const MeshPrimitive &primitive : mesh->primitives)
            for (U32 k = 0; k < primitive.indexCount; k++)
            {
               const U16 index = mesh->indices[primitive.firstIndex + k];
               sum += U32(mesh->vertices[index].x + mesh->normals[index].y + mesh->diffuseCoords[index].x +
                              mesh->lightmapCoords[index].y >
                          0);
            }
      for (const InteriorSubObject *object : interior.subObjects)
         if (const MirrorSubObject *mirror = dynamic_cast<const MirrorSubObject *>(object))
         {
            const Interior &level = *resource.detailLevels[mirror->detailLevel];
            sum += level.surfaces[mirror->surfaceStart + mirror->surfaceCount - 1].windingCount;
         }
      for (const Interior::HiddenSurface &hidden : interior.vehicleHiddenSurfaces)
         for (U32 k = 0; k < hidden.windingCount; k++)
            sum += U32(interior.vehicleVertices[interior.vehicleWindings[hidden.windingStart + k]].point.x > 0);
      return sum;
   }
}

namespace
{
   U32 collide(Interior &interior)
   {
      U32 sum = 0;
      const Box3F &box = interior.boundingBox;
      RayHit hit;
      sum += interior.castRay(box.min, box.max, &hit) ? 1 : 0;
      sum += interior.castRay(box.max, box.max, &hit) ? 1 : 0;
      ConcretePolyList list;
      sum += interior.buildPolyList(&list, box, MatrixF(), Point3F(1, 1, 1)) ? 1 : 0;
      Vector<U16> zones;
      sum += interior.getZonesOfBox(box, MatrixF(), zones) ? 1 : 0;
      Vector<U32> surfaces;
      sum += interior.getSurfacesInBox(box, surfaces) ? surfaces.size() : 0;
      for (S32 main = 0; main < 2; main++)
      {
         const U32 count = main ? interior.convexHulls.size() : interior.vehicleConvexHulls.size();
         for (U32 i = 0; i < count && i < 64; i++)
         {
            InteriorConvex convex;
            convex.interior = &interior;
            convex.hullIndex = main ? S32(i) : ~S32(i);
            ConvexFeatureSet features;
            convex.getFeatures(MatrixF(), Point3F(0.3f, -0.5f, 0.8f), &features);
            ConcretePolyList hullList;
            convex.getPolyList(&hullList);
            sum += features.faces.size() + hullList.polygons.size();
         }
      }
      return sum;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::WithSimulation);
   if (!ScratchArena::isInitialized())
      ScratchArena::init();
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   InteriorResource *resource = static_cast<InteriorResource *>(constructInteriorResource(stream));
   if (resource)
   {
      U32 sum = 0;
      for (const Interior *interior : resource->detailLevels)
         sum += walk(*interior, *resource);
      for (const Interior *interior : resource->subObjectInteriors)
         sum += walk(*interior, *resource);
      if (!resource->detailLevels.empty())
         sum += collide(*resource->detailLevels[0]);
      for (const InteriorChildRecord *child : resource->children)
         sum += resource->subObjectInteriors[child->subObjectIndex]->surfaces.size();
      volatile U32 keep = sum;
      (void)keep;
      delete resource;
   }
   return 0;
}
