// DemoQuad: a flat coloured rectangle that the demonstration game places in
// the client's world to show the scene drawing until real objects (shapes,
// terrain, interiors) exist. It lies in its object's x-z plane, "size"
// wide and high, facing along y; "color" with an alpha below 255 makes it
// translucent, sorted by its nearest point to the camera. "ground" makes an
// opaque quad draw before every other opaque image (as terrain does), since
// opaque images draw in sort order, and, set before it is added, gives it
// global bounds, as a terrain has: the scene culls it nowhere, so a terrain
// that draws nothing over its plain (or the ambient demo's hidden ground)
// does not hide it.
//
// A quad belongs to the client side only (it is its own ghost): it enters
// the client container and scene graph when registered.
#pragma once
#include "math/mathColor.h"
#include "sim/sceneObject.h"

class DemoQuad : public SceneObject
{
   DeclareConsoleClass(DemoQuad, SceneObject);

public:
   DemoQuad();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   void setQuad(const Point2F &size, const ColorI &color);
   bool isTranslucent() const { return mColor.alpha < 255; }
   /// Images drawn since start-up (every quad).
   static U32 smRenderCount;

private:
   void updateBox();

   Point2F mSize;
   ColorI mColor;
   bool mGround;
};
