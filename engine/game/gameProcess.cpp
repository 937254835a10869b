#include "game/gameProcess.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "audio/audio.h"
#include "core/iTickable.h"
#include "game/ambientAudioManager.h"
#include "game/collisionTest.h"
#include "game/camera.h"
#include "game/gameCamera.h"
#include "game/gameConnection.h"
#include "game/item.h"
#include "game/player.h"
#include "game/shapeBase.h"
#include "game/showTool.h"
#include "math/mathMatrix.h"
#include "platform/platformTime.h"
#include "platform/profiler.h"

ProcessList serverProcessList(true);
ProcessList clientProcessList(false);

namespace
{
   const U32 AudioUpdatePeriod = 124;
   U32 lastAudioUpdate = 0;

   F32 movementSpeed = 1.0f;
   bool disableEXTPalettedTexture = false, disableEXTCompiledVertexArray = false, disableARBMultitexture = false;
   bool disableEXTTexEnvCombine = false, disableARBTextureCompression = false, noEnvColor = false;
   F32 gammaCorrection = 0.5f;
   bool noDrawArraysAlpha = false, disableEXTFogCoord = false;
   F32 autoDetail = 1.0f, visibleDistanceMod = 1.0f;

   /// Moves the whole list onto a temporary ring (head), leaving the list
   /// empty; the objects keep their order.
   void takeAll(ProcessLink &list, ProcessLink &head)
   {
      head.linkBefore(list.next);
      list.unlink();
   }

   /// Calls fn on every object in order. Each is put back at the tail just
   /// before its call, so objects that the calls create, delete or re-link
   /// leave the walk consistent, and new objects are not visited.
   template <class Fn>
   void forEachObject(ProcessLink &list, Fn fn)
   {
      ProcessLink pending;
      takeAll(list, pending);
      while (!pending.isAlone())
      {
         GameBase *object = pending.next->object;
         object->unlinkFromProcessList();
         object->getProcessLink()->linkBefore(&list);
         fn(object);
      }
   }
}

ProcessList::ProcessList(bool isServer)
   : mCurrentTag(0), mLastTick(0), mTotalTime(0), mLastDelta(0), mIsServer(isServer), mDirty(false)
{
}

ProcessList::~ProcessList()
{
   while (!mHead.isAlone())
      mHead.next->unlink();
}

void ProcessList::addObject(GameBase *object)
{
   object->unlinkFromProcessList();
   object->getProcessLink()->linkBefore(&mHead);
}

//-----------------------------------------------------------------------------
// Order

void ProcessList::orderList()
{
   // A new object's tag (0) never equals the current one.
   if (++mCurrentTag == 0)
      mCurrentTag = 1;
   ProcessLink pending;
   takeAll(mHead, pending);
   while (!pending.isAlone())
   {
      GameBase *taken = pending.next->object;
      taken->mProcessTag = mCurrentTag;
      taken->unlinkFromProcessList();
      // The chain grows at its front with each target not yet placed; a
      // tagged target (placed, or in this chain) ends it, breaking cycles.
      GameBase *front = taken;
      for (GameBase *target = front->getProcessAfter(); target && target->mProcessTag != mCurrentTag;
           target = front->getProcessAfter())
      {
         target->mProcessTag = mCurrentTag;
         target->unlinkFromProcessList();
         target->linkBefore(front);
         front = target;
      }
      front->getProcessLink()->linkChainBefore(&mHead);
   }
   mDirty = false;
}

//-----------------------------------------------------------------------------
// Ticks

U32 ProcessList::runMoves(GameBase *object, GameConnection *client)
{
   const Move *moves = nullptr;
   U32 count = 0;
   client->getMoveList(&moves, &count);
   // The moves are copied: script run by a tick may change the queue.
   Move local[GameConnection::MaxQueuedMoves + 1];
   if (count > GameConnection::MaxQueuedMoves + 1)
      count = GameConnection::MaxQueuedMoves + 1;
   for (U32 i = 0; i < count; i++)
      local[i] = moves[i];
   // Either may be deleted by a tick: the holds keep them readable until
   // the loop has seen that and stopped.
   object->holdDeletion();
   client->holdDeletion();
   U32 ran = 0;
   while (ran < count && !object->isRemoved() && !client->isRemoved() && object->getControllingClient() == client)
      object->processTick(&local[ran++]);
   if (!client->isRemoved())
      client->clearMoves(ran);
   client->releaseDeletion();
   object->releaseDeletion();
   return ran;
}

void ProcessList::advanceObjects()
{
   PROFILE_SCOPE(AdvanceObjects);
   forEachObject(mHead, [](GameBase *object) {
      GameConnection *client = object->getControllingClient();
      if ((object->getTypeMask() & GameBase::GameBaseObjectType) && client && client->getControlObject() == object)
         runMoves(object, client);
      else if (object->isTickEnabled())
         object->processTick(nullptr);
   });
}

bool ProcessList::advanceServerTime(U32 elapsedMs)
{
   PROFILE_SCOPE(AdvanceServerTime);
   if (mDirty)
      orderList();
   U32 total = mTotalTime + elapsedMs;
   U32 target = total & ~TickMask;
   U32 ticks = (target - mLastTick) >> TickShift;
   bool ticked = false;
   while (mLastTick != target)
   {
      advanceObjects();
      mLastTick += TickMs;
      ticked = true;
   }
   if (SimGroup *clients = Sim::gClientGroup)
      for (SimObject *member : *clients)
         if (GameConnection *connection = dynamic_cast<GameConnection *>(member))
            connection->incMoveCredit(ticks);
   mTotalTime = total;
   return ticked;
}

bool ProcessList::advanceClientTime(U32 elapsedMs)
{
   PROFILE_SCOPE(AdvanceClientTime);
   if (mDirty)
      orderList();
   U32 total = mTotalTime + elapsedMs;
   U32 target = (total + TickMask) & ~TickMask;
   U32 ticks = (target - mLastTick) >> TickShift;

   // Nothing new can be sent until the server acknowledges: the time is
   // consumed without ticking, so the clock does not fall behind.
   GameConnection *connection = GameConnection::getServerConnection();
   if (connection && connection->isBacklogged())
   {
      mTotalTime = total;
      mLastTick = target;
      return false;
   }
   GameBase *control = connection && connection->areMovesPending() ? connection->getControlObject() : nullptr;

   // Back to the last ticked state before new ticks or moves apply.
   if (mLastDelta != 0 && (ticks > 0 || control))
      forEachObject(mHead, [](GameBase *object) {
         if (object->isTickEnabled())
            object->interpolateTick(0);
      });

   if (ticks > 0)
   {
      SimObjectRef<GameConnection> server = connection;
      while (mLastTick != target)
      {
         if (server && server->isDemoPlaying())
         {
            // Recorded blocks play up to the next recorded move; at the end
            // of the recording the connection is gone and the step ends.
            do
            {
               if (!server->processNextBlock() || !server)
                  return true;
            } while (server->getLastBlockType() != GameConnection::DemoMoveBlock);
         }
         if (server)
            server->collectMove();
         advanceObjects();
         mLastTick += TickMs;
      }
   }
   else if (control && control->getControllingClient() == connection)
      // A move that arrives between ticks runs at once on the prediction.
      runMoves(control, connection);

   mLastDelta = (0u - total) & TickMask;
   F32 delta = F32(mLastDelta) / F32(TickMs);
   forEachObject(mHead, [delta](GameBase *object) {
      if (object->isTickEnabled())
         object->interpolateTick(delta);
   });
   F32 seconds = F32(elapsedMs) / 1000.0f;
   forEachObject(mHead, [seconds](GameBase *object) { object->advanceTime(seconds); });
   mTotalTime = total;
   return ticks > 0;
}

//-----------------------------------------------------------------------------
// The game's frame steps

bool serverProcess(U32 timeDelta)
{
   return serverProcessList.advanceServerTime(timeDelta);
}

bool getControlCameraState(MatrixF *transform, Point3F *velocity)
{
   GameConnection *connection = GameConnection::getServerConnection();
   if (!connection || !connection->getControlCameraTransform(0, transform))
      return false;
   GameBase *control = connection->getControlObject();
   *velocity = control ? control->getVelocity() : Point3F(0, 0, 0);
   return true;
}

namespace
{
   U32 gameFrameCount = 0;
}

U32 getGameFrameCount()
{
   return gameFrameCount;
}

void advanceGameFrameCount()
{
   gameFrameCount++;
}

bool gameAudioUpdateDue(U32 now)
{
   // The tick counter wraps; the difference does not mind.
   if (now - lastAudioUpdate <= AudioUpdatePeriod)
      return false;
   lastAudioUpdate = now;
   return true;
}

bool clientProcess(U32 timeDelta)
{
   ITickable::advanceAll(timeDelta);
   bool ticked = clientProcessList.advanceClientTime(timeDelta);
   MatrixF camera;
   Point3F velocity;
   if (getControlCameraState(&camera, &velocity))
   {
      alxSetListenerTransform(camera);
      gCollisionTest.collide(camera);
   }
   gShowTool.advance(timeDelta);
   if (GameConnection *connection = GameConnection::getServerConnection())
      connection->updateLagIcon();
   if (gameAudioUpdateDue(Platform::getRealMilliseconds()))
   {
      alxUpdate();
      gAmbientAudioManager.update();
   }
   return ticked;
}

U32 getServerProcessTime()
{
   return serverProcessList.getTotalTime();
}

U32 getClientProcessTime()
{
   return clientProcessList.getTotalTime();
}

void registerGameVariables()
{
   Con::bindVariable("movementSpeed", TypeF32, &movementSpeed);
   Con::bindVariable("$pref::OpenGL::disableEXTPalettedTexture", TypeBool, &disableEXTPalettedTexture);
   Con::bindVariable("$pref::OpenGL::disableEXTCompiledVertexArray", TypeBool, &disableEXTCompiledVertexArray);
   Con::bindVariable("$pref::OpenGL::disableARBMultitexture", TypeBool, &disableARBMultitexture);
   Con::bindVariable("$pref::OpenGL::disableEXTTexEnvCombine", TypeBool, &disableEXTTexEnvCombine);
   Con::bindVariable("$pref::OpenGL::disableARBTextureCompression", TypeBool, &disableARBTextureCompression);
   Con::bindVariable("$pref::OpenGL::noEnvColor", TypeBool, &noEnvColor);
   Con::bindVariable("$pref::OpenGL::gammaCorrection", TypeF32, &gammaCorrection);
   Con::bindVariable("$pref::OpenGL::noDrawArraysAlpha", TypeBool, &noDrawArraysAlpha);
   Con::bindVariable("$pref::OpenGL::disableEXTFogCoord", TypeBool, &disableEXTFogCoord);
   Con::bindVariable("$pref::TS::autoDetail", TypeF32, &autoDetail);
   Con::bindVariable("$pref::visibleDistanceMod", TypeF32, &visibleDistanceMod);
   Con::bindVariable("cameraFov", TypeF32, &gameCameraFov().shownFov);
   CollisionTest::consoleInit();
   GameConnection::consoleInit();
   ShapeBase::consoleInit();
   Item::consoleInit();
   Player::consoleInit();
   Camera::consoleInit();
}
