// Drawing shape-based objects with their mounted images: the render images
// a scene traversal gets (a solid and a translucent one for the object and
// for each image, as their looks need), the draw of each through the light
// manager and the zone's projection, cloak, fade, fog and environment map,
// and the shadow's hook.
//
// The connection's own control object (and what carries it) draws at full
// detail: the screen error drops to 0.001 while it prepares and is back at
// its setting on every way out.
#include "game/shapeBase.h"
#include "game/shapeImage.h"

#include "dgl/dgl.h"
#include "dgl/textureManager.h"
#include "game/gameConnection.h"
#include "game/gameProcess.h"
#include "game/shapeShadowCaster.h"
#include "lightingSystem/lightManager.h"
#include "platform/platformGL.h"
#include "platform/profiler.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "ts/tsMesh.h"
#include "ts/tsShapeInstance.h"

#include <cmath>

// Draws in two phases. prepRenderImage runs during the scene traversal, picks detail levels and
// queues render images; renderObject is called later for each of them and sends it to
// renderPrimary or renderMountedImage by its type. The two must agree on when an object counts as
// see-through, as that decides whether solid and translucent parts are drawn apart. Much of the
// drawing state is static or belongs to GL (fade, render-only flags, small textures, matrices), so
// each draw puts it back before returning.
ShapeBase::ShapeImageRenderImage::ShapeImageRenderImage() : slot(0)
{
}

namespace
{
   /// The screen error as it was, put back when the preparation leaves.
   struct ScreenErrorHold
   {
      F32 saved;
      bool held;
      ScreenErrorHold() : saved(TSShapeInstance::smScreenError), held(false) {}
      ~ScreenErrorHold()
      {
         if (held)
            TSShapeInstance::smScreenError = saved;
      }
      // The old value was saved on construction; the destructor restores it only if this has been
      // called.
      void fullDetail()
      {
         held = true;
         TSShapeInstance::smScreenError = 0.001f;
      }
   };

   /// The creeping cloak texture's two offsets, shared by every object.
   U32 sCloakCounterX = 0;
   U32 sCloakCounterY = 0;

   // Fog depends on the distance and on the height relative to the camera, so both are taken from
   // the same point.
   F32 fogAt(SceneState *state, const Point3F &position)
   {
      const Point3F toObject = position.minus(state->getCameraPosition());
      return state->getFogAmount(toObject.length(), position.z - state->getCameraPosition().z);
   }
}

// True for the control object itself and for the object it is mounted on. Without a connection to
// a server nothing is controlled here.
bool ShapeBase::isControlledHere() const
{
   GameConnection *connection = GameConnection::getServerConnection();
   ShapeBase *control = connection ? dynamic_cast<ShapeBase *>(connection->getControlObject()) : nullptr;
   return control && (control == this || control->getObjectMount() == this);
}

// Queues the images through state and returns false on all paths; the result does not tell whether
// anything was added.
bool ShapeBase::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // One traversal can reach the object more than once. The same state and key mean its images are
   // already queued, and a second set would draw it twice.
   if (state == mLastRenderState && stateKey == mLastRenderKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   mLastUpdateFrame = S32(getGameFrameCount());
   ShapeBaseData *data = getShapeDataBlock();
   if (!data || (mDamageState == Destroyed && !data->renderWhenDestroyed))
      return false;

   // Must be set up before the first pickDetailLevel and stay alive through the loop over the
   // slots, so that mounted images get the same full detail.
   ScreenErrorHold screenError;
   const bool controlled = isControlledHere();
   if (controlled)
      screenError.fullDetail();

   if (!state->isObjectVisible(this))
      return false;
   if (!mShapeInstance)
      return false;

   const F32 fog = fogAt(state, getRenderedPosition());
   mShapeInstance->pickDetailLevel();
   mShapeInstance->animate();
   // The controlled object is drawn even in dense fog. A negative detail level means there is
   // nothing to draw at this size, and that holds for the controlled object too.
   if ((fog > 0.99f && !controlled) || mShapeInstance->getCurrentDetail() < 0)
      return false;

   // A partly cloaked or faded object has to be blended as a whole, so no solid image is queued
   // and the translucent one draws all its parts. renderObject repeats this test as its negation;
   // change both together.
   const bool seeThrough = mCloakLevel != 0 || mFadeVal != 1;
   for (U32 slot = 0; slot < U32(MaxMountedImages); slot++)
   {
      MountedImage &image = mMountedImageList[slot];
      if (!image.dataBlock || !image.shapeInstance)
         continue;
      image.shapeInstance->pickDetailLevel();
      if (!seeThrough && image.shapeInstance->hasOpaqueParts())
      {
         ShapeImageRenderImage *solid = new ShapeImageRenderImage;
         solid->object = this;
         solid->slot = slot;
         // Images of the same datablock get equal keys and so can be drawn next to each other.
         solid->sortKey = U32(image.dataBlock->getId());
         state->addRenderImage(solid);
      }
      if (mCloaked || mFading || mShapeInstance->hasTranslucentParts() || !mMountObject)
      {
         ShapeImageRenderImage *clear = new ShapeImageRenderImage;
         clear->object = this;
         clear->slot = slot;
         clear->isTranslucent = true;
         clear->sortType = SortByPoint;
         state->setImageSortPoint(this, clear);
         state->addRenderImage(clear);
      }
   }

   if (!seeThrough && mShapeInstance->hasOpaqueParts())
   {
      SceneRenderImage *solid = new SceneRenderImage;
      solid->object = this;
      // Objects that share both skin and datablock get the same key.
      solid->sortKey = mSkinHash ^ U32(data->getId());
      state->addRenderImage(solid);
   }
   // An object that is not carried gets the translucent image even without translucent parts,
   // because renderPrimary draws the shadow with that one.
   if (mCloaked || mFading || mShapeInstance->hasTranslucentParts() || !mMountObject)
   {
      SceneRenderImage *clear = new SceneRenderImage;
      clear->object = this;
      clear->isTranslucent = true;
      clear->sortType = SortByPoint;
      state->setImageSortPoint(this, clear);
      state->addRenderImage(clear);
   }
   calcRenderData();
   return false;
}

void ShapeBase::renderObject(SceneState *state, SceneRenderImage *image)
{
   PROFILE_SCOPE(ShapeBaseRenderObject);
   GLint viewport[4];
   // Saved because loadObjectProjection may change the viewport along with the projection; both
   // are put back at the end.
   glGetIntegerv(GL_VIEWPORT, viewport);
   LightManager *lights = gClientSceneGraph ? &gClientSceneGraph->getLightManager() : nullptr;
   if (lights)
      lights->qnSetupLights(this);
   glMatrixMode(GL_PROJECTION);
   glPushMatrix();
   state->loadObjectProjection(this);
   glMatrixMode(GL_MODELVIEW);

   // Tiny objects draw with small textures.
   const Box3F &box = getRenderWorldBox();
   const Point3F camera = state->getCameraPosition();
   // Clamps the camera's position into the box to get the nearest point. For a box from 10 to 12
   // in x and a camera at 4, level with it otherwise, that is x = 10 and a distance of 6.
   Point3F nearest = camera;
   nearest.componentMax(box.min);
   nearest.componentMin(box.max);
   const F32 nearDistance = nearest.minus(camera).length();
   const Point3F extent = mObjBox.max.minus(mObjBox.min);
   const F32 size = (extent.x + extent.y + extent.z) / 3;
   // A distance of 0 means the camera is inside the box, and the projection is not attempted.
   // Otherwise the limit is 25 * 0.0625, or about 1.56 pixels, for the average of the three
   // extents.
   if (nearDistance != 0 && dgl::RadiusToPixels(nearDistance, size) / 25 < 0.0625f)
      TextureManager::smallTexturesActive = true;

   const bool split = mCloakLevel == 0 && mFadeVal == 1;
   // Limits the draw to the parts this image stands for. Without the split both flags stay false,
   // and the single translucent image draws everything.
   if (split)
   {
      TSShapeInstance::renderTranslucentOnly = image->isTranslucent;
      TSShapeInstance::renderOpaqueOnly = !image->isTranslucent;
   }
   TSMesh::setFade(mFadeVal);
   if (ShapeImageRenderImage *mounted = dynamic_cast<ShapeImageRenderImage *>(image))
      renderMountedImage(state, mounted);
   else
      renderPrimary(state, image);
   // The fade and the two flags are static and would affect the next shape drawn if they were left
   // set.
   TSMesh::clearFade();
   TSShapeInstance::renderTranslucentOnly = false;
   TSShapeInstance::renderOpaqueOnly = false;

   glMatrixMode(GL_PROJECTION);
   glPopMatrix();
   glMatrixMode(GL_MODELVIEW);
   glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
   if (lights)
      lights->resetGLLights();
   TextureManager::smallTexturesActive = false;
}

// All four conditions must hold for reflections. The switch is set in either case, so an instance
// does not keep the setting of an earlier draw; the callers turn it off again after drawing.
void ShapeBase::setupEnvironmentMap(SceneState *state, TSShapeInstance *instance, bool emap)
{
   const bool on = !mCloaked && emap && sUseEnvironmentMaps && !state->getEnvironmentMap().isNull();
   if (on)
      instance->setEnvironmentMap(state->getEnvironmentMap());
   instance->setEnvironmentMapOn(on, 1);
}

void ShapeBase::renderPrimary(SceneState *state, SceneRenderImage *image)
{
   PROFILE_SCOPE(ShapeBaseRenderPrimary);
   if (!mShapeInstance || mShapeInstance->getCurrentDetail() < 0)
      return;
   ShapeBaseData *data = getShapeDataBlock();
   glPushMatrix();
   dgl::MultMatrix(getRenderTransform());
   glScalef(mObjScale.x, mObjScale.y, mObjScale.z);

   if (!mCloaked)
      mShapeInstance->setAlphaAlways(1);
   else
   {
      // The counters wrap at 128 and 127, which share no factor, so the pair of offsets repeats
      // only after 128 * 127 = 16256 cloaked draws. Each offset runs from 0 to 1.
      sCloakCounterX = (sCloakCounterX + 1) % 128;
      sCloakCounterY = (sCloakCounterY + 1) % 127;
      glMatrixMode(GL_TEXTURE);
      glPushMatrix();
      glTranslatef(F32(sCloakCounterX) / 127, F32(sCloakCounterY) / 126, 0);
      glMatrixMode(GL_MODELVIEW);
      // The alpha falls from 1 at cloak level 0 to 0.125 at level 1; at 0.5 it is 0.5625.
      mShapeInstance->setAlphaAlways(0.125f + (1 - mCloakLevel) * 0.875f);
      mShapeInstance->setOverrideTexture(mCloakTexture);
   }
   setupEnvironmentMap(state, mShapeInstance, data && data->emap);
   const Point3F position = getRenderedPosition();
   const F32 fog = fogAt(state, position);
   TSShapeInstance::prepareFogTexture(fog, &state->getFogColor());
   mShapeInstance->animate();
   mShapeInstance->render(&mObjScale);
   mShapeInstance->setEnvironmentMapOn(false, 1);
   // Takes the texture matrix off again under the same condition that pushed it; the two blocks
   // must stay paired or the stack drifts.
   if (mCloaked)
   {
      glMatrixMode(GL_TEXTURE);
      glPopMatrix();
      glMatrixMode(GL_MODELVIEW);
      mShapeInstance->clearOverrideTexture();
   }
   glPopMatrix();

   PROFILE_SCOPE(ShapeBaseRenderShadow);
   // Drawn after the object's matrix is popped. Asking for the translucent image gives one shadow
   // per object even when a solid image was drawn as well; carried and cloaked objects cast none.
   if (!mCloaked && !mMountObject && image->isTranslucent)
      renderShadow(position.minus(state->getCameraPosition()).length(), fog);
}

void ShapeBase::renderMountedImage(SceneState *state, ShapeImageRenderImage *image)
{
   PROFILE_SCOPE(ShapeBaseRenderMounted);
   // The render image holds a slot number, not a pointer, so the slot is looked up and tested
   // afresh when the draw comes.
   MountedImage &mounted = mMountedImageList[image->slot];
   if (!mounted.shapeInstance || mounted.shapeInstance->getCurrentDetail() < 0)
      return;
   MatrixF transform;
   getRenderImageTransform(image->slot, &transform);
   glPushMatrix();
   dgl::MultMatrix(transform);
   // An image that is not cloakable stays fully opaque in alpha while its carrier cloaks.
   // Otherwise the alpha runs from 1 down to 0.15, with 0.575 at a level of 0.5.
   const bool cloaked = mounted.dataBlock->cloakable && mCloakLevel != 0;
   mounted.shapeInstance->setAlphaAlways(cloaked ? 0.15f + (1 - mCloakLevel) * 0.85f : 1.0f);
   setupEnvironmentMap(state, mounted.shapeInstance, mounted.dataBlock->emap);
   TSShapeInstance::prepareFogTexture(fogAt(state, transform.getPosition()), &state->getFogColor());
   mounted.shapeInstance->animate();
   mounted.shapeInstance->render();
   mounted.shapeInstance->setEnvironmentMapOn(false, 1);
   glPopMatrix();
}

void ShapeBase::renderShadow(F32 distance, F32 fog)
{
   ShapeBaseData *data = getShapeDataBlock();
   if (!data || !data->shadowEnable || !mShapeInstance)
      return;
   // The caster is made at the first shadow and then kept. If none could be made the shadow is
   // left out and the next draw tries again.
   if (!mShadows)
      mShadows = ShapeShadowCaster::make();
   if (mShadows)
      mShadows->render(this, mShapeInstance, distance, fog, data->fullShadowLevel, data->noShadowLevel,
                       data->shadowNode, data->shadowCanMove, data->shadowCanAnimate);
}
