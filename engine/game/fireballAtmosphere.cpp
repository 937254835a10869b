/*
 * Times and launches debris around the camera from settings sent over the network. The datablock
 * carries its fireball as an id that onAdd turns into a pointer; the object's nine settings travel
 * in its initial update. After that advanceTime counts seconds and calls dropFireball, which draws
 * a direction and a landing point and lets startOfPath work back to where the debris must begin.
 */
#include "game/fireballAtmosphere.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "game/dataBlockIds.h"
#include "game/fx/debris.h"
#include "game/gameConnection.h"
#include "math/mathDirections.h"
#include "math/mathRandom.h"
#include "math/mathTypes.h"
#include "sim/netConnection.h"

#include <cmath>

ImplementDataBlockClass(FireballAtmosphereData);
ConsoleDatablockType(TypeFireballAtmosphereDataPtr, FireballAtmosphereData)
ImplementNetObjectClass(FireballAtmosphere);

//----------------------------------------------------------------------------
// The datablock

FireballAtmosphereData::FireballAtmosphereData() : fireball(nullptr), fireballId(0) {}

void FireballAtmosphereData::declareFields()
{
   Parent::declareFields();
   addField("fireball", TypeDebrisDataPtr, FieldOffset(fireball, FireballAtmosphereData));
}

bool FireballAtmosphereData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Looks the id up only when no pointer is set. A bad id is reported but does not fail the add:
   // the datablock stays usable, and dropFireball launches nothing from it.
   if (!fireball && fireballId != 0 && !Sim::findObject(SimObjectId(fireballId), fireball))
   {
      fireball = nullptr;
      Con::printError("FireballAtmosphereData::preload: Invalid packet, bad datablockId(fireball): 0x%x",
                      U32(fireballId));
   }
   return true;
}

void FireballAtmosphereData::packData(BitStream *stream)
{
   Parent::packData(stream);
   DataBlockIds::write(stream, DataBlockIds::sent(fireball, fireballId, isPacked()));
}

void FireballAtmosphereData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   // Cleared so that onAdd looks up the id just read; with an old pointer left in place it would
   // skip the lookup.
   fireball = nullptr;
   fireballId = DataBlockIds::read(stream);
}

//----------------------------------------------------------------------------
// The object

FireballAtmosphere::FireballAtmosphere()
   : dropRadius(600.0f), dropsPerMinute(3.0f), minDropAngle(0.0f), maxDropAngle(30.0f), startVelocity(20.0f),
     dropHeight(500.0f), dropDir(0.5f, 0.5f, -0.5f), mFireballData(nullptr), mAccumulator(0.0f)
{
   mNetFlags |= ScopeAlways | Ghostable;
}

void FireballAtmosphere::declareFields()
{
   Parent::declareFields();
   addField("dropRadius", TypeF32, FieldOffset(dropRadius, FireballAtmosphere));
   addField("dropsPerMinute", TypeF32, FieldOffset(dropsPerMinute, FireballAtmosphere));
   addField("minDropAngle", TypeF32, FieldOffset(minDropAngle, FireballAtmosphere));
   addField("maxDropAngle", TypeF32, FieldOffset(maxDropAngle, FireballAtmosphere));
   addField("startVelocity", TypeF32, FieldOffset(startVelocity, FireballAtmosphere));
   addField("dropHeight", TypeF32, FieldOffset(dropHeight, FireballAtmosphere));
   addField("dropDir", TypePoint3F, FieldOffset(dropDir, FireballAtmosphere));
}

bool FireballAtmosphere::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The speed is written into the shared DebrisData, so it must be there before dropFireball
   // makes debris from it.
   if (mFireballData && mFireballData->fireball)
      mFireballData->fireball->terminalVelocity = startVelocity;
   // A direction of no length falls straight down.
   if (dropDir.lengthOrZero() > 0.0f && std::isfinite(dropDir.lengthSquared()))
      dropDir.normalizeIfNonZero();
   else
      dropDir = Point3F(0, 0, -1);
   // The box is two million units a side because the fireballs follow the camera, not the object's
   // position.
   mObjBox = Box3F(-1000000.0f, -1000000.0f, -1000000.0f, 1000000.0f, 1000000.0f, 1000000.0f);
   recomputeWorldBox();
   return enterScene();
}

void FireballAtmosphere::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

bool FireballAtmosphere::onNewDataBlock(GameBaseData *db)
{
   // A datablock of another class is refused before the parent sees it, and mFireballData changes
   // only once both have accepted.
   FireballAtmosphereData *data = dynamic_cast<FireballAtmosphereData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mFireballData = data;
   scriptOnNewDataBlock();
   return true;
}

bool FireballAtmosphere::prepRenderImage(SceneState *state, U32 stateKey, U32, bool)
{
   mLastRenderState = state;
   mLastRenderKey = stateKey;
   return false;
}

U32 FireballAtmosphere::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 result = Parent::packUpdate(connection, mask, stream);
   // The order, with maxDropAngle before minDropAngle, must match the indices in unpackUpdate.
   // Without InitialUpdateMask only the 0 bit goes out, so a field changed later is not sent by
   // itself.
   if (stream->writeBit((mask & InitialUpdateMask) != 0))
      for (F32 value : {dropRadius, dropsPerMinute, maxDropAngle, minDropAngle, startVelocity, dropHeight, dropDir.x,
                        dropDir.y, dropDir.z})
         stream->write(value);
   return result;
}

void FireballAtmosphere::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   // A non-empty error text means a packet error is already recorded, so nothing more is read.
   if (NetConnection::getPacketError()[0] || !stream->readBit())
      return;
   // All nine go into locals first, so a short or non-finite packet leaves the fields as they were
   // and not half replaced.
   F32 values[9];
   bool finite = true;
   for (F32 &value : values)
   {
      stream->read(&value);
      finite = finite && std::isfinite(value);
   }
   if (!stream->isValid())
      return;
   if (!finite)
   {
      connection->setPacketError("Invalid packet FireballAtmosphere::unpackUpdate()");
      return;
   }
   dropRadius = values[0];
   dropsPerMinute = values[1];
   maxDropAngle = values[2];
   minDropAngle = values[3];
   startVelocity = values[4];
   dropHeight = values[5];
   dropDir = Point3F(values[6], values[7], values[8]);
}

//----------------------------------------------------------------------------
// Fireballs

void FireballAtmosphere::advanceTime(F32 seconds)
{
   Parent::advanceTime(seconds);
   // Written as a negated test so that NaN stops here too; it also keeps the division below from a
   // zero rate.
   if (!(dropsPerMinute > 0.0f))
      return;
   mAccumulator += seconds;
   const F32 period = 60.0f / dropsPerMinute;
   // At most one fireball a call, the surplus time staying for later calls. At 3 a minute the
   // period is 20 seconds: a step of 50 drops one and leaves 30, and the next call drops another.
   // The period is taken off even if the launch fails.
   if (mAccumulator > period)
   {
      mAccumulator -= period;
      dropFireball();
   }
}

bool FireballAtmosphere::startOfPath(const Point3F &ground, const VectorF &velocity, Point3F *start) const
{
   // Near the horizontal a path would start without bound away.
   if (!(velocity.z <= -0.001f))
      return false;
   // velocity.z is negative, so k is too and the path is followed backwards and up. With
   // dropHeight 500 and velocity (10, 0, -20), k is -25 and the start lies at ground + (-250, 0,
   // 500).
   const F32 k = dropHeight / velocity.z;
   *start = ground.plus(velocity.times(k));
   start->z = ground.z + dropHeight;
   return true;
}

bool FireballAtmosphere::dropFireball()
{
   // Without a server connection or a control camera there is no place to drop around, so it stops
   // before drawing random numbers.
   GameConnection *connection = GameConnection::getServerConnection();
   MatrixF camera;
   if (!connection || !connection->getControlCameraTransform(0.0f, &camera))
      return false;
   if (!mFireballData || !mFireballData->fireball)
      return false;
   VectorF direction;
   mathRandomConeDirection(direction, dropDir, minDropAngle, maxDropAngle, 0.0f, 360.0f);
   const VectorF velocity = direction.times(startVelocity);
   VectorF across;
   // An angle of exactly 90 degrees from straight down, with a full turn about it, gives a level
   // direction.
   mathRandomConeDirection(across, VectorF(0, 0, -1), 90.0f, 90.0f, 0.0f, 360.0f);
   // The distance is a tenth of dropRadius up to all of it, 60 to 600 units by default, so nothing
   // is aimed right at the camera.
   Point3F ground = across.times(dropRadius * (0.1f + 0.9f * sharedRandom.nextFloat()));
   const Point3F eye = camera.getPosition();
   ground.x += eye.x;
   ground.y += eye.y;
   // Only x and y follow the camera; the aim is at level 0 whatever its height.
   ground.z = 0.0f;
   Point3F start;
   if (!startOfPath(ground, velocity, &start))
      return false;
   Debris *fireball = new Debris;
   fireball->setDataBlock(mFireballData->fireball);
   // Until registering succeeds the debris still belongs to this method, which must delete it.
   if (!fireball->registerObject())
   {
      delete fireball;
      return false;
   }
   fireball->init(start, velocity);
   return true;
}
