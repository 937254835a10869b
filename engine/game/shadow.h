// Shadow: the projected shadow of one shape for one light. The shape is
// drawn from the light into a one-bit mask, the mask becomes a texture, and
// the texture is projected onto the terrain and interior polygons below the
// shape, darkening them. Small or distant shapes (and detail settings that
// ask for it) use one shared round blob texture instead of a mask.
//
// The lighting system keeps one Shadow per object and light and calls, each
// frame: setRadius; prepare (false: nothing to draw); when needsRender,
// clearMask, then selectDetail and renderToMask for the shape and each
// instance that shares its shadow, then uploadMask; then render.
//
// The global detail level (setGlobalDetailLevel, 0 to 1) and the quality
// preference "$pref::LightManager::qnDynamicShadowQuality" (0 to 6) choose
// mask sizes, re-render intervals and when the blob is used. Main thread
// only: the mask buffer and receiver list are shared by all shadows.
#pragma once
#include "core/tVector.h"
#include "dgl/textureManager.h"
#include "math/mathColor.h"
#include "math/mathMatrix.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class GBitmap;
class TSShapeInstance;

class Shadow
{
public:
   // One row of a quality table: the smallest projected size in pixels it
   // applies to, the re-render interval, the mask size and smoothing, or the
   // blob.
   struct QualityEntry
   {
      F32 minimumPixels;
      U32 intervalMs;
      S32 bitmapSize;
      bool smooth;
      bool blob;
   };

   Shadow();
   ~Shadow();
   Shadow(const Shadow &) = delete;
   Shadow &operator=(const Shadow &) = delete;

   // Half the diagonal of the shape's bounds under the object scale.
   void setRadius(TSShapeInstance *instance, const Point3F &scale);
   // Chooses quality and geometry for this frame; false when nothing is
   // drawn (too small, faded out, nothing below, or no radius).
   bool prepare(const Point3F &position, Point3F lightDirection, F32 shadowLength, const Point3F &scale,
                F32 distance, F32 fog, TSShapeInstance *instance);
   bool needsRender() const { return mNeedsRender; }
   void clearMask();
   // The detail the instance draws its shadow at (max -1: the global
   // maximum); made current on the instance.
   S32 selectDetail(TSShapeInstance *instance, F32 distance, F32 scaleFactor, S32 max = -1);
   void renderToMask(TSShapeInstance *instance, const MatrixF &transform, const Point3F &position,
                     const Point3F &scale);
   void uploadMask();
   void render();

   // The light's shadow strength, 0 to 1 (the lighting system's).
   void setShadowStrength(F32 strength) { mShadowStrength = strength; }

   bool useBlob = false;
   bool noAnimate = false;
   bool noMove = false;

   F32 getRadius() const { return mRadius; }
   const GBitmap *getBitmap() const { return mBitmap; }
   S32 getBitmapSize() const { return mBitmapSize; }
   U32 getPolyCount() const { return mPolys.size(); }
   const Vector<ColorF> &getColors() const { return mColors; }
   const MatrixF &getLightToWorld() const { return mLightToWorld; }
   S32 getQualityIndex() const { return mQualityIndex; }
   // The entry of the current table for a projected size.
   const QualityEntry &qualityFor(F32 pixels) const;

   // Global detail: L and the values it sets.
   static void setGlobalDetailLevel(F32 level);
   static F32 getGlobalDetailLevel();
   static F32 getShapeDetailScale();
   static S32 getMaxShadowDetail();
   static S32 getMinShadowPixels();
   static F32 getBendFactor();
   static F32 getLengthFactor();
   // Shape-based objects set their fade here while they draw.
   static void setFadeAlpha(F32 alpha);
   static S32 getLivingCount();
   // The shared mask (bitmapSize rows of bitmapSize / 32 words).
   static const Vector<U32> &getMask();

private:
   struct ReceiverPoly
   {
      U32 vertexStart;
      U32 vertexCount;
   };

   void chooseTables();
   /// Frees the mask bitmap and its texture.
   void releaseMask();
   void buildReceivers(F32 size, F32 length, const Point3F &direction, const Point3F &position);

   GBitmap *mBitmap = nullptr;
   TextureRef mTexture;
   F32 mRadius = 0.0f;
   F32 mInvLength = 1.0f;
   MatrixF mLightToWorld;
   MatrixF mWorldToLight;
   Vector<ReceiverPoly> mPolys;
   Vector<Point3F> mPoints;
   Vector<Point2F> mTexCoords;
   Vector<ColorF> mColors;
   S32 mBitmapSize = 0;
   S32 mSmoothing = 0;
   U32 mLastRenderTime = 0;
   bool mNeedsRender = false;
   S32 mQualityIndex = -1;
   F32 mShadowStrength = 1.0f;
};
