/*
 * Runs a placed light that animates itself from its datablock and can draw a flare or an editor
 * icon. The server copy sends place, switch and icon size, and receiving them restarts the
 * animation on the client. In a frame registerLights has to come before drawing, because animate
 * works out colour, radius, rotation and position there and renderObject only reads them. The
 * datablock is written to as well as read, since resetAnimation and animate put its values in
 * range; without one the light neither registers nor draws.
 */
#include "game/fx/fxLight.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "game/fx/fxFlare.h"
#include "game/fx/fxLightData.h"
#include "lightingSystem/lightManager.h"
#include "math/mathFinite.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/editorActive.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(fxLight);

const char *const fxLight::IconName = "common/lighting/fxlighticon.png";

namespace
{
   U32 (*lightClock)() = Platform::getRealMilliseconds;

   const U32 StaticObjectType = 0x1;
   const U32 StaticTSObjectType = 0x1000000;
   const U32 StaticRenderedObjectType = 0x4000000;
}

// One clock serves every light. The times a light has stored are left alone, so after a switch
// resetAnimation is needed, or the next step measures the gap between two unrelated clocks.
void fxLight::setClock(U32 (*clock)())
{
   lightClock = clock ? clock : Platform::getRealMilliseconds;
}

U32 fxLight::now()
{
   return lightClock();
}

fxLight::fxLight()
   : mLightData(nullptr), mEnable(true), mIconSize(1.0f), mAdded(false), mAttached(false), mAnimColour(1, 1, 1, 1),
     mAnimBrightness(1.0f), mAnimRadius(10.0f), mAnimPosition(0, 0, 0), mAnimOffset(0, 0, 0), mAnimRotation(0.0f),
     mRedKeyCount(0), mGreenKeyCount(0), mBlueKeyCount(0), mBrightnessKeyCount(0), mRadiusKeyCount(0),
     mOffsetKeyCount(0), mRotationKeyCount(0), mLastAnimateTime(0), mLastRenderTime(0), mFlareFade(0.0f),
     mLastFlareSize(0.0f)
{
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
   mLight.type = qnLightRecord::Point;
}

fxLight::~fxLight()
{
}

void fxLight::declareFields()
{
   Parent::declareFields();
   addField("Enable", TypeBool, FieldOffset(mEnable, fxLight));
   addField("IconSize", TypeF32, FieldOffset(mIconSize, fxLight));
}

bool fxLight::onAdd()
{
   if (!Parent::onAdd())
      return false;
   updateBox();
   setRenderMatrix(mObjToWorld);
   if (!enterScene())
      return false;
   mAdded = true;
   if (isClientObject())
   {
      mIconTexture.set(IconName);
      loadFlareBitmap();
      if (Sim::gLightSet)
         Sim::gLightSet->addObject(this);
   }
   return true;
}

void fxLight::onRemove()
{
   leaveScene();
   mAdded = false;
   if (isClientObject())
   {
      mIconTexture.release();
      mFlareTexture.release();
      if (Sim::gLightSet)
         Sim::gLightSet->removeObject(this);
   }
   Parent::onRemove();
}

void fxLight::inspectPostApply()
{
   Parent::inspectPostApply();
   resetAnimation();
   if (isServerObject())
      markDirty(UpdateMask);
}

bool fxLight::onNewDataBlock(GameBaseData *db)
{
   // A null or a datablock of another class fails the cast, and the one bound before stays in use.
   // mLightData must be set before the calls below, which read the key strings and the flare name
   // through it.
   fxLightData *data = dynamic_cast<fxLightData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mLightData = data;
   resetAnimation();
   loadFlareBitmap();
   scriptOnNewDataBlock();
   return true;
}

void fxLight::updateBox()
{
   // A cube one unit wide around the offset: an offset of (5, 0, 0) gives 4.5 to 5.5 on x and -0.5
   // to 0.5 on y and z.
   mObjBox = Box3F(mAnimOffset.x - 0.5f, mAnimOffset.y - 0.5f, mAnimOffset.z - 0.5f, mAnimOffset.x + 0.5f,
                   mAnimOffset.y + 0.5f, mAnimOffset.z + 0.5f);
   recomputeWorldBox();
}

void fxLight::loadFlareBitmap()
{
   if (!isClientObject())
      return;
   // A name the handle already holds keeps its texture.
   if (mLightData && mLightData->flareBitmap && mLightData->flareBitmap[0])
      mFlareTexture.set(mLightData->flareBitmap);
   else
      mFlareTexture.release();
}

void fxLight::setFlareBitmap(const char *name)
{
   if (!mLightData)
      return;
   mLightData->flareBitmap = StringTable->insert(name ? name : "");
   loadFlareBitmap();
   if (isServerObject())
      markDirty(UpdateMask);
}

void fxLight::setEnable(bool enable)
{
   // On a client the switch holds only until the next update, which overwrites it with the
   // server's value.
   mEnable = enable;
   if (isServerObject())
      markDirty(UpdateMask);
}

//----------------------------------------------------------------------------
// Animation

void fxLight::resetAnimation()
{
   mAnimOffset.set(0, 0, 0);
   // Both times start from now, so the next animation and fade steps cover only what passes after
   // the reset.
   mLastAnimateTime = mLastRenderTime = now();
   if (!mLightData)
      return;
   fxLightData &data = *mLightData;
   // The counts are taken once per reset and set the rates below; a longer key string assigned
   // later keeps the old rate until the next reset.
   mRedKeyCount = fxKeyCount(data.redKeys);
   mGreenKeyCount = fxKeyCount(data.greenKeys);
   mBlueKeyCount = fxKeyCount(data.blueKeys);
   mBrightnessKeyCount = fxKeyCount(data.brightnessKeys);
   mRadiusKeyCount = fxKeyCount(data.radiusKeys);
   mOffsetKeyCount = fxKeyCount(data.offsetKeys);
   mRotationKeyCount = fxKeyCount(data.rotationKeys);
   mColourChannel.reset(mRedKeyCount, data.colourTime);
   mBrightnessChannel.reset(mBrightnessKeyCount, data.brightnessTime);
   mRadiusChannel.reset(mRadiusKeyCount, data.radiusTime);
   mOffsetChannel.reset(mOffsetKeyCount, data.offsetTime);
   mRotationChannel.reset(mRotationKeyCount, data.rotationTime);
   data.correct();
}

void fxLight::animate()
{
   const U32 time = now();
   // Unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to 4 is
   // 10 ms, a dt of 0.01.
   const F32 dt = F32(time - mLastAnimateTime) / 1000.0f;
   mLastAnimateTime = time;
   if (!mLightData)
      return;
   fxLightData &data = *mLightData;
   data.raisePeriods();

   // The red keys drive the colour; green and blue are read at their position.
   const fxColourKeys colourKeys = {data.redKeys, data.greenKeys, data.blueKeys,
                                    mRedKeyCount, mGreenKeyCount, mBlueKeyCount, data.singleColourKeys};
   mAnimColour = data.animColour ? fxAnimateColour(mColourChannel, colourKeys, dt, data.colourTime, data.lerpColour,
                                                   data.minColour, data.maxColour, data.colour)
                                 : data.colour;
   mAnimBrightness = data.animBrightness
                        ? fxAnimateChannel(mBrightnessChannel, data.brightnessKeys, mBrightnessKeyCount, dt,
                                           data.brightnessTime, data.lerpBrightness, data.minBrightness,
                                           data.maxBrightness, data.brightness)
                        : data.brightness;
   // Brightness scales the components and leaves alpha alone: red 0.8 at brightness 0.5 becomes
   // 0.4. The light and a linked flare share this scaled colour.
   mAnimColour.red *= mAnimBrightness;
   mAnimColour.green *= mAnimBrightness;
   mAnimColour.blue *= mAnimBrightness;
   mAnimRadius = data.animRadius ? fxAnimateChannel(mRadiusChannel, data.radiusKeys, mRadiusKeyCount, dt,
                                                    data.radiusTime, data.lerpRadius, data.minRadius, data.maxRadius,
                                                    data.radius)
                                 : data.radius;
   mAnimRotation = data.animRotation ? fxAnimateChannel(mRotationChannel, data.rotationKeys, mRotationKeyCount, dt,
                                                        data.rotationTime, data.lerpRotation, data.minRotation,
                                                        data.maxRotation, data.minRotation)
                                     : 0.0f;

   // A subclass that sets mAttached has to write mAnimPosition anew on each call. The position is
   // then not refreshed from the transform below, and the offset is added to it in place, so
   // offsets would otherwise pile up from frame to frame.
   if (mAttached)
      followAttachedObject();

   mAnimOffset.set(0, 0, 0);
   if (!mAttached)
      mAnimPosition = getRenderedPosition();
   if (data.animOffsets && mOffsetKeyCount > 0)
   {
      mOffsetChannel.advance(dt, data.offsetTime, data.lerpOffset);
      const fxKeyChannel &channel = mOffsetChannel;
      mAnimOffset.set(fxEvaluateKey(data.offsetKeys, channel, data.startOffset.x, data.endOffset.x),
                      fxEvaluateKey(data.offsetKeys, channel, data.startOffset.y, data.endOffset.y),
                      fxEvaluateKey(data.offsetKeys, channel, data.startOffset.z, data.endOffset.z));
      mAnimPosition.addInPlace(mAnimOffset);
   }
   updateBox();
}

void fxLight::registerLights(LightManager *manager, bool relight)
{
   if (!mEnable || !mLightData)
      return;
   // Runs before the test below, so the channels keep moving during a relight or while LightOn is
   // false. A disabled light has already returned and its clock stands; unless a reset comes
   // first, its next step covers the whole pause.
   animate();
   if (relight || !mLightData->lightOn)
      return;
   mLight.position = mAnimPosition;
   mLight.radius = mAnimRadius;
   mLight.colour = mAnimColour;
   manager->addLight(&mLight);
}

//----------------------------------------------------------------------------
// Network

U32 fxLight::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   // The bit tells the reader whether the block follows. The fields have no tags, so their order
   // and types must match unpackUpdate.
   if (stream->writeBit((mask & UpdateMask) != 0))
   {
      stream->writeTransform(mObjToWorld);
      stream->write(mEnable);
      stream->write(mIconSize);
   }
   return result;
}

void fxLight::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readBit())
      return;
   MatrixF transform;
   stream->readTransform(&transform);
   bool enable = false;
   stream->read(&enable);
   F32 iconSize = 0.0f;
   stream->read(&iconSize);
   // The values were read into locals, so an invalid packet leaves the switch, icon size and
   // transform as they stood after the parent's part.
   if (!isFinite(transform) || !std::isfinite(iconSize))
   {
      connection->setPacketError("Invalid packet fxLight::unpackUpdate()");
      return;
   }
   mEnable = enable;
   mIconSize = iconSize;
   setTransform(transform);
   resetAnimation();
}

//----------------------------------------------------------------------------
// Drawing

bool fxLight::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // A repeated call with the same state and key ends here, which keeps the light from being
   // queued twice.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (!mLightData || !(mLightData->flareOn || editorActive))
      return false;
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   image->isTranslucent = true;
   image->sortType = SortAfterTranslucent;
   state->addRenderImage(image);
   return false;
}

F32 fxLight::flareSizeAt(const Point3F &camera, bool onScreen) const
{
   const fxLightData &data = *mLightData;
   if (!onScreen)
      return 0.0f;
   if (data.constantSizeOn)
      return data.constantSize;
   const F32 distance = camera.minus(mAnimPosition).length();
   if (distance <= data.nearDistance)
      return data.nearSize;
   if (distance >= data.farDistance)
      return data.farSize;
   // Only a distance strictly between the two limits gets here, so the divisor is above 0. With
   // distances 10 and 30 and sizes 3 and 0.5, a distance of 20 gives 3 - 2.5 x 10 / 20 = 1.75.
   return data.nearSize +
          (data.farSize - data.nearSize) * (distance - data.nearDistance) / (data.farDistance - data.nearDistance);
}

void fxLight::renderObject(SceneState *state, SceneRenderImage *)
{
   // Cleared first so that each early return reports nothing drawn.
   mLastFlareSize = 0.0f;
   if (!mLightData || !mEnable || !mLightData->lightOn)
      return;
   const fxLightData &data = *mLightData;
   const TextureRef &texture = data.flareOn ? mFlareTexture : mIconTexture;
   // Has to return before fxFlareBeginView, which is paired with the fxFlareEndView at the end.
   if (texture.isNull())
      return;
   const U32 time = now();
   // The stored time moves on only when drawing gets this far, so after a gap the first draw hands
   // the whole gap to fxFlareFade.
   const F32 dt = F32(time - mLastRenderTime) / 1000.0f;
   mLastRenderTime = time;

   const bool onScreen = fxFlareBeginView(state, getRenderTransform(), mAnimPosition);
   glEnable(GL_BLEND);
   glEnable(GL_TEXTURE_2D);
   glDisable(GL_DEPTH_TEST);
   fxFlareSetBlend(data.blendMode, "fxLight");

   F32 size;
   if (data.flareOn)
   {
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
      size = flareSizeAt(state->getCameraPosition(), onScreen);
      // Depth testing is off, so this sight test is what hides the flare behind objects. It runs
      // even when the size is already 0 off screen, which keeps the fade up to date.
      const bool visible = fxFlareLineOfSight(mAnimPosition, data.flareTP, LineOfSightMask, this, getAttachedObject());
      mFlareFade = fxFlareFade(mFlareFade, visible, dt, data.fadeTime);
      size *= mFlareFade;
      if (data.linkFlareSize)
         size *= fxFlareLuminance(mAnimColour);
      const ColorF &colour = data.linkFlare ? mAnimColour : data.flareColour;
      glColor3f(colour.red, colour.green, colour.blue);
   }
   else
   {
      // The icon replaces the datablock's blend mode with plain alpha blending and keeps the
      // texture's own colours.
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
      size = mIconSize * 0.5f;
   }
   glBindTexture(GL_TEXTURE_2D, texture.getGLTexture());
   if (size > 0.0f)
      fxFlareDrawQuad(size, mAnimRotation);
   mLastFlareSize = size > 0.0f ? size : 0.0f;

   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glEnable(GL_DEPTH_TEST);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glColor4f(1, 1, 1, 1);
   fxFlareEndView();
}

//----------------------------------------------------------------------------
// Script methods

ConsoleMethod(fxLight, setEnable, void, 3, 3, "(bool enabled)")
{
   object->setEnable(strToBool(argv[2]));
}

ConsoleMethod(fxLight, reset, void, 2, 2, "() Reset the light.")
{
   // Restarts this copy; on a server the dirty mark makes the ghosts restart as well when the
   // update arrives.
   object->resetAnimation();
   if (object->isServerObject())
      object->markDirty(fxLight::UpdateMask);
}
