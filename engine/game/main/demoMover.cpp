#include "game/main/demoMover.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "platform/platformString.h"
#include "game/gameConnection.h"
#include "game/moveManager.h"
#include "math/mathMatrix.h"
#include <cmath>
#include <cstdio>

ImplementNetObjectClass(DemoMover);
ImplementDataBlockClass(DemoMoverData);

namespace
{
   const F32 TwoPi = 6.28318530718f;
   const F32 TickSeconds = 0.032f;

   F32 wrapYaw(F32 yaw)
   {
      yaw = std::fmod(yaw, TwoPi);
      return yaw < 0 ? yaw + TwoPi : yaw;
   }
}

DemoMoverData::DemoMoverData() : texture(StringTable->insert(""))
{
}

void DemoMoverData::declareFields()
{
   Parent::declareFields();
   addField("texture", TypeFilename, FieldOffset(texture, DemoMoverData));
}

void DemoMoverData::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->writeText(texture ? texture : "");
}

void DemoMoverData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   char text[256];
   stream->readText(text);
   texture = StringTable->insert(text);
}

bool DemoMoverData::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   if (server || !texture || !texture[0] || (ResourceManager && ResourceManager->find(texture)))
      return true;
   strFormat(errorText, errorSize, "DemoMoverData: missing texture %s", texture);
   return false;
}

DemoMover::DemoMover() : mYaw(0), mLastYaw(0)
{
   mTypeMask |= PlayerObjectType;
}

void DemoMover::declareFields()
{
   Parent::declareFields();
}

bool DemoMover::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Every client sees every mover (the demonstration has a handful).
   if (isServerObject())
      setScopeAlways();
   mLastPosition = getPosition();
   mLastYaw = mYaw;
   return true;
}

void DemoMover::updateTransform(const Point3F &position, F32 yaw, bool render)
{
   // A turn of yaw about z: the y axis (forward) goes to (sin, cos).
   F32 s = std::sin(yaw), c = std::cos(yaw);
   MatrixF transform;
   transform.setColumn(0, Point3F(c, -s, 0));
   transform.setColumn(1, Point3F(s, c, 0));
   transform.setPosition(position);
   if (render)
      setRenderMatrix(transform);
   else
      setTransform(transform);
}

void DemoMover::setState(const Point3F &position, F32 yaw)
{
   mYaw = wrapYaw(yaw);
   mLastPosition = position;
   mLastYaw = mYaw;
   mVelocity.set(0, 0, 0);
   updateTransform(position, mYaw, false);
   if (isServerObject())
      markDirty(StateMask);
}

void DemoMover::processTick(const Move *move)
{
   Parent::processTick(move);
   mLastPosition = getPosition();
   mLastYaw = mYaw;
   if (!move)
   {
      mVelocity.set(0, 0, 0);
      return;
   }
   mYaw = wrapYaw(mYaw + move->yaw);
   F32 s = std::sin(mYaw), c = std::cos(mYaw);
   // Forward is +y turned by yaw; right is +x turned by yaw.
   Point3F forward(s, c, 0), right(c, -s, 0);
   mVelocity = forward.times(move->y * Speed).plus(right.times(move->x * Speed));
   updateTransform(mLastPosition.plus(mVelocity.times(TickSeconds)), mYaw, false);
   if (isServerObject())
      markDirty(StateMask);
}

void DemoMover::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   Point3F position = getPosition();
   Point3F shown = position.plus(mLastPosition.minus(position).times(delta));
   F32 turn = mLastYaw - mYaw;
   if (turn > TwoPi / 2)
      turn -= TwoPi;
   else if (turn < -TwoPi / 2)
      turn += TwoPi;
   updateTransform(shown, mYaw + turn * delta, true);
}

void DemoMover::writePacketData(GameConnection *connection, BitStream *stream)
{
   Parent::writePacketData(connection, stream);
   Point3F position = getPosition();
   stream->write(position.x);
   stream->write(position.y);
   stream->write(position.z);
   stream->write(mYaw);
}

bool DemoMover::readState(BitStream *stream, Point3F *position, F32 *yaw)
{
   stream->read(&position->x);
   stream->read(&position->y);
   stream->read(&position->z);
   stream->read(yaw);
   return stream->isValid() && std::isfinite(position->x) && std::isfinite(position->y) &&
          std::isfinite(position->z) && std::isfinite(*yaw);
}

void DemoMover::readPacketData(GameConnection *connection, BitStream *stream)
{
   Parent::readPacketData(connection, stream);
   Point3F position;
   F32 yaw = 0;
   if (!readState(stream, &position, &yaw))
   {
      if (stream->isValid())
         connection->setPacketError("Invalid packet.");
      return;
   }
   setState(position, yaw);
}

U32 DemoMover::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   U32 left = Parent::packUpdate(connection, mask, stream);
   GameConnection *game = dynamic_cast<GameConnection *>(connection);
   bool controlled = game && game->getControlObject() == this;
   if (stream->writeBit(!controlled && (mask & (StateMask | InitialUpdateMask)) != 0))
   {
      Point3F position = getPosition();
      stream->write(position.x);
      stream->write(position.y);
      stream->write(position.z);
      stream->write(mYaw);
   }
   return left;
}

void DemoMover::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0] || !stream->readBit())
      return;
   Point3F position;
   F32 yaw = 0;
   if (!readState(stream, &position, &yaw))
   {
      if (stream->isValid())
         connection->setPacketError("Invalid packet DemoMover::unpackUpdate()");
      return;
   }
   setState(position, yaw);
}

ConsoleMethod(DemoMover, getState, const char *, 2, 2, "() position x y z and yaw")
{
   Point3F position = object->getPosition();
   char *result = Con::allocReturnBuffer(96);
   snprintf(result, 96, "%g %g %g %g", position.x, position.y, position.z, object->getYaw());
   return result;
}

ConsoleMethod(DemoMover, setState, void, 3, 3, "(\"x y z yaw\")")
{
   Point3F position;
   F32 yaw = 0;
   sscanf(argv[2], "%g %g %g %g", &position.x, &position.y, &position.z, &yaw);
   object->setState(position, yaw);
}

ConsoleMethod(DemoMover, getRenderedPosition, const char *, 2, 2, "() Where the mover is drawn: \"x y z\".")
{
   Point3F position = object->getRenderedPosition();
   char *result = Con::allocReturnBuffer(64);
   snprintf(result, 64, "%g %g %g", position.x, position.y, position.z);
   return result;
}
