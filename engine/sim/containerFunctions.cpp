// The container script functions: box emptiness, radius search and ray
// casts over the server container.
#include "collision/collision.h"
#include "collision/earlyOutPolyList.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "platform/platformString.h"
#include "sim/container.h"
#include "sim/sceneObject.h"

#include <cstdlib>

namespace
{
   // Fields missing from the text keep their 0, so "1 2" gives (1, 2, 0).
   Point3F scanPoint(const char *text)
   {
      Point3F p(0, 0, 0);
      strScan(text, "%g %g %g", &p.x, &p.y, &p.z);
      return p;
   }

   // Text without a leading number gives 0, a mask that matches nothing; "-1" gives all 32 bits.
   U32 scanMask(const char *text)
   {
      return U32(std::atoi(text));
   }
}

ConsoleFunctionGroupBegin(Containers, "Functions for ray casting and spatial queries.\n\n@note These only work server-side.");

// Script argument counts include the function's own name, so 4 to 6 means three to five arguments,
// from argv[1] on. With no callback, gatherPolys asks each matching object for its polys, so an
// object that overlaps the box but adds none still leaves it empty.
ConsoleFunction(containerBoxEmpty, bool, 4, 6,
                "(bitset mask, Point3F center, float xRadius, float yRadius, float zRadius)"
                "See if any objects of given types are present in box of given extent.\n\n"
                "@note Extent parameter is last since only one radius is often needed. If one radius is "
                "provided, the yRadius and zRadius are assumed to be the same. If two are given, zRadius "
                "is assumed to be the same as xRadius.\n\n"
                "@param  mask    Indicates the type of objects we are checking against.\n"
                "@param  center  Center of box.\n"
                "@param  xRadius See above.\n"
                "@param  yRadius See above.\n"
                "@param  zRadius See above.")
{
   U32 mask = scanMask(argv[1]);
   Point3F center = scanPoint(argv[2]);
   F32 xRadius = F32(std::atof(argv[3]));
   F32 yRadius = argc > 4 ? F32(std::atof(argv[4])) : xRadius;
   F32 zRadius = argc > 5 ? F32(std::atof(argv[5])) : xRadius;
   Box3F box(center.x - xRadius, center.y - yRadius, center.z - zRadius, center.x + xRadius,
             center.y + yRadius, center.z + zRadius);

   EarlyOutPolyList list;
   list.setClipBox(box);
   return !gServerContainer.gatherPolys(box, mask, &list, nullptr, nullptr);
}

// The container holds a single search, so starting one discards the results of any other still
// being read, including an outer loop's.
ConsoleFunction(initContainerRadiusSearch, void, 4, 4,
                "(Point3F pos, float radius, bitset mask)"
                "Start a search for items within radius of pos, filtering by bitset mask.")
{
   Point3F center = scanPoint(argv[1]);
   F32 radius = F32(std::atof(argv[2]));
   gServerContainer.startRadiusSearch(center, radius, scanMask(argv[3]));
}

// Hands out ids nearest center first; 0 marks the end and can stop a script's loop.
ConsoleFunction(containerSearchNext, S32, 1, 1, "Get next item from a search started with initContainerRadiusSearch.")
{
   return S32(gServerContainer.nextSearchResult());
}

// Refers to the item last returned by containerSearchNext, so it is 0 until that has been called.
ConsoleFunction(containerSearchCurrDist, F32, 1, 1,
                "Get distance of the center of the current item from the center of the current "
                "initContainerRadiusSearch.")
{
   return gServerContainer.currentSearchDistance();
}

ConsoleFunction(containerSearchCurrRadiusDist, F32, 1, 1,
                "Get the distance of the closest point of the current item from the center of the current "
                "initContainerRadiusSearch.")
{
   return gServerContainer.currentSearchRadiusDistance();
}

ConsoleFunction(containerRayCast, const char *, 4, 5,
                "( Point3F start, Point3F end, bitset mask, SceneObject exempt=NULL )"
                "Cast a ray from start to end, checking for collision against items matching mask.\n\n"
                "If exempt is specified, then it is temporarily excluded from collision checks (For "
                "instance, you might want to exclude the player if said player was firing a weapon.)\n"
                "@returns A string containing either null, if nothing was struck, or these fields:\n"
                "            - The ID of the object that was struck.\n"
                "            - The x, y, z position that it was struck.\n"
                "            - The x, y, z of the normal of the face that was struck.")
{
   Point3F start = scanPoint(argv[1]);
   Point3F end = scanPoint(argv[2]);
   U32 mask = scanMask(argv[3]);

   SceneObject *exempt = nullptr;
   // An argument that names nothing, or something other than a SceneObject, gives null, and the
   // cast runs with no exemption.
   if (argc > 4)
      exempt = dynamic_cast<SceneObject *>(Sim::findObject(argv[4]));
   // Suspension must bracket the cast and nothing else; no return lies between the two calls, so
   // collision is resumed on hits and misses alike.
   if (exempt)
      exempt->suspendCollision();
   RayHit hit;
   bool hits = gServerContainer.castRay(start, end, mask, &hit);
   if (exempt)
      exempt->resumeCollision();

   // hits is tested first because castRay leaves hit unwritten on a miss.
   if (!hits || !hit.object)
      return "0";
   SceneObject *object = static_cast<SceneObject *>(hit.object);
   // An id, six %g numbers of at most 12 characters, the spaces and the ending zero come to about
   // 90, well inside 256.
   const U32 size = 256;
   // The text has to outlive this call, which a local array would not.
   char *buffer = Con::allocReturnBuffer(size);
   strFormat(buffer, size, "%d %g %g %g %g %g %g", S32(object->getId()), hit.point.x, hit.point.y, hit.point.z,
             hit.normal.x, hit.normal.y, hit.normal.z);
   return buffer;
}

ConsoleFunctionGroupEnd(Containers);
