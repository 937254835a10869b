#include "game/main/circlingObject.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "platform/platformGL.h"
#include "platform/platformString.h"
#include "sceneGraph/sceneState.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementNetObjectClass(CirclingObject);

namespace
{
   const F32 TwoPi = 6.283185307179586f;
   const S32 MaxTicksPerTurn = 65535;
}

CirclingObject::CirclingObject()
   : mCentre(0, 0, 0), mRadius(5.0f), mTicksPerTurn(64), mTickCount(0)
{
   setObjBox(Box3F(Point3F(-0.5f, -0.5f, -0.5f), Point3F(0.5f, 0.5f, 0.5f)));
}

void CirclingObject::declareFields()
{
   Parent::declareFields();
   addField("radius", TypeF32, FieldOffset(mRadius, CirclingObject));
   addField("ticksPerTurn", TypeS32, FieldOffset(mTicksPerTurn, CirclingObject));
}

bool CirclingObject::onAdd()
{
   if (!isGhost())
   {
      // Script may set anything: keep a turn within its 16 bits and the
      // radius a number.
      if (mTicksPerTurn < 1)
         mTicksPerTurn = 1;
      if (mTicksPerTurn > MaxTicksPerTurn)
         mTicksPerTurn = MaxTicksPerTurn;
      if (!std::isfinite(mRadius))
         mRadius = 0;
      mCentre = getPosition();
      setScopeAlways();
   }
   if (!Parent::onAdd())
      return false;
   if (!isGhost())
      setPosition(positionAt(0));
   markDirty(StateMask);
   // The ghost is what a client sees; the server's object is not drawn.
   if (isGhost())
      enterScene();
   return true;
}

void CirclingObject::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

bool CirclingObject::prepRenderImage(SceneState *state, U32, U32, bool)
{
   if (!state->isObjectVisible(this))
      return false;
   SceneRenderImage *image = new SceneRenderImage;
   image->object = this;
   state->addRenderImage(image);
   return false;
}

void CirclingObject::renderObject(SceneState *, SceneRenderImage *)
{
   // The object box at the drawn place: yellow sides, a blue top. A corner
   // per bit (x from bit 0, y from bit 1, z from bit 2).
   static const U8 faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
   const MatrixF &transform = getRenderTransform();
   glBegin(GL_QUADS);
   for (int face = 0; face < 6; face++)
   {
      if (face == 1)
         glColor3ub(40, 40, 220);
      else
         glColor3ub(250, 210, 60);
      for (U8 corner : faces[face])
      {
         Point3F point((corner & 1) ? mObjBox.max.x : mObjBox.min.x, (corner & 2) ? mObjBox.max.y : mObjBox.min.y,
                       (corner & 4) ? mObjBox.max.z : mObjBox.min.z);
         transform.transformPoint(point);
         glVertex3f(point.x, point.y, point.z);
      }
   }
   glEnd();
}

Point3F CirclingObject::positionAt(F32 ticks) const
{
   // The angle wraps every turn, so it stays exact however long the run.
   F32 turns = std::fmod(ticks, F32(mTicksPerTurn)) / F32(mTicksPerTurn);
   F32 angle = turns * TwoPi;
   return Point3F(mCentre.x + mRadius * std::cos(angle), mCentre.y + mRadius * std::sin(angle), mCentre.z);
}

void CirclingObject::processTick(const Move *move)
{
   Parent::processTick(move);
   mTickCount = (mTickCount + 1) % U32(mTicksPerTurn);
   setPosition(positionAt(F32(mTickCount)));
   if (!isGhost() && mTickCount % ResyncTicks == 0)
      markDirty(StateMask);
}

void CirclingObject::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   MatrixF transform = getTransform();
   // Before tick 0 is the end of the last turn: a negative angle is the same place.
   transform.setPosition(positionAt(F32(mTickCount) - delta));
   setRenderMatrix(transform);
}

U32 CirclingObject::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   U32 left = Parent::packUpdate(connection, mask, stream);
   if (stream->writeBit((mask & (StateMask | InitialUpdateMask)) != 0))
   {
      stream->write(mCentre.x);
      stream->write(mCentre.y);
      stream->write(mCentre.z);
      stream->write(mRadius);
      stream->writeUInt(U32(mTicksPerTurn), 16);
      stream->writeUInt(mTickCount, 32);
   }
   return left;
}

void CirclingObject::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (NetConnection::getPacketError()[0] || !stream->readBit())
      return;
   Point3F centre;
   F32 radius = 0;
   stream->read(&centre.x);
   stream->read(&centre.y);
   stream->read(&centre.z);
   stream->read(&radius);
   U32 ticksPerTurn = stream->readUInt(16);
   U32 tickCount = stream->readUInt(32);
   if (!stream->isValid())
      return;
   // Every place on the circle must be a number, not only its centre and
   // radius (a huge radius beside a huge centre overflows).
   F32 reach = std::fabs(radius);
   if (!std::isfinite(std::fabs(centre.x) + reach) || !std::isfinite(std::fabs(centre.y) + reach) ||
       !std::isfinite(centre.z) || ticksPerTurn == 0)
   {
      connection->setPacketError("Invalid packet CirclingObject::unpackUpdate()");
      return;
   }
   mCentre = centre;
   mRadius = radius;
   mTicksPerTurn = S32(ticksPerTurn);
   mTickCount = tickCount % ticksPerTurn;
   setPosition(positionAt(F32(mTickCount)));
}

ConsoleMethod(CirclingObject, getRenderedPosition, const char *, 2, 2, "() Where the object is drawn: \"x y z\".")
{
   Point3F p = object->getRenderedPosition();
   char *buffer = Con::allocReturnBuffer(64);
   strFormat(buffer, 64, "%g %g %g", p.x, p.y, p.z);
   return buffer;
}
