/*
 * Draws an object's shadow onto the terrain and interiors behind it along the light. setRadius
 * comes first, then prepare, which rejects shadows too small to see, picks a quality, collects the
 * receiving polygons and decides whether the silhouette must be redrawn. If mNeedsRender is set,
 * clearMask, renderToMask and uploadMask run in that order to fill this shadow's texture; render
 * then darkens the receivers with it, or with a common round blob. The mask and the receiver list
 * are shared by all shadows, so one shadow's mask must be uploaded before another's is begun.
 */
#include "game/shadow.h"

#include "collision/depthSortList.h"
#include "console/console.h"
#include "core/bitMaskRasterizer.h"
#include "dgl/dgl.h"
#include "dgl/gBitmap.h"
#include "game/gameBase.h"
#include "math/mathRoutineTable.h"
#include "platform/platformGL.h"
#include "platform/platformTime.h"
#include "sim/container.h"
#include "sim/sceneObject.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>

namespace
{
   // Receivers: terrain and interiors.
   const U32 InteriorType = 0x8;
   const U32 ReceiverTypes = GameBase::TerrainObjectType | InteriorType;
   const S32 BlobSize = 32;
   // A blob covers a square only 0.4 times as wide as a full silhouette of the same radius.
   const F32 BlobSizeFactor = 0.4f;

   // Distance, bend, shortening; held beyond the ends.
   const F32 DistanceTable[4][3] = {{0, 0, 0}, {100, 0, 0}, {500, 1, 0.5f}, {1000, 1, 0.7f}};

   typedef Shadow::QualityEntry Q;
   const Q Blob = {0, 0, 0, false, true};
   // One row per quality preference, 0 to 6, with the pixel thresholds falling from left to right.
   // qualityFor takes the first entry that fits, so that order matters, and the closing Blob
   // catches whatever is left.
   const Q QualityTables[7][4] = {
      {{130, 5, 256, true, false}, {25, 10, 128, true, false}, {5, 20, 64, true, false}, Blob},
      {{130, 10, 256, true, false}, {25, 20, 128, true, false}, {7, 50, 64, false, false}, Blob},
      {{130, 10, 128, true, false}, {25, 20, 128, true, false}, {7, 50, 64, false, false}, Blob},
      {{130, 20, 64, true, false}, {25, 40, 64, true, false}, {7, 100, 32, true, false}, Blob},
      {{130, 25, 64, true, false}, {25, 50, 64, true, false}, {10, 100, 32, true, false}, Blob},
      {{130, 25, 64, true, false}, {25, 75, 32, true, false}, {10, 0, 0, false, true}, Blob},
      {{130, 0, 0, false, true}, {25, 0, 0, false, true}, {10, 0, 0, false, true}, Blob},
   };

   // State common to all shadows. The initial values equal what setGlobalDetailLevel(1) would set,
   // so the code works before that call.
   struct Shared
   {
      S32 living = 0;
      GBitmap *blobBitmap = nullptr;
      TextureRef blob;
      Vector<U32> mask;
      DepthSortList receivers;
      F32 fadeAlpha = 1.0f;
      F32 level = 1.0f;
      F32 shapeDetailScale = 1.0f;
      S32 maxShadowDetail = 2;
      S32 minShadowPixels = 6;
      F32 bendFactor = 0.0f;
      F32 lengthFactor = 0.0f;
   };

   Shared &shared()
   {
      static Shared state;
      return state;
   }

   // The clamp keeps the preference a valid row of QualityTables: -3 gives 0 and 9 gives 6.
   S32 qualityPreference()
   {
      const S32 quality = Con::getVariableInt("$pref::LightManager::qnDynamicShadowQuality", 0);
      return quality < 0 ? 0 : (quality > 6 ? 6 : quality);
   }

   // Interpolates linearly between neighbouring rows. At distance 300, between the rows for 100
   // and 500, t is 200 / 400 = 0.5, giving bend 0.5 and shortening 0.25.
   void distanceEntry(F32 distance, F32 &bend, F32 &shortening)
   {
      if (distance <= DistanceTable[0][0])
      {
         bend = DistanceTable[0][1];
         shortening = DistanceTable[0][2];
         return;
      }
      for (int i = 1; i < 4; i++)
         if (distance < DistanceTable[i][0])
         {
            const F32 t = (distance - DistanceTable[i - 1][0]) / (DistanceTable[i][0] - DistanceTable[i - 1][0]);
            bend = DistanceTable[i - 1][1] + t * (DistanceTable[i][1] - DistanceTable[i - 1][1]);
            shortening = DistanceTable[i - 1][2] + t * (DistanceTable[i][2] - DistanceTable[i - 1][2]);
            return;
         }
      bend = DistanceTable[3][1];
      shortening = DistanceTable[3][2];
   }

   // A vector without length becomes straight down, so callers get a usable direction instead of a
   // division by zero.
   Point3F normalised(const Point3F &v)
   {
      const F32 length = v.length();
      return length > 0.0f ? v.times(1.0f / length) : Point3F(0, 0, -1);
   }

   // Pixels per unit of radius at a distance, as detail selection sees it.
   F32 projectedPixels(F32 distance, F32 radius)
   {
      // Catches zero, negative and NaN distances before the projection.
      if (!(distance > 0.0001f))
         distance = 0.0001f;
      return dgl::RadiusToPixels(distance, radius) * dgl::GetViewportScale() * TSShapeInstance::smDetailAdjust;
   }

   // Callback of the container search; key points to the box and sphere built in buildReceivers.
   // newPolysOcclude is a static flag read while polygons are added, so it is reset afterwards to
   // keep it from leaking into other lists.
   void gatherReceiver(SceneObject *object, void *key)
   {
      const std::pair<Box3F, SphereF> &volume = *static_cast<const std::pair<Box3F, SphereF> *>(key);
      DepthSortList &list = shared().receivers;
      ClippedPolyList::newPolysOcclude = (object->getTypeMask() & InteriorType) != 0;
      object->collectPolys(&list, volume.first, volume.second);
      ClippedPolyList::newPolysOcclude = false;
   }
}

// The first living Shadow builds the common blob texture, if textures are active; later ones only
// raise the count.
Shadow::Shadow()
{
   Shared &s = shared();
   if (s.living++ == 0 && TextureManager::isActive())
   {
      // The blob: 180 at the centre falling to 0 at the rim.
      s.blobBitmap = new GBitmap(BlobSize, BlobSize, false, GBitmap::Luminance);
      const F32 half = F32(BlobSize) / 2.0f;
      for (S32 y = 0; y < BlobSize; y++)
         for (S32 x = 0; x < BlobSize; x++)
         {
            // Measured from the pixel's middle, so the blob is symmetric. d is the squared
            // distance over the squared half width: pixel (16, 16) has d of about 0.002 and gets
            // 179, while a corner has d of about 1.88 and is cut to 0 before the subtraction could
            // go negative.
            const F32 dx = F32(x) + 0.5f - half, dy = F32(y) + 0.5f - half;
            const F32 d = (dx * dx + dy * dy) / (half * half);
            *s.blobBitmap->getPixelAddress(U32(x), U32(y)) = d > 0.99f ? 0 : U8(180.0f - 180.0f * d);
         }
      s.blob = TextureRef(nullptr, s.blobBitmap, TextureKind::Registered, true);
      // If no texture was made, nothing else owns the bitmap and it is deleted here; otherwise the
      // texture keeps it. Either way the pointer is dropped.
      if (s.blob.isNull())
         delete s.blobBitmap;
      s.blobBitmap = nullptr;
   }
}

// The last Shadow to go releases the blob, and the next first one builds it again.
Shadow::~Shadow()
{
   releaseMask();
   Shared &s = shared();
   if (--s.living == 0 && !s.blob.isNull())
      s.blob.release();
}

void Shadow::releaseMask()
{
   // The texture owns the bitmap once it holds it.
   if (!mTexture.isNull())
      mTexture.release();
   else
      delete mBitmap;
   // A null mBitmap has meaning elsewhere: prepare creates a new mask, and render falls back to
   // the blob.
   mBitmap = nullptr;
}

// Lower levels drop shadows sooner and make them steeper and shorter. Level 0.5 gives a detail
// scale of 0.75, detail limit 2, minimum 7 pixels, bend factor 0.425 and length factor 0.25. The
// level is not clamped.
void Shadow::setGlobalDetailLevel(F32 level)
{
   Shared &s = shared();
   s.level = level;
   s.shapeDetailScale = 0.5f + 0.5f * level;
   s.maxShadowDetail = level <= 0.49f ? 3 : 2;
   s.minShadowPixels = level > 0.7f ? 6 : level > 0.4f ? 7 : level > 0.3f ? 8 : level > 0.2f ? 9 : 10;
   s.bendFactor = (1.0f - level) * 0.85f;
   s.lengthFactor = (1.0f - level) * 0.5f;
}

F32 Shadow::getGlobalDetailLevel() { return shared().level; }
F32 Shadow::getShapeDetailScale() { return shared().shapeDetailScale; }
S32 Shadow::getMaxShadowDetail() { return shared().maxShadowDetail; }
S32 Shadow::getMinShadowPixels() { return shared().minShadowPixels; }
F32 Shadow::getBendFactor() { return shared().bendFactor; }
F32 Shadow::getLengthFactor() { return shared().lengthFactor; }
void Shadow::setFadeAlpha(F32 alpha) { shared().fadeAlpha = alpha; }
S32 Shadow::getLivingCount() { return shared().living; }
const Vector<U32> &Shadow::getMask() { return shared().mask; }

void Shadow::chooseTables()
{
   mQualityIndex = qualityPreference();
}

// With quality 0, 30 pixels misses the 130 entry and takes the 25 one; 3 pixels fits none and gets
// the blob. A negative index, before a preference is chosen, uses row 0.
const Shadow::QualityEntry &Shadow::qualityFor(F32 pixels) const
{
   const Q *table = QualityTables[mQualityIndex < 0 ? 0 : mQualityIndex];
   for (int i = 0; i < 3; i++)
      if (table[i].minimumPixels <= pixels)
         return table[i];
   return table[3];
}

// The radius is half the diagonal of the scaled bounding box: extents 3, 4, 12 at scale 1 give 13
// / 2 = 6.5. Without a shape it is 0, which makes prepare refuse the shadow. Call it again when
// the scale or shape changes.
void Shadow::setRadius(TSShapeInstance *instance, const Point3F &scale)
{
   const TSShape *shape = instance ? instance->getShape() : nullptr;
   if (!shape)
   {
      mRadius = 0.0f;
      return;
   }
   const Point3F extent = shape->bounds.max.minus(shape->bounds.min);
   const Point3F scaled(extent.x * scale.x, extent.y * scale.y, extent.z * scale.z);
   mRadius = scaled.length() * 0.5f;
}

// Returns true when there is something for render to draw. mNeedsRender is meaningful only after a
// true result.
bool Shadow::prepare(const Point3F &position, Point3F lightDirection, F32 shadowLength, const Point3F &scale,
                     F32 distance, F32 fog, TSShapeInstance *instance)
{
   const TSShape *shape = instance ? instance->getShape() : nullptr;
   // An empty shape casts nothing (its radius would divide by zero below).
   if (!shape || !(mRadius > 0.0f))
      return false;
   // Picks up a preference changed while the game runs.
   if (mQualityIndex != qualityPreference())
      chooseTables();
   const Shared &s = shared();

   F32 largest = scale.x > scale.y ? scale.x : scale.y;
   largest = largest > scale.z ? largest : scale.z;
   // Enlarging an object is treated as bringing it nearer: scale 2 at distance 100 is measured as
   // distance 50.
   const F32 pixels = projectedPixels(largest > 0.0f ? distance / largest : distance, shape->radius);
   const F32 minimum = shape->smallestVisibleSize > F32(s.minShadowPixels) ? shape->smallestVisibleSize
                                                                           : F32(s.minShadowPixels);
   if (minimum > s.shapeDetailScale * pixels)
      return false;
   // The test above guarantees a divisor of at least minimum, which is above 0. The shadow fades
   // out over the last half of the ratio: 0.5 gives no fade, 0.75 gives 0.5 and 1 gives full fade.
   const F32 ratio = minimum / (s.shapeDetailScale * pixels);
   const F32 fade = ratio <= 0.5f ? 0.0f : (ratio - 0.5f) * 2.0f;
   if (fade > fog && fade >= 0.99f)
      return false;
   // The stronger of fog and size fade wins; they are not added.
   fog = fog > fade ? fog : fade;

   F32 bend = 0.0f, shortening = 0.0f;
   // A shadow that does not move keeps its receivers, so its shape must not depend on the viewer's
   // distance at the time they were built.
   distanceEntry(noMove ? 0.0f : distance, bend, shortening);
   const QualityEntry &entry = qualityFor(pixels);
   const bool blob = entry.blob || useBlob;

   // Receivers are rebuilt on each call, except for a noMove shadow that already has some; one
   // that found none tries again.
   if (!(noMove && !mPolys.empty()))
   {
      // Pulls z towards -1 and leaves x and y, which makes the light steeper. With k = 0.5,
      // direction (0.8, 0, -0.6) becomes (0.8, 0, -0.8) before normalising, that is 45 degrees.
      const F32 k = (1.0f - s.bendFactor) * (1.0f - bend);
      if (k < 0.99f)
      {
         lightDirection.z = lightDirection.z * k - (1.0f - k);
         lightDirection = normalised(lightDirection);
      }
      const F32 length = (1.0f - s.lengthFactor) * (1.0f - shortening) * shadowLength;
      const F32 size = blob ? mRadius * BlobSizeFactor : mRadius;
      buildReceivers(size, length, normalised(lightDirection), position);
   }

   // Colours fade with fog and with depth along the light.
   mColors.resize(mPoints.size());
   for (U32 i = 0; i < mPoints.size(); i++)
   {
      // With no fog and strength 1, a point at the start of the volume gets 0.5, one halfway along
      // gets 0.25 and one at the far end 0. This runs even when receivers are reused, because fog
      // changes between calls.
      const F32 c = (1.0f - fog) * 0.5f * mShadowStrength * (1.0f - mInvLength * mPoints[i].y);
      mColors[i] = ColorF(c, c, c, c);
   }

   if (mPolys.empty())
      return false;
   mNeedsRender = false;
   if (blob)
   {
      // Dropping the mask is what makes render choose the blob texture.
      releaseMask();
      return true;
   }
   const S32 smoothing = entry.smooth ? 1 : 0;
   const U32 now = Platform::getVirtualMilliseconds();
   // Redraws when there is no mask, when its size or smoothing changed, or when the entry's
   // interval has passed. noAnimate switches off only the timed redraw.
   if (!mBitmap || mBitmapSize != entry.bitmapSize || mSmoothing != smoothing ||
       (!noAnimate && now - mLastRenderTime > entry.intervalMs))
   {
      mSmoothing = smoothing;
      mLastRenderTime = now;
      mNeedsRender = true;
      if (!mBitmap || mBitmapSize != entry.bitmapSize)
      {
         releaseMask();
         mBitmapSize = entry.bitmapSize;
         mBitmap = new GBitmap(U32(mBitmapSize), U32(mBitmapSize), false, GBitmap::Luminance);
         // A zeroed mask darkens nothing, so the texture is harmless until uploadMask fills it.
         memset(mBitmap->getBits(), 0, mBitmap->getByteSize());
         mTexture = TextureRef(nullptr, mBitmap, TextureKind::Registered, true);
      }
   }
   return true;
}

// Expects a unit direction and a size above 0, since texture coordinates divide by it. Replaces
// mPoints, mPolys and mTexCoords and sets both light matrices, which renderToMask and render use
// later.
void Shadow::buildReceivers(F32 size, F32 length, const Point3F &direction, const Point3F &position)
{
   // Light space: y along the light, x and z across it.
   const Point3F side = std::fabs(direction.z) > 0.001f
                           ? normalised(Point3F(0, direction.z, -direction.y))
                           : mathCross(normalised(Point3F(direction.y, -direction.x, 0)), direction);
   // side is perpendicular to the light in both cases; the second formula covers a nearly
   // horizontal light, where the first can shrink to zero length. The cross product then completes
   // three unit axes.
   mLightToWorld.identity();
   mLightToWorld.setColumn(0, mathCross(direction, side));
   mLightToWorld.setColumn(1, direction);
   mLightToWorld.setColumn(2, side);
   mLightToWorld.setPosition(position);
   mWorldToLight = mLightToWorld;
   mathMatrixInverse(mWorldToLight);

   DepthSortList &list = shared().receivers;
   list.clear();
   list.setFacingNormal(direction);
   list.setViewVolume(mWorldToLight, Point3F(2 * size, length, 2 * size));
   // Lengths below 1 count as 1, which avoids dividing by zero.
   mInvLength = 1.0f / (length > 1.0f ? length : 1.0f);

   // The volume's world box and sphere.
   const Point3F c0 = mLightToWorld.getColumn(0), c1 = mLightToWorld.getColumn(1), c2 = mLightToWorld.getColumn(2);
   // The volume starts at position and runs length along the light, so its middle lies half way.
   // Summing the absolute axis parts gives the enclosing world box: straight down with size 2 and
   // length 10, the half extents are 2, 2 and 5.
   const Point3F centre = position.plus(direction.times(length * 0.5f));
   const Point3F half(std::fabs(c0.x) * size + std::fabs(c1.x) * length * 0.5f + std::fabs(c2.x) * size,
                      std::fabs(c0.y) * size + std::fabs(c1.y) * length * 0.5f + std::fabs(c2.y) * size,
                      std::fabs(c0.z) * size + std::fabs(c1.z) * length * 0.5f + std::fabs(c2.z) * size);
   std::pair<Box3F, SphereF> volume(Box3F(centre.minus(half), centre.plus(half)), SphereF(centre, half.length()));
   gClientContainer.forEachObjectInBox(volume.first, ReceiverTypes, gatherReceiver, &volume);

   // The shadow's square at the start of the volume, in light space. Partitioning it against the
   // gathered polygons yields the covered pieces and their points.
   const Point3F square[4] = {{-size, 0, -size}, {-size, 0, size}, {size, 0, size}, {size, 0, -size}};
   Vector<ClippedPolyList::Poly> covered;
   mPoints.clear();
   list.partitionPolygon(square, 4, covered, mPoints);
   mPolys.clear();
   for (const ClippedPolyList::Poly &poly : covered)
      mPolys.pushBack(ReceiverPoly{poly.vertexStart, poly.vertexCount});
   mTexCoords.resize(mPoints.size());
   // Maps -size..size to 0..1: with size 2, x = -2 gives 0, x = 0 gives 0.5 and x = 2 gives 1.
   for (U32 i = 0; i < mPoints.size(); i++)
      mTexCoords[i] = Point2F(mPoints[i].x / size * 0.5f + 0.5f, mPoints[i].z / size * 0.5f + 0.5f);
}

// The instance must not be null. Returns -1 without a shape; a negative max means the global
// limit.
S32 Shadow::selectDetail(TSShapeInstance *instance, F32 distance, F32 scaleFactor, S32 max)
{
   const TSShape *shape = instance->getShape();
   if (!shape)
      return -1;
   const Shared &s = shared();
   if (max < 0)
      max = s.maxShadowDetail;
   if (!(distance > 0.0001f))
      distance = 0.0001f;
   const F32 pixels = dgl::RadiusToPixels(distance, dgl::GetViewportScale() * shape->radius * scaleFactor *
                                                       TSShapeInstance::smDetailAdjust * s.shapeDetailScale);
   S32 detail = instance->selectDetailBySize(pixels);
   // Lower numbers are finer details. A choice finer than max is coarsened to max, or to the
   // smallest visible detail if that comes first: choice 0 with max 2 becomes 2, or 1 if the
   // shape's smallest visible detail is 1.
   if (detail >= 0 && detail < max)
   {
      detail = shape->smallestVisibleDetail < max ? shape->smallestVisibleDetail : max;
      instance->setDetailLevel(detail, 1.0f);
   }
   return detail;
}

// Sizes the shared mask for this shadow at one bit per pixel: 128 x 128 needs 128 * 4 = 512 words.
// prepare must have set mBitmapSize first.
void Shadow::clearMask()
{
   Vector<U32> &mask = shared().mask;
   const U32 words = U32(mBitmapSize) * U32(mBitmapSize / 32);
   mask.resize(words);
   for (U32 &word : mask)
      word = 0;
}

void Shadow::renderToMask(TSShapeInstance *instance, const MatrixF &transform, const Point3F &position,
                          const Point3F &scale)
{
   if (mBitmapSize <= 0 || !(mRadius > 0.0f))
      return;
   // Pixels per world unit: a 64 pixel bitmap and radius 4 give 8, so the object's full diameter
   // fits the bitmap.
   const F32 k = F32(mBitmapSize) / (2.0f * mRadius);
   MatrixF matrix = mWorldToLight;
   matrix.postMultiply(transform);
   Point3F light;
   mWorldToLight.transformPointTo(position, light);
   const Point3F t = matrix.getPosition();
   const F32 factors[3] = {scale.x * k, scale.y * k, scale.z * k};
   // Scaling by column applies the object's own scale along its own axes, before rotation into
   // light space.
   for (S32 row = 0; row < 3; row++)
      for (S32 column = 0; column < 3; column++)
         matrix(row, column) *= factors[column];
   const F32 half = F32(mBitmapSize) / 2.0f;
   // Measures from position in light space and adds half the bitmap to x and z, which puts
   // position at the bitmap's centre. y is depth and needs no such shift.
   matrix.setPosition(Point3F((t.x - light.x) * k + half, (t.y - light.y) * k, (t.z - light.z) * k + half));
   // The pose must be brought up to date before the silhouette is drawn from it.
   instance->animate();
   instance->renderShadow(instance->getCurrentDetail(), matrix, mBitmapSize, shared().mask.address());
}

void Shadow::uploadMask()
{
   Vector<U32> &mask = shared().mask;
   // Skips when there is no bitmap, as with a blob, or when the shared mask is too small for this
   // one, which would mean reading past its end.
   if (!mBitmap || mask.size() < U32(mBitmapSize) * U32(mBitmapSize / 32))
      return;
   if (mSmoothing == 1)
      BitMaskRasterizer::maskToBlurredBytes(mask.address(), mBitmap->getBits(), U32(mBitmapSize));
   else
      BitMaskRasterizer::maskToBytes(mask.address(), mBitmap->getBits(), U32(mBitmapSize));
   if (!mTexture.isNull())
      TextureManager::refresh(mTexture.getEntry());
}

// Only lighting is put back as it was found. Blending and 2D texturing are left off, depth writes
// on and the colour white, whatever the caller had set.
void Shadow::render()
{
   const Shared &s = shared();
   const TextureRef &texture = mBitmap ? mTexture : s.blob;
   if (mPolys.empty() || texture.isNull())
      return;
   const bool lighting = glIsEnabled(GL_LIGHTING) != 0;
   glDisable(GL_LIGHTING);
   glPushMatrix();
   dgl::MultMatrix(mLightToWorld);
   glEnable(GL_TEXTURE_2D);
   const CachedTexture *entry = texture.getEntry();
   glBindTexture(GL_TEXTURE_2D, TextureManager::smallTexturesActive && entry->smallTexGLName
                                   ? entry->smallTexGLName
                                   : texture.getGLTexture());
   glEnable(GL_BLEND);
   glDepthMask(0);
   // The framebuffer is multiplied by one minus the source, so a source of 0.25 leaves 75 percent
   // of the colour and black leaves it unchanged.
   glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glEnableClientState(GL_VERTEX_ARRAY);
   glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   glVertexPointer(3, GL_FLOAT, 0, mPoints.address());
   glTexCoordPointer(2, GL_FLOAT, 0, mTexCoords.address());
   // Below full alpha a single colour replaces the per-point colours, so the fades for fog and
   // depth do not apply then.
   const bool perPoint = s.fadeAlpha >= 1.0f;
   if (perPoint)
   {
      glEnableClientState(GL_COLOR_ARRAY);
      glColorPointer(4, GL_FLOAT, 0, mColors.address());
   }
   else
      glColor4f(s.fadeAlpha, s.fadeAlpha, s.fadeAlpha, s.fadeAlpha);
   const bool locked = gGLState.EXTCompiledVertexArray;
   if (locked)
      glLockArraysEXT(0, GLsizei(mPoints.size()));
   glEnable(GL_POLYGON_OFFSET_FILL);
   // The receivers lie in the same planes as surfaces already drawn; the negative offset pulls
   // them towards the viewer so they pass the depth test without flicker.
   glPolygonOffset(-2.0f, -2.0f);
   for (const ReceiverPoly &poly : mPolys)
      glDrawArrays(GL_POLYGON, GLint(poly.vertexStart), GLsizei(poly.vertexCount));
   glDisable(GL_POLYGON_OFFSET_FILL);
   if (locked)
      glUnlockArraysEXT();
   if (perPoint)
      glDisableClientState(GL_COLOR_ARRAY);
   glDisableClientState(GL_VERTEX_ARRAY);
   glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   glColor4f(1, 1, 1, 1);
   glBlendFunc(GL_ONE, GL_ZERO);
   glDisable(GL_BLEND);
   glDepthMask(1);
   glDisable(GL_TEXTURE_2D);
   glPopMatrix();
   if (lighting)
      glEnable(GL_LIGHTING);
}
