// fxSunLight: the lens flare of the sun. Two squares face the viewer at
// 99.9% of the visible distance, in the direction of an azimuth and an
// elevation: a "remote" corona drawn with depth testing, and a "local"
// flare drawn over everything and faded by the line of sight from the
// client's eye. The direction follows the mission's sun (the light
// manager's special light) with LockToRealSun, or is animated. Colour,
// brightness, rotation, size, azimuth and elevation are key-animated as the
// effect light's channels are (fxKeyAnimation.h). Everything is a field of
// the object itself, replicated in one update and changed by its setters.
//
// Invariants a caller must know:
// - The client animates only while it draws the corona, on the game's
//   virtual clock: a flare out of view does not advance.
// - The animation's periods are raised to 0.1 s before each step, and key
//   positions never leave their strings.
// - With LockToRealSun a client's SunAzimuth and SunElevation are
//   overwritten each frame from the sun, while the light manager's special
//   slot holds one.
//
// Object update (packUpdate / unpackUpdate; the parents write nothing):
//   1 bit        UpdateMask was dirty; then
//     transform  BitStream::writeTransform
//     U8         Enable
//     text x 2   LocalFlareBitmap, RemoteFlareBitmap (at most 255 characters)
//     F32 x 2    SunAzimuth, SunElevation
//     U8         FlareTP
//     4 x U8     Colour
//     F32 x 3    Brightness, FlareSize, FadeTime
//     S32        BlendMode
//     1 bit x 14 AnimColour, AnimBrightness, AnimRotation, AnimSize,
//                AnimAzimuth, AnimElevation, LerpColour, LerpBrightness,
//                LerpRotation, LerpSize, LerpAzimuth, LerpElevation,
//                LinkFlareSize, SingleColourKeys
//     4 x U8 x 2 MinColour, MaxColour
//     F32 x 10   MinBrightness, MaxBrightness, MinRotation, MaxRotation,
//                MinSize, MaxSize, MinAzimuth, MaxAzimuth, MinElevation,
//                MaxElevation
//     text x 8   RedKeys, GreenKeys, BlueKeys, BrightnessKeys, RotationKeys,
//                SizeKeys, AzimuthKeys, ElevationKeys (interned)
//     F32 x 6    ColourTime, BrightnessTime, RotationTime, SizeTime,
//                AzimuthTime, ElevationTime
//     U8         LockToRealSun
// A transform or float that is not finite is an invalid packet
// ("Invalid packet fxSunLight::unpackUpdate()").
#pragma once
#include "core/stringTable.h"
#include "dgl/textureManager.h"
#include "game/fx/fxKeyAnimation.h"
#include "math/mathColor.h"
#include "sim/sceneObject.h"

class fxSunLight : public SceneObject
{
   DeclareConsoleClass(fxSunLight, SceneObject);

public:
   enum
   {
      /// Every field.
      UpdateMask = 0x20,
   };
   /// What the local flare's line of sight stops at: static objects,
   /// terrain, interiors, shapes, players, items and static shapes.
   static const U32 LineOfSightMask = 0x0100C80D;
   static const char *const DefaultFlareBitmap;

   /// The script fields (their names start with a capital in script).
   struct Fields
   {
      bool enable = true;
      InternedString localFlareBitmap = nullptr;
      InternedString remoteFlareBitmap = nullptr;
      F32 sunAzimuth = 0.0f;
      F32 sunElevation = 30.0f;
      bool lockToRealSun = true;
      bool flareTP = true;
      ColorF colour = ColorF(1, 1, 1, 1);
      F32 brightness = 1.0f;
      F32 flareSize = 1.0f;
      F32 fadeTime = 0.1f;
      S32 blendMode = 0;
      bool animColour = false, animBrightness = false, animRotation = false, animSize = false,
           animAzimuth = false, animElevation = false;
      bool lerpColour = true, lerpBrightness = true, lerpRotation = true, lerpSize = true, lerpAzimuth = true,
           lerpElevation = true;
      bool linkFlareSize = false;
      bool singleColourKeys = true;
      ColorF minColour = ColorF(0, 0, 0, 1), maxColour = ColorF(1, 1, 1, 1);
      F32 minBrightness = 0.0f, maxBrightness = 1.0f;
      F32 minRotation = 0.0f, maxRotation = 359.0f;
      F32 minSize = 0.5f, maxSize = 1.0f;
      F32 minAzimuth = 0.0f, maxAzimuth = 359.0f;
      F32 minElevation = -30.0f, maxElevation = 210.0f;
      InternedString redKeys = nullptr, greenKeys = nullptr, blueKeys = nullptr, brightnessKeys = nullptr,
                     rotationKeys = nullptr, sizeKeys = nullptr, azimuthKeys = nullptr, elevationKeys = nullptr;
      F32 colourTime = 5.0f, brightnessTime = 5.0f, rotationTime = 5.0f, sizeTime = 5.0f, azimuthTime = 5.0f,
          elevationTime = 5.0f;
   };

   fxSunLight();
   ~fxSunLight() override;
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;

   Fields &fields() { return mFields; }
   /// After a setter changed fields: the server sends them.
   void fieldsChanged();
   /// Both bitmaps (interned); a client loads them again (an empty name
   /// loads none).
   void setFlareBitmaps(const char *local, const char *remote);
   /// Recounts the keys, recomputes the rates, zeroes the clocks, stamps the
   /// virtual clock and corrects a BlendMode above 2 to 0.
   void resetAnimation();
   /// One animation step of dt seconds: colour, brightness, rotation, size,
   /// azimuth, elevation and the flare's place about the client's camera.
   void animate(F32 dt);

   const ColorF &getAnimatedColour() const { return mAnimColour; }
   F32 getAnimatedRotation() const { return mAnimRotation; }
   F32 getAnimatedSize() const { return mAnimSize; }
   /// The azimuth and elevation (degrees) the flare was placed at.
   F32 getPlacedAzimuth() const { return mPlacedAzimuth; }
   F32 getPlacedElevation() const { return mPlacedElevation; }
   const Point3F &getFlarePosition() const { return mFlarePosition; }
   F32 getFlareFade() const { return mFlareFade; }
   bool usedRealSun() const { return mUsedRealSun; }
   /// The half size of the local (5) or remote (6) square drawn last.
   F32 getLastFlareSize(bool local) const { return local ? mLastLocalSize : mLastRemoteSize; }
   const TextureRef &getLocalTexture() const { return mLocalTexture; }
   const TextureRef &getRemoteTexture() const { return mRemoteTexture; }

private:
   void loadTextures();
   /// The half size before fade and link: 0 off screen or without a control
   /// object.
   F32 flareSize(bool onScreen) const;

   Fields mFields;
   TextureRef mLocalTexture;
   TextureRef mRemoteTexture;
   bool mAdded;

   Point3F mFlarePosition;
   ColorF mAnimColour;
   F32 mAnimBrightness;
   F32 mAnimRotation;
   F32 mAnimSize;
   F32 mAnimAzimuth;
   F32 mAnimElevation;
   F32 mPlacedAzimuth;
   F32 mPlacedElevation;

   fxKeyChannel mColourChannel;
   fxKeyChannel mBrightnessChannel;
   fxKeyChannel mRotationChannel;
   fxKeyChannel mSizeChannel;
   fxKeyChannel mAzimuthChannel;
   fxKeyChannel mElevationChannel;
   U32 mRedKeyCount, mGreenKeyCount, mBlueKeyCount, mBrightnessKeyCount, mRotationKeyCount, mSizeKeyCount,
      mAzimuthKeyCount, mElevationKeyCount;

   F32 mFlareFade;
   U32 mLastAnimateTime;
   F32 mLastStep;
   bool mUsedRealSun;
   F32 mLastLocalSize;
   F32 mLastRemoteSize;
};
