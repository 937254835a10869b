/*
 * Adds power, lighting options, placement updates and mount following on top of ShapeBase.
 * onNewDataBlock stores the typed datablock that onAdd insists on, so a valid datablock has to be
 * in place before the object is added. Server-side changes mark bits that packUpdate turns into
 * flagged sections, and unpackUpdate reads those sections back in the same order. While mounted,
 * the object takes its place from the mount on each tick and frame instead of marking position
 * changes.
 */
#include "game/staticShape.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "game/moveManager.h"
#include "math/mathFinite.h"
#include "platform/platformString.h"
#include "sim/netConnection.h"

ImplementDataBlockClass(StaticShapeData);
ImplementNetObjectClass(StaticShape);
ImplementDataBlockClass(ScopeAlwaysShapeData);
ImplementNetObjectClass(ScopeAlwaysShape);

//----------------------------------------------------------------------------
// StaticShapeData

StaticShapeData::StaticShapeData() : noIndividualDamage(false), dynamicType(0)
{
   shadowEnable = true;
   shadowCanAnimate = true;
   fullShadowLevel = 0.7f;
   noShadowLevel = 0.2f;
}

void StaticShapeData::declareFields()
{
   Parent::declareFields();
   addField("noIndividualDamage", TypeBool, FieldOffset(noIndividualDamage, StaticShapeData));
   addField("dynamicType", TypeS32, FieldOffset(dynamicType, StaticShapeData));
}

// Writes in the order unpackData reads; a field added to one must be added at the same point in
// the other.
void StaticShapeData::packData(BitStream *stream)
{
   Parent::packData(stream);
   stream->writeBit(noIndividualDamage);
   stream->write(dynamicType);
}

void StaticShapeData::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   noIndividualDamage = stream->readBit();
   stream->read(&dynamicType);
}

//----------------------------------------------------------------------------
// StaticShape

StaticShape::StaticShape() : mStaticData(nullptr), mPowered(false)
{
   mTypeMask |= StaticShapeObjectType | StaticObjectType;
   mLightingEnabled = false;
}

void StaticShape::declareFields()
{
   Parent::declareFields();
   declareLightingFields();
}

bool StaticShape::onAdd()
{
   // mStaticData is still null if no datablock of the right class was accepted, and the add then
   // fails.
   if (!Parent::onAdd() || !mStaticData)
      return false;
   // A dynamicType of 0x3000000 adds only 0x1000000; the higher bit is masked off.
   mTypeMask |= U32(mStaticData->dynamicType) & DynamicTypeBits;
   enterScene();
   if (isServerObject())
      scriptOnAdd();
   return true;
}

void StaticShape::onRemove()
{
   // The script callback runs while the object is still in the scene, mirroring onAdd, which
   // enters the scene before calling script.
   if (isServerObject())
      scriptOnRemove();
   leaveScene();
   Parent::onRemove();
}

bool StaticShape::onNewDataBlock(GameBaseData *db)
{
   // The class is tested before the parent sees the datablock, and mStaticData changes only once
   // both have accepted it.
   StaticShapeData *data = dynamic_cast<StaticShapeData *>(db);
   if (!data || !Parent::onNewDataBlock(db))
      return false;
   mStaticData = data;
   scriptOnNewDataBlock();
   return true;
}

void StaticShape::inspectPostApply()
{
   Parent::inspectPostApply();
   if (isServerObject())
      markDirty(0xFFFFFFFF);
}

void StaticShape::setTransform(const MatrixF &transform)
{
   Parent::setTransform(transform);
   if (isServerObject())
      markDirty(PositionBit);
}

void StaticShape::onUnmount(ShapeBase *, S32)
{
   // Where it was left is sent; scripts hear nothing.
   if (isServerObject())
      markDirty(PositionBit);
}

void StaticShape::processTick(const Move *move)
{
   Parent::processTick(move);
   // Without a move, or in another damage state, the image triggers keep their last state.
   if (move && mDamageState == Enabled)
   {
      setImageTriggerState(0, move->trigger[0]);
      setImageTriggerState(1, move->trigger[1]);
   }
   if (mMountObject)
   {
      MatrixF mount;
      mMountObject->getMountTransform(U32(mMountNode), &mount);
      // The parent's version is called so that following a mount does not mark PositionBit every
      // tick; onUnmount marks it once at the end.
      Parent::setTransform(mount);
      setRenderMatrix(mount);
   }
}

void StaticShape::interpolateTick(F32 delta)
{
   Parent::interpolateTick(delta);
   if (mMountObject)
   {
      MatrixF mount;
      // Only the drawn matrix moves between ticks; the object's own transform stays where
      // processTick put it.
      mMountObject->getRenderMountTransform(U32(mMountNode), &mount);
      setRenderMatrix(mount);
   }
}

void StaticShape::setPowered(bool powered)
{
   // Ignored on a client, whose value comes from unpackUpdate.
   if (isServerObject())
      mPowered = powered;
}

U32 StaticShape::packUpdate(NetConnection *connection, U32 mask, BitStream *stream)
{
   const U32 left = Parent::packUpdate(connection, mask, stream);
   // writeBit returns the bit it wrote, so the flag sent and the branch taken cannot disagree.
   if (stream->writeBit((mask & PositionBit) != 0))
   {
      stream->writeTransform(mObjToWorld);
      stream->writePoint3F(mObjScale);
   }
   stream->writeBit(mPowered);
   if (stream->writeBit((mask & LightingBit) != 0))
      packLightingOptions(connection, stream);
   return left;
}

void StaticShape::unpackUpdate(NetConnection *connection, BitStream *stream)
{
   Parent::unpackUpdate(connection, stream);
   if (stream->readBit())
   {
      MatrixF transform;
      Point3F scale;
      stream->readTransform(&transform);
      stream->readPoint3F(&scale);
      // Tested before anything is applied. On refusal the place, the powered flag and the lighting
      // options all keep their old values, though the parent's part has already been read.
      if (!isFinitePlace(transform, scale))
      {
         if (connection)
            connection->setPacketError("Invalid packet.");
         return;
      }
      Parent::setTransform(transform);
      setRenderMatrix(transform);
      setScale(scale);
   }
   mPowered = stream->readBit();
   if (stream->readBit())
      unpackLightingOptions(stream);
}

//----------------------------------------------------------------------------
// ScopeAlwaysShape

ScopeAlwaysShape::ScopeAlwaysShape()
{
   mNetFlags |= Ghostable | ScopeAlways;
   mTypeMask |= StaticOccluderType;
}

//----------------------------------------------------------------------------
// Script methods

ConsoleMethod(StaticShape, setPoweredState, void, 3, 3, "(bool isPowered)")
{
   object->setPowered(strToBool(argv[2]));
}

// Answers false on a ghost, even when its mPowered is true.
ConsoleMethod(StaticShape, getPoweredState, bool, 2, 2, "")
{
   return object->isServerObject() && object->isPowered();
}
