// SceneRenderImage: one drawable piece of an object, handed to the scene
// state while the object prepares to render. The state owns it from then
// on and deletes it with the frame; the object's renderObject draws it.
//
// Opaque images carry sort types 0 to 2 and draw by sort type, then sort
// key; translucent ones carry 3 to 6 and draw after them (see SceneState).
#pragma once
#include "math/mathPlane.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class SceneObject;

enum RenderSortType
{
   SortBackground = 0,          ///< the sky
   SortGround = 1,              ///< the terrain
   SortNormal = 2,              ///< the default
   SortByPoint = 3,             ///< translucent, by distance to its sort point
   SortByPlane = 4,             ///< translucent, a plane of the BSP (water surfaces)
   SortAfterTranslucent = 5,
   SortBeforeTranslucent = 6,   ///< decals
};

class SceneRenderImage
{
public:
   SceneRenderImage() = default;
   virtual ~SceneRenderImage() = default;

   SceneObject *object = nullptr;
   bool isTranslucent = false;
   /// Among point-sorted images at equal distance, drawn first.
   bool tieFirst = false;
   /// Kept for the owning object; the state does not read it.
   bool secondFlag = false;
   S32 sortType = SortNormal;
   /// Sort type 4: the plane and the four corners of the image's polygon.
   /// poly[0] is also the sort point of sort type 3.
   Plane3F plane;
   Point3F poly[4] = {};
   /// Sort type 4: plane images are ordered far first by depth.
   F32 depth = 0.0f;
   /// Squared camera distance of a point-sorted image while its leaf draws.
   F32 distance = 0.0f;
   /// Opaque: secondary order (equal keys draw together); sort type 3: the
   /// order of insertion into the BSP.
   U32 sortKey = 0;
   SceneRenderImage *nextInLeaf = nullptr;
};
