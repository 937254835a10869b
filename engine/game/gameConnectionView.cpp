// GameConnection: the client's view of the world through its control and
// camera objects: camera transform with the first/third person blend and
// the chase ring, field of view, black-out and the lag icon.
#include "game/gameConnection.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "game/shapeBase.h"
#include "math/mathBits.h"
#include "math/mathMatrix.h"
#include "platform/platformString.h"
#include <cmath>

namespace
{
   // Milliseconds since the last delivered packet that updateLagIcon lets pass before it reports
   // lag.
   S32 lagThreshold = 0;
   bool specialFog = false;

   // The chase camera's ring, shared by the process (only the client's
   // connection to its server looks through it).
   S32 chaseQueueSize = 0;
   // Far more past transforms than any chase camera lags by; a larger ring
   // asked for from script would only exhaust memory.
   const S32 MaxChaseQueueSize = 4096;
   // Owned here and replaced only by setChaseQueueSize; null while chaseQueueSize is 0, so the
   // size is tested before the ring is indexed.
   MatrixF *chaseQueue = nullptr;
   // Slot the next camera transform is written to; chaseTail is the slot that is shown.
   S32 chaseHead = 0;
   S32 chaseTail = 0;

   ShapeBase *asShape(GameBase *object)
   {
      return dynamic_cast<ShapeBase *>(object);
   }

}

// Whole degrees from 1 to 179, with the fraction dropped: 90.7 gives 90 and 200 gives 179.
// Limiting comes before the cast because converting NaN or a negative float to U32 has no defined
// result.
U32 GameConnection::fovToSend(F32 fov)
{
   if (!(fov > 1))   // NaN too
      return 1;
   if (fov > 179)
      return 179;
   return U32(fov);
}

void GameConnection::consoleInit()
{
   Con::bindVariable("Pref::Net::LagThreshold", TypeS32, &lagThreshold);
   Con::bindVariable("specialFog", TypeBool, &specialFog);
}

//------------------------------------------------------------------------------
// Control and camera objects

void GameConnection::setCameraObject(GameBase *object)
{
   GameBase *old = mCameraObject;
   if (object == old)
      return;
   // An old camera that is also the control object stays with this client; only a separate one is
   // released.
   if (old && old != mControlObject)
      old->setControllingClient(nullptr);
   if (object)
   {
      // A shape that another shape controls is detached from it before it becomes a camera.
      if (ShapeBase *shape = asShape(object))
         if (ShapeBase *controller = shape->getControllingObject())
            controller->setControlObject(nullptr);
      // Another client gives the object up in whichever role it holds it. This must precede
      // setControllingClient(this): the other connection's setCameraObject(nullptr) clears the
      // object's controlling client and would undo ours.
      GameConnection *other = object->getControllingClient();
      if (other && other != this)
      {
         if (other->getControlObject() == object)
            other->setControlObject(nullptr);
         else
            other->setCameraObject(nullptr);
      }
      object->setControllingClient(this);
   }
   mCameraObject = object;
   if (!mCameraObject)
      setScopeObject(mControlObject);
}

GameBase *GameConnection::getCameraObject() const
{
   GameBase *control = mControlObject;
   GameBase *camera = mCameraObject;
   // The camera object counts only in third person or when there is no control object; otherwise
   // the view is from the control object. The result is null when neither is set.
   if (!control || (camera && !mFirstPerson))
      return camera;
   return control;
}

GameBase *GameConnection::getFovObject() const
{
   GameBase *object = getCameraObject();
   ShapeBase *shape = asShape(object);
   // Follows the chain of controlled shapes to its last one, so the field of view belongs to what
   // is finally being steered. A camera that is no ShapeBase is returned as it is.
   while (shape && shape->getControlObject())
      shape = shape->getControlObject();
   return shape ? shape : object;
}

//------------------------------------------------------------------------------
// Camera transform

bool GameConnection::getControlCameraTransform(F32 dt, MatrixF *transform)
{
   GameBase *camera = getCameraObject();
   if (!camera)
      return false;
   ShapeBase *object = asShape(camera);
   if (!object)
   {
      *transform = camera->getTransform();
      return true;
   }
   // Picks the deepest controlled shape whose datablock sets useEyePoint. A shape without it is
   // passed over but does not end the search.
   for (ShapeBase *below = object->getControlObject(); below; below = below->getControlObject())
      if (below->getShapeDataBlock() && below->getShapeDataBlock()->useEyePoint)
         object = below;

   bool firstPersonOnly = object->getShapeDataBlock() && object->getShapeDataBlock()->firstPersonOnly;
   // mCameraPos runs from 0 in first person to 1 in third. With dt 0.1 and mCameraSpeed 4 a step
   // is 0.4, so 0.3 going down stops at 0 and 0.8 going up stops at 1. A dt of 0 leaves the blend
   // alone.
   if (dt != 0)
   {
      if (mFirstPerson || firstPersonOnly)
      {
         if (mCameraPos > 0)
            mCameraPos = mCameraPos - dt * mCameraSpeed > 0 ? mCameraPos - dt * mCameraSpeed : 0;
      }
      else if (mCameraPos < 1)
         mCameraPos = mCameraPos + dt * mCameraSpeed < 1 ? mCameraPos + dt * mCameraSpeed : 1;
   }

   if (!chaseQueueSize || mFirstPerson || firstPersonOnly)
   {
      object->getCameraTransform(&mCameraPos, transform);
      return true;
   }
   // Writes at the head and shows the tail, so the view lags by size - 1 advancing calls. With
   // size 3, calls 1 to 3 fill slots 0 to 2 and show slot 0; the head then meets the tail, which
   // moves to 1, and call 4 shows what call 2 wrote.
   object->getCameraTransform(&mCameraPos, &chaseQueue[chaseHead]);
   *transform = chaseQueue[chaseTail];
   // A call with dt 0 rewrites the head slot without advancing, so extra queries do not shorten
   // the lag.
   if (dt != 0)
   {
      chaseHead = (chaseHead + 1) % chaseQueueSize;
      if (chaseHead == chaseTail)
         chaseTail = (chaseTail + 1) % chaseQueueSize;
   }
   return true;
}

bool GameConnection::getControlCameraVelocity(Point3F *velocity)
{
   GameBase *camera = getCameraObject();
   if (!camera)
      return false;
   *velocity = camera->getVelocity();
   return true;
}

// True only when a new ring was made. Size 0 frees the ring and turns the lag off, yet returns
// false just as a refused or unchanged size does.
bool GameConnection::setChaseQueueSize(S32 size)
{
   // A negative size would leave a ring the camera indexes: refused, and so
   // is one too large to allocate.
   if (size == chaseQueueSize || size < 0 || size > MaxChaseQueueSize)
      return false;
   delete[] chaseQueue;
   chaseQueue = nullptr;
   // Positions from a larger ring could lie outside the new one.
   chaseHead = chaseTail = 0;
   chaseQueueSize = size;
   if (size > 0)
   {
      chaseQueue = new MatrixF[size];
      for (S32 i = 0; i < size; i++)
         chaseQueue[i].identity();
      return true;
   }
   return false;
}

//------------------------------------------------------------------------------
// Field of view

bool GameConnection::getControlCameraFov(F32 *fov)
{
   ShapeBase *object = asShape(getFovObject());
   if (!object)
      return false;
   *fov = object->getCameraFov();
   return true;
}

bool GameConnection::isValidControlCameraFov(F32 fov)
{
   ShapeBase *object = asShape(getFovObject());
   return object && object->isValidCameraFov(fov);
}

// Limits the value to 1 to 179, NaN becoming 1, then reads it back because the shape may settle on
// another value.
bool GameConnection::setControlCameraFov(F32 fov)
{
   ShapeBase *object = asShape(getFovObject());
   if (!object)
      return false;
   if (!(fov > 1))
      fov = 1;
   else if (fov > 179)
      fov = 179;
   object->setCameraFov(fov);
   F32 now = object->getCameraFov();
   // Only a change in whole degrees is marked for sending, as fovToSend drops the fraction: 90.2
   // to 90.9 is not, 90.9 to 91.1 is.
   if (truncateToS32(now) != truncateToS32(mCameraFov))
      mCameraFovDirty = true;
   mCameraFov = now;
   return true;
}

void GameConnection::setFirstPerson(bool firstPerson)
{
   mFirstPerson = firstPerson;
   mFirstPersonDirty = true;
}

//------------------------------------------------------------------------------
// Black-out and lag

void GameConnection::setBlackOut(bool fadeToBlack, S32 ms)
{
   mFadeToBlack = fadeToBlack;
   mBlackOutStart = Sim::getCurrentTime();
   mBlackOutDuration = ms;
   // Without a duration there is no fade to compute, so the end value applies at once.
   if (ms <= 0)
      mBlackOutAmount = fadeToBlack ? 1.0f : 0.0f;
}

F32 GameConnection::getBlackOut()
{
   U32 now = Sim::getCurrentTime();
   // The duration is tested first because a negative one would become a huge value as U32. Started
   // at 1000 for 2000 ms, at time 1500 x is 0.25: a fade to black gives 0.25, a fade back gives
   // 0.75.
   if (mBlackOutDuration > 0 && now < mBlackOutStart + U32(mBlackOutDuration))
   {
      F32 x = F32(now - mBlackOutStart) / F32(mBlackOutDuration);
      mBlackOutAmount = mFadeToBlack ? x : 1.0f - x;
   }
   else
      mBlackOutAmount = mFadeToBlack ? 1.0f : 0.0f;
   return mBlackOutAmount;
}

void GameConnection::updateLagIcon()
{
   U32 now = Sim::getCurrentTime();
   // A threshold below 0 counts as 0: any time since the last delivery lags.
   bool lagging = S64(now) - S64(mLastDeliveredTime) > S64(lagThreshold);
   // Script is called only when the state flips, not on each update. With a threshold of 500 and a
   // delivery at 1000, time 1500 does not lag yet but 1501 does.
   if (lagging && !mLagIconShown)
   {
      mLagIconShown = true;
      Con::callMethod(this, 2, "setLagIcon", "true");
   }
   else if (!lagging && mLagIconShown)
   {
      mLagIconShown = false;
      Con::callMethod(this, 2, "setLagIcon", "false");
   }
}

//------------------------------------------------------------------------------
// Packet notes

NetConnection::PacketNote *GameConnection::newPacketNote()
{
   // onPacketLost casts its note to GamePacketNote unchecked, so the notes made here must be of
   // that type.
   return new GamePacketNote();
}

void GameConnection::onPacketDelivered(PacketNote *note)
{
   // Restarts the time that updateLagIcon measures; a lost packet does not.
   mLastDeliveredTime = Sim::getCurrentTime();
   Parent::onPacketDelivered(note);
}

void GameConnection::onPacketLost(PacketNote *note)
{
   Parent::onPacketLost(note);
   // A sentFov other than -1 marks the field of view dirty again, so that a value lost with its
   // packet is not forgotten. The note is read after the parent's handler, which must therefore
   // leave it alive.
   if (static_cast<GamePacketNote *>(note)->sentFov != -1)
      mCameraFovDirty = true;
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GameConnection, setCameraObject, bool, 3, 3, "(ShapeBase object)")
{
   // An unknown object and one that is no ShapeBase both end as null here, so this method cannot
   // clear the camera; clearCameraObject does that.
   ShapeBase *camera = dynamic_cast<ShapeBase *>(Sim::findObject(argv[2]));
   if (!camera)
      return false;
   object->setCameraObject(camera);
   return true;
}

ConsoleMethod(GameConnection, getCameraObject, S32, 2, 2, "")
{
   // This is the object in view, which may be the control object rather than the one last set.
   GameBase *camera = object->getCameraObject();
   return camera ? S32(camera->getId()) : 0;
}

ConsoleMethod(GameConnection, clearCameraObject, void, 2, 2, "")
{
   object->setCameraObject(nullptr);
}

ConsoleMethod(GameConnection, isAIControlled, bool, 2, 2, "")
{
   return object->isAIControlled();
}

ConsoleMethod(GameConnection, chaseCam, bool, 3, 3, "(int size)")
{
   (void)object;
   // The ring belongs to the process, so the connection is not used. Text that is no number counts
   // as 0 and removes the ring.
   return GameConnection::setChaseQueueSize(atoi(argv[2]));
}

ConsoleMethod(GameConnection, setControlCameraFov, void, 3, 3, "(int newFOV)Set new FOV in degrees.")
{
   // Only whole degrees get through: "90.7" sets 90, and text that is no number becomes 0, which
   // is then raised to 1.
   object->setControlCameraFov(F32(atoi(argv[2])));
}

ConsoleMethod(GameConnection, getControlCameraFov, F32, 2, 2, "")
{
   F32 fov = 0;
   return object->getControlCameraFov(&fov) ? fov : 0.0f;
}

ConsoleMethod(GameConnection, setBlackOut, void, 4, 4, "(bool doFade, int timeMS)")
{
   object->setBlackOut(strToBool(argv[2]), atoi(argv[3]));
}

ConsoleMethod(GameConnection, setMissionCRC, void, 3, 3, "(int CRC)")
{
   object->setMissionCRC(atoi(argv[2]));
}

ConsoleMethod(GameConnection, isFirstPerson, bool, 2, 2, "() True if this connection is in first person mode.")
{
   return object->isFirstPerson();
}

ConsoleMethod(GameConnection, setFirstPerson, void, 3, 3,
              "(bool firstPerson) Sets this connection into or out of first person mode.")
{
   object->setFirstPerson(strToBool(argv[2]));
}
