/*
 * Places decals as world-space quads, ages them and draws them in batches. A placement makes room,
 * takes a record from the free list and appends it to mDecals; prepRenderImage later submits one
 * render image and runs the aging pass, and renderObject draws what is left. The sort done while
 * aging is what keeps texture changes few in renderDecals. A record is either in mDecals or on the
 * free list, and each removal moves it from one to the other.
 */
#include "sim/decalManager.h"
#include "math/mathFinite.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/dgl.h"
#include "platform/platformGL.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/decalData.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

DecalManager *gDecalManager = nullptr;

bool DecalManager::smDecalsOn = true;
S32 DecalManager::smMaxNumDecals = 256;
S32 DecalManager::smDecalTimeout = 5000;

ImplementConsoleClass(DecalManager);

namespace
{

   /// Unit length when longer than 0.0001; shorter vectors stay as they are.
   void normalizeLong(Point3F &v)
   {
      const F32 length = v.length();
      if (length > 0.0001f)
         v.divideInPlace(length);
   }

   Point3F convolve(const Point3F &a, const Point3F &b)
   {
      return Point3F(a.x * b.x, a.y * b.y, a.z * b.z);
   }

   /// The quad's axes from a surface normal alone (before sizes).
   void surfaceAxes(const Point3F &normal, Point3F &a, Point3F &b)
   {
      // Crossing the normal with an axis nearly parallel to it would give almost nothing to
      // normalize, so a unit normal within about 26 degrees of vertical is crossed with Y instead
      // of Z. A normal of (0, 0, 1) gives axes along X and Y.
      a = std::fabs(normal.z) > 0.9f ? mathCross(normal, Point3F(0, 1, 0)) : mathCross(normal, Point3F(0, 0, 1));
      b = mathCross(a, normal);
      normalizeLong(a);
      normalizeLong(b);
   }
}

DecalManager::DecalManager() : mResort(false), mFreeList(nullptr)
{
   mTypeMask |= DecalManagerType;
   const F32 huge = 1e7f;
   // A box this large holds the decals wherever they lie, so placing one does not have to update
   // the bounds.
   mObjBox = Box3F(-huge, -huge, -huge, huge, huge, huge);
   mWorldBox = mObjBox;
}

DecalManager::~DecalManager()
{
   // Live and free records alike point into these blocks, so deleting the blocks releases them
   // all.
   for (DecalRecord *block : mBlocks)
      delete[] block;
}

void DecalManager::declareFields()
{
   Parent::declareFields();
   Con::bindVariable("pref::decalsOn", TypeBool, &smDecalsOn);
   Con::bindVariable("pref::Decal::maxNumDecals", TypeS32, &smMaxNumDecals);
   Con::bindVariable("pref::Decal::decalTimeout", TypeS32, &smDecalTimeout);
}

//----------------------------------------------------------------------------
// Records

DecalRecord *DecalManager::allocDecal()
{
   // An empty free list is refilled a block at a time: records 0 to 254 each link to the next and
   // record 255 ends the chain. Blocks do not move, so the pointers in mDecals stay good when
   // another is added.
   if (!mFreeList)
   {
      DecalRecord *block = new DecalRecord[RecordsPerBlock];
      mBlocks.pushBack(block);
      for (U32 i = 0; i + 1 < RecordsPerBlock; i++)
         block[i].next = &block[i + 1];
      block[RecordsPerBlock - 1].next = nullptr;
      mFreeList = block;
   }
   DecalRecord *record = mFreeList;
   mFreeList = record->next;
   record->next = nullptr;
   return record;
}

void DecalManager::freeDecal(DecalRecord *record)
{
   // The caller must also drop its pointer from mDecals; otherwise allocDecal would hand out a
   // record that is still being drawn.
   record->next = mFreeList;
   mFreeList = record;
}

//----------------------------------------------------------------------------
// Placing and removing

bool DecalManager::makeRoom()
{
   if (smMaxNumDecals == 0)
      return false;
   // One removal matches the one decal about to be added: at 256 of 256 it leaves 255, and the new
   // decal makes 256 again.
   if (mDecals.size() >= U32(smMaxNumDecals))
      removeOldestDecal();
   return true;
}

void DecalManager::addDecal(DecalData *data, U32 owner, const Point3F &position, const Point3F &normal,
                            const Point3F &a, const Point3F &b)
{
   DecalRecord *record = allocDecal();
   record->data = data;
   record->startTime = Platform::getVirtualMilliseconds();
   record->owner = owner;
   record->alpha = 1.0f;
   // The quad is lifted slightly off the surface so that the two do not fight for the same depth.
   // The normal must have unit length here for the lift to be 0.008, and both callers see to that.
   const Point3F centre = position.plus(normal.times(0.008f));
   // The corners run round the quad, an order renderDecals relies on. The axes are half sides:
   // lengths 1 and 1 give a quad of 2 by 2.
   record->corners[0] = centre.plus(a).plus(b);
   record->corners[1] = centre.plus(a).minus(b);
   record->corners[2] = centre.minus(a).minus(b);
   record->corners[3] = centre.minus(a).plus(b);
   mDecals.pushBack(record);
   mResort = true;
}

void DecalManager::placeDecal(const Point3F &position, const Point3F &direction, const Point3F &normal,
                              const Point3F &scale, DecalData *data)
{
   placeOwnedDecal(position, direction, normal, scale, data, 0);
}

void DecalManager::placeOwnedDecal(const Point3F &position, const Point3F &direction, const Point3F &normal,
                                   const Point3F &scale, DecalData *data, U32 owner)
{
   // For unit vectors 0.98 is an angle of about 11 degrees, so a direction pointing out along the
   // normal places nothing. A NaN passes this comparison and is caught by the finite checks below.
   if (!data || smMaxNumDecals == 0 || mathDot(direction, normal) >= 0.98f)
      return;
   // Nothing of zero or non-finite input would show.
   if (!isFinite(position) || !isFinite(direction) || !isFinite(normal) || !isFinite(scale) ||
       normal.length() <= 0.0001f || direction.length() <= 0.0001f)
      return;
   // Room is made only once the input is accepted, so a refused placement does not cost an
   // existing decal.
   if (!makeRoom())
      return;

   Point3F n = normal;
   // The first axis is perpendicular to direction and normal, the second to the normal and the
   // first, so both lie in the surface. Their lengths do not matter yet, as they are normalized
   // below.
   Point3F a = mathCross(direction, n);
   Point3F b = mathCross(n, a);
   normalizeLong(n);
   if (a.length() <= 0.0001f)
      surfaceAxes(n, a, b);   // a direction against the normal: the quad lies across it
   else
   {
      normalizeLong(a);
      normalizeLong(b);
   }
   // The scale works on world components, not along the quad's sides: an axis of (0, 1, 0) with
   // scale (2, 3, 4) and a size of 0.5 becomes (0, 1.5, 0).
   a = convolve(a, scale).times(data->sizeX);
   b = convolve(b, scale).times(data->sizeY);
   addDecal(data, owner, position, n, a, b);
}

void DecalManager::placeDecalOnSurface(const Point3F &position, const Point3F &normal, DecalData *data)
{
   if (!data || smMaxNumDecals == 0)
      return;
   if (!isFinite(position) || !isFinite(normal) || normal.length() <= 0.0001f)
      return;
   if (!makeRoom())
      return;
   Point3F n = normal;
   normalizeLong(n);
   Point3F a, b;
   surfaceAxes(n, a, b);
   // Owner 0 marks a decal that belongs to no object.
   addDecal(data, 0, position, n, a.times(data->sizeX), b.times(data->sizeY));
}

void DecalManager::removeOldestDecal()
{
   if (mDecals.empty())
      return;
   const U32 now = Platform::getVirtualMilliseconds();
   U32 oldest = 0;
   S32 least = 0;
   for (U32 i = 0; i < mDecals.size(); i++)
   {
      const DecalRecord *record = mDecals[i];
      // The unsigned sum may wrap with the clock, and the signed reading still orders the results.
      // A life of 5000 started at 1000 has -1000 left at time 7000, so it goes before one with 200
      // left.
      const S32 remaining = S32(U32(record->data->lifeSpan) + record->startTime - now);
      if (i == 0 || remaining < least)
      {
         least = remaining;
         oldest = i;
      }
   }
   DecalRecord *record = mDecals[oldest];
   // Filling the gap with the last entry avoids shifting the list but can break its datablock
   // order. When makeRoom asked for the removal, addDecal then sets mResort and the next aging
   // pass restores the order.
   if (oldest + 1 != mDecals.size())
      mDecals[oldest] = mDecals.last();
   mDecals.popBack();
   freeDecal(record);
}

// Compacts the list in place and keeps its order, so no new sort is needed; kept cannot pass i, so
// no unread entry is overwritten. An owner of 0 takes out the decals placed without one.
void DecalManager::removeObjectDecals(U32 owner)
{
   U32 kept = 0;
   for (U32 i = 0; i < mDecals.size(); i++)
   {
      if (mDecals[i]->owner == owner)
         freeDecal(mDecals[i]);
      else
         mDecals[kept++] = mDecals[i];
   }
   mDecals.resize(kept);
}

// The datablocks are compared as pointers and not read, which lets a DecalData call this from its
// destructor.
void DecalManager::removeDataDecals(DecalData *data)
{
   U32 kept = 0;
   for (U32 i = 0; i < mDecals.size(); i++)
   {
      if (mDecals[i]->data == data)
         freeDecal(mDecals[i]);
      else
         mDecals[kept++] = mDecals[i];
   }
   mDecals.resize(kept);
}

//----------------------------------------------------------------------------
// Aging and drawing

bool DecalManager::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // Asked again with the same state and key, the manager must not submit a second image, or the
   // decals would blend twice.
   if (!smDecalsOn || (mLastRenderState == state && mLastRenderKey == stateKey))
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (mDecals.empty())
      return false;

   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortBeforeTranslucent;
   state->addRenderImage(image);

   // Aging may empty the list after the image was submitted; renderDecals then finds nothing to
   // draw and its final flush returns at once.
   ageDecals();
   return false;
}

void DecalManager::ageDecals()
{
   const U32 now = Platform::getVirtualMilliseconds();
   // Walking backwards lets erase shift only entries that have already been visited.
   for (U32 i = mDecals.size(); i-- > 0;)
   {
      DecalRecord *record = mDecals[i];
      const U32 life = U32(record->data->lifeSpan);
      const U32 age = now - record->startTime;
      const U32 quarter = life / 4;
      // The product is taken in 64 bits because three times a long life would not fit in 32. A
      // life of 5000 has a quarter of 1250 and starts fading at 3750, so at age 4375 alpha is 0.5.
      // Rounding can push alpha below zero for very short lives, which renderDecals draws as 0.
      const U32 fadeStart = U32((U64(life) * 3) / 4);
      if (age > life)
      {
         freeDecal(record);
         mDecals.erase(i);
      }
      else if (quarter > 0 && age > fadeStart)
         record->alpha = 1.0f - F32(age - fadeStart) / F32(quarter);
      else
         record->alpha = 1.0f;   // a life below 4 ms has no fading quarter
   }

   if (mResort)
   {
      // The order of the addresses means nothing in itself; the sort only brings decals of one
      // datablock together.
      std::sort(mDecals.begin(), mDecals.end(),
                [](const DecalRecord *a, const DecalRecord *b) { return a->data < b->data; });
      mResort = false;
   }
}

void DecalManager::renderObject(SceneState *state, SceneRenderImage *)
{
   if (!smDecalsOn)
      return;
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   // The viewport is read before the base projection is loaded and set again at the end, so the
   // images drawn next find it and both matrices as they were.
   const RectI viewport = dgl::GetViewport();
   state->loadBaseProjection();
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();

   renderDecals();

   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   dgl::SetViewport(viewport);
}

void DecalManager::flushBatch()
{
   // The first texture change of a frame arrives here with no decals gathered yet.
   if (mIndices.empty())
      return;
   // The three pointers share one interleaved array. glDrawElements reads client arrays before it
   // returns, so both vectors can be cleared straight after the call.
   const DecalVertex *vertices = mVertices.address();
   glVertexPointer(3, GL_FLOAT, sizeof(DecalVertex), &vertices->x);
   glTexCoordPointer(2, GL_FLOAT, sizeof(DecalVertex), &vertices->u);
   glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(DecalVertex), vertices->color);
   glDrawElements(GL_TRIANGLES, GLsizei(mIndices.size()), GL_UNSIGNED_SHORT, mIndices.address());
   mVertices.clear();
   mIndices.clear();
}

void DecalManager::renderDecals()
{
   glEnableClientState(GL_VERTEX_ARRAY);
   glEnableClientState(GL_COLOR_ARRAY);
   glEnableClientState(GL_TEXTURE_COORD_ARRAY);
   glEnable(GL_TEXTURE_2D);
   glEnable(GL_BLEND);
   glEnable(GL_ALPHA_TEST);
   // Decals are tested against the scene's depth but write none, so they cannot hide what is drawn
   // later. The polygon offset below pulls them a little towards the viewer.
   glDepthMask(false);
   // Nearly transparent pixels are dropped, so an opaque texel with a life of 5000 disappears at
   // age 4875, shortly before the record goes.
   glAlphaFunc(GL_GREATER, 0.1f);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glEnable(GL_POLYGON_OFFSET_FILL);
   glPolygonOffset(-1, -1);

   mVertices.reserve(4 * std::min(mDecals.size(), U32(MaxDecalsPerBatch)));
   mIndices.reserve(6 * std::min(mDecals.size(), U32(MaxDecalsPerBatch)));
   mVertices.clear();
   mIndices.clear();
   const DecalData *current = nullptr;
   bool additive = false;
   static const F32 texCoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
   for (const DecalRecord *record : mDecals)
   {
      if (record->data != current)
      {
         // The gathered decals belong to the texture still bound, so they must be drawn before the
         // next bind.
         flushBatch();
         current = record->data;
         glBindTexture(GL_TEXTURE_2D, current->textureHandle.getGLTexture());
      }
      // The flag starts false to match the blend function set above; decals gathered under the old
      // blending go out before it changes.
      if (current->selfIlluminated != additive)
      {
         flushBatch();
         additive = current->selfIlluminated;
         glBlendFunc(GL_SRC_ALPHA, additive ? GL_ONE : GL_ONE_MINUS_SRC_ALPHA);
      }
      // A full batch has 65,536 vertices, numbered 0 to 65,535; one more decal would wrap its U16
      // indices.
      if (mIndices.size() >= 6 * U32(MaxDecalsPerBatch))
         flushBatch();

      const U16 first = U16(mVertices.size());
      const U8 alpha = record->alpha > 0.0f ? U8(std::min(record->alpha, 1.0f) * 255.0f) : 0;   // NaN gives 0
      for (U32 k = 0; k < 4; k++)
      {
         const Point3F &corner = record->corners[3 - k];
         DecalVertex vertex = {corner.x, corner.y, corner.z, texCoords[k][0], texCoords[k][1], {255, 255, 255, alpha}};
         mVertices.pushBack(vertex);
      }
      // Two triangles share the diagonal: the second decal of a batch starts at 4 and adds 4, 5, 6
      // and 6, 7, 4.
      for (U16 index : {0, 1, 2, 2, 3, 0})
         mIndices.pushBack(U16(first + index));
   }
   // The loop draws a batch only when something changes or it is full, so the last one is still
   // waiting.
   flushBatch();

   glDisableClientState(GL_VERTEX_ARRAY);
   glDisableClientState(GL_COLOR_ARRAY);
   glDisableClientState(GL_TEXTURE_COORD_ARRAY);
   glDisable(GL_POLYGON_OFFSET_FILL);
   glDepthMask(true);
   glDisable(GL_BLEND);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_ALPHA_TEST);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
}
