/*
 * Draws a sun as two textured quads that stay a fixed way off from the camera, in the direction
 * given by an azimuth and an elevation, so that walking about brings the viewer no nearer. The
 * server holds the fields and sends them whole in one update; a client reads them into a copy,
 * takes them over only if the numbers it tests are finite, and then loads the textures and
 * restarts the animation. On drawing, prepRenderImage queues a remote image sorted before
 * translucent objects and a local one sorted after them. The remote image moves the animation on,
 * and the local image reuses the resulting position, colour and time step, so the remote one has
 * to be drawn first.
 */
#include "game/fx/fxSunLight.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "dgl/dgl.h"
#include "game/fx/fxFlare.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "lightingSystem/lightManager.h"
#include "math/mathDirections.h"
#include "math/mathFinite.h"
#include "platform/platformGL.h"
#include "platform/platformTime.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneRenderImage.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(fxSunLight);

const char *const fxSunLight::DefaultFlareBitmap = "common/lighting/corona";

namespace
{
   const U32 StaticObjectType = 0x1;
   const U32 StaticTSObjectType = 0x1000000;
   const U32 StaticRenderedObjectType = 0x4000000;
   const F32 BoxExtent = 100000.0f;
   const F32 Pi = 3.1415927f;
}

fxSunLight::fxSunLight()
   : mAdded(false), mFlarePosition(0, 0, 0), mAnimColour(1, 1, 1, 1), mAnimBrightness(1.0f), mAnimRotation(0.0f),
     mAnimSize(1.0f), mAnimAzimuth(0.0f), mAnimElevation(30.0f), mPlacedAzimuth(0.0f), mPlacedElevation(30.0f),
     mRedKeyCount(0), mGreenKeyCount(0), mBlueKeyCount(0), mBrightnessKeyCount(0), mRotationKeyCount(0),
     mSizeKeyCount(0), mAzimuthKeyCount(0), mElevationKeyCount(0), mFlareFade(0.0f), mLastAnimateTime(0),
     mLastStep(0.0f), mUsedRealSun(false), mLastLocalSize(0.0f), mLastRemoteSize(0.0f)
{
   // The type bits are added to those the parent class has set, so searches by type mask can find
   // the object.
   mTypeMask |= StaticObjectType | StaticTSObjectType | StaticRenderedObjectType;
   // ScopeAlways ghosts the object to clients wherever they stand, which a sun needs because it is
   // seen from everywhere.
   mNetFlags |= Ghostable | ScopeAlways;
   mFields.localFlareBitmap = mFields.remoteFlareBitmap = StringTable->insert(DefaultFlareBitmap);
   mFields.redKeys = mFields.greenKeys = mFields.blueKeys = mFields.brightnessKeys = mFields.rotationKeys =
      mFields.sizeKeys = StringTable->insert("AZA");
   mFields.azimuthKeys = mFields.elevationKeys = StringTable->insert("AZ");
   // This has to come after the key strings are set, because it counts the keys in them.
   resetAnimation();
}

// Covers an object that is destroyed without having gone through onRemove.
fxSunLight::~fxSunLight()
{
   mLocalTexture.release();
   mRemoteTexture.release();
}

// These names are what scripts and mission files use, so renaming one breaks the data that sets
// it. Each entry is a bare offset into mFields with no range check here; limits are applied later,
// in resetAnimation and animate.
void fxSunLight::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Debugging");
   addField("Enable", TypeBool, FieldOffset(mFields.enable, fxSunLight));
   endFieldGroup("Debugging");
   beginFieldGroup("Media");
   addField("LocalFlareBitmap", TypeFilename, FieldOffset(mFields.localFlareBitmap, fxSunLight));
   addField("RemoteFlareBitmap", TypeFilename, FieldOffset(mFields.remoteFlareBitmap, fxSunLight));
   endFieldGroup("Media");
   beginFieldGroup("Sun Orbit");
   // Used only while AnimAzimuth is off, in degrees. With LockToRealSun on, prepRenderImage
   // overwrites this field and SunElevation on the client.
   addField("SunAzimuth", TypeF32, FieldOffset(mFields.sunAzimuth, fxSunLight));
   addField("SunElevation", TypeF32, FieldOffset(mFields.sunElevation, fxSunLight));
   addField("LockToRealSun", TypeBool, FieldOffset(mFields.lockToRealSun, fxSunLight));
   endFieldGroup("Sun Orbit");
   beginFieldGroup("Lens Flare");
   addField("FlareTP", TypeBool, FieldOffset(mFields.flareTP, fxSunLight));
   addField("Colour", TypeColorF, FieldOffset(mFields.colour, fxSunLight));
   addField("Brightness", TypeF32, FieldOffset(mFields.brightness, fxSunLight));
   // Used only while AnimSize is off; otherwise the size comes from the size keys between MinSize
   // and MaxSize.
   addField("FlareSize", TypeF32, FieldOffset(mFields.flareSize, fxSunLight));
   addField("FadeTime", TypeF32, FieldOffset(mFields.fadeTime, fxSunLight));
   // Modes 0 to 2 are accepted; resetAnimation turns anything else into 0.
   addField("BlendMode", TypeS32, FieldOffset(mFields.blendMode, fxSunLight));
   endFieldGroup("Lens Flare");
   beginFieldGroup("Animation Options");
   addField("AnimColour", TypeBool, FieldOffset(mFields.animColour, fxSunLight));
   addField("AnimBrightness", TypeBool, FieldOffset(mFields.animBrightness, fxSunLight));
   addField("AnimRotation", TypeBool, FieldOffset(mFields.animRotation, fxSunLight));
   addField("AnimSize", TypeBool, FieldOffset(mFields.animSize, fxSunLight));
   addField("AnimAzimuth", TypeBool, FieldOffset(mFields.animAzimuth, fxSunLight));
   addField("AnimElevation", TypeBool, FieldOffset(mFields.animElevation, fxSunLight));
   addField("LerpColour", TypeBool, FieldOffset(mFields.lerpColour, fxSunLight));
   addField("LerpBrightness", TypeBool, FieldOffset(mFields.lerpBrightness, fxSunLight));
   addField("LerpRotation", TypeBool, FieldOffset(mFields.lerpRotation, fxSunLight));
   addField("LerpSize", TypeBool, FieldOffset(mFields.lerpSize, fxSunLight));
   addField("LerpAzimuth", TypeBool, FieldOffset(mFields.lerpAzimuth, fxSunLight));
   addField("LerpElevation", TypeBool, FieldOffset(mFields.lerpElevation, fxSunLight));
   addField("LinkFlareSize", TypeBool, FieldOffset(mFields.linkFlareSize, fxSunLight));
   addField("SingleColourKeys", TypeBool, FieldOffset(mFields.singleColourKeys, fxSunLight));
   endFieldGroup("Animation Options");
   beginFieldGroup("Animation Extents");
   addField("MinColour", TypeColorF, FieldOffset(mFields.minColour, fxSunLight));
   addField("MaxColour", TypeColorF, FieldOffset(mFields.maxColour, fxSunLight));
   addField("MinBrightness", TypeF32, FieldOffset(mFields.minBrightness, fxSunLight));
   addField("MaxBrightness", TypeF32, FieldOffset(mFields.maxBrightness, fxSunLight));
   addField("MinRotation", TypeF32, FieldOffset(mFields.minRotation, fxSunLight));
   addField("MaxRotation", TypeF32, FieldOffset(mFields.maxRotation, fxSunLight));
   addField("MinSize", TypeF32, FieldOffset(mFields.minSize, fxSunLight));
   addField("MaxSize", TypeF32, FieldOffset(mFields.maxSize, fxSunLight));
   addField("MinAzimuth", TypeF32, FieldOffset(mFields.minAzimuth, fxSunLight));
   addField("MaxAzimuth", TypeF32, FieldOffset(mFields.maxAzimuth, fxSunLight));
   addField("MinElevation", TypeF32, FieldOffset(mFields.minElevation, fxSunLight));
   addField("MaxElevation", TypeF32, FieldOffset(mFields.maxElevation, fxSunLight));
   endFieldGroup("Animation Extents");
   beginFieldGroup("Animation Keys");
   // The number of keys in each of these strings is cached, so a change to one takes effect
   // properly only after resetAnimation has run.
   addField("RedKeys", TypeString, FieldOffset(mFields.redKeys, fxSunLight));
   addField("GreenKeys", TypeString, FieldOffset(mFields.greenKeys, fxSunLight));
   addField("BlueKeys", TypeString, FieldOffset(mFields.blueKeys, fxSunLight));
   addField("BrightnessKeys", TypeString, FieldOffset(mFields.brightnessKeys, fxSunLight));
   addField("RotationKeys", TypeString, FieldOffset(mFields.rotationKeys, fxSunLight));
   addField("SizeKeys", TypeString, FieldOffset(mFields.sizeKeys, fxSunLight));
   addField("AzimuthKeys", TypeString, FieldOffset(mFields.azimuthKeys, fxSunLight));
   addField("ElevationKeys", TypeString, FieldOffset(mFields.elevationKeys, fxSunLight));
   endFieldGroup("Animation Keys");
   beginFieldGroup("Animation Times");
   // Periods are in seconds, as is the step that animate receives.
   addField("ColourTime", TypeF32, FieldOffset(mFields.colourTime, fxSunLight));
   addField("BrightnessTime", TypeF32, FieldOffset(mFields.brightnessTime, fxSunLight));
   addField("RotationTime", TypeF32, FieldOffset(mFields.rotationTime, fxSunLight));
   addField("SizeTime", TypeF32, FieldOffset(mFields.sizeTime, fxSunLight));
   addField("AzimuthTime", TypeF32, FieldOffset(mFields.azimuthTime, fxSunLight));
   addField("ElevationTime", TypeF32, FieldOffset(mFields.elevationTime, fxSunLight));
   endFieldGroup("Animation Times");
}

bool fxSunLight::onAdd()
{
   if (!Parent::onAdd())
      return false;
   enableGlobalBounds();
   // The flare is drawn far from the object's own position, so the box reaches 100,000 units each
   // way to keep the object from being culled by where it was placed. It has to be set before
   // recomputeWorldBox, which derives the world box from it.
   mObjBox = Box3F(-BoxExtent, -BoxExtent, -BoxExtent, BoxExtent, BoxExtent, BoxExtent);
   recomputeWorldBox();
   setRenderMatrix(mObjToWorld);
   if (!enterScene())
      return false;
   // Set only once the object is in the scene; a failed enterScene leaves it false.
   mAdded = true;
   // The server keeps just the bitmap names; textures are needed only where something is drawn.
   if (isClientObject())
      loadTextures();
   return true;
}

// Undoes onAdd in reverse: the object leaves the scene before its textures go, so nothing can ask
// it to draw without them, and the parent comes last.
void fxSunLight::onRemove()
{
   leaveScene();
   mAdded = false;
   if (isClientObject())
   {
      mLocalTexture.release();
      mRemoteTexture.release();
   }
   Parent::onRemove();
}

// The edited key strings are counted again and a bad blend mode is put right before the fields are
// marked for sending. Clients do the same for themselves when the update arrives.
void fxSunLight::inspectPostApply()
{
   resetAnimation();
   Parent::inspectPostApply();
   fieldsChanged();
}

// Does nothing on a client object, which is why setFlareBitmaps may call it while an update is
// being unpacked.
void fxSunLight::fieldsChanged()
{
   if (isServerObject())
      markDirty(UpdateMask);
}

namespace
{
   /// The texture of name, or none for an empty name. A name the handle
   /// already holds keeps its texture (no reload on every update).
   void loadTexture(TextureRef &texture, const char *name)
   {
      if (name && name[0])
         texture.set(name);
      else
         texture.release();
   }
}

void fxSunLight::loadTextures()
{
   loadTexture(mLocalTexture, mFields.localFlareBitmap);
   loadTexture(mRemoteTexture, mFields.remoteFlareBitmap);
}

// A null name is stored as an empty one, which leaves that image without a texture and so undrawn.
// The names are interned, so the caller's buffers need not outlive the call.
void fxSunLight::setFlareBitmaps(const char *local, const char *remote)
{
   mFields.localFlareBitmap = StringTable->insert(local ? local : "");
   mFields.remoteFlareBitmap = StringTable->insert(remote ? remote : "");
   if (isClientObject())
      loadTextures();
   fieldsChanged();
}

//----------------------------------------------------------------------------
// Animation

void fxSunLight::resetAnimation()
{
   // Has to run whenever key strings or periods are replaced: animate passes the cached counts
   // along with the strings, and a count from an older string would not fit the new one.
   Fields &f = mFields;
   mRedKeyCount = fxKeyCount(f.redKeys);
   mGreenKeyCount = fxKeyCount(f.greenKeys);
   mBlueKeyCount = fxKeyCount(f.blueKeys);
   mBrightnessKeyCount = fxKeyCount(f.brightnessKeys);
   mRotationKeyCount = fxKeyCount(f.rotationKeys);
   mSizeKeyCount = fxKeyCount(f.sizeKeys);
   mAzimuthKeyCount = fxKeyCount(f.azimuthKeys);
   mElevationKeyCount = fxKeyCount(f.elevationKeys);
   mColourChannel.reset(mRedKeyCount, f.colourTime);
   mBrightnessChannel.reset(mBrightnessKeyCount, f.brightnessTime);
   mRotationChannel.reset(mRotationKeyCount, f.rotationTime);
   mSizeChannel.reset(mSizeKeyCount, f.sizeTime);
   mAzimuthChannel.reset(mAzimuthKeyCount, f.azimuthTime);
   mElevationChannel.reset(mElevationKeyCount, f.elevationTime);
   // The next step is measured from here, so time that passed before the reset does not make the
   // restarted channels jump.
   mLastAnimateTime = Platform::getVirtualMilliseconds();
   // The cast turns a negative mode into a huge number, so one test catches both ends: -1 and 3
   // both become 0.
   if (U32(f.blendMode) > 2)
      f.blendMode = 0;
}

namespace
{
   F32 turnHalfway(F32 azimuth)
   {
      // Keeps an azimuth of 0 to 360 within that range: 90 becomes 270 and 200 becomes 20.
      return azimuth >= 180.0f ? azimuth - 180.0f : azimuth + 180.0f;
   }
}

// Advances by dt seconds. Each animated property runs on its own channel and period, while one
// that is not animated takes its plain field. The flare position is then worked out from the
// resulting angles. Periods that are too short are raised in the fields themselves, not in a copy.
void fxSunLight::animate(F32 dt)
{
   Fields &f = mFields;
   // The periods are raised as the effect light's are (a period of 0 or
   // less would never let a channel's clock wrap).
   fxRaisePeriod(f.colourTime);
   fxRaisePeriod(f.brightnessTime);
   fxRaisePeriod(f.rotationTime);
   fxRaisePeriod(f.sizeTime);
   fxRaisePeriod(f.azimuthTime);
   fxRaisePeriod(f.elevationTime);

   const fxColourKeys colourKeys = {f.redKeys, f.greenKeys, f.blueKeys,
                                    mRedKeyCount, mGreenKeyCount, mBlueKeyCount, f.singleColourKeys};
   mAnimColour = f.animColour ? fxAnimateColour(mColourChannel, colourKeys, dt, f.colourTime, f.lerpColour,
                                                f.minColour, f.maxColour, f.colour)
                              : f.colour;
   mAnimBrightness = f.animBrightness ? fxAnimateChannel(mBrightnessChannel, f.brightnessKeys, mBrightnessKeyCount, dt,
                                                         f.brightnessTime, f.lerpBrightness, f.minBrightness,
                                                         f.maxBrightness, f.brightness)
                                      : f.brightness;
   // Brightness scales the colour channels and leaves alpha alone: red 0.8 at brightness 0.5 gives
   // 0.4. The colour was set afresh above, so the scaling does not build up from frame to frame.
   // LinkFlareSize later takes its luminance from this scaled colour.
   mAnimColour.red *= mAnimBrightness;
   mAnimColour.green *= mAnimBrightness;
   mAnimColour.blue *= mAnimBrightness;

   // Rotation has no plain field to fall back on, so without animation the quad stands unrotated.
   mAnimRotation = f.animRotation ? fxAnimateChannel(mRotationChannel, f.rotationKeys, mRotationKeyCount, dt,
                                                     f.rotationTime, f.lerpRotation, f.minRotation, f.maxRotation,
                                                     f.minRotation)
                                  : 0.0f;
   mAnimSize = f.animSize ? fxAnimateChannel(mSizeChannel, f.sizeKeys, mSizeKeyCount, dt, f.sizeTime, f.lerpSize,
                                             f.minSize, f.maxSize, f.minSize)
                          : f.flareSize;
   mAnimAzimuth = f.animAzimuth ? fxAnimateChannel(mAzimuthChannel, f.azimuthKeys, mAzimuthKeyCount, dt,
                                                   f.azimuthTime, f.lerpAzimuth, f.minAzimuth, f.maxAzimuth,
                                                   f.minAzimuth)
                                : f.sunAzimuth;
   mAnimElevation = f.animElevation
                       ? fxAnimateChannel(mElevationChannel, f.elevationKeys, mElevationKeyCount, dt,
                                          f.elevationTime, f.lerpElevation, f.minElevation, f.maxElevation,
                                          f.minElevation)
                       : f.sunElevation;

   // Past the zenith (or the nadir) the sun comes down on the other side.
   F32 azimuth = mAnimAzimuth, elevation = mAnimElevation;
   // Elevation 120 at azimuth 30 is the same point in the sky as elevation 60 at azimuth 210.
   // Exactly 90 is left as it is.
   if (elevation > 90.0f)
   {
      elevation = 180.0f - elevation;
      azimuth = turnHalfway(azimuth);
   }
   else if (elevation < -90.0f)
   {
      // Below the horizon the fold is mirrored: elevation -100 at azimuth 200 becomes -80 at
      // azimuth 20.
      elevation = -180.0f - elevation;
      azimuth = turnHalfway(azimuth);
   }
   // The azimuth is held at the ends, not wrapped round: 370 becomes 359 and -10 becomes 0.
   azimuth = mathClampF(azimuth, 0.0f, 359.0f);
   elevation = mathClampF(elevation, -360.0f, 360.0f);
   // The folded and clamped angles are kept apart from mAnimAzimuth and mAnimElevation, which
   // still hold what the fields or keys gave.
   mPlacedAzimuth = azimuth;
   mPlacedElevation = elevation;
   VectorF direction;
   mathVectorOfYawPitch(direction, azimuth * Pi / 180.0f, elevation * Pi / 180.0f);

   // The scene's last camera position is only the fallback; the control camera's transform
   // replaces it when the server connection can supply one.
   Point3F camera = gClientSceneGraph ? gClientSceneGraph->getLastCameraPosition() : Point3F(0, 0, 0);
   MatrixF view;
   GameConnection *connection = GameConnection::getServerConnection();
   if (connection && connection->getControlCameraTransform(0.0f, &view))
      camera = view.getPosition();
   // Stays just inside the visible distance: 1000 gives 999. Without a scene graph the distance is
   // 0 and the flare sits on the camera.
   const F32 distance = gClientSceneGraph ? gClientSceneGraph->getVisibleDistance() * 0.999f : 0.0f;
   mFlarePosition = camera.plus(direction.times(distance));
}

//----------------------------------------------------------------------------
// Network

namespace
{
   /// Reads a float; one that is not a finite number clears ok.
   F32 readFinite(BitStream *stream, bool &ok)
   {
      // The flag is only ever cleared here, so one flag can gather the outcome of a whole run of
      // reads.
      F32 value = 0.0f;
      stream->read(&value);
      if (!std::isfinite(value))
         ok = false;
      return value;
   }
}

// One mask bit covers every field, so any change sends them all. The order and the width of each
// write form the format that unpackUpdate reads back; a field added here must be added there at
// the same place.
U32 fxSunLight::packUpdate(NetConnection *, U32 mask, BitStream *stream)
{
   if (!stream->writeBit((mask & UpdateMask) != 0))
      return 0;
   const Fields &f = mFields;
   stream->writeTransform(mObjToWorld);
   stream->write(f.enable);
   stream->writeText(f.localFlareBitmap);
   stream->writeText(f.remoteFlareBitmap);
   stream->write(f.sunAzimuth);
   stream->write(f.sunElevation);
   stream->write(f.flareTP);
   stream->writeColorF(f.colour);
   stream->write(f.brightness);
   stream->write(f.flareSize);
   stream->write(f.fadeTime);
   stream->write(f.blendMode);
   // The order in this array is the order on the wire and has to match the pointer array in
   // unpackUpdate, as do the extents, keys and times below.
   const bool bits[] = {f.animColour,   f.animBrightness, f.animRotation,   f.animSize,   f.animAzimuth,
                        f.animElevation, f.lerpColour,    f.lerpBrightness, f.lerpRotation, f.lerpSize,
                        f.lerpAzimuth,  f.lerpElevation,  f.linkFlareSize,  f.singleColourKeys};
   for (bool bit : bits)
      stream->writeBit(bit);
   stream->writeColorF(f.minColour);
   stream->writeColorF(f.maxColour);
   const F32 extents[] = {f.minBrightness, f.maxBrightness, f.minRotation,  f.maxRotation,  f.minSize,
                          f.maxSize,       f.minAzimuth,    f.maxAzimuth,   f.minElevation, f.maxElevation};
   for (F32 value : extents)
      stream->write(value);
   const InternedString keys[] = {f.redKeys,      f.greenKeys, f.blueKeys,    f.brightnessKeys,
                                  f.rotationKeys, f.sizeKeys,  f.azimuthKeys, f.elevationKeys};
   for (InternedString text : keys)
      stream->writeText(text);
   const F32 times[] = {f.colourTime, f.brightnessTime, f.rotationTime, f.sizeTime, f.azimuthTime, f.elevationTime};
   for (F32 value : times)
      stream->write(value);
   stream->write(f.lockToRealSun);
   // Everything went out in one go, so no mask bits are left over for a later update.
   return 0;
}

void fxSunLight::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   if (!stream->readBit())
      return;
   // Reading goes into a copy, so a packet refused halfway leaves the object as it was.
   Fields f = mFields;
   bool ok = true;
   MatrixF transform;
   stream->readTransform(&transform);
   // This is the first test and may assign the flag; the reads after it can only clear it.
   ok = isFinite(transform);
   stream->read(&f.enable);
   // The names are held outside the copy because setFlareBitmaps stores them and loads their
   // textures in one step.
   const InternedString local = stream->readInternedString(true);
   const InternedString remote = stream->readInternedString(true);
   f.sunAzimuth = readFinite(stream, ok);
   f.sunElevation = readFinite(stream, ok);
   stream->read(&f.flareTP);
   stream->readColorF(&f.colour);
   f.brightness = readFinite(stream, ok);
   f.flareSize = readFinite(stream, ok);
   f.fadeTime = readFinite(stream, ok);
   stream->read(&f.blendMode);
   bool *const bits[] = {&f.animColour,   &f.animBrightness, &f.animRotation,   &f.animSize,
                         &f.animAzimuth,  &f.animElevation,  &f.lerpColour,     &f.lerpBrightness,
                         &f.lerpRotation, &f.lerpSize,       &f.lerpAzimuth,    &f.lerpElevation,
                         &f.linkFlareSize, &f.singleColourKeys};
   for (bool *bit : bits)
      *bit = stream->readBit();
   stream->readColorF(&f.minColour);
   stream->readColorF(&f.maxColour);
   F32 *const extents[] = {&f.minBrightness, &f.maxBrightness, &f.minRotation,  &f.maxRotation,  &f.minSize,
                           &f.maxSize,       &f.minAzimuth,    &f.maxAzimuth,   &f.minElevation, &f.maxElevation};
   for (F32 *value : extents)
      *value = readFinite(stream, ok);
   InternedString *const keys[] = {&f.redKeys,      &f.greenKeys, &f.blueKeys,    &f.brightnessKeys,
                                   &f.rotationKeys, &f.sizeKeys,  &f.azimuthKeys, &f.elevationKeys};
   for (InternedString *text : keys)
      *text = stream->readInternedString(true);
   F32 *const times[] = {&f.colourTime, &f.brightnessTime, &f.rotationTime,
                         &f.sizeTime,   &f.azimuthTime,    &f.elevationTime};
   for (F32 *value : times)
      *value = readFinite(stream, ok);
   stream->read(&f.lockToRealSun);
   // Tested only after the last field, once the whole update has been read.
   if (!ok)
   {
      connection->setPacketError("Invalid packet fxSunLight::unpackUpdate()");
      return;
   }
   // The order matters: the copy still carries the old bitmap names, so it must be stored before
   // setFlareBitmaps puts the new ones in. resetAnimation comes last because it counts the keys of
   // the new strings and checks the new blend mode.
   mFields = f;
   setFlareBitmaps(local, remote);
   setTransform(transform);
   resetAnimation();
}

//----------------------------------------------------------------------------
// Drawing

bool fxSunLight::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   // Without images renderObject is not called for this object, so the animation stands still too.
   if (!mFields.enable)
      return false;
   // The scene may ask the same object more than once in a pass; state and key together identify
   // the pass, so the two images are queued only once.
   if (mLastRenderState == state && mLastRenderKey == stateKey)
      return false;
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   if (state->isObjectVisible(this))
   {
      SceneRenderImage *remote = new SceneRenderImage;
      remote->object = this;
      remote->isTranslucent = true;
      // The sort type does double duty: it fixes the drawing order and is how renderObject tells
      // the two images apart.
      remote->sortType = SortBeforeTranslucent;
      state->addRenderImage(remote);
      SceneRenderImage *local = new SceneRenderImage;
      local->object = this;
      local->isTranslucent = true;
      local->sortType = SortAfterTranslucent;
      state->addRenderImage(local);
   }
   // The sun's light travels along its direction: the sun lies the other
   // way. An empty special slot leaves the script's direction alone.
   if (mFields.lockToRealSun && gClientSceneGraph)
   {
      LightManager &manager = gClientSceneGraph->getLightManager();
      const qnLightRecord *sun = manager.getSpecialLight(0);
      // The default light stands for an unset slot and so does not count as a sun.
      if (sun && sun != &LightManager::defaultLight)
      {
         F32 yaw = 0.0f, pitch = 0.0f;
         mathYawPitchOfVector(sun->direction.times(-1.0f), yaw, pitch);
         // The angles go into the fields in degrees, and animate reads them when the remote image
         // is drawn. They have no effect on an angle that is animated by keys.
         mFields.sunElevation = pitch * 180.0f / Pi;
         mFields.sunAzimuth = yaw * 180.0f / Pi;
         mUsedRealSun = true;
      }
   }
   return false;
}

// Gives the size of the quad before fading, or 0 when the flare is off screen or there is no
// control object to measure from.
F32 fxSunLight::flareSize(bool onScreen) const
{
   GameConnection *connection = GameConnection::getServerConnection();
   GameBase *control = connection ? connection->getControlObject() : nullptr;
   if (!onScreen || !control)
      return 0.0f;
   MatrixF eye = control->getTransform();
   // A shape has an eye of its own, which is used in place of the object's origin.
   if (ShapeBase *shape = dynamic_cast<ShapeBase *>(control))
      shape->getEyeTransform(&eye);
   const F32 width = F32(dgl::GetViewport().extent.x);
   // A view without width shows nothing (and would divide by it).
   if (!(width > 0.0f))
      return 0.0f;
   const F32 distance = eye.getPosition().minus(mFlarePosition).length();
   // Growing with distance offsets the shrinking by perspective, and dividing by the width
   // relative to 640 makes the flare take up a smaller share of a wider view. At distance 1000 and
   // size 1, a width of 640 gives 500 and a width of 1280 gives 250.
   return distance / (width / 640.0f) * 0.5f * mAnimSize;
}

// Called once for each queued image. Only the remote pass advances the clock, otherwise the
// animation would move twice a frame; a missing image counts as remote.
void fxSunLight::renderObject(SceneState *state, SceneRenderImage *image)
{
   const bool local = image && image->sortType == SortAfterTranslucent;
   if (!local)
   {
      const U32 time = Platform::getVirtualMilliseconds();
      // Unsigned subtraction stays right when the millisecond counter wraps. A gap of 16 ms gives
      // a step of 0.016; after a spell without drawing the step covers the whole gap.
      mLastStep = F32(time - mLastAnimateTime) / 1000.0f;
      mLastAnimateTime = time;
      animate(mLastStep);
   }
   F32 &lastSize = local ? mLastLocalSize : mLastRemoteSize;
   // Cleared first, so a pass that draws nothing leaves a recorded size of 0.
   lastSize = 0.0f;
   const TextureRef &texture = local ? mLocalTexture : mRemoteTexture;
   // Comes after the animation step on purpose: with no remote bitmap, the local flare still needs
   // a fresh position, colour and time step.
   if (texture.isNull())
      return;

   // Paired with fxFlareEndView at the end, so no return may be put in between.
   const bool onScreen = fxFlareBeginView(state, getRenderTransform(), mFlarePosition);
   glEnable(GL_BLEND);
   glEnable(GL_TEXTURE_2D);
   // The quads blend over the picture and must not write depth, or they would hide things drawn
   // after them.
   glDepthMask(0);
   // The local flare lies over everything and is hidden only through the line of sight test below.
   // The remote flare is cut off pixel by pixel by whatever stands in front of it.
   if (local)
      glDisable(GL_DEPTH_TEST);
   else
      glEnable(GL_DEPTH_TEST);
   fxFlareSetBlend(mFields.blendMode, "fxSunLight");
   // Modulating is what lets the animated colour tint the texture.
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

   F32 size = flareSize(onScreen);
   if (local)
   {
      const bool visible = fxFlareLineOfSight(mFlarePosition, mFields.flareTP, LineOfSightMask, this, nullptr);
      // The fade moves on even while the flare is off screen with size 0. It uses the step stored
      // by the remote pass, and it scales the size, so a blocked flare shrinks away and does not
      // dim.
      mFlareFade = fxFlareFade(mFlareFade, visible, mLastStep, mFields.fadeTime);
      size *= mFlareFade;
   }
   if (mFields.linkFlareSize)
      size *= fxFlareLuminance(mAnimColour);
   // A size of 0 skips only the quad; the state below still has to be restored.
   if (size > 0.0f)
   {
      glBindTexture(GL_TEXTURE_2D, texture.getGLTexture());
      glColor3f(mAnimColour.red, mAnimColour.green, mAnimColour.blue);
      fxFlareDrawQuad(size, mAnimRotation);
      lastSize = size;
   }

   // Later drawing relies on depth writes, the depth test and an untinted white colour, so these
   // are put back whether or not a quad was drawn.
   glDepthMask(1);
   glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
   glEnable(GL_DEPTH_TEST);
   glDisable(GL_TEXTURE_2D);
   glDisable(GL_BLEND);
   glColor4f(1, 1, 1, 1);
   fxFlareEndView();
}
