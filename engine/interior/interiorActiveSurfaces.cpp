/*
 * Picks the surfaces of an interior that face the camera and works out how fog falls on them.
 * setupActivePolyList gathers the surface runs of the zones that zoneVisible accepts, merges them
 * pairwise into one list and drops the surfaces turned away. The same walk collects the
 * environment-mapped surfaces and computes fog for each vertex the first time it is met. The
 * results go into one global set that is emptied at the start and filled only after the last
 * allocation has succeeded, so an early return leaves empty lists. The camera position is compared
 * directly with planes and vertices, so it must be in interior space.
 */
#include "interior/interiorActiveSurfaces.h"

#include "console/console.h"
#include "core/scratchArena.h"
#include "interior/interior.h"
#include "interior/interiorPrefs.h"
#include "interior/zoneTraversal.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"

#include <cmath>
#include <cstring>

InteriorActiveSurfaces gInteriorActiveSurfaces = {nullptr, 0, nullptr, 0, false, nullptr};

// The output is ascending only if both inputs are. A value found in both is written once because
// both cursors move past it, but a repeat inside one input survives: {2, 5} with {5, 9} gives {2,
// 5, 9}, while {5, 5} with {5} gives {5, 5}.
U32 mergeSortedLists(const U16 *listA, U32 countA, const U16 *listB, U32 countB, U16 *out)
{
   U32 a = 0, b = 0, count = 0;
   while (a < countA && b < countB)
   {
      if (listA[a] < listB[b])
         out[count++] = listA[a++];
      else if (listB[b] < listA[a])
         out[count++] = listB[b++];
      else
      {
         out[count++] = listA[a++];
         b++;
      }
   }
   while (a < countA)
      out[count++] = listA[a++];
   while (b < countB)
      out[count++] = listB[b++];
   return count;
}

F32 FogComputer::fogAmount(const Point3F &p) const
{
   // The absolute value makes points on either side of the fog plane count as farther away than
   // the building's nearest point.
   const F32 along = distance + std::fabs(plane.distanceTo(p));
   const F32 height = mathDot(upRow, p) + translationZ - cameraHeight;
   return state->getFogAmount(along, height);
}

bool Interior::environmentMapsUsable() const
{
   return gGLState.ARBMultitexture && !Con::getVariableBool("$pref::OpenGL::disableARBMultitexture", false) &&
          InteriorPrefs::showEnvironmentMaps && environmentMapCount != 0;
}

bool Interior::usesFogCoords()
{
   return gGLState.EXTFogCoord && !Con::getVariableBool("$pref::OpenGL::disableEXTFogCoord", false) &&
          !InteriorPrefs::texturedFog;
}

namespace
{
   // Hands out raw storage without running constructors, so T has to be a plain type and entries
   // must be written before they are read. Callers treat null as a full arena and give up.
   template <typename T> T *takeScratch(U32 count)
   {
      return static_cast<T *>(ScratchArena::take(U32(count * sizeof(T))));
   }

   bool zoneVisible(const ZoneVisibilitySource &source, U32 zone)
   {
      SceneState *state = source.state;
      if (zone == 0)
         return state && source.baseZone < state->getNumZones() && state->getZoneState(source.baseZone).render;
      if (source.useTraversalResults)
         return zone < gZoneTraversal.zones.size() && gZoneTraversal.zones[zone].visible;
      // Zone 0 has its own record, so the range starts with zone 1: with zoneRangeStart 10, zone 3
      // reads record 12.
      const U32 record = source.zoneRangeStart + zone - 1;
      return state && record < state->getNumZones() && state->getZoneState(record).render;
   }

   // The point of the box nearest p.
   Point3F nearestPoint(const Box3F &box, const Point3F &p)
   {
      return Point3F(mathClampF(p.x, box.min.x, box.max.x), mathClampF(p.y, box.min.y, box.max.y),
                     mathClampF(p.z, box.min.z, box.max.z));
   }

   void clearResults()
   {
      gInteriorActiveSurfaces = InteriorActiveSurfaces{nullptr, 0, nullptr, 0, false, nullptr};
   }
}

void Interior::setupActivePolyList(const ZoneVisibilitySource &source, SceneState *state, const Point3F &cameraPosition,
                                   const Point3F &cameraForward, const Point3F &upRow, F32 translationZ,
                                   const Point3F &scale)
{
   PROFILE_SCOPE(InteriorSetupActivePolyList);
   clearResults();
   if (zones.empty() || surfaces.empty())
      return;

   // Camera side of every plane a visible zone's surfaces lie on, and the
   // visible zones' surface runs.
   U16 *planeSides = takeScratch<U16>(planes.size());
   U16 **lists = takeScratch<U16 *>(zones.size() + 1);
   U32 *listCounts = takeScratch<U32>(zones.size() + 1);
   if (!planeSides || !lists || !listCounts)
      return;
   U32 listCount = 0;
   for (U32 z = 0; z < zones.size(); z++)
   {
      const Zone &zone = zones[z];
      if (zone.surfaceCount == 0 || !zoneVisible(source, z))
         continue;
      // Only planes named by a visible zone get a side here. The facing test further down
      // therefore relies on each zone's plane run covering the planes of its surfaces.
      for (U32 i = 0; i < zone.planeCount; i++)
      {
         const U16 planeIndex = zonePlaneRefs[zone.planeStart + i] & PlaneIndexMask;
         // The stored value is the flip bit of the surfaces to reject. A camera in front of the
         // plane, or exactly on it, stores PlaneFlipBit and rejects flipped surfaces; a camera
         // behind it stores 0 and rejects unflipped ones.
         planeSides[planeIndex] = planes[planeIndex].distanceTo(cameraPosition) >= 0.0f ? U16(PlaneFlipBit) : U16(0);
      }
      U16 *list = takeScratch<U16>(zone.surfaceCount);
      if (!list)
         return;
      std::memcpy(list, &zoneSurfaceRefs[zone.surfaceStart], zone.surfaceCount * sizeof(U16));
      lists[listCount] = list;
      listCounts[listCount++] = zone.surfaceCount;
   }
   if (listCount == 0)
      return;

   {
      PROFILE_SCOPE(ISAPL_Merge);
      // Pairwise passes: each result goes behind the others, an odd last
      // list waits for the next pass.
      while (listCount > 1)
      {
         // next never runs ahead of i, so a result replaces only entries whose lists have been
         // consumed. Five lists become three, then two, then one.
         U32 next = 0;
         for (U32 i = 0; i + 1 < listCount; i += 2)
         {
            U16 *merged = takeScratch<U16>(listCounts[i] + listCounts[i + 1]);
            if (!merged)
               return;
            listCounts[next] = mergeSortedLists(lists[i], listCounts[i], lists[i + 1], listCounts[i + 1], merged);
            lists[next++] = merged;
         }
         if (listCount & 1)
         {
            lists[next] = lists[listCount - 1];
            listCounts[next++] = listCounts[listCount - 1];
         }
         listCount = next;
      }
   }
   const U16 *candidates = lists[0];
   const U32 candidateCount = listCounts[0];

   // The building's fog: the eye's distance to the box, and the fog plane
   // through the box's nearest point facing along the view.
   const Point3F nearest = nearestPoint(boundingBox, cameraPosition);
   const Point3F offset = nearest.minus(cameraPosition);
   const Point3F d(offset.x * scale.x, offset.y * scale.y, offset.z * scale.z);
   const F32 dist = d.length();
   // With the camera inside the box the nearest point is the camera itself and dist is 0, which
   // gives no direction, so the view direction takes its place.
   Point3F direction = dist > 0.0f ? d.dividedBy(dist) : cameraForward;
   if (dist == 0.0f)
      direction.normalizeIfNonZero();
   FogComputer fog;
   fog.plane.set(Point3F(direction.x / scale.x, direction.y / scale.y, direction.z / scale.z),
                 -mathDot(direction, nearest));
   fog.distance = dist;
   fog.upRow = upRow;
   fog.translationZ = translationZ;
   fog.cameraHeight = state ? state->getCameraPosition().z : 0.0f;
   fog.state = state;
   // Without a scene state this stays below the limit of fogShows, so no fog is computed and the
   // null state in fog is not used.
   F32 maxFog = -1.0f;
   if (state)
      for (U32 k = 0; k < 8; k++)
      {
         const Point3F corner((k & 1) ? boundingBox.min.x : boundingBox.max.x,
                              (k & 2) ? boundingBox.min.y : boundingBox.max.y,
                              (k & 4) ? boundingBox.min.z : boundingBox.max.z);
         const F32 amount = fog.fogAmount(corner);
         if (amount > maxFog)
            maxFog = amount;
      }

   const bool environment = environmentMapsUsable();
   U16 *surfaceList = takeScratch<U16>(surfaces.size());
   U16 *environmentList = environment ? takeScratch<U16>(surfaces.size()) : nullptr;
   if (!surfaceList || (environment && !environmentList))
      return;
   const bool fogged = fogShows(maxFog);
   const bool fogCoords = usesFogCoords();
   F32 *fogTexture = fogged && !fogCoords ? takeScratch<F32>(vertices.size() * 2) : nullptr;
   // One bit per vertex, rounded up to whole words: 33 vertices take two words, and vertex 37 is
   // bit 5 of word 1. Surfaces share vertices, and the bit saves computing the same fog again.
   U32 *vertexDone = fogged ? takeScratch<U32>((vertices.size() + 31) / 32) : nullptr;
   if (fogged && ((!fogCoords && !fogTexture) || !vertexDone))
      return;
   if (vertexDone)
      std::memset(vertexDone, 0, ((vertices.size() + 31) / 32) * sizeof(U32));

   PROFILE_SCOPE(ISAPL_Setup);
   U32 surfaceCount = 0, environmentCount = 0;
   // The fallback of 1 keeps the division by fogVisible below defined.
   const F32 fogVisible = state && state->getVisibleDistance() > 0.0f ? state->getVisibleDistance() : 1.0f;
   const F32 fogHeightBase = gClientSceneGraph ? gClientSceneGraph->getFogHeightBase() : 0.0f;
   const F32 fogHeightScale = gClientSceneGraph ? gClientSceneGraph->getFogInvHeightRange() : 1.0f;
   for (U32 c = 0; c < candidateCount; c++)
   {
      const U16 index = candidates[c];
      const Surface &surface = surfaces[index];
      if ((surface.planeRef & PlaneFlipBit) == planeSides[surface.planeRef & PlaneIndexMask])
         continue;
      surfaceList[surfaceCount++] = index;
      if (environment && surface.textureIndex < environmentMaps.size() && environmentMaps[surface.textureIndex])
         environmentList[environmentCount++] = index;
      if (!fogged)
         continue;
      for (U32 k = 0; k < surface.windingCount; k++)
      {
         const U32 v = windings[surface.windingStart + k];
         if (vertexDone[v >> 5] & (1u << (v & 31)))
            continue;
         vertexDone[v >> 5] |= 1u << (v & 31);
         const Point3F &p = vertices[v].point;
         // This writes into the interior's own vertices, so the values hold only for the camera
         // and placement of the latest call.
         if (fogCoords)
            vertices[v].spare = fog.fogAmount(p);
         else
         {
            // The coordinate falls from 1 at the eye to 0 at the visible distance. With a distance
            // of 200, a building 50 away and a vertex 30 beyond the fog plane it is (200 - 50 -
            // 30) / 200 = 0.6.
            fogTexture[v * 2] = (fogVisible - dist - fog.plane.distanceTo(p)) / fogVisible;
            fogTexture[v * 2 + 1] = (mathDot(upRow, p) + translationZ - fogHeightBase) * fogHeightScale;
         }
      }
   }
   gInteriorActiveSurfaces.surfaces = surfaceList;
   gInteriorActiveSurfaces.surfaceCount = surfaceCount;
   gInteriorActiveSurfaces.environmentSurfaces = environmentList;
   gInteriorActiveSurfaces.environmentCount = environmentCount;
   gInteriorActiveSurfaces.fog = fogged;
   gInteriorActiveSurfaces.fogTextureCoords = fogTexture;
}
