// MirrorSubObject: a set of consecutive surfaces of one detail level of an
// interior that reflect the scene (sub-object key 1).
//
// Its plane is the plane of its first surface. Mirrors never travel over the
// network: every instance clones its own from the interior's templates.
// The reflected drawing is not part of the engine yet: a mirror gives no
// render image.
#pragma once
#include "interior/interiorSubObject.h"

class MirrorSubObject : public InteriorSubObject
{
   DeclareConsoleClass(MirrorSubObject, InteriorSubObject);

public:
   enum
   {
      StreamKey = 1,
      // The scene's static-object type bit ("$TypeMasks::StaticObjectType").
      StaticObjectType = 0x1,
   };

   MirrorSubObject();

   // Body: U32 detailLevel, U32 zone, F32 opacity, U32 surfaceCount,
   // U32 surfaceStart, 3 F32 centroid; read and written only while the
   // stream is Ok.
   bool readSubObject(Stream &stream) override;
   bool writeSubObject(Stream &stream) const override;

   U32 getStreamKey() const override { return StreamKey; }
   SceneRenderImage *prepSubObjectRenderImage(SceneState *state, const Point3F &camera) override;
   bool dependsOnDetailLevel() const override { return true; }
   U32 getZone() const override { return zone; }
   void ownerTransformChanged() override { reflectionReady = false; }
   InteriorSubObject *cloneForInstance(InteriorInstance *instance) const override;

   U32 detailLevel;
   U32 zone;
   F32 opacity;
   Point3F centroid;
   U32 surfaceCount;
   U32 surfaceStart;
   bool reflectionReady;
   MatrixF reflection;
};
