// The foliage replicator's frame: which items are drawn and how faded, then
// the billboards, the placement rings and the debug boxes in GL.
#include "game/fx/fxFoliageReplicator.h"

#include "dgl/dgl.h"
#include "platform/platformGL.h"
#include "platform/platformTime.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/editorActive.h"

#include <algorithm>

namespace
{
   /// Moves a table position on by step x dt, wrapping at the table's end.
   void advance(F32 &angle, F32 step, F32 dt)
   {
      // At position 715 with step 143.8, a frame of 0.1 seconds gives 729.38, which wraps to 9.38.
      angle += step * dt;
      while (angle >= F32(fxFoliageReplicator::TableSize))
         angle -= F32(fxFoliageReplicator::TableSize);
      // Written as a negated test so that NaN is caught along with negative values; entry can then
      // convert the result to an unsigned index.
      if (!(angle >= 0))
         angle = 0;
   }

   U32 entry(F32 angle)
   {
      // Drops the fraction, so 719.9 reads entry 719. Anything past the table falls back to entry
      // 0.
      const U32 i = U32(angle);
      return i < fxFoliageReplicator::TableSize ? i : 0;
   }
}

bool fxFoliageReplicator::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // A repeated call with the same state and key ends here, so the object is not submitted twice
   // for one pass.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   // The whole foliage is sorted among translucent objects as a single point at the object's
   // position; the billboards are not sorted against each other.
   image->isTranslucent = true;
   image->sortType = SortByPoint;
   image->poly[0] = getPosition();
   state->addRenderImage(image);
   return false;
}

// With the default fields, items from 0 to 60 units are drawn: at 0.5 the fade is 1 - 0.5 x 1 =
// 0.5, from 1 to 50 it is 1, and at 54 it is 1 - 4 x 0.1 = 0.6. When the result is false, *fade is
// left unset.
bool fxFoliageReplicator::fadeAt(F32 dist, F32 *fade) const
{
   const Fields &f = mFields;
   if (dist < f.viewClosest - f.fadeOutRegion || dist > f.viewDistance + f.fadeInRegion)
      return false;
   F32 value = 1.0f;
   if (dist < f.viewClosest)
      value = 1.0f - (f.viewClosest - dist) * mFadeOutReciprocal;
   else if (dist > f.viewDistance)
      value = 1.0f - (dist - f.viewDistance) * mFadeInReciprocal;
   *fade = std::min(std::max(value, 0.0f), 1.0f);
   return true;
}

const std::vector<fxFoliageReplicator::DrawnItem> &fxFoliageReplicator::chooseItems(const SceneState &state, F32 dt)
{
   const Fields &f = mFields;
   const F32 *cosines = cosTable();
   const F32 *sines = sinTable();
   mDrawn.clear();

   F32 luminance = 1.0f, side = 0.0f, front = 0.0f;
   // The cosine swings around this middle value: limits of 0.7 and 1.0 give 0.85 plus or minus
   // 0.15, so brightness stays between the two.
   const F32 midLuminance = (f.minLuminance + f.maxLuminance) * 0.5f;
   if (mSwayAnimated && f.swaySync)
   {
      // The shared position is sampled once and then advanced, so all items in the frame get the
      // same sway.
      const U32 i = entry(mSharedSwayAngle);
      side = cosines[i] * f.swayMagSide;
      front = sines[i] * f.swayMagFront;
      advance(mSharedSwayAngle, mSharedSwayStep, dt);
   }
   if (mLightAnimated && f.lightSync)
   {
      luminance = cosines[entry(mSharedLightAngle)] * (f.maxLuminance - midLuminance) + midLuminance;
      advance(mSharedLightAngle, mSharedLightStep, dt);
   }

   std::vector<FoliageBillboard *> &list = mView.renderList();
   if (f.useCulling)
   {
      // Culling reaches to the end of the far fade region, not just ViewDistance, or items would
      // vanish before fading out. The far plane caps it.
      mView.setup(state, std::min(f.viewDistance + f.fadeInRegion, F32(state.getFarPlane())));
      if (f.useDebugInfo)
      {
         // Blending is switched on only for the debug boxes that gather draws on its way through
         // the tree.
         glEnable(GL_BLEND);
         glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      }
      mView.gather(mRoot, getRenderTransform(), f.useDebugInfo);
      if (f.useDebugInfo)
         glDisable(GL_BLEND);
   }
   else
   {
      // The list lives on between frames, so it is emptied before the items are added again.
      list.clear();
      for (FoliageBillboard &item : mItems)
         list.push_back(&item);
   }
   // The new number must be set before the loop. An item held by several leaves appears several
   // times in the list, and its stamp makes the later appearances drop out, so it is neither drawn
   // nor advanced twice.
   mFrame++;

   const Point3F &camera = state.getCameraPosition();
   for (FoliageBillboard *item : list)
   {
      if (item->lastDrawnFrame == mFrame)
         continue;
      item->lastDrawnFrame = mFrame;
      DrawnItem drawn = {item, 1.0f, side, front, luminance};
      // An item's own phase moves on only in frames that list it, so culled items pause. It
      // happens before the distance tests, so a listed item too far away to draw still advances.
      if (mSwayAnimated && !f.swaySync)
      {
         const U32 i = entry(item->swayAngle);
         drawn.side = cosines[i] * f.swayMagSide;
         drawn.front = sines[i] * f.swayMagFront;
         advance(item->swayAngle, item->swayStep, dt);
      }
      if (mLightAnimated && !f.lightSync)
      {
         drawn.luminance = cosines[entry(item->lightAngle)] * (f.maxLuminance - midLuminance) + midLuminance;
         advance(item->lightAngle, item->lightStep, dt);
      }
      const Point3F base = item->transform.getPosition();
      const F32 dist = base.minus(camera).length();
      if (dist > state.getVisibleDistance())
         continue;
      const F32 fog = state.getFogAmount(dist, base.z - camera.z);
      // Fog has all but swallowed the item, so drawing it would add nothing visible.
      if (1.0f - fog < 0.0001f)
         continue;
      F32 fade;
      if (!fadeAt(dist, &fade))
         continue;
      // The stronger of the two effects wins instead of both multiplying: a fade of 0.6 with fog
      // 0.3 gives 0.6, and with fog 0.5 gives 0.5.
      drawn.alpha = std::min(fade, 1.0f - fog);
      mDrawn.push_back(drawn);
   }
   return mDrawn;
}

void fxFoliageReplicator::drawPlacementArea(F32 dt)
{
   const Fields &f = mFields;
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   // The radii are in object space, so the rings follow the object's transform just as the
   // placement points do.
   dgl::MultMatrix(mObjToWorld);
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   const F32 height = F32(f.placementAreaHeight);
   // With both inner radii at 0 there is no hole in the area, so only the outer ring is drawn.
   if (f.innerRadiusX || f.innerRadiusY)
      fxDrawPlacementRing(F32(f.innerRadiusX), F32(f.innerRadiusY), height, f.placementColour, mPlacementStartAngle);
   fxDrawPlacementRing(F32(f.outerRadiusX), F32(f.outerRadiusY), height, f.placementColour, mPlacementStartAngle);
   glDisable(GL_BLEND);
   glPopMatrix();
   // One degree a millisecond.
   mPlacementStartAngle = U32(std::fmod(F32(mPlacementStartAngle) + dt * 1000.0f, 360.0f));
}

void fxFoliageReplicator::drawItems(const MatrixF &modelview) const
{
   const Fields &f = mFields;
   glEnable(GL_TEXTURE_2D);
   glBindTexture(GL_TEXTURE_2D, mTexture.isNull() ? 0 : mTexture.getGLTexture());
   glEnable(GL_BLEND);
   glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
   // Texture colours are multiplied by the vertex colour, which is how luminance and fade reach
   // the picture.
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
   glEnable(GL_ALPHA_TEST);
   // The test sees the faded alpha: a texel of 0.3 at a fade of 0.5 comes to 0.15 and is dropped
   // at a cutoff of 0.2, so thin parts disappear first.
   glAlphaFunc(GL_GREATER, f.alphaCutoff);
   // No face culling: a billboard always faces the camera, and its quad is
   // wound clockwise on screen, which culling would throw away.
   glDisable(GL_CULL_FACE);
   // Each item's model-view is the view times its place with the first two
   // axes replaced by eye space's x and y: the quad's width runs along the
   // screen while its height keeps the world's up (the view's third column).
   // It is built here rather than read back from GL for every item.
   GLfloat billboard[16] = {1, 0, 0, 0, 0, 1, 0, 0, modelview(0, 2), modelview(1, 2), modelview(2, 2), 0, 0, 0, 0, 1};
   for (const DrawnItem &drawn : mDrawn)
   {
      const FoliageBillboard &item = *drawn.item;
      Point3F place = item.transform.getPosition();
      // Moves the base into eye space, where it becomes the translation of the item's matrix.
      modelview.transformPoint(place);
      billboard[12] = place.x;
      billboard[13] = place.y;
      billboard[14] = place.z;
      glLoadMatrixf(billboard);
      const F32 w = item.width * 0.5f, h = item.height;
      const F32 u0 = item.flipped ? 1.0f : 0.0f, u1 = 1.0f - u0;
      const F32 l = drawn.luminance;
      glBegin(GL_QUADS);
      glColor4f(l, l, l, drawn.alpha);
      glTexCoord2f(u0, 0);
      // Only the two top corners take the sway offsets; the bottom ones stay fixed at the base.
      glVertex3f(drawn.side - w, drawn.front, h);
      glTexCoord2f(u1, 0);
      glVertex3f(drawn.side + w, drawn.front, h);
      // This colour applies to the two bottom corners, and GL blends it up towards the top. Taking
      // the smaller alpha keeps a fading item from becoming more opaque at the ground.
      if (f.groundAlpha < 1.0f)
         glColor4f(l, l, l, std::min(drawn.alpha, f.groundAlpha));
      glTexCoord2f(u1, 1);
      glVertex3f(w, 0, 0);
      glTexCoord2f(u0, 1);
      glVertex3f(-w, 0, 0);
      glEnd();
   }
   // The loop overwrote the model-view matrix for each item, so the view's own matrix is put back.
   dgl::LoadMatrix(modelview);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glDisable(GL_ALPHA_TEST);
   glDisable(GL_BLEND);
   glDisable(GL_TEXTURE_2D);
   glColor4f(1, 1, 1, 1);
}

void fxFoliageReplicator::renderObject(SceneState *state, SceneRenderImage *)
{
   PROFILE_SCOPE(FoliageRep_renderObject);
   const U32 now = Platform::getVirtualMilliseconds();
   // Milliseconds become seconds. The unsigned subtraction still gives the right interval when the
   // clock wraps past its largest value.
   const F32 dt = F32(now - mLastRenderTime) * 0.001f;
   mLastRenderTime = now;

   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   // Viewport and both matrices are saved before the base projection is loaded, and restored at
   // the end, for whatever is drawn next.
   const RectI viewport = dgl::GetViewport();
   state->loadBaseProjection();
   glMatrixMode(GL_MODELVIEW);
   glPushMatrix();
   dgl::LoadMatrix(state->getModelview());

   if (editorActive && mFields.showPlacementArea)
      drawPlacementArea(dt);
   // While foliage is hidden, chooseItems is not called and the animation stands still. The render
   // time is still updated above, so it resumes without a jump.
   if (!mFields.hideFoliage && !mItems.empty())
   {
      chooseItems(*state, dt);
      if (!mDrawn.empty())
         drawItems(state->getModelview());
   }

   glMatrixMode(GL_MODELVIEW);
   glPopMatrix();
   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   dgl::SetViewport(viewport);
}
