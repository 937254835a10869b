// The zone walks of a 64-zone building a frame: an 8 x 8 grid of 4 x 4
// rooms joined by doorways (2.5 x 2.5) to each neighbour, and front doors on
// the south side to the outside. The camera stands in a corner room looking
// along the diagonal; each frame runs the render walk (prepareZoneViews,
// into a scene state's zone records) and the scoping walk
// (scopeVisibleZones). Beside the figures, the anchor: the goal of 0.1 ms
// for both a frame.
#include "console/console.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "interior/interior.h"
#include "interior/zoneTraversal.h"
#include "sceneGraph/sceneState.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
   const U32 Side = 8;
   const F32 Room = 4.0f;

   U16 zoneOf(U32 x, U32 y) { return U16(1 + x + Side * y); }

   // A doorway in the plane (x = at when alongX, else y = at), centred
   // across at across, from back to front.
   void addPortal(Interior &in, bool alongX, F32 at, F32 across, U16 back, U16 front)
   {
      in.planes.pushBack(alongX ? Plane3F(1, 0, 0, -at) : Plane3F(0, 1, 0, -at));
      const U32 first = in.vertices.size();
      const F32 a0 = across - 1.25f, a1 = across + 1.25f;
      const Point3F corners[4] = {alongX ? Point3F(at, a0, 0) : Point3F(a0, at, 0),
                                  alongX ? Point3F(at, a1, 0) : Point3F(a1, at, 0),
                                  alongX ? Point3F(at, a1, 2.5f) : Point3F(a1, at, 2.5f),
                                  alongX ? Point3F(at, a0, 2.5f) : Point3F(a0, at, 2.5f)};
      for (const Point3F &p : corners)
         in.vertices.pushBack({p, 0.0f});
      Interior::WindingRun run = {in.windings.size(), 4};
      for (U32 i = 0; i < 4; i++)
         in.windings.pushBack(first + i);
      Interior::Portal portal = {};
      portal.planeRef = U16(in.planes.size() - 1);
      portal.shapeCount = 1;
      portal.shapeStart = in.windingRuns.size();
      portal.backZone = back;
      portal.frontZone = front;
      in.windingRuns.pushBack(run);
      in.portals.pushBack(portal);
   }

   void build(Interior &in)
   {
      for (U32 y = 0; y < Side; y++)
         for (U32 x = 0; x < Side; x++)
         {
            const F32 cx = (F32(x) + 0.5f) * Room, cy = (F32(y) + 0.5f) * Room;
            if (x + 1 < Side)
               addPortal(in, true, F32(x + 1) * Room, cy, zoneOf(x, y), zoneOf(x + 1, y));
            if (y + 1 < Side)
               addPortal(in, false, F32(y + 1) * Room, cx, zoneOf(x, y), zoneOf(x, y + 1));
            if (y == 0)
               addPortal(in, false, 0, cx, 0, zoneOf(x, y));
         }
      const U32 zoneCount = Side * Side + 1;
      for (U32 z = 0; z < zoneCount; z++)
      {
         Interior::Zone zone = {};
         zone.portalStart = U16(in.zonePortalRefs.size());
         for (U32 p = 0; p < in.portals.size(); p++)
            if (in.portals[p].backZone == z || in.portals[p].frontZone == z)
               in.zonePortalRefs.pushBack(U16(p));
         zone.portalCount = U16(in.zonePortalRefs.size() - zone.portalStart);
         in.zones.pushBack(zone);
      }
   }

   double secondsSince(std::chrono::steady_clock::time_point start)
   {
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   }

   template <class Frame>
   double msPerFrame(Frame frame)
   {
      U32 frames = 0;
      const auto start = std::chrono::steady_clock::now();
      do
      {
         frame();
         frames++;
      } while (secondsSince(start) < 0.5);
      return secondsSince(start) * 1000.0 / frames;
   }
}

int main()
{
   StringTable::createGlobal();
   Con::init();
   ScratchArena::init();

   Interior building;
   build(building);
   const U32 zoneCount = building.zones.size();

   // The camera in the south-west room, looking north-east (yaw 45 degrees).
   const Point3F camera(1.0f, 1.0f, 1.5f);
   MatrixF modelview;
   const F32 c = std::cos(0.785398f), s = std::sin(0.785398f);
   modelview(0, 0) = c;
   modelview(0, 1) = -s;
   modelview(1, 0) = s;
   modelview(1, 1) = c;
   MatrixF translate;
   translate.setPosition(Point3F(-camera.x, -camera.y, -camera.z));
   modelview.postMultiply(translate);
   SceneState state(nullptr, zoneCount, -1, 1, -0.75, 0.75, 1, 500, RectI(0, 0, 800, 600), camera, modelview, 0, 500,
                    ColorF(0, 0, 0, 1), 0, nullptr, TextureRef(), 1.0f);

   U32 seenByRender = 0, seenByScope = 0;
   std::unique_ptr<bool[]> seen(new bool[zoneCount]);
   const double renderMs = msPerFrame([&] {
      building.prepareZoneViews(&state, 0, 1, 1, MatrixF(), Point3F(1, 1, 1), false, true, false);
   });
   for (U32 z = 1; z < zoneCount; z++)
      seenByRender += gZoneTraversal.zones[z].visible;
   const double scopeMs = msPerFrame([&] {
      for (U32 z = 0; z < zoneCount; z++)
         seen[z] = false;
      building.scopeVisibleZones(1, camera, seen.get());
   });
   for (U32 z = 1; z < zoneCount; z++)
      seenByScope += seen[z];

   std::printf("%-52s %12s %10s\n", "walk (64-zone building)", "ms a frame", "zones seen");
   std::printf("%-52s %12.4f %10u\n", "prepareZoneViews (render walk)", renderMs, seenByRender);
   std::printf("%-52s %12.4f %10u\n", "scopeVisibleZones (scoping walk)", scopeMs, seenByScope);
   std::printf("%-52s %12.4f\n", "both", renderMs + scopeMs);
   std::printf("%-52s %12.4f\n", "anchor: the goal for both", 0.1);
   return 0;
}
