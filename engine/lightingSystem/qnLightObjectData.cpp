/*
 * Holds the settings that lights of one kind share, exposes them to scripts and carries them from
 * server to client. packData and unpackData must agree field by field, because nothing in the
 * stream names or skips a field. Floats and the mount transform are checked on arrival, and a
 * value that is not finite puts the stream into its error state.
 */
#include "lightingSystem/qnLightObjectData.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "math/mathFinite.h"
#include "math/mathTypes.h"

#include <cmath>

ImplementDataBlockClass(qnLightObjectData);
ImplementDataBlockClass(qnUniversalStaticLightData);

namespace
{
   const char *const AdvancedModelName = "QN - Original Advanced (Lumagrid)";
   const char *const StockModelName = "QN - Original Stock (Lumagrid)";

   // The value is already in the field when it is checked, so a failure shows in the stream's
   // error state and not in the field.
   void readFinite(BitStream *stream, F32 *value)
   {
      stream->read(value);
      if (!std::isfinite(*value))
         stream->setError();
   }
}

// Unless a script says otherwise, the light is a dynamic omni light that casts shadows and uses
// the advanced model.
qnLightObjectData::qnLightObjectData()
   : staticLight(false), spotLight(false), spotAngle(1.0f), advancedLightingModel(true), effectsDTSObjects(true),
     castsShadows(true), diffuseRestrictZone(false), ambientRestrictZone(false), localAmbientAmount(0.0f),
     smoothSpotLight(false), doubleSidedAmbient(false), lightingModelName(StringTable->insert("")),
     useNormals(true), mountPoint(0), mountTransform()
{
}

void qnLightObjectData::declareFields()
{
   Parent::declareFields();
   addField("StaticLight", TypeBool, FieldOffset(staticLight, qnLightObjectData));
   addField("SpotLight", TypeBool, FieldOffset(spotLight, qnLightObjectData));
   addField("SpotAngle", TypeF32, FieldOffset(spotAngle, qnLightObjectData));
   addField("AdvancedLightingModel", TypeBool, FieldOffset(advancedLightingModel, qnLightObjectData));
   addField("EffectsDTSObjects", TypeBool, FieldOffset(effectsDTSObjects, qnLightObjectData));
   addField("CastsShadows", TypeBool, FieldOffset(castsShadows, qnLightObjectData));
   addField("DiffuseRestrictZone", TypeBool, FieldOffset(diffuseRestrictZone, qnLightObjectData));
   addField("AmbientRestrictZone", TypeBool, FieldOffset(ambientRestrictZone, qnLightObjectData));
   addField("LocalAmbientAmount", TypeF32, FieldOffset(localAmbientAmount, qnLightObjectData));
   addField("SmoothSpotLight", TypeBool, FieldOffset(smoothSpotLight, qnLightObjectData));
   addField("DoubleSidedAmbient", TypeBool, FieldOffset(doubleSidedAmbient, qnLightObjectData));
   addField("LightingModelName", TypeString, FieldOffset(lightingModelName, qnLightObjectData));
   addField("UseNormals", TypeBool, FieldOffset(useNormals, qnLightObjectData));
   addField("MountPoint", TypeS32, FieldOffset(mountPoint, qnLightObjectData));
   // Both fields share the offset of one matrix; the field type decides whether the position or
   // the rotation part is meant. The matrix is also sent as a whole.
   addField("MountPosition", TypeMatrixPosition, FieldOffset(mountTransform, qnLightObjectData));
   addField("MountRotation", TypeMatrixRotation, FieldOffset(mountTransform, qnLightObjectData));
}

bool qnLightObjectData::onAdd()
{
   return Parent::onAdd();
}

const char *qnLightObjectData::getLightingModelName() const
{
   // A name given by script wins over the AdvancedLightingModel switch, which only chooses between
   // the two built-in names. The result may be a plain literal, so registerLights interns it
   // before storing it in the record.
   if (lightingModelName && lightingModelName[0])
      return lightingModelName;
   return advancedLightingModel ? AdvancedModelName : StockModelName;
}

void qnLightObjectData::packData(BitStream *stream)
{
   // The parent's part comes first on both sides. A field added here needs its read at the same
   // place in unpackData, or every later field is read from the wrong bits.
   Parent::packData(stream);
   stream->write(staticLight);
   stream->write(spotLight);
   stream->write(spotAngle);
   stream->write(advancedLightingModel);
   stream->write(effectsDTSObjects);
   stream->write(castsShadows);
   stream->write(diffuseRestrictZone);
   stream->write(ambientRestrictZone);
   stream->write(localAmbientAmount);
   stream->write(smoothSpotLight);
   stream->write(doubleSidedAmbient);
   stream->writeText(lightingModelName);
   stream->write(useNormals);
   stream->write(mountPoint);
   stream->writeTransform(mountTransform);
}

void qnLightObjectData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   stream->read(&staticLight);
   stream->read(&spotLight);
   readFinite(stream, &spotAngle);
   stream->read(&advancedLightingModel);
   stream->read(&effectsDTSObjects);
   stream->read(&castsShadows);
   stream->read(&diffuseRestrictZone);
   stream->read(&ambientRestrictZone);
   readFinite(stream, &localAmbientAmount);
   stream->read(&smoothSpotLight);
   stream->read(&doubleSidedAmbient);
   lightingModelName = stream->readInternedString(true);
   stream->read(&useNormals);
   stream->read(&mountPoint);
   // Unlike the floats above, the transform goes through a local, so a bad one leaves
   // mountTransform as it was.
   MatrixF transform;
   stream->readTransform(&transform);
   if (isFinite(transform))
      mountTransform = transform;
   else
      stream->setError();
}
