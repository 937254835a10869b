// qnLightObjectData: the datablock of a placed light object (qnLightObject).
// Beyond the effect light's fields it says whether the light is static (it
// then lights the light maps, and shapes too with EffectsDTSObjects) or
// dynamic, omni or spot, which lighting model lights with it, how it keeps
// to its zones, how much of it is ambient, whether it casts shadows, and
// where on a shape it sits when attached to one (MountPoint and one mount
// transform edited as position and rotation).
//
// qnUniversalStaticLightData is the same class under its own name.
//
// Datablock stream (packData / unpackData, after fxLightData's):
//   U8 x 2    StaticLight, SpotLight
//   F32       SpotAngle
//   U8 x 5    AdvancedLightingModel, EffectsDTSObjects, CastsShadows,
//             DiffuseRestrictZone, AmbientRestrictZone
//   F32       LocalAmbientAmount
//   U8 x 2    SmoothSpotLight, DoubleSidedAmbient
//   text      LightingModelName (at most 255 characters, interned)
//   U8        UseNormals
//   S32       MountPoint
//   transform the mount transform (BitStream::writeTransform)
// A float or a transform that is not finite is an invalid packet (the
// stream's error flag).
#pragma once
#include "game/fx/fxLightData.h"
#include "math/mathMatrix.h"

class qnLightObjectData : public fxLightData
{
   DeclareConsoleClass(qnLightObjectData, fxLightData);

public:
   qnLightObjectData();
   static void declareFields();

   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   /// The full name of the model the light uses: LightingModelName when
   /// set, else the Advanced or the Stock model's.
   const char *getLightingModelName() const;

   bool staticLight;
   bool spotLight;
   F32 spotAngle;
   bool advancedLightingModel;
   bool effectsDTSObjects;
   bool castsShadows;
   bool diffuseRestrictZone;
   bool ambientRestrictZone;
   F32 localAmbientAmount;
   bool smoothSpotLight;
   bool doubleSidedAmbient;
   InternedString lightingModelName;
   bool useNormals;
   S32 mountPoint;
   MatrixF mountTransform;
};

class qnUniversalStaticLightData : public qnLightObjectData
{
   DeclareConsoleClass(qnUniversalStaticLightData, qnLightObjectData);
};
