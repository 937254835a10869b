/*
 * Gives a light record its defaults, its finiteness test and its farewell to the caches that hold
 * its address. Subsystems register a listener once, and the destructor calls the two built-in
 * caches first, then the listeners in the order they were added.
 */
#include "lightingSystem/qnLightRecord.h"
#include "lightingSystem/qnDynamicLightingCache.h"
#include "lightingSystem/sceneLighting.h"

#include <cstring>


qnLightRecord::qnLightRecord()
   : type(Directional), position(0, 0, 0), direction(0, 0, 1), colour(0, 0, 0, 1), ambient(0, 0, 0, 1), radius(1.0f),
     score(0), spotAngle(90.0f), linked(false), castsShadows(true), diffuseRestrictZone(false),
     ambientRestrictZone(false), zone(-1), secondZone(-1), localAmbientAmount(0.0f), smoothSpotLight(false),
     doubleSidedAmbient(false), attachedColour(false), lightingModelName(nullptr), useNormals(true),
     spotPlane(0, 0, 0, 0), occlusionFactor(1.0f), changeCount(0), isLightObject(false), lightsBackFaces(false), dynamic(false), selectionMark(0)
{
}

qnLightRecord::qnLightRecord(const qnLightRecord &other) = default;
qnLightRecord &qnLightRecord::operator=(const qnLightRecord &other) = default;

namespace
{
   qnLightRecord::DestroyListener destroyListeners[qnLightRecord::MaxDestroyListeners];
   U32 destroyListenerCount = 0;
}

void qnLightRecord::addDestroyListener(DestroyListener listener)
{
   // A listener already in the table is not added again, so each is called once per destroyed
   // record.
   for (U32 i = 0; i < destroyListenerCount; i++)
      if (destroyListeners[i] == listener)
         return;
   if (destroyListenerCount < MaxDestroyListeners)
      destroyListeners[destroyListenerCount++] = listener;
}

qnLightRecord::~qnLightRecord()
{
   // These calls pass the address as a key while the record's members still exist, since members
   // are destroyed after this body.
   qnDTSDynamicLightingCache::forgetLight(this);
   SceneLighting::forgetLight(this);
   for (U32 i = 0; i < destroyListenerCount; i++)
      destroyListeners[i](this);
}

bool qnLightRecord::isFinite() const
{
   // An infinity or a NaN has every exponent bit set: adding one to the
   // exponent then carries into the sign bit, and only then.
   const F32 values[17] = {position.x,    position.y,    position.z,   direction.x,  direction.y, direction.z,
                           colour.red,    colour.green,  colour.blue,  colour.alpha, ambient.red, ambient.green,
                           ambient.blue,  ambient.alpha, radius,       spotAngle,    localAmbientAmount};
   U32 bits[17];
   memcpy(bits, values, sizeof(bits));
   U32 bad = 0;
   // For 1.0 the masked exponent 0x3F800000 becomes 0x40000000, sign bit clear; for infinity
   // 0x7F800000 becomes 0x80000000. OR keeps one bad value visible to the end.
   for (U32 b : bits)
      bad |= (b & 0x7F800000u) + 0x00800000u;
   return (bad & 0x80000000u) == 0;
}
