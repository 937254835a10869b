/*
 * Builds a small domed grid, scrolls a texture over it and draws it cell by cell through OpenGL,
 * clipped on the CPU to the caller's planes. calcPoints must run again after the radius or the
 * heights change, because render draws the positions and base alphas it stored. Each render turns
 * elapsed time into ticks, which drive the scroll and, on the layer whose index equals
 * smStormLayer, the storm. The static members hand the storm from layer to layer, while front
 * position, velocity and alphas belong to each layer. setupStorm reads the storm state, the grid
 * and the speed, so startStorm, calcPoints and setSpeed come before it.
 */
#include "terrain/cloudLayer.h"

#include "platform/platformGL.h"

#include <cmath>

F32 CloudLayer::smRadius = 1.0f;
bool CloudLayer::smStormActive = false;
S32 CloudLayer::smStormLayer = 3;
S32 CloudLayer::smStormState = 0;
bool CloudLayer::smFadeIn = false;
bool CloudLayer::smFadeOut = false;
F32 CloudLayer::smFadeRate = 0.0f;
S32 CloudLayer::smLayerCount = 0;
char CloudLayer::smSweepAxis = 'x';

namespace
{
   // A point closer to a plane than this counts as lying on it: it is kept and starts no crossing.
   const F32 ClipEpsilon = 0.005f;

   F32 clampUnit(F32 value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }

   // The fraction of an offset that scrolls at this speed: minus its floor
   // going forward, minus its ceiling going back.
   F32 wrapOffset(F32 offset, F32 speed) { return speed >= 0.0f ? offset - std::floor(offset) : offset - std::ceil(offset); }

   CloudLayer::ClipVertex lerp(const CloudLayer::ClipVertex &a, const CloudLayer::ClipVertex &b, F32 t)
   {
      CloudLayer::ClipVertex v;
      v.point = a.point.plus(b.point.minus(a.point).times(t));
      v.texCoord.x = a.texCoord.x + (b.texCoord.x - a.texCoord.x) * t;
      v.texCoord.y = a.texCoord.y + (b.texCoord.y - a.texCoord.y) * t;
      v.alpha = a.alpha + (b.alpha - a.alpha) * t;
      v.stormAlpha = a.stormAlpha + (b.stormAlpha - a.stormAlpha) * t;
      return v;
   }
}

CloudLayer::CloudLayer()
   : mSpeed(1.0f, 1.0f), mLastTime(0.0f), mTicks(0.0f), mOffset(0.0f, 0.0f), mTextureScale(1.0f, 1.0f),
     mStormPosition(0.0f, 0.0f), mStormVelocity(0.0f, 0.0f)
{
   mHeights[0] = 0.5f;
   mHeights[1] = 0.45f;
   mHeights[2] = 0.4f;
   for (U32 i = 0; i < Points; i++)
   {
      mPoints[i].set(0, 0, 0);
      mAlpha[i] = 0.0f;
      mTexCoords[i].set(0, 0);
      mStormAlpha[i] = 1.0f;
      mSweepAlpha[i] = 0.0f;
   }
}

// The sky radius and each layer's own storm alphas, position and velocity are left as they are.
void CloudLayer::resetStorm()
{
   smStormActive = false;
   smStormLayer = 3;
   smStormState = 0;
   smFadeIn = smFadeOut = false;
   smFadeRate = 0.0f;
   smLayerCount = 0;
   smSweepAxis = 'x';
}

// Takes effect at the next calcPoints, which multiplies these fractions by the radius.
void CloudLayer::setHeights(F32 centre, F32 inner, F32 edge)
{
   mHeights[0] = centre;
   mHeights[1] = inner;
   mHeights[2] = edge;
}

//-----------------------------------------------------------------------------
// Geometry

void CloudLayer::calcPoints()
{
   const F32 radius = smRadius;
   const F32 spacing = radius * 0.5f;
   for (U32 i = 0; i < GridSize; i++)
      for (U32 j = 0; j < GridSize; j++)
      {
         const bool outer = i == 0 || j == 0 || i == GridSize - 1 || j == GridSize - 1;
         const bool centre = i == 2 && j == 2;
         const F32 height = centre ? mHeights[0] : (outer ? mHeights[2] : mHeights[1]);
         mPoints[i * GridSize + j].set(-radius + F32(j) * spacing, radius - F32(i) * spacing, height * radius);
      }

   // Each corner becomes 2 m - p: m the middle of its two edge neighbours,
   // p its inner diagonal neighbour.
   struct Corner
   {
      U32 corner, edgeA, edgeB, inner;
   };
   const Corner corners[4] = {{0, 1, 5, 6}, {4, 3, 9, 8}, {20, 15, 21, 16}, {24, 19, 23, 18}};
   // This makes each corner cell a flat parallelogram. With radius 1 and the default heights,
   // corner 0 keeps its place at (-1, 1) and only its height changes, from 0.4 to 2 * 0.4 - 0.45 =
   // 0.35.
   for (const Corner &c : corners)
   {
      const Point3F middle = mPoints[c.edgeA].plus(mPoints[c.edgeB]).times(0.5f);
      mPoints[c.corner] = middle.times(2.0f).minus(mPoints[c.inner]);
   }
   calcAlpha();
}

void CloudLayer::calcAlpha()
{
   for (U32 i = 0; i < Points; i++)
   {
      const F32 distance = std::sqrt(mPoints[i].x * mPoints[i].x + mPoints[i].y * mPoints[i].y);
      // Full strength near the middle, then a ramp that is cut to nothing below 0.4. An inner
      // diagonal point lies 0.707 radii out and gets about 0.59; the outer ring lies at least one
      // radius out, so its alpha is 0 and the layer has no visible rim.
      F32 alpha = 1.3f - (smRadius > 0.0f ? distance / smRadius : 0.0f);
      if (alpha < 0.4f)
         alpha = 0.0f;
      else if (alpha > 0.8f)
         alpha = 1.0f;
      mAlpha[i] = alpha;
   }
}

void CloudLayer::updateCoords(F32 ticks)
{
   // Only whole units are dropped: going forward 1.25 becomes 0.25, going back -1.25 becomes
   // -0.25.
   mOffset.x = wrapOffset(mOffset.x + ticks * mSpeed.x, mSpeed.x);
   mOffset.y = wrapOffset(mOffset.y + ticks * mSpeed.y, mSpeed.y);
   for (U32 i = 0; i < GridSize; i++)
      for (U32 j = 0; j < GridSize; j++)
         mTexCoords[i * GridSize + j].set(F32(j) * mTextureScale.x + mOffset.x,
                                          F32(i) * mTextureScale.y - mOffset.y);
}

void CloudLayer::clipToPlane(ClipVertex *points, U32 &numPoints, const Plane3F &plane)
{
   const U32 count = numPoints > U32(MaxClipPoints) ? U32(MaxClipPoints) : numPoints;
   ClipVertex out[MaxClipPoints];
   F32 distance[MaxClipPoints];
   for (U32 i = 0; i < count; i++)
      distance[i] = plane.distanceTo(points[i].point);
   U32 emitted = 0;
   for (U32 i = 0; i < count && emitted < MaxClipPoints; i++)
   {
      const U32 next = (i + 1) % count;
      const F32 d0 = distance[i], d1 = distance[next];
      if (d0 >= -ClipEpsilon)
         out[emitted++] = points[i];
      // Both ends must lie beyond the epsilon on opposite sides, so d0 - d1 below is never near
      // zero. With d0 = 1 and d1 = -3 the new point sits at t = 0.25.
      const bool crosses = (d0 > ClipEpsilon && d1 < -ClipEpsilon) || (d0 < -ClipEpsilon && d1 > ClipEpsilon);
      if (crosses && emitted < MaxClipPoints)
         out[emitted++] = lerp(points[i], points[next], d0 / (d0 - d1));
   }
   // The result is built apart and copied back last, because the loop still reads the original
   // points, the first one again for the closing edge.
   for (U32 i = 0; i < emitted; i++)
      points[i] = out[i];
   numPoints = emitted;
}

//-----------------------------------------------------------------------------
// Drawing

bool CloudLayer::render(U32 time, U32 index, U32 layerCount, const Plane3F *planes, U32 numPlanes)
{
   smLayerCount = S32(layerCount);
   // One tick is 32 time units: from 1000 to 1064 gives 2. A last time of 0 means no earlier
   // render and counts as one tick. This runs before the early returns, so a layer that was held
   // back does not jump when it appears.
   mTicks = mLastTime != 0.0f ? (F32(time) - mLastTime) * 0.03125f : 1.0f;
   mLastTime = F32(time);
   if (mTexture.isNull())
      return false;
   if (smStormActive && smStormLayer < S32(index))
      return false;

   updateCoords(mTicks);
   // May move smStormLayer on, which then decides how layers rendered later in the same frame are
   // treated.
   if (smStormActive && smStormLayer == S32(index))
      updateStorm(mTicks);

   glBindTexture(GL_TEXTURE_2D, mTexture.getGLTexture());
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   for (U32 row = 0; row < GridSize - 1; row++)
      for (U32 column = 0; column < GridSize - 1; column++)
      {
         const U32 a = GridSize * row + column;
         const U32 cell[4] = {a, a + GridSize, a + GridSize + 1, a + 1};
         ClipVertex polygon[MaxClipPoints];
         U32 count = 4;
         for (U32 k = 0; k < 4; k++)
            polygon[k] = ClipVertex{mPoints[cell[k]], mTexCoords[cell[k]], mAlpha[cell[k]], mStormAlpha[cell[k]]};
         for (U32 p = 0; p < numPlanes && count > 0; p++)
            clipToPlane(polygon, count, planes[p]);
         // Clipping can leave nothing or a sliver of one or two points, which has no area to draw.
         if (count < 3)
            continue;
         glBegin(GL_TRIANGLE_FAN);
         for (U32 k = 0; k < count; k++)
         {
            // Storm alpha starts at 1, so without a storm the base alpha alone decides.
            glColor4f(1.0f, 1.0f, 1.0f, polygon[k].alpha * polygon[k].stormAlpha);
            glTexCoord2f(polygon[k].texCoord.x, polygon[k].texCoord.y);
            glVertex3f(polygon[k].point.x, polygon[k].point.y, polygon[k].point.z);
         }
         glEnd();
      }
   glDisable(GL_BLEND);
   // Also returned when the planes clipped every cell away.
   return true;
}

//-----------------------------------------------------------------------------
// Storm clouds

void CloudLayer::startStorm(U32 state)
{
   smStormActive = true;
   smStormState = S32(state);
   if (state == 2)
   {
      smFadeOut = true;
      smFadeIn = false;
      // Hiding works from the last layer down to 0, showing from 0 up. The count comes from the
      // latest render, so a layer must have been rendered before a hide starts.
      smStormLayer = smLayerCount - 1;
   }
   else
   {
      smFadeIn = smFadeOut = false;
      smStormLayer = 0;
   }
}

void CloudLayer::setupStorm(F32 sweepSpeed, F32 fadeRate)
{
   const F32 reach = 2.0f * smRadius;
   const F32 sx = mSpeed.x, sy = mSpeed.y;
   // The sweep follows the axis with the larger speed, which keeps the ratio within -1 to 1. In
   // the other branch sy cannot be zero, so its division needs no check.
   if (std::fabs(sy) <= std::fabs(sx))
   {
      smSweepAxis = 'x';
      const F32 ratio = sx != 0.0f ? sy / sx : 0.0f;
      mStormPosition.x = sx >= 0.0f ? reach : -reach;
      mStormPosition.y = ratio * mStormPosition.x;
      mStormVelocity.x = mStormPosition.x > 0.0f ? -sweepSpeed : sweepSpeed;
      mStormVelocity.y = mStormPosition.y > 0.0f ? -ratio * sweepSpeed : ratio * sweepSpeed;
   }
   else
   {
      smSweepAxis = 'y';
      const F32 ratio = sx / sy;
      mStormPosition.y = sy >= 0.0f ? -reach : reach;
      mStormPosition.x = ratio * mStormPosition.y;
      mStormVelocity.y = mStormPosition.y > 0.0f ? -sweepSpeed : sweepSpeed;
      mStormVelocity.x = mStormPosition.x > 0.0f ? -ratio * sweepSpeed : ratio * sweepSpeed;
   }
   smFadeRate = fadeRate;
   for (U32 i = 0; i < Points; i++)
   {
      const F32 length = mPoints[i].length();
      // The same value updateStormAlpha computes for a front at the origin. A fade-out that stops
      // here therefore runs on into the sweep without a jump, which is why state 2 starts at (0,
      // 0).
      mSweepAlpha[i] = clampUnit(1.0f - (smRadius > 0.0f ? length / smRadius : 0.0f));
   }
   if (smStormState == 2)
      mStormPosition.set(0.0f, 0.0f);
}

void CloudLayer::updateStorm(F32 ticks)
{
   // The front stands still while a fade is running.
   if (!smFadeIn && !smFadeOut)
   {
      mStormPosition.x += ticks * mStormVelocity.x;
      mStormPosition.y += ticks * mStormVelocity.y;
      const bool alongX = smSweepAxis == 'x';
      const F32 p = alongX ? mStormPosition.x : mStormPosition.y;
      const F32 w = alongX ? mStormVelocity.x : mStormVelocity.y;
      const F32 reach = 2.0f * smRadius;
      if (smStormState != 1)
      {
         // Beyond two radii along the sweep axis every grid point is at least one radius from the
         // front, so the layer's storm alpha has reached 0 and the next lower layer can begin its
         // fade-out. Below layer 0 the storm ends.
         if ((w > 0.0f && p > reach) || (w < 0.0f && p < -reach))
         {
            smStormLayer--;
            smStormActive = smStormLayer >= 0;
            if (smStormActive)
               smFadeOut = true;
            return;
         }
      }
      else if ((w > 0.0f && p > 0.0f) || (w < 0.0f && p < 0.0f))
         smFadeIn = true;
   }
   updateStormAlpha(ticks);
}

void CloudLayer::updateStormAlpha(F32 ticks)
{
   if (smFadeIn)
   {
      bool done = true;
      for (F32 &alpha : mStormAlpha)
      {
         alpha += ticks * smFadeRate;
         if (alpha >= 1.0f)
            alpha = 1.0f;
         else
            done = false;
      }
      if (done)
      {
         // The next layer up starts from the position its own setupStorm gave it; past the last
         // layer the storm ends and all stay shown.
         smStormLayer++;
         smStormActive = smStormLayer < smLayerCount;
         smFadeIn = false;
      }
      return;
   }
   if (smFadeOut)
   {
      bool done = true;
      for (U32 i = 0; i < Points; i++)
      {
         mStormAlpha[i] -= ticks * smFadeRate;
         // Each point stops at its own floor, and the fade ends once all have arrived. With a
         // floor of 0.5 and a rate of 0.25, a point at 1 needs two ticks.
         if (mStormAlpha[i] <= mSweepAlpha[i])
            mStormAlpha[i] = mSweepAlpha[i];
         else
            done = false;
      }
      if (done)
         smFadeOut = false;
      return;
   }
   // The front lies at height 0 while the points are domed, so even a point straight above it
   // stays below 1: 0.5 at the centre with the default heights. Only the fade-in brings the layer
   // to full alpha.
   const Point3F front(mStormPosition.x, mStormPosition.y, 0.0f);
   for (U32 i = 0; i < Points; i++)
      mStormAlpha[i] = clampUnit(1.0f - (smRadius > 0.0f ? mPoints[i].minus(front).length() / smRadius : 0.0f));
}
