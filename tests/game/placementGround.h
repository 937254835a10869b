// Test ground for the replicators' placement rays: a slab of the given kind
// (terrain, water, ...) over a rectangle of the xy plane whose top stands at
// a height with a chosen surface normal, on the client or the server. It
// counts the rays that reach it.
#pragma once
#include "collision/collision.h"
#include "sim/sceneObject.h"

#include <cmath>

class PlacementGround : public SceneObject
{
public:
   /// kind: the type mask (0x4 terrain, 0x8 interior, 0x10 water,
   /// 0x1 | 0x1000000 a static shape). slopeDegrees tilts the normal about y.
   PlacementGround(bool ghost, U32 kind, F32 height, F32 slopeDegrees = 0, F32 minX = -1000, F32 minY = -1000,
                   F32 maxX = 1000, F32 maxY = 1000)
      : mHeight(height)
   {
      if (ghost)
         mNetFlags |= IsGhost;
      mTypeMask = kind;
      const F32 radians = slopeDegrees * 3.1415927f / 180.0f;
      mNormal.set(std::sin(radians), 0, std::cos(radians));
      setObjBox(Box3F(minX, minY, height - 1, maxX, maxY, height));
      setTransform(MatrixF());
      enterScene();
   }
   ~PlacementGround() override { leaveScene(); }

   bool castRay(const Point3F &start, const Point3F &end, RayHit *hit) override
   {
      rays++;
      if (start.z < mHeight || end.z > mHeight || start.x < mObjBox.min.x || start.x > mObjBox.max.x ||
          start.y < mObjBox.min.y || start.y > mObjBox.max.y)
         return false;
      hit->t = (start.z - mHeight) / (start.z - end.z);
      hit->object = this;
      hit->normal = mNormal;
      hit->point.set(start.x, start.y, mHeight);
      return true;
   }

   U32 rays = 0;

private:
   F32 mHeight;
   Point3F mNormal;
};
