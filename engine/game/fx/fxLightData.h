// fxLightData: the datablock of an effect light (fxLight): the light's
// radius, brightness and colour, its lens flare (bitmap, colour, size by
// distance, fade, blending) and five animated channels (colour, brightness,
// radius, offset, flare rotation), each a string of key letters played over
// a period (fxKeyAnimation.h).
//
// The lights that use a datablock correct it whenever they bind it or
// reset (correct): a FarDistance below 0 becomes 0.001, a NearDistance not
// below FarDistance becomes FarDistance - 0.001 and a BlendMode outside 0 to
// 2 becomes 0; every animation step raises the five periods to 0.1 s.
//
// Datablock stream (packData / unpackData, after GameBaseData's empty part):
//   U8        LightOn (0 or 1)
//   F32 x 2   Radius, Brightness
//   4 x U8    Colour
//   text      FlareBitmap (at most 255 characters)
//   4 x U8    FlareColour
//   U8 x 3    FlareOn, FlareTP, ConstantSizeOn
//   F32 x 6   ConstantSize, NearSize, FarSize, NearDistance, FarDistance, FadeTime
//   S32       BlendMode
//   1 bit x 7 AnimColour, AnimBrightness, AnimRadius, AnimOffsets,
//             AnimRotation, LinkFlare, LinkFlareSize
//   4 x U8 x 2  MinColour, MaxColour
//   F32 x 12  MinBrightness, MaxBrightness, MinRadius, MaxRadius,
//             StartOffset x y z, EndOffset x y z, MinRotation, MaxRotation
//   1 bit     SingleColourKeys
//   text x 7  RedKeys, GreenKeys, BlueKeys, BrightnessKeys, RadiusKeys,
//             OffsetKeys, RotationKeys (at most 255 characters, interned)
//   F32 x 5   ColourTime, BrightnessTime, RadiusTime, OffsetTime, RotationTime
//   1 bit x 5 LerpColour, LerpBrightness, LerpRadius, LerpOffset, LerpRotation
// A float that is not a finite number is an invalid packet (the stream's
// error flag).
#pragma once
#include "game/gameBase.h"
#include "math/mathColor.h"
#include "math/mathPoint.h"

class fxLightData : public GameBaseData
{
   DeclareConsoleClass(fxLightData, GameBaseData);

public:
   fxLightData();
   static void declareFields();

   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   /// The corrections of distances and blend mode (see above).
   void correct();
   /// Raises the five periods to at least 0.1 s.
   void raisePeriods();

   // Light.
   bool lightOn;
   F32 radius;
   F32 brightness;
   ColorF colour;

   // Flare.
   bool flareOn;
   bool flareTP;
   InternedString flareBitmap;
   ColorF flareColour;
   bool constantSizeOn;
   F32 constantSize;
   F32 nearSize;
   F32 farSize;
   F32 nearDistance;
   F32 farDistance;
   F32 fadeTime;
   S32 blendMode;

   // Animation.
   bool animColour;
   bool animBrightness;
   bool animRadius;
   bool animOffsets;
   bool animRotation;
   bool linkFlare;
   bool linkFlareSize;
   ColorF minColour;
   ColorF maxColour;
   F32 minBrightness;
   F32 maxBrightness;
   F32 minRadius;
   F32 maxRadius;
   Point3F startOffset;
   Point3F endOffset;
   F32 minRotation;
   F32 maxRotation;
   bool singleColourKeys;
   InternedString redKeys;
   InternedString greenKeys;
   InternedString blueKeys;
   InternedString brightnessKeys;
   InternedString radiusKeys;
   InternedString offsetKeys;
   InternedString rotationKeys;
   F32 colourTime;
   F32 brightnessTime;
   F32 radiusTime;
   F32 offsetTime;
   F32 rotationTime;
   bool lerpColour;
   bool lerpBrightness;
   bool lerpRadius;
   bool lerpOffset;
   bool lerpRotation;
};
