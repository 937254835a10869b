// GuiTerrPreviewCtrl: a tiling 2D preview of a terrain texture (the
// terraformer's height or colour image) scrolled to follow the control
// camera, with crosses at the world origin, fading corners of the repeating
// terrain tile and a red wedge for the camera's heading.
//
// Invariants a caller must know:
// - Script pans the view with a root (the pan so far) and an origin (the pan
//   in progress), both in world units; script y values are negated: the
//   control keeps -y and hands y back negated again.
// - The preview tile is 256 x the "squareSize" of the TerrainBlock named
//   "Terrain" world units wide (2048 without one).
// - It redraws every frame, as the camera it follows moves.
#pragma once
#include "dgl/textureManager.h"
#include "gui/core/guiControl.h"
#include "math/mathPoint.h"

class GuiTerrPreviewCtrl : public GuiControl
{
   DeclareConsoleClass(GuiTerrPreviewCtrl, GuiControl);

public:
   GuiTerrPreviewCtrl();
   static void declareFields() { Parent::declareFields(); }

   bool onWake() override;
   void onSleep() override;
   void beforeRender() override;
   void render(Point2I offset, const RectI &updateRect) override;

   // Holds the texture (releasing the one held before).
   void setBitmap(const TextureRef &texture) { mTexture = texture; }
   const TextureRef &getBitmap() const { return mTexture; }

   void reset();
   void setRoot();
   // Script-facing values: y as script sees it.
   Point2F getRoot() const { return Point2F(mRoot.x, negate(mRoot.y)); }
   Point2F getOrigin() const { return Point2F(mOrigin.x, negate(mOrigin.y)); }
   void setOrigin(const Point2F &origin) { mOrigin.set(origin.x, negate(origin.y)); }
   void setValues(const Point2F &root, const Point2F &origin);

   // Each component brought into 0..terrain size.
   Point2F wrap(const Point2F &point) const;
   Point2F worldToTexture(const Point2F &point) const;
   Point2F worldToCtrl(const Point2F &point) const;
   F32 getTerrainSize() const { return mTerrainSize; }
   // 256 x the mission terrain's square size, 2048 without one.
   static F32 currentTerrainSize();

private:
   // -y without a negative zero, which script would print as "-0".
   static F32 negate(F32 y) { return 0.0f - y; }
   void renderMarkers(Point2I offset);

   TextureRef mTexture;
   Point2F mRoot;
   Point2F mOrigin;
   Point2F mCentreOffset;
   Point2F mCamera;
   Point2F mHeading;
   F32 mTerrainSize;
};
