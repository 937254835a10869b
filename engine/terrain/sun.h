// The sun: the mission's directional light. A replicated object (not placed
// in the scene) that the server makes from the mission script and every
// client receives. Script gives its direction as azimuth and elevation in
// degrees, its colour, ambient colour and whether it casts shadows; the
// server turns the angles into the direction the light travels and sends
// the light's values. A client keeps the light in a record of its own and,
// each time the frame's lights are registered, hands a filtered copy to the
// light manager: as the scene's sun (special slot 0), or, while scene
// lighting computes light maps, as one of the lights.
//
// Ghost update (one dirty bit, 0x1): 1 bit; when set 3 F32 direction,
// 4 F32 colour, 4 F32 ambient, 1 bit castsShadows.
#pragma once
#include "lightingSystem/qnLightRecord.h"
#include "sim/netObject.h"

class Sun : public NetObject
{
   DeclareConsoleClass(Sun, NetObject);

public:
   enum
   {
      EnvironmentObjectType = 0x2,
      UpdateMask = 0x1,
   };

   Sun();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   /// Normalise and clamp, then resend.
   void inspectPostApply() override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   void registerLights(LightManager *manager, bool relight) override;

   const qnLightRecord &getLight() const { return mLight; }
   F32 getAzimuth() const { return mAzimuth; }
   F32 getElevation() const { return mElevation; }
   /// The copy registered with the light manager last.
   const qnLightRecord &getRegisteredLight() const { return mRegisteredLight; }
   /// The direction the server sends for these angles (degrees), clamped
   /// as they are sent.
   static Point3F directionOf(F32 azimuth, F32 elevation);

private:
   void conformLight();

   F32 mAzimuth;
   F32 mElevation;
   qnLightRecord mLight;
   qnLightRecord mRegisteredLight;
};
