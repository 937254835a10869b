// Fuzzes what a client reads of its path and tracking cameras: the first
// byte picks a path camera's ghost update, a tracking camera's ghost update
// or a tracking camera's control state (the connection holding a shape's
// ghost at index 1 and a plain scene object's at 2), bound to registered
// datablocks of both classes. Checks that a packet is refused with an
// update's message, or leaves a window of at most 20 knots that the spline
// holds, a track object that is the shape or none, and a finite transform
// through ticks and frames after it.
#include "core/bitStream.h"
#include "fuzzCheck.h"
#include "fuzzConsole.h"
#include "game/gameConnection.h"
#include "game/pathCamera.h"
#include "game/trackingCamera.h"
#include "math/mathFinite.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
   template <class Base>
   class FuzzGhost : public Base
   {
   public:
      FuzzGhost() { this->mNetFlags |= NetObject::IsGhost; }
   };

   class FuzzConnection : public GameConnection
   {
   public:
      FuzzConnection()
      {
         setGhostTo(true);
         setIsConnectionToServer();
         mLocalGhosts[1] = &shapeGhost;
         mLocalGhosts[2] = &sceneGhost;
      }
      FuzzGhost<ShapeBase> shapeGhost;
      SceneObject sceneGhost;
   };

   bool knownError(const char *error)
   {
      return strcmp(error, "Invalid packet.") == 0 || strcmp(error, "Invalid packet GameBase::unpackUpdate()") == 0 ||
             strcmp(error, "Invalid packet from server.") == 0 ||
             strcmp(error, "Invalid packet (mounted images).") == 0;
   }

   void tickAndDraw(ShapeBase *camera)
   {
      for (int tick = 0; tick < 3; tick++)
      {
         camera->processTick(nullptr);
         camera->interpolateTick(0.5f);
         check(isFinite(camera->getTransform()) && isFinite(camera->getRenderTransform()));
      }
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static FuzzConnection *connection = [] {
      FuzzConsole::start(FuzzConsole::WithSimulation);
      SimDataBlock *blocks[] = {new PathCameraData, new TrackingCameraData, new PathCameraData,
                                new TrackingCameraData};
      for (SimDataBlock *db : blocks)
      {
         db->assignId();
         db->registerObject();
      }
      FuzzConnection *made = new FuzzConnection;
      made->registerObject();
      return made;
   }();
   if (size < 1)
      return 0;
   const U8 kind = data[0] % 3;
   data++, size--;
   std::vector<U8> buffer(data, data + size);
   buffer.resize(size + 1);
   BitStream stream(buffer.data(), S32(size));
   connection->setPacketError("%s", "");

   if (kind == 0)
   {
      FuzzGhost<PathCamera> camera;
      camera.unpackUpdate(connection, &stream);
      const char *error = NetConnection::getPacketError();
      if (error[0])
         check(knownError(error));
      else
      {
         check(camera.getNodeCount() >= 0 && camera.getNodeCount() <= PathCamera::NodeWindow);
         check(camera.getSpline().size() == U32(camera.getNodeCount()));
         tickAndDraw(&camera);
      }
      return 0;
   }
   FuzzGhost<TrackingCamera> camera;
   if (kind == 1)
      camera.unpackUpdate(connection, &stream);
   else
      camera.readPacketData(connection, &stream);
   const char *error = NetConnection::getPacketError();
   if (error[0])
      check(knownError(error));
   else
   {
      check(!camera.getTrackObject() || camera.getTrackObject() == &connection->shapeGhost);
      tickAndDraw(&camera);
   }
   return 0;
}
