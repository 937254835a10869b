// The frame's active surfaces of the interior about to be drawn: the
// surfaces of the visible zones that face the camera, merged into one
// ascending list without repeats, the sub-list whose materials carry an
// environment map, and the fog of the building (Interior::setupActivePolyList
// fills them, the renderer reads them).
//
// One set serves the whole program and every call rebuilds it. The lists and
// the fog-texture coordinates live in the ScratchArena: they stay valid until
// the caller puts back the fill level it noted before the call, which it
// does after drawing. A building whose lists do not fit the arena gets empty
// lists for the frame.
#pragma once
#include "math/mathPlane.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class SceneState;

// Which zones of the interior a frame sees: zone 0 through the state's zone
// record baseZone; zone z > 0 through the zone traversal's result for z
// (useTraversalResults) or the state's record zoneRangeStart + z - 1.
struct ZoneVisibilitySource
{
   bool useTraversalResults;
   SceneState *state;
   U32 zoneRangeStart;
   U32 baseZone;
};

struct InteriorActiveSurfaces
{
   const U16 *surfaces;
   U32 surfaceCount;
   const U16 *environmentSurfaces; // empty unless environment maps are usable
   U32 environmentCount;
   bool fog; // fog reaches the building this frame
   // Texture-fog path: two coordinates per vertex (distance, height), for
   // the vertices of the listed surfaces; null otherwise. The fog-coordinate
   // path writes each vertex's `spare` instead.
   const F32 *fogTextureCoords;
};

extern InteriorActiveSurfaces gInteriorActiveSurfaces;

// Merges two ascending lists into out (room for countA + countB), writing an
// element found in both once; answers the merged count.
U32 mergeSortedLists(const U16 *listA, U32 countA, const U16 *listB, U32 countB, U16 *out);

// The fog amount of a point of the building (interior space), from the
// building's fog plane: the eye distance to the building plus the point's
// distance from the plane, and its height above the camera.
struct FogComputer
{
   Plane3F plane;          // normal = view direction / scale
   F32 distance;           // eye to the nearest point of the box
   Point3F upRow;          // third row of the object-to-world rotation
   F32 translationZ;       // the building's world height offset
   F32 cameraHeight;
   const SceneState *state;

   F32 fogAmount(const Point3F &p) const;
};

// Whether the most fog any corner of a building takes shows at all: one
// level of eight bits (1/255) or more.
inline bool fogShows(F32 maxFog)
{
   return maxFog >= 1.0f / 255.0f;
}
