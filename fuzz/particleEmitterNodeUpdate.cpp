// Fuzzes a client's reading of a particle emitter node's update
// (ParticleEmitterNode::unpackUpdate after GameBase's part) against a node
// datablock and an emitter datablock: a packet is either refused with an
// update's message or leaves a finite transform and scale.
#include "core/bitStream.h"
#include "fuzzConsole.h"
#include "game/fx/particleEmitterData.h"
#include "game/fx/particleEmitterNode.h"
#include "game/gameConnection.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   class FuzzNode : public ParticleEmitterNode
   {
   public:
      FuzzNode() { mNetFlags |= NetObject::IsGhost; }
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static GameConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      SimDataBlock *node = new ParticleEmitterNodeData;
      node->assignId();
      node->registerObject();
      GameConnection *made = new GameConnection;
      made->registerObject();
      return made;
   }();
   U8 buffer[160] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));
   FuzzNode *ghost = new FuzzNode;
   connection->setPacketError("%s", "");
   ghost->unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
   {
      if (strcmp(error, "Invalid packet GameBase::unpackUpdate()") != 0 &&
          strcmp(error, "Invalid packet ParticleEmitterNode::unpackUpdate()") != 0)
         abort();
   }
   else
   {
      for (S32 i = 0; i < 16; i++)
         if (!std::isfinite(ghost->getTransform().m[i]))
            abort();
      const Point3F &scale = ghost->getScale();
      if (!std::isfinite(scale.x) || !std::isfinite(scale.y) || !std::isfinite(scale.z))
         abort();
   }
   delete ghost;
   return 0;
}
