// The sun flare's script setters: each stores its value (texts interned,
// "(status)" read as a bool, "(mode)" as an integer, the others as floats)
// and on the server sends the change.
#include "game/fx/fxSunLight.h"

#include "console/consoleRegistration.h"
#include "platform/platformString.h"

namespace
{
   // Script arguments start at argv[2], after the method name and the object, so the three
   // channels sit in argv[2] to argv[4]. The caller must therefore be registered with exactly five
   // arguments, as SunColourSetter is. Alpha is not taken from script and is set to 1: "0.2",
   // "0.5", "1" gives (0.2, 0.5, 1, 1).
   ColorF colourOf(const char **argv)
   {
      return ColorF(strToFloat(argv[2]), strToFloat(argv[3]), strToFloat(argv[4]), 1.0f);
   }
}

// The second macro parameter is pasted as a member name of fxSunLight::Fields, so it must be
// spelled as declared there, and that member must be a bool. ConsoleMethod supplies object and
// argv. The count of 3 covers method name, object and one value. fieldsChanged() has to follow the
// store, since writing through fields() alone tells the server nothing.
#define SunStatusSetter(method, field)                             \
   ConsoleMethod(fxSunLight, method, void, 3, 3, "(status)")       \
   {                                                               \
      object->fields().field = strToBool(argv[2]);                 \
      object->fieldsChanged();                                     \
   }

// The number is stored as parsed, with no clamp: a minimum may be set above its maximum here.
// Periods do not use this macro but SunTimeSetter, which refuses values that are not above 0.
#define SunFloatSetter(method, field, usage)                       \
   ConsoleMethod(fxSunLight, method, void, 3, 3, usage)            \
   {                                                               \
      object->fields().field = strToFloat(argv[2]);                \
      object->fieldsChanged();                                     \
   }

// Five arguments are required because colourOf() reads up to argv[4]; the channels are separate
// arguments, not one text.
#define SunColourSetter(method, field)                             \
   ConsoleMethod(fxSunLight, method, void, 5, 5, "(r,g,b)")        \
   {                                                               \
      object->fields().field = colourOf(argv);                     \
      object->fieldsChanged();                                     \
   }

// The field holds a bare pointer, so the text has to be interned: the string table keeps it alive
// after the call, which argv does not promise.
#define SunKeysSetter(method, field)                               \
   ConsoleMethod(fxSunLight, method, void, 3, 3, "(keys)")         \
   {                                                               \
      object->fields().field = StringTable->insert(argv[2]);       \
      object->fieldsChanged();                                     \
   }

// A period must be above 0: any other value leaves it as it was.
#define SunTimeSetter(method, field)                               \
   ConsoleMethod(fxSunLight, method, void, 3, 3, "(time)")         \
   {                                                               \
      const F32 time = strToFloat(argv[2]);                        \
      if (time > 0.0f)                                             \
      {                                                            \
         object->fields().field = time;                            \
         object->fieldsChanged();                                  \
      }                                                            \
   }

// Each of these lines expands to a complete script method.
SunStatusSetter(setEnable, enable)

ConsoleMethod(fxSunLight, setFlareBitmaps, void, 4, 4, "(local, remote)")
{
   // The bitmaps go through the object's own method instead of fields(), because new names also
   // mean that textures must be loaded again.
   object->setFlareBitmaps(argv[2], argv[3]);
}

SunFloatSetter(setSunAzimuth, sunAzimuth, "(azimuth)")
SunFloatSetter(setSunElevation, sunElevation, "(elevation)")
SunStatusSetter(setFlareTP, flareTP)
SunColourSetter(setFlareColour, colour)
SunFloatSetter(setFlareBrightness, brightness, "(brightness)")
SunFloatSetter(setFlareSize, flareSize, "(size)")
SunFloatSetter(setFadeTime, fadeTime, "(time)")

ConsoleMethod(fxSunLight, setBlendMode, void, 3, 3, "(mode)")
{
   // The mode is stored as given; a value above 2 stays in the field until resetAnimation() turns
   // it into 0.
   object->fields().blendMode = strToInt(argv[2]);
   object->fieldsChanged();
}

// The script names differ from the fields here: the setUse methods switch the anim flags, which
// decide whether a channel is animated.
SunStatusSetter(setUseColour, animColour)
SunStatusSetter(setUseBrightness, animBrightness)
SunStatusSetter(setUseRotation, animRotation)
SunStatusSetter(setUseSize, animSize)
SunStatusSetter(setUseAzimuth, animAzimuth)
SunStatusSetter(setUseElevation, animElevation)
SunStatusSetter(setLerpColour, lerpColour)
SunStatusSetter(setLerpBrightness, lerpBrightness)
SunStatusSetter(setLerpRotation, lerpRotation)
SunStatusSetter(setLerpSize, lerpSize)
SunStatusSetter(setLerpAzimuth, lerpAzimuth)
SunStatusSetter(setLerpElevation, lerpElevation)
SunStatusSetter(setLinkFlareSize, linkFlareSize)
SunStatusSetter(setSingleColourKeys, singleColourKeys)
SunColourSetter(setMinColour, minColour)
SunColourSetter(setMaxColour, maxColour)
SunFloatSetter(setMinBrightness, minBrightness, "(brightness)")
SunFloatSetter(setMaxBrightness, maxBrightness, "(brightness)")
SunFloatSetter(setMinRotation, minRotation, "(rotation)")
SunFloatSetter(setMaxRotation, maxRotation, "(rotation)")
SunFloatSetter(setMinSize, minSize, "(size)")
SunFloatSetter(setMaxSize, maxSize, "(size)")
SunFloatSetter(setMinAzimuth, minAzimuth, "(azimuth)")
SunFloatSetter(setMaxAzimuth, maxAzimuth, "(azimuth)")
SunFloatSetter(setMinElevation, minElevation, "(elevation)")
SunFloatSetter(setMaxElevation, maxElevation, "(elevation)")
SunKeysSetter(setRedKeys, redKeys)
SunKeysSetter(setGreenKeys, greenKeys)
SunKeysSetter(setBlueKeys, blueKeys)
SunKeysSetter(setBrightnessKeys, brightnessKeys)
SunKeysSetter(setRotationKeys, rotationKeys)
SunKeysSetter(setSizeKeys, sizeKeys)
SunKeysSetter(setAzimuthKeys, azimuthKeys)
SunKeysSetter(setElevationKeys, elevationKeys)
SunTimeSetter(setColourTime, colourTime)
SunTimeSetter(setBrightnessTime, brightnessTime)
SunTimeSetter(setRotationTime, rotationTime)
SunTimeSetter(setSizeTime, sizeTime)
SunTimeSetter(setAzimuthTime, azimuthTime)
SunTimeSetter(setElevationTime, elevationTime)

ConsoleMethod(fxSunLight, reset, void, 2, 2, "()")
{
   // The animation is reset before the change is announced, because the reset may itself alter a
   // field: a BlendMode of 5 becomes 0 here.
   object->resetAnimation();
   object->fieldsChanged();
}
