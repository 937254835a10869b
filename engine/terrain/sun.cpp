/*
 * Keeps one directional light on the server, replicates it and hands it to the light manager. The
 * scripted angles, colours and shadow flag are tidied when the object is added or edited;
 * packUpdate then turns the angles into a direction and unpackUpdate stores what arrives. Both
 * sides keep their values in mLight, which registerLights copies before filtering. The two update
 * methods must write and read the same values in the same order, or the rest of the stream is
 * misread.
 */
#include "terrain/sun.h"

#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "lightingSystem/lightManager.h"
#include "math/mathDirections.h"
#include "math/mathRoutineTable.h"
#include "platform/platformString.h"

ImplementNetObjectClass(Sun);

namespace
{
   const F32 DegreesToRadians = 3.14159265358979f / 180.0f;

   // Reads into a local first, so a stream that fails part way leaves the caller's colour as it
   // was, not half replaced.
   bool readColour(BitStream *stream, ColorF *colour)
   {
      ColorF read;
      if (!(stream->read(&read.red) && stream->read(&read.green) && stream->read(&read.blue) &&
            stream->read(&read.alpha)))
         return false;
      *colour = read;
      return true;
   }

   void writeColour(BitStream *stream, const ColorF &colour)
   {
      stream->write(colour.red);
      stream->write(colour.green);
      stream->write(colour.blue);
      stream->write(colour.alpha);
   }
}

Sun::Sun() : mAzimuth(0.0f), mElevation(35.0f)
{
   mTypeMask |= EnvironmentObjectType;
   mNetFlags |= Ghostable | ScopeAlways;
   mLight.type = qnLightRecord::Directional;
   mLight.direction.set(0.0f, 0.707f, -0.707f);
   mLight.colour.set(0.7f, 0.7f, 0.7f, 1.0f);
   mLight.ambient.set(0.3f, 0.3f, 0.3f, 1.0f);
   mLight.castsShadows = true;
   mLight.zone = 0;
   mLight.useNormals = true;
}

void Sun::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Misc");
   addField("azimuth", TypeF32, FieldOffset(mAzimuth, Sun));
   addField("elevation", TypeF32, FieldOffset(mElevation, Sun));
   addField("color", TypeColorF, FieldOffset(mLight.colour, Sun));
   addField("ambient", TypeColorF, FieldOffset(mLight.ambient, Sun));
   addField("castsShadows", TypeBool, FieldOffset(mLight.castsShadows, Sun));
   endFieldGroup("Misc");
}

void Sun::conformLight()
{
   // A zero vector has no length to divide by, so it is left alone.
   if (mLight.direction.lengthSquared() > 0.0f)
      mathNormalize3F(mLight.direction);
   mLight.colour.clamp();
   mLight.ambient.clamp();
}

bool Sun::onAdd()
{
   if (!Parent::onAdd())
      return false;
   if (isClientObject())
   {
      if (Sim::gLightSet)
         Sim::gLightSet->addObject(this);
   }
   else
      conformLight();
   return true;
}

void Sun::onRemove()
{
   if (Sim::gLightSet)
      Sim::gLightSet->removeObject(this);
   Parent::onRemove();
}

void Sun::inspectPostApply()
{
   Parent::inspectPostApply();
   conformLight();
   // Without the dirty bit packUpdate would write a single 0 bit and clients would keep the old
   // light.
   markDirty(UpdateMask);
}

// Clamps, does not wrap: azimuth 370 becomes 359, not 10. The negated tests also catch NaN, which
// ends as azimuth 0 or elevation -360.
Point3F Sun::directionOf(F32 azimuth, F32 elevation)
{
   if (azimuth > 359.0f)
      azimuth = 359.0f;
   else if (!(azimuth > 0.0f))
      azimuth = 0.0f;
   if (elevation > 360.0f)
      elevation = 360.0f;
   else if (!(elevation >= -360.0f))
      elevation = -360.0f;
   VectorF direction;
   mathVectorOfYawPitch(direction, azimuth * DegreesToRadians, elevation * DegreesToRadians);
   return direction.times(-1.0f);
}

U32 Sun::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   Parent::packUpdate(connection, mask, stream);
   if (!stream->writeBit((mask & UpdateMask) != 0))
      return 0;
   // The angles themselves are not sent, so they say nothing about the light on a client.
   mLight.direction = directionOf(mAzimuth, mElevation);
   stream->writePoint3F(mLight.direction);
   writeColour(stream, mLight.colour);
   writeColour(stream, mLight.ambient);
   stream->writeBit(mLight.castsShadows);
   return 0;
}

void Sun::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (!stream->readBit())
      return;
   Point3F direction;
   if (stream->readPoint3F(&direction))
      mLight.direction = direction;
   readColour(stream, &mLight.colour);
   readColour(stream, &mLight.ambient);
   mLight.castsShadows = stream->readBit();
}

void Sun::registerLights(LightManager *manager, bool relight)
{
   // The filter changes the colours it is given, so it gets a fresh copy each time; filtering
   // mLight itself would compound from one registration to the next.
   mRegisteredLight = mLight;
   LightManager::applyMissionLightingFilter(mRegisteredLight.colour, mRegisteredLight.ambient, 0);
   if (relight)
   {
      mRegisteredLight.castsShadows = true;
      manager->addLight(&mRegisteredLight);
   }
   else
      manager->setSpecialLight(&mRegisteredLight);
}

ConsoleMethod(Sun, getDirection, const char *, 2, 2,
              "() - The direction the light travels: from the angles on the server, as received on a client.")
{
   // The server's mLight.direction can lag behind edited angles until the next packUpdate, so it
   // is worked out afresh here.
   const Point3F direction =
      object->isServerObject() ? Sun::directionOf(object->getAzimuth(), object->getElevation()) : object->getLight().direction;
   char *text = Con::allocReturnBuffer(64);
   strFormat(text, 64, "%g %g %g", direction.x, direction.y, direction.z);
   return text;
}
