// One of the sky's cloud layers: a 5 x 5 grid of points under the sky box's
// top, domed from its edge up to its centre, its texture scrolling along the
// wind and fading out toward the horizon; during a cloud storm a soft front
// sweeps across it and the layer then fades fully in (show) or out to its
// sweep alpha (hide).
//
// Invariants a caller must know:
// - The sky radius and the cloud storm state are shared by every layer
//   (one sky per mission); the sky sets the radius before calcPoints.
// - Texture offsets stay in (-1, 1) however long the layer scrolls.
// - Main thread only.
#pragma once
#include "dgl/textureManager.h"
#include "math/mathPlane.h"
#include "math/mathPoint.h"
#include "platform/types.h"

class CloudLayer
{
public:
   enum
   {
      GridSize = 5,
      Points = GridSize * GridSize,
      MaxClipPoints = 128,
   };

   /// A point of a clipped cell.
   struct ClipVertex
   {
      Point3F point;
      Point2F texCoord;
      F32 alpha;
      F32 stormAlpha;
   };

   CloudLayer();

   void setHeights(F32 centre, F32 inner, F32 edge);
   void setSpeed(const Point2F &speed) { mSpeed = speed; }
   const Point2F &getSpeed() const { return mSpeed; }
   void setTexture(const TextureRef &texture) { mTexture = texture; }
   const TextureRef &getTexture() const { return mTexture; }

   /// The grid for the current sky radius, its corners pulled in, and the
   /// base alphas.
   void calcPoints();
   void calcAlpha();
   /// Scrolls the texture by ticks x speed.
   void updateCoords(F32 ticks);
   /// Draws the layer clipped to the planes (camera-centred space); false
   /// when it drew nothing (no texture, or a storm has not reached it).
   bool render(U32 time, U32 index, U32 layerCount, const Plane3F *planes, U32 numPlanes);

   // Storm clouds ------------------------------------------------------------
   static void startStorm(U32 state);
   void setupStorm(F32 sweepSpeed, F32 fadeRate);
   void updateStorm(F32 ticks);
   void updateStormAlpha(F32 ticks);

   /// Clips the polygon, keeping the front side of the plane (epsilon
   /// 0.005); new points interpolate every attribute. At most MaxClipPoints.
   static void clipToPlane(ClipVertex *points, U32 &numPoints, const Plane3F &plane);

   const Point3F &getPoint(U32 i) const { return mPoints[i]; }
   F32 getAlpha(U32 i) const { return mAlpha[i]; }
   F32 getStormAlpha(U32 i) const { return mStormAlpha[i]; }
   F32 getSweepAlpha(U32 i) const { return mSweepAlpha[i]; }
   const Point2F &getOffset() const { return mOffset; }
   const Point2F &getTexCoord(U32 i) const { return mTexCoords[i]; }
   const Point2F &getStormPosition() const { return mStormPosition; }
   const Point2F &getStormVelocity() const { return mStormVelocity; }

   static F32 smRadius;
   static bool smStormActive;
   static S32 smStormLayer;
   static S32 smStormState;
   static bool smFadeIn;
   static bool smFadeOut;
   static F32 smFadeRate;
   static S32 smLayerCount;
   static char smSweepAxis;
   /// Back to the start-up state (a new mission's sky).
   static void resetStorm();

private:
   Point3F mPoints[Points];
   F32 mAlpha[Points];
   Point2F mTexCoords[Points];
   Point2F mSpeed;
   F32 mHeights[3];   ///< centre, inner, edge as fractions of the radius
   F32 mLastTime;
   F32 mTicks;
   Point2F mOffset;
   Point2F mTextureScale;
   Point2F mStormPosition;
   Point2F mStormVelocity;
   F32 mStormAlpha[Points];
   F32 mSweepAlpha[Points];
   TextureRef mTexture;
};
