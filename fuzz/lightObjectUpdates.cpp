// Arbitrary bytes read as a light object's datablock (first byte % 4 == 0),
// a light object's update (1), a volume light's update (2) or a decal
// projector's update (3), as a client reads them from its server: the
// datablock reader stays in the input and leaves finite numbers that pack
// again, or an error; an update is refused with its class's, its parents'
// or GameBase's message, or leaves a finite place, ghost indices within the
// ghost range and (for the volume light) a shaft that builds a bounded
// number of fins.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzGhost.h"
#include "lightingSystem/qnDecalProjector.h"
#include "lightingSystem/qnLightObject.h"
#include "lightingSystem/qnLightObjectData.h"
#include "lightingSystem/volumeLight.h"
#include "math/mathFinite.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
   bool refusedWithOneOf(const char *error, std::initializer_list<const char *> own)
   {
      if (std::strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0)
         return true;
      for (const char *message : own)
         if (std::strcmp(error, message) == 0)
            return true;
      return false;
   }

   const char *const LightRefusals[] = {"Invalid packet fxLight::unpackUpdate()",
                                        "Invalid packet qnLightObject::unpackUpdate()"};

   void checkLinks(qnLightObject &ghost)
   {
      check(ghost.getEmitterGhostIndex() >= -1 && ghost.getEmitterGhostIndex() < S32(NetConnection::MaxGhostCount));
      check(ghost.getAttachedGhostIndex() >= -1 && ghost.getAttachedGhostIndex() < S32(NetConnection::MaxGhostCount));
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   NetConnection *connection = FuzzGhosts::connection();
   if (size < 1 || size > 2048)
      return 0;
   const uint8_t *body = data + 1;
   const size_t bodySize = size - 1;
   switch (data[0] % 4)
   {
   case 0:
   {
      std::vector<U8> buffer(body, body + bodySize);
      BitStream stream(buffer.empty() ? nullptr : buffer.data(), S32(buffer.size()));
      qnLightObjectData block;
      block.unpackData(&stream);
      check(stream.getBitPosition() <= S32(buffer.size() * 8));
      if (!stream.isValid())
         break;
      check(std::isfinite(block.spotAngle) && std::isfinite(block.localAmbientAmount));
      check(isFinite(block.mountTransform));
      check(!block.lightingModelName || strlen(block.lightingModelName) <= 255);
      check(block.getLightingModelName() != nullptr);
      U8 out[4096];
      BitStream again(out, sizeof(out));
      block.packData(&again);
      check(again.isValid());
      break;
   }
   case 1:
   {
      FuzzGhost<qnLightObject> ghost;
      const char *error = FuzzGhosts::unpack(ghost, body, bodySize);
      if (error[0])
         check(refusedWithOneOf(error, {LightRefusals[0], LightRefusals[1]}));
      else
         check(isFinite(ghost.getTransform()));
      checkLinks(ghost);
      break;
   }
   case 2:
   {
      FuzzGhost<volumeLight> ghost;
      const char *error = FuzzGhosts::unpack(ghost, body, bodySize);
      if (error[0])
      {
         check(refusedWithOneOf(error, {LightRefusals[0], LightRefusals[1],
                                        "Invalid packet volumeLight::unpackUpdate()"}));
         break;
      }
      check(isFinite(ghost.getTransform()));
      checkLinks(ghost);
      Vector<volumeLight::ShaftVertex> fins;
      ghost.buildFins(fins);
      // At most 257 fins each way, eight vertices a fin.
      check(fins.size() <= 2u * 257u * 8u);
      break;
   }
   default:
   {
      FuzzGhost<qnDecalProjector> ghost;
      const char *error = FuzzGhosts::unpack(ghost, body, bodySize);
      if (error[0])
      {
         check(refusedWithOneOf(error, {"Invalid packet qnDecalProjector::unpackUpdate()"}));
         break;
      }
      check(isFinite(ghost.getTransform()));
      if (ghost.hasProjection())
         check(isFinite(ghost.getProjectionPoint()) && isFinite(ghost.getProjectionNormal()));
      break;
   }
   }
   (void)connection;
   return 0;
}
