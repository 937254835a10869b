// Fuzzes what a client reads of its observer camera: when the first byte is
// odd the control state (Camera::readPacketData, the connection holding a
// game object's ghost at index 1 and a plain scene object's at 2), else a
// ghost update (Camera::unpackUpdate after ShapeBase's) bound to registered
// camera datablocks. Checks that a packet is refused with an update's
// message, or leaves a finite place, a mode in 3 bits and an orbit object
// that is the game object or none; and that ticks and frames after it keep
// the place finite.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "fuzzGhost.h"
#include "game/camera.h"
#include "game/gameConnection.h"
#include "game/moveManager.h"
#include "math/mathFinite.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
   class FuzzCamera : public Camera
   {
   public:
      FuzzCamera() { mNetFlags |= IsGhost; }
   };

   class FuzzGameGhost : public GameBase
   {
   public:
      FuzzGameGhost() { mNetFlags |= IsGhost; }
   };

   class FuzzConnection : public GameConnection
   {
   public:
      FuzzConnection()
      {
         setGhostTo(true);
         setIsConnectionToServer();
         mLocalGhosts[1] = &gameGhost;
         mLocalGhosts[2] = &sceneGhost;
      }
      FuzzGameGhost gameGhost;
      SceneObject sceneGhost;
   };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      for (int i = 0; i < 2; i++)
      {
         CameraData *db = new CameraData;
         db->assignId();
         db->registerObject();
      }
      FuzzConnection *made = new FuzzConnection;
      made->registerObject();
      return made;
   }();
   if (size < 1)
      return 0;
   const bool controlState = data[0] & 1;
   data++, size--;
   U8 buffer[256] = {};
   const size_t length = size < sizeof(buffer) ? size : sizeof(buffer);
   memcpy(buffer, data, length);
   BitStream stream(buffer, S32(length));

   FuzzCamera *camera = new FuzzCamera;
   connection->setPacketError("%s", "");
   if (controlState)
      camera->readPacketData(connection, &stream);
   else
      camera->unpackUpdate(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(FuzzGhosts::isShapeBaseRefusal(error));
   else
   {
      check(isFinite(camera->getTransform()));
      check(camera->getMode() >= 0 && camera->getMode() < 8);
      check(!camera->getOrbitObject() || camera->getOrbitObject() == &connection->gameGhost);
      for (int tick = 0; tick < 2; tick++)
      {
         camera->processTick(&NullMove);
         camera->interpolateTick(0.5f);
         check(isFinite(camera->getTransform()) && isFinite(camera->getRenderTransform()));
      }
   }
   delete camera;
   return 0;
}
