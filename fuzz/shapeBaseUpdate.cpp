// Fuzzes what a client reads of a shape-based object: the datablock as the
// server sends it, then its preload, when the first byte is odd
// (ShapeBaseData::unpackData, preload without files); the control state
// (ShapeBase::readPacketData) when it is 2 modulo 4; else a ghost's update
// (ShapeBase::unpackUpdate, after GameBase's, every section: damage,
// threads, sounds, image slots of a registered image, effects, mount) bound
// to registered datablocks, followed by ticks and frames of its images.
// Checks that a packet is refused with an update's message or leaves damage
// within its limits, a known state, and cloak, fade and effect levels that
// are finite and in range, and script threads in a known state.
#include "console/simDatablock.h"
#include "fuzzCheck.h"
#include "core/bitStream.h"
#include "fuzzConsole.h"
#include "game/gameConnection.h"
#include "game/shapeBase.h"
#include "game/shapeImage.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
   class FuzzGhost : public ShapeBase
   {
   public:
      FuzzGhost() { mNetFlags |= IsGhost; }
   };

   bool inUnit(F32 value)
   {
      return std::isfinite(value) && value >= 0 && value <= 1;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static GameConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      for (int i = 0; i < 3; i++)
      {
         ShapeBaseData *db = new ShapeBaseData;
         db->maxDamage = F32(i);
         db->assignId();
         db->registerObject();
      }
      ShapeBaseImageData *image = new ShapeBaseImageData;
      image->stateName[0] = "Ready";
      image->stateTransitionTriggerDown[0] = "Fire";
      image->stateName[1] = "Fire";
      image->stateFire[1] = true;
      image->stateTransitionTimeout[1] = "Ready";
      image->assignId();
      image->registerObject();
      GameConnection *made = new GameConnection;
      made->registerObject();
      return made;
   }();
   if (size < 1)
      return 0;
   const bool dataBlock = data[0] & 1;
   const bool controlState = (data[0] & 3) == 2;
   data++, size--;
   U8 buffer[256] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));
   if (dataBlock)
   {
      ShapeBaseData received;
      received.unpackData(&stream);
      check(std::isfinite(received.mass) && std::isfinite(received.cameraDefaultFov));
      char error[256] = "";
      received.preload(false, error, sizeof(error));
      check(strlen(error) < sizeof(error));
      return 0;
   }
   FuzzGhost *ghost = new FuzzGhost;
   connection->setPacketError("%s", "");
   if (controlState)
   {
      ghost->readPacketData(connection, &stream);
      check(std::isfinite(ghost->getEnergyLevel()) && std::isfinite(ghost->getRechargeRate()));
      delete ghost;
      return 0;
   }
   ghost->unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0 ||
            strcmp(error, "Invalid packet from server.") == 0 ||
            strcmp(error, "Invalid packet (mounted images).") == 0 || strcmp(error, "Invalid packet.") == 0);
   else
   {
      ShapeBaseData *db = ghost->getShapeDataBlock();
      const F32 most = db ? db->maxDamage : 1.0f;
      check(std::isfinite(ghost->getDamageLevel()) && ghost->getDamageLevel() >= 0 &&
            ghost->getDamageLevel() <= (most > 0 ? most : 0));
      check(U32(ghost->getDamageState()) < U32(ShapeBase::NumDamageStates));
      check(inUnit(ghost->getCloakLevel()) && inUnit(ghost->getFadeVal()));
      for (int frame = 0; frame < 4; frame++)
      {
         ghost->advanceTime(0.25f);
         check(inUnit(ghost->getCloakLevel()) && inUnit(ghost->getFadeVal()));
         check(!std::isnan(ghost->getInvincibleEffect()));
      }
      for (U32 slot = 0; slot < U32(ShapeBase::MaxScriptThreads); slot++)
         check(ghost->getScriptThread(slot).state <= U32(ShapeBase::Thread::Pause));
      for (U32 slot = 0; slot < U32(ShapeBase::MaxMountedImages); slot++)
      {
         ghost->processTick(nullptr);
         check(ghost->getImageSlot(slot)->fireCount < 8);
         check(!ghost->getMountedImage(slot) || ghost->getImageSlot(slot)->state);
      }
   }
   delete ghost;
   return 0;
}
