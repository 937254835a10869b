// MirrorSubObject: a set of consecutive surfaces of one detail level of an
// interior that reflect the scene (sub-object key 1).
//
// Its plane is the plane of its first surface. Mirrors never travel over the
// network: every instance clones its own from the interior's templates, and
// only clones (which have an owner) render. A visible mirror registers a
// transform portal: the scene graph draws the scene again, reflected about
// the mirror's plane, into the mirror's pixels only (the stencil buffer
// marks them), and the mirror's surfaces are then drawn over the reflection
// with their texture, lightmap and opacity. Mirror surfaces belong to no
// zone's surface list, so the building itself never draws them, and their
// outlines wind clockwise seen from the front, as portal polygons do (the
// frustum fitting sees no other).
#pragma once
#include "interior/interiorSubObject.h"
#include "math/mathPlane.h"

class Interior;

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
   // Null for a camera (interior space) not at least 0.005 in front of the
   // plane; else the image, with the portal registered in the mirror's
   // scene zone.
   SceneRenderImage *prepSubObjectRenderImage(SceneState *state, const Point3F &camera) override;
   bool dependsOnDetailLevel() const override { return true; }
   U32 getZone() const override { return zone; }
   void ownerTransformChanged() override { computeReflection(); }
   InteriorSubObject *cloneForInstance(InteriorInstance *instance) const override;

   // The portal: the view and the camera reflected, the frustum of the
   // mirror's outlines, and the stencilled passes around the reflected
   // scene.
   void portalTransformView(U32 portal, const MatrixF &in, MatrixF &out) override;
   void portalTransformPoint(U32 portal, Point3F &point) override;
   bool portalComputeFrustum(U32 portal, const F64 *oldFrustum, F64 nearPlane, F64 farPlane,
                             const RectI &oldViewport, F64 *newFrustum, RectI &newViewport, bool flip) override;
   void portalOpen(U32 portal, SceneState *newState, SceneState *parentState) override;
   void portalClose(U32 portal, SceneState *newState, SceneState *parentState) override;
   void portalGetPlane(U32 portal, Plane3F &plane) override;
   // The image draws nothing itself: the portal's passes draw the mirror.
   void renderObject(SceneState *, SceneRenderImage *) override {}

   // reflection := the world-space reflection about the mirror's plane.
   void computeReflection();
   // The owner's level of the mirror, or null (no owner, no such level).
   Interior *getInterior() const;
   // The mirror's plane in interior space, (0, 0, 1, 0) without surfaces.
   Plane3F getLocalPlane() const;
   // The scene zone the mirror is seen through.
   S32 getSceneZone() const;
   // How many times mirrors cleared the stencil buffer: once in a frame
   // however many mirrors it shows.
   static U32 getStencilClearCount();

   U32 detailLevel;
   U32 zone;
   F32 opacity;
   Point3F centroid;
   U32 surfaceCount;
   U32 surfaceStart;
   bool reflectionReady;
   MatrixF reflection;

private:
   // The owner's placement (transform, then scale) on the GL modelview and
   // the level's vertices as the vertex array; false (nothing pushed)
   // without a level to draw.
   bool beginSurfaceDraw(Interior *&interior);
   void drawSurfaces(const Interior &interior, bool lightmapPlanes) const;
};
