// StaticShape: the plain placed shape-based object of a mission (damage,
// energy, threads, sounds and images of ShapeBase), placed once and moved
// only by the editor or by mounting. It adds a powered flag for script,
// the per-object lighting options, its place and scale in its update, and
// follows what it is mounted on. ScopeAlwaysShape is a StaticShape every
// client always has in scope, wherever it stands.
//
// Invariants a caller must know:
// - The datablock's "dynamicType" adds its bits up to bit 24 (0x1000000,
//   static scenery) to the type mask; higher bits are ignored.
// - "setPoweredState" marks nothing dirty: clients see the value with the
//   object's next update.
// - At most 7 light-group ghost indices travel (a 3-bit count).
//
// StaticShapeData network form, after ShapeBaseData's:
//   1 bit noIndividualDamage, 32 bits dynamicType
//
// StaticShape update, after ShapeBase's:
//   1 bit  place (PositionBit); then the transform (BitStream::writeTransform)
//          and the scale (3 x F32)
//   1 bit  powered
//   1 bit  lighting options (LightingBit); then
//          SceneObject::packLightingOptions
#pragma once
#include "game/shapeBase.h"
#include "game/shapeBaseData.h"

class StaticShapeData : public ShapeBaseData
{
   DeclareConsoleClass(StaticShapeData, ShapeBaseData);

public:
   StaticShapeData();
   static void declareFields();
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   bool noIndividualDamage;
   S32 dynamicType;
};

class StaticShape : public ShapeBase
{
   DeclareConsoleClass(StaticShape, ShapeBase);

public:
   enum
   {
      PositionBit = 0x2000000,
      LightingBit = 0x4000000,
   };
   enum
   {
      StaticObjectType = 0x1,
      StaticShapeObjectType = 0x2000,
      /// The bits a datablock's dynamicType may add: the low 24 and the
      /// static scenery bit 0x1000000 just above them.
      DynamicTypeBits = 0x1FFFFFF,
   };

   StaticShape();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   /// On the server every dirty bit: the whole object is sent again.
   void inspectPostApply() override;
   void setTransform(const MatrixF &transform) override;
   void onUnmount(ShapeBase *object, S32 node) override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   /// Refuses ("Invalid packet.") a place that is not finite.
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

   /// Server only; nothing is marked dirty.
   void setPowered(bool powered);
   bool isPowered() const { return mPowered; }

protected:
   StaticShapeData *mStaticData;
   bool mPowered;
};

class ScopeAlwaysShapeData : public StaticShapeData
{
   DeclareConsoleClass(ScopeAlwaysShapeData, StaticShapeData);
};

class ScopeAlwaysShape : public StaticShape
{
   DeclareConsoleClass(ScopeAlwaysShape, StaticShape);

public:
   enum
   {
      /// Static occluders of the lighting system.
      StaticOccluderType = 0x10000000,
   };
   ScopeAlwaysShape();
};
