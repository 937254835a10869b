/*
 * Holds the settings of the lights bound to it: the plain light, the flare, and for each animated
 * value a switch, limits, keys, a period and an interpolation choice. Script fields write straight
 * into the members, and packData and unpackData carry them over the network in one fixed order.
 * Neither path puts a value in range. That is left to correct, which fxLight calls on each reset,
 * and raisePeriods, which it calls on each animation step, so code that relies on the distances,
 * blend mode or periods has to run after them.
 */
#include "game/fx/fxLightData.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/fx/fxKeyAnimation.h"
#include "math/mathTypes.h"

#include <cmath>

ImplementDataBlockClass(fxLightData);

// The animation switches start off, so a new datablock gives a steady white light of radius 10 and
// brightness 1; the limits, keys and periods come into play only once their switch is set.
fxLightData::fxLightData()
   : lightOn(true), radius(10.0f), brightness(1.0f), colour(1, 1, 1, 1), flareOn(false), flareTP(true),
     flareBitmap(StringTable->insert("")), flareColour(1, 1, 1, 1), constantSizeOn(false), constantSize(1.0f),
     nearSize(3.0f), farSize(0.5f), nearDistance(10.0f), farDistance(30.0f), fadeTime(0.1f), blendMode(0),
     animColour(false), animBrightness(false), animRadius(false), animOffsets(false), animRotation(false),
     linkFlare(true), linkFlareSize(false), minColour(0, 0, 0, 1), maxColour(1, 1, 1, 1), minBrightness(0.0f),
     maxBrightness(1.0f), minRadius(0.1f), maxRadius(20.0f), startOffset(-5, 0, 0), endOffset(5, 0, 0),
     minRotation(0.0f), maxRotation(359.0f), singleColourKeys(true), colourTime(5.0f), brightnessTime(5.0f),
     radiusTime(5.0f), offsetTime(5.0f), rotationTime(5.0f), lerpColour(true), lerpBrightness(true),
     lerpRadius(true), lerpOffset(true), lerpRotation(true)
{
   // At the default period of 5 seconds these keys move at 0.4 keys a second: a value starts at
   // its minimum, reaches its maximum after 2.5 seconds and is back after 5. The seven members
   // share one interned string, so it must not be changed through them.
   redKeys = greenKeys = blueKeys = brightnessKeys = radiusKeys = offsetKeys = rotationKeys =
      StringTable->insert("AZA");
}

void fxLightData::declareFields()
{
   Parent::declareFields();
   addField("LightOn", TypeBool, FieldOffset(lightOn, fxLightData));
   addField("Radius", TypeF32, FieldOffset(radius, fxLightData));
   addField("Brightness", TypeF32, FieldOffset(brightness, fxLightData));
   addField("Colour", TypeColorF, FieldOffset(colour, fxLightData));
   addField("FlareOn", TypeBool, FieldOffset(flareOn, fxLightData));
   addField("FlareTP", TypeBool, FieldOffset(flareTP, fxLightData));
   addField("FlareBitmap", TypeFilename, FieldOffset(flareBitmap, fxLightData));
   addField("FlareColour", TypeColorF, FieldOffset(flareColour, fxLightData));
   addField("ConstantSizeOn", TypeBool, FieldOffset(constantSizeOn, fxLightData));
   addField("ConstantSize", TypeF32, FieldOffset(constantSize, fxLightData));
   addField("NearSize", TypeF32, FieldOffset(nearSize, fxLightData));
   addField("FarSize", TypeF32, FieldOffset(farSize, fxLightData));
   addField("NearDistance", TypeF32, FieldOffset(nearDistance, fxLightData));
   addField("FarDistance", TypeF32, FieldOffset(farDistance, fxLightData));
   addField("FadeTime", TypeF32, FieldOffset(fadeTime, fxLightData));
   addField("BlendMode", TypeS32, FieldOffset(blendMode, fxLightData));
   addField("AnimColour", TypeBool, FieldOffset(animColour, fxLightData));
   addField("AnimBrightness", TypeBool, FieldOffset(animBrightness, fxLightData));
   addField("AnimRadius", TypeBool, FieldOffset(animRadius, fxLightData));
   addField("AnimOffsets", TypeBool, FieldOffset(animOffsets, fxLightData));
   addField("AnimRotation", TypeBool, FieldOffset(animRotation, fxLightData));
   addField("LinkFlare", TypeBool, FieldOffset(linkFlare, fxLightData));
   addField("LinkFlareSize", TypeBool, FieldOffset(linkFlareSize, fxLightData));
   addField("MinColour", TypeColorF, FieldOffset(minColour, fxLightData));
   addField("MaxColour", TypeColorF, FieldOffset(maxColour, fxLightData));
   addField("MinBrightness", TypeF32, FieldOffset(minBrightness, fxLightData));
   addField("MaxBrightness", TypeF32, FieldOffset(maxBrightness, fxLightData));
   addField("MinRadius", TypeF32, FieldOffset(minRadius, fxLightData));
   addField("MaxRadius", TypeF32, FieldOffset(maxRadius, fxLightData));
   addField("StartOffset", TypePoint3F, FieldOffset(startOffset, fxLightData));
   addField("EndOffset", TypePoint3F, FieldOffset(endOffset, fxLightData));
   addField("MinRotation", TypeF32, FieldOffset(minRotation, fxLightData));
   addField("MaxRotation", TypeF32, FieldOffset(maxRotation, fxLightData));
   addField("SingleColourKeys", TypeBool, FieldOffset(singleColourKeys, fxLightData));
   addField("RedKeys", TypeString, FieldOffset(redKeys, fxLightData));
   addField("GreenKeys", TypeString, FieldOffset(greenKeys, fxLightData));
   addField("BlueKeys", TypeString, FieldOffset(blueKeys, fxLightData));
   addField("BrightnessKeys", TypeString, FieldOffset(brightnessKeys, fxLightData));
   addField("RadiusKeys", TypeString, FieldOffset(radiusKeys, fxLightData));
   addField("OffsetKeys", TypeString, FieldOffset(offsetKeys, fxLightData));
   addField("RotationKeys", TypeString, FieldOffset(rotationKeys, fxLightData));
   // In seconds. A value below 0.1 lasts until the next animation step, where raisePeriods
   // overwrites the field itself, so a script then reads back 0.1.
   addField("ColourTime", TypeF32, FieldOffset(colourTime, fxLightData));
   addField("BrightnessTime", TypeF32, FieldOffset(brightnessTime, fxLightData));
   addField("RadiusTime", TypeF32, FieldOffset(radiusTime, fxLightData));
   addField("OffsetTime", TypeF32, FieldOffset(offsetTime, fxLightData));
   addField("RotationTime", TypeF32, FieldOffset(rotationTime, fxLightData));
   addField("LerpColour", TypeBool, FieldOffset(lerpColour, fxLightData));
   addField("LerpBrightness", TypeBool, FieldOffset(lerpBrightness, fxLightData));
   addField("LerpRadius", TypeBool, FieldOffset(lerpRadius, fxLightData));
   addField("LerpOffset", TypeBool, FieldOffset(lerpOffset, fxLightData));
   addField("LerpRotation", TypeBool, FieldOffset(lerpRotation, fxLightData));
}

bool fxLightData::onAdd()
{
   return Parent::onAdd();
}

void fxLightData::correct()
{
   if (farDistance < 0.0f)
      farDistance = 0.001f;
   // A near distance of 8 with a far one of 5 becomes 4.999; with a far distance of 0 it becomes
   // -0.001. At a far distance of 1000000 neighbouring floats are 0.0625 apart, so taking off
   // 0.001 changes nothing and the second test is needed.
   if (!(nearDistance < farDistance))
      nearDistance = farDistance - 0.001f;
   // A far distance too large for a thousandth to show takes the next
   // float below it.
   if (!(nearDistance < farDistance))
      nearDistance = std::nextafter(farDistance, 0.0f);
   // The cast turns a negative mode into a huge number, -1 into 4294967295, so one comparison
   // catches both ends and only 0 to 2 are kept.
   if (U32(blendMode) > 2)
      blendMode = 0;
}

void fxLightData::raisePeriods()
{
   // Keeps the wrap in advance from getting a period of 0 or less. The channels' rates are not
   // worked out again here; only a reset does that.
   fxRaisePeriod(colourTime);
   fxRaisePeriod(brightnessTime);
   fxRaisePeriod(radiusTime);
   fxRaisePeriod(offsetTime);
   fxRaisePeriod(rotationTime);
}

namespace
{
   /// Reads a float; one that is not a finite number spoils the stream.
   void readFinite(BitStream *stream, F32 *value)
   {
      // The value is stored even when it is bad, and reading goes on, so whoever unpacks has to
      // test the stream's error mark before using the data.
      stream->read(value);
      if (!std::isfinite(*value))
         stream->setError();
   }

   void readPoint(BitStream *stream, Point3F *point)
   {
      // Goes through all three axes even after a bad one, so the fields after the point are still
      // read from their own place.
      readFinite(stream, &point->x);
      readFinite(stream, &point->y);
      readFinite(stream, &point->z);
   }
}

void fxLightData::packData(BitStream *stream)
{
   // The parent's part comes first on both sides. The stream holds no field names, so a member
   // added, moved or given another type here needs the same change at the same place in
   // unpackData, or what follows is misread.
   Parent::packData(stream);
   stream->write(lightOn);
   stream->write(radius);
   stream->write(brightness);
   stream->writeColorF(colour);
   stream->writeText(flareBitmap);
   stream->writeColorF(flareColour);
   stream->write(flareOn);
   stream->write(flareTP);
   stream->write(constantSizeOn);
   stream->write(constantSize);
   stream->write(nearSize);
   stream->write(farSize);
   stream->write(nearDistance);
   stream->write(farDistance);
   stream->write(fadeTime);
   stream->write(blendMode);
   // These switches go out as single bits, unlike the bools above that use write; unpackData has
   // to pick readBit or read to match.
   stream->writeBit(animColour);
   stream->writeBit(animBrightness);
   stream->writeBit(animRadius);
   stream->writeBit(animOffsets);
   stream->writeBit(animRotation);
   stream->writeBit(linkFlare);
   stream->writeBit(linkFlareSize);
   stream->writeColorF(minColour);
   stream->writeColorF(maxColour);
   stream->write(minBrightness);
   stream->write(maxBrightness);
   stream->write(minRadius);
   stream->write(maxRadius);
   stream->writePoint3F(startOffset);
   stream->writePoint3F(endOffset);
   stream->write(minRotation);
   stream->write(maxRotation);
   stream->writeBit(singleColourKeys);
   // All three colour strings are sent even when singleColourKeys is set, so the layout does not
   // depend on that switch.
   stream->writeText(redKeys);
   stream->writeText(greenKeys);
   stream->writeText(blueKeys);
   stream->writeText(brightnessKeys);
   stream->writeText(radiusKeys);
   stream->writeText(offsetKeys);
   stream->writeText(rotationKeys);
   stream->write(colourTime);
   stream->write(brightnessTime);
   stream->write(radiusTime);
   stream->write(offsetTime);
   stream->write(rotationTime);
   stream->writeBit(lerpColour);
   stream->writeBit(lerpBrightness);
   stream->writeBit(lerpRadius);
   stream->writeBit(lerpOffset);
   stream->writeBit(lerpRotation);
}

void fxLightData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   stream->read(&lightOn);
   readFinite(stream, &radius);
   readFinite(stream, &brightness);
   stream->readColorF(&colour);
   flareBitmap = stream->readInternedString(true);
   stream->readColorF(&flareColour);
   stream->read(&flareOn);
   stream->read(&flareTP);
   stream->read(&constantSizeOn);
   readFinite(stream, &constantSize);
   readFinite(stream, &nearSize);
   readFinite(stream, &farSize);
   readFinite(stream, &nearDistance);
   readFinite(stream, &farDistance);
   readFinite(stream, &fadeTime);
   // Taken as it comes, with no range test; a mode outside 0 to 2 lasts until correct sets it to
   // 0.
   stream->read(&blendMode);
   animColour = stream->readBit();
   animBrightness = stream->readBit();
   animRadius = stream->readBit();
   animOffsets = stream->readBit();
   animRotation = stream->readBit();
   linkFlare = stream->readBit();
   linkFlareSize = stream->readBit();
   stream->readColorF(&minColour);
   stream->readColorF(&maxColour);
   readFinite(stream, &minBrightness);
   readFinite(stream, &maxBrightness);
   readFinite(stream, &minRadius);
   readFinite(stream, &maxRadius);
   readPoint(stream, &startOffset);
   readPoint(stream, &endOffset);
   readFinite(stream, &minRotation);
   readFinite(stream, &maxRotation);
   singleColourKeys = stream->readBit();
   // Interned like the constructor's strings, so the members hold plain pointers and nothing is
   // freed when a new value replaces them.
   redKeys = stream->readInternedString(true);
   greenKeys = stream->readInternedString(true);
   blueKeys = stream->readInternedString(true);
   brightnessKeys = stream->readInternedString(true);
   radiusKeys = stream->readInternedString(true);
   offsetKeys = stream->readInternedString(true);
   rotationKeys = stream->readInternedString(true);
   // Being finite is all that is asked of a period here: 0 or a negative one passes and is raised
   // to 0.1 when a light animates.
   readFinite(stream, &colourTime);
   readFinite(stream, &brightnessTime);
   readFinite(stream, &radiusTime);
   readFinite(stream, &offsetTime);
   readFinite(stream, &rotationTime);
   lerpColour = stream->readBit();
   lerpBrightness = stream->readBit();
   lerpRadius = stream->readBit();
   lerpOffset = stream->readBit();
   lerpRotation = stream->readBit();
}
