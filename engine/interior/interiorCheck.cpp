// The reference check that ends the read of a detail level: every index the
// file stores is tested against the list it names, so that users of a loaded
// interior index its lists without tests of their own. The first bad one is
// reported by list, record and value, and refuses the level.
#include "interior/interior.h"

#include "console/console.h"
#include "constructor/constructorSimpleMesh.h"
#include "dgl/gBitmap.h"
#include "dgl/materialList.h"

#include <initializer_list>

namespace
{
   // Returns false in every case, so a check can be written as "condition || refuse(...)" and the
   // report is made only when the condition fails.
   bool refuse(const char *list, U32 index, const char *what, U64 value, U32 limit)
   {
      Con::printError("Interior::read: %s %u names %s %llu beyond its %u.", list, index, what,
                      (unsigned long long)value, limit);
      return false;
   }

   // A run [start, start + count) inside a list of size entries.
   bool runFits(U64 start, U64 count, U32 size)
   {
      // The sum is taken in 64 bits. In 32 bits a start of 0xFFFFFFFF with a count of 2 would wrap
      // to 1 and seem to fit. An empty run may start right at the end of the list, so start 10
      // with count 0 passes for a list of 10.
      return start + count <= size;
   }

   // Reports the end of the run, start + count, and not its start, because the end is what passes
   // the limit.
   bool checkRun(const char *list, U32 index, const char *what, U64 start, U64 count, U32 size)
   {
      return runFits(start, count, size) || refuse(list, index, what, start + count, size);
   }

   // Unlike the end of a run, an index must be strictly below the size, so an empty list refuses
   // every index.
   bool checkIndex(const char *list, U32 index, const char *what, U64 value, U32 size)
   {
      return value < size || refuse(list, index, what, value, size);
   }

   // The flip bit is masked off first. It tells which way the plane faces and is no part of the
   // index, so leaving it in would refuse valid flipped references.
   bool checkPlane(const char *list, U32 index, U16 planeRef, U32 planeCount)
   {
      return checkIndex(list, index, "plane", planeRef & Interior::PlaneIndexMask, planeCount);
   }

   // Tests the contents of a whole list at once. Together with a run check on the records that
   // point into the list, this covers every element those records can reach, and the values need
   // no second test per record.
   template <class T>
   bool checkAll(const char *list, const char *what, const Vector<T> &values, U32 size)
   {
      for (U32 i = 0; i < values.size(); i++)
         if (!checkIndex(list, i, what, values[i], size))
            return false;
      return true;
   }

   // One bit of the reference selects the list it points into, so the same number can be valid as
   // a hidden surface and out of range as an ordinary one. The bit has to be cleared before the
   // index is compared.
   bool checkSurfaceRef(const char *list, U32 index, U32 ref, U32 surfaceCount, U32 hiddenCount)
   {
      if (ref & Interior::HiddenSurfaceBit)
         return checkIndex(list, index, "hidden surface", ref & ~Interior::HiddenSurfaceBit, hiddenCount);
      return checkIndex(list, index, "surface", ref, surfaceCount);
   }

   // Serves both the interior's own hulls and the vehicle hulls, which is why the lists come in as
   // parameters. It bounds only where each hull points; the callers test the values inside those
   // lists.
   bool checkHulls(const Vector<Interior::ConvexHull> &hulls, const Vector<U32> &points,
                   const Vector<U32> &featureOffsets, const Vector<U32> &surfaceRefs, const Vector<U16> &planeRefs,
                   const Vector<U16> &polyPlaneRefs, const Vector<U32> &polyPointRefs,
                   const Vector<U8> &polyStrings)
   {
      for (U32 i = 0; i < hulls.size(); i++)
      {
         const Interior::ConvexHull &hull = hulls[i];
         // pointStart and pointCount are tested against two lists because the feature offsets run
         // parallel to the hull points. The last four runs are passed a count of 0, so only their
         // start is bounded, and a start equal to the list size is accepted.
         if (!checkRun("convex hull", i, "hull point", hull.pointStart, hull.pointCount, points.size()) ||
             !checkRun("convex hull", i, "hull feature offset", hull.pointStart, hull.pointCount,
                       featureOffsets.size()) ||
             !checkRun("convex hull", i, "hull surface", hull.surfaceStart, hull.surfaceCount, surfaceRefs.size()) ||
             !checkRun("convex hull", i, "hull plane", hull.planeStart, 0, planeRefs.size()) ||
             !checkRun("convex hull", i, "poly plane", hull.polyPlaneStart, 0, polyPlaneRefs.size()) ||
             !checkRun("convex hull", i, "poly point", hull.polyPointStart, 0, polyPointRefs.size()) ||
             !checkRun("convex hull", i, "poly string byte", hull.polyStringStart, 0, polyStrings.size()))
            return false;
      }
      return true;
   }

   // The BSP from node 0 reaches no node twice along one path (no cycle),
   // and its children and leaves name what exists.
   bool checkBsp(const Interior &interior)
   {
      const U32 count = interior.bspNodes.size();
      // This pass covers every node, including those the root does not reach. The walk after it
      // uses child numbers as indices without testing them, so it has to come second.
      for (U32 i = 0; i < count; i++)
      {
         const Interior::BspNode &node = interior.bspNodes[i];
         if (!checkPlane("BSP node", i, node.planeRef, interior.planes.size()))
            return false;
         for (U16 child : {node.front, node.back})
         {
            // Without the leaf bit the child is a node number. With it, the remaining bits name a
            // solid leaf or a zone, depending on the solid bit.
            if (!(child & Interior::LeafBit))
            {
               if (!checkIndex("BSP node", i, "BSP node", child, count))
                  return false;
               continue;
            }
            const U32 leaf = child & Interior::LeafIndexMask;
            if (child & Interior::SolidLeafBit)
            {
               if (!checkIndex("BSP node", i, "solid leaf", leaf, interior.solidLeaves.size()))
                  return false;
            }
            else if (leaf != Interior::NoZone && !checkIndex("BSP node", i, "zone", leaf, interior.zones.size()))
               return false;
         }
      }
      if (count == 0)
         return true;
      // Depth-first walk, 0 unvisited, 1 on the current path, 2 done.
      Vector<U8> state;
      // A Vector on the heap holds the path in place of recursion, so a long chain of nodes in the
      // file cannot exhaust the call stack.
      state.resize(count);
      for (U8 &value : state)
         value = 0;
      struct Step
      {
         U16 node;
         U8 child;
      };
      Vector<Step> path;
      path.pushBack({0, 0});
      state[0] = 1;
      while (!path.empty())
      {
         Step &step = path.last();
         // child counts the branches already taken: 0 goes to the front, 1 to the back, and 2
         // means both are finished. Only then does the node leave the path and become done.
         if (step.child == 2)
         {
            state[step.node] = 2;
            path.popBack();
            continue;
         }
         const Interior::BspNode &node = interior.bspNodes[step.node];
         const U16 child = step.child++ == 0 ? node.front : node.back;
         // The leaf bit must be tested first, since a leaf reference is no index into state. A
         // done node is skipped, so a subtree shared by two parents is accepted and walked only
         // once.
         if (child & Interior::LeafBit || state[child] == 2)
            continue;
         // A child still on the current path closes a loop. If node 0 leads to 3 and 3 leads back
         // to 0, state[0] is still 1 when 3 is examined.
         if (state[child] == 1)
         {
            Con::printError("Interior::read: BSP node %u leads back to node %u.", step.node, child);
            return false;
         }
         state[child] = 1;
         // pushBack may move the path's storage and leave step dangling, so step is not used after
         // this and is fetched again on the next round.
         path.pushBack({child, 0});
      }
      return true;
   }
}

bool Interior::checkReferences() const
{
   // Without a material list the count is 0, and the first surface is then refused for its
   // material.
   const U32 planeCount = planes.size(), vertexCount = vertices.size(), surfaceCount = surfaces.size();
   const U32 hiddenCount = hiddenSurfaces.size(), materialCount = materialList ? materialList->size() : 0;
   // The surface loop below reads both lightmap lists with the surface's own index, so their
   // lengths have to match before it runs.
   if (normalLightmapOf.size() != surfaceCount || alarmLightmapOf.size() != surfaceCount)
   {
      Con::printError("Interior::read: %u surfaces have %u normal and %u alarm lightmap entries.", surfaceCount,
                      normalLightmapOf.size(), alarmLightmapOf.size());
      return false;
   }
   if (!checkAll("winding", "vertex", windings, vertexCount))
      return false;
   for (U32 i = 0; i < windingRuns.size(); i++)
      if (!checkRun("winding run", i, "winding", windingRuns[i].start, windingRuns[i].count, windings.size()))
         return false;

   for (U32 i = 0; i < surfaceCount; i++)
   {
      const Surface &surface = surfaces[i];
      if (!checkRun("surface", i, "winding", surface.windingStart, surface.windingCount, windings.size()) ||
          !checkPlane("surface", i, surface.planeRef, planeCount) ||
          !checkIndex("surface", i, "material", surface.textureIndex, materialCount) ||
          !checkIndex("surface", i, "texGen", surface.texGenIndex, texGens.size()) ||
          !checkRun("surface", i, "light state entry", surface.lightInfoStart, surface.lightCount,
                    lightStateEntryCount))
         return false;
      for (U32 lightmap : {normalLightmapOf[i], alarmLightmapOf[i]})
      {
         // The lightmap number is tested before it is used to fetch the bitmap on the next line.
         // Both the normal and the alarm lightmap must hold the surface's rectangle: in a bitmap
         // 128 wide, x 120 with width 8 fits and x 121 does not.
         if (!checkIndex("surface", i, "lightmap", lightmap, lightmaps.size()))
            return false;
         const GBitmap &bitmap = *lightmaps[lightmap];
         if (!runFits(surface.lightmapX, surface.lightmapWidth, bitmap.getWidth()) ||
             !runFits(surface.lightmapY, surface.lightmapHeight, bitmap.getHeight()))
         {
            Con::printError("Interior::read: surface %u's lightmap rectangle (%u, %u, %u x %u) is outside lightmap "
                            "%u (%u x %u).",
                            i, surface.lightmapX, surface.lightmapY, surface.lightmapWidth, surface.lightmapHeight,
                            lightmap, bitmap.getWidth(), bitmap.getHeight());
            return false;
         }
      }
   }
   for (U32 i = 0; i < hiddenCount; i++)
      if (!checkRun("hidden surface", i, "winding", hiddenSurfaces[i].windingStart, hiddenSurfaces[i].windingCount,
                    windings.size()) ||
          !checkPlane("hidden surface", i, hiddenSurfaces[i].planeRef, planeCount))
         return false;

   for (U32 i = 0; i < solidLeaves.size(); i++)
      if (!checkRun("solid leaf", i, "solid leaf surface", solidLeaves[i].surfaceStart, solidLeaves[i].surfaceCount,
                    solidLeafSurfaceRefs.size()))
         return false;
   for (U32 i = 0; i < solidLeafSurfaceRefs.size(); i++)
      if (!checkSurfaceRef("solid leaf surface", i, solidLeafSurfaceRefs[i], surfaceCount, hiddenCount))
         return false;
   // Solid leaf and zone numbers in the tree are tested only against the sizes of their lists; the
   // records in those lists are tested by the loops around this call.
   if (!checkBsp(*this))
      return false;

   for (U32 i = 0; i < zones.size(); i++)
   {
      const Zone &zone = zones[i];
      if (!checkRun("zone", i, "zone portal", zone.portalStart, zone.portalCount, zonePortalRefs.size()) ||
          !checkRun("zone", i, "zone surface", zone.surfaceStart, zone.surfaceCount, zoneSurfaceRefs.size()) ||
          !checkRun("zone", i, "zone static mesh", zone.staticMeshStart, zone.staticMeshCount,
                    zoneStaticMeshRefs.size()))
         return false;
   }
   if (!checkAll("zone surface", "surface", zoneSurfaceRefs, surfaceCount) ||
       !checkAll("zone portal", "portal", zonePortalRefs, portals.size()) ||
       !checkAll("zone static mesh", "static mesh", zoneStaticMeshRefs, staticMeshes.size()))
      return false;
   for (U32 i = 0; i < portals.size(); i++)
   {
      const Portal &portal = portals[i];
      if (!checkPlane("portal", i, portal.planeRef, planeCount) ||
          !checkRun("portal", i, "winding run", portal.shapeStart, portal.shapeCount, windingRuns.size()) ||
          !checkIndex("portal", i, "zone", portal.frontZone, zones.size()) ||
          !checkIndex("portal", i, "zone", portal.backZone, zones.size()))
         return false;
   }

   for (U32 i = 0; i < animatedLights.size(); i++)
   {
      const AnimatedLight &light = animatedLights[i];
      if (!checkRun("animated light", i, "light key frame", light.firstKeyFrame, light.keyFrameCount,
                    lightKeyFrames.size()) ||
          !checkIndex("animated light", i, "light name byte", light.nameOffset, lightNames.size()))
         return false;
      // Being inside the list is not enough for a name, as it is read up to a zero byte. With the
      // bytes a, b, 0, c, d, offset 0 ends at the third byte, while offset 3 runs off the end and
      // is refused.
      bool terminated = false;
      for (U32 at = light.nameOffset; at < lightNames.size() && !terminated; at++)
         terminated = lightNames[at] == 0;
      if (!terminated)
      {
         Con::printError("Interior::read: animated light %u's name runs past the light names.", i);
         return false;
      }
   }
   for (U32 i = 0; i < lightKeyFrames.size(); i++)
      if (!checkRun("light key frame", i, "key frame surface", lightKeyFrames[i].firstSurface,
                    lightKeyFrames[i].surfaceCount, keyFrameSurfaces.size()))
         return false;
   for (U32 i = 0; i < keyFrameSurfaces.size(); i++)
   {
      const KeyFrameSurface &entry = keyFrameSurfaces[i];
      if (!checkIndex("key frame surface", i, "surface", entry.surfaceIndex, surfaceCount) ||
          !checkIndex("key frame surface", i, "light state entry", entry.entryIndex, lightStateEntryCount))
         return false;
      // Safe to index only because surfaceIndex was tested just above. The surface supplies the
      // size of the intensity map.
      const Surface &surface = surfaces[entry.surfaceIndex];
      // The map takes one byte per lightmap texel, so a 16 x 8 rectangle needs 128 bytes from
      // mapOffset. The product is formed in 64 bits so that it cannot wrap, and an entry marked
      // NoIntensityMap has no bytes to test.
      if (entry.mapOffset != NoIntensityMap &&
          !checkRun("key frame surface", i, "intensity map byte", entry.mapOffset,
                    U64(surface.lightmapWidth) * surface.lightmapHeight, intensityMaps.size()))
         return false;
   }

   if (!checkHulls(convexHulls, hullPoints, hullFeatureOffsets, hullSurfaceRefs, hullPlaneRefs, polyPlaneRefs,
                   polyPointRefs, polyStrings) ||
       !checkAll("hull point", "vertex", hullPoints, vertexCount) ||
       !checkAll("hull feature offset", "hull feature string byte", hullFeatureOffsets, hullFeatureStrings.size()))
      return false;
   for (U32 i = 0; i < hullSurfaceRefs.size(); i++)
      if (!checkSurfaceRef("hull surface", i, hullSurfaceRefs[i], surfaceCount, hiddenCount))
         return false;
   for (U32 i = 0; i < hullPlaneRefs.size(); i++)
      if (!checkPlane("hull plane", i, hullPlaneRefs[i], planeCount))
         return false;
   for (U32 i = 0; i < polyPlaneRefs.size(); i++)
      if (!checkPlane("poly plane", i, polyPlaneRefs[i], planeCount))
         return false;
   if (!checkAll("poly point", "vertex", polyPointRefs, vertexCount))
      return false;
   // The grid has a fixed number of cells, so each is tested without comparing a size first. An
   // empty cell passes as long as its start is not past the end of the list.
   for (U32 i = 0; i < HullGridCells; i++)
      if (!checkRun("hull grid cell", i, "hull grid", hullGrid[i].start, hullGrid[i].count, hullGridRefs.size()))
         return false;
   if (!checkAll("hull grid", "convex hull", hullGridRefs, convexHulls.size()))
      return false;

   for (U32 i = 0; i < staticMeshes.size(); i++)
      if (!staticMeshes[i]->checkReferences(i))
         return false;
   // The casts turn a negative number into a huge one, so -1 becomes 4294967295 and fails the same
   // upper limit.
   for (U32 i = 0; i < tangentFrames.size(); i++)
      if (!checkIndex("tangent frame", i, "frame normal", U32(tangentFrames[i].tangent), frameNormals.size()) ||
          !checkIndex("tangent frame", i, "frame normal", U32(tangentFrames[i].normal), frameNormals.size()) ||
          !checkIndex("tangent frame", i, "frame normal", U32(tangentFrames[i].binormal), frameNormals.size()))
         return false;
   return checkAll("tangent frame ref", "tangent frame", tangentFrameRefs, tangentFrames.size());
}

// The vehicle lists are tested apart from checkReferences, so a level that carries them needs both
// calls. A hull surface without the hidden bit is still measured against the level's ordinary
// surfaces.
bool Interior::checkVehicleReferences() const
{
   // These counts are those of the vehicle lists. A vehicle plane reference indexes vehiclePlanes
   // and says nothing about the interior's own planes.
   const U32 planeCount = vehiclePlanes.size(), hiddenCount = vehicleHiddenSurfaces.size();
   if (!checkHulls(vehicleConvexHulls, vehicleHullPoints, vehicleHullFeatureOffsets, vehicleHullSurfaceRefs,
                   vehicleHullPlaneRefs, vehiclePolyPlaneRefs, vehiclePolyPointRefs, vehiclePolyStrings) ||
       !checkAll("vehicle hull point", "vehicle vertex", vehicleHullPoints, vehicleVertices.size()) ||
       !checkAll("vehicle hull feature offset", "vehicle hull feature string byte", vehicleHullFeatureOffsets,
                 vehicleHullFeatureStrings.size()) ||
       !checkAll("vehicle poly point", "vehicle vertex", vehiclePolyPointRefs, vehicleVertices.size()) ||
       !checkAll("vehicle winding", "vehicle vertex", vehicleWindings, vehicleVertices.size()))
      return false;
   // Vehicle hulls have only hidden surfaces of their own.
   for (U32 i = 0; i < vehicleHullSurfaceRefs.size(); i++)
      if (!checkSurfaceRef("vehicle hull surface", i, vehicleHullSurfaceRefs[i], surfaces.size(), hiddenCount))
         return false;
   for (U32 i = 0; i < vehicleHullPlaneRefs.size(); i++)
      if (!checkPlane("vehicle hull plane", i, vehicleHullPlaneRefs[i], planeCount))
         return false;
   for (U32 i = 0; i < vehiclePolyPlaneRefs.size(); i++)
      if (!checkPlane("vehicle poly plane", i, vehiclePolyPlaneRefs[i], planeCount))
         return false;
   for (U32 i = 0; i < hiddenCount; i++)
      if (!checkRun("vehicle hidden surface", i, "vehicle winding", vehicleHiddenSurfaces[i].windingStart,
                    vehicleHiddenSurfaces[i].windingCount, vehicleWindings.size()) ||
          !checkPlane("vehicle hidden surface", i, vehicleHiddenSurfaces[i].planeRef, planeCount))
         return false;
   for (U32 i = 0; i < vehicleWindingRuns.size(); i++)
      if (!checkRun("vehicle winding run", i, "vehicle winding", vehicleWindingRuns[i].start,
                    vehicleWindingRuns[i].count, vehicleWindings.size()))
         return false;
   return true;
}
