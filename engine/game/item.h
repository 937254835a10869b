// Items: shape-based objects that lie in the world to be picked up or
// thrown. An item falls under gravity, slides with friction, bounces with
// elasticity, may stick to terrain and interiors, may spin for display and
// may glow. It collides as an axis-aligned box (its only rotation is about
// the vertical axis), moves on the server and on clients between updates,
// and sends its position only when it stops, hits something that moves or
// is moved by script. Picking up is script's: contacts reach the
// datablock's "onCollision".
//
// Invariants a caller must know:
// - ItemData's gravityMod lies in [-1, 1], friction and elasticity in
//   [0, 1] and lightTime is at least 1 once the datablock is added (values
//   outside are clamped with a warning): what a client receives is what
//   the server uses.
// - A rotating item keeps the identity rotation on the server; it is drawn
//   turning once every 3 s of simulation time. Other items keep only their
//   rotation about z.
// - A resting sticky item never wakes by itself; a resting non-sticky one
//   on the server wakes every 65 ticks to look for its support. Static
//   items never leave rest.
// - A collision timeout lasts 15 ticks; while it does the item's movement
//   ignores that object.
// - A client that is told of a position warps there over at most
//   "$Item::maxWarpTicks" ticks (at least 1).
//
// ItemData network form, after ShapeBaseData's:
//   unit float (10)  friction          unit float (10)  elasticity
//   1 bit            sticky
//   1 bit            gravityMod differs from 1; then signed unit float (11)
//   1 bit            maxVelocity differs from -1; then F32
//   1 bit            a light; then lightType (2 bits), lightColor red,
//                    green, blue, alpha (unit floats, 7 bits each), S32
//                    lightTime, F32 lightRadius, lightOnlyStatic
//
// Item ghost update, after ShapeBase's:
//   1 bit  initial; then rotate, static, collidable, 1 bit scale not 1
//          (then 3 x F32)
//   1 bit  collision timeout (the bit set, a collision object, and a ghost
//          of it on this connection); then its ghost index (12 bits)
//   1 bit  rotation (the bit set and the item does not rotate); then 1 bit
//          axis z < 0, F32 angle
//   1 bit  position; then 3 x F32 position, 1 bit at rest (when clear:
//          3 x F32 velocity), 1 bit warp (the no-warp bit clear)
#pragma once
#include "collision/boxConvex.h"
#include "game/shapeBase.h"
#include "game/shapeBaseData.h"

#include <memory>

struct qnLightRecord;

class ItemData : public ShapeBaseData
{
   DeclareConsoleClass(ItemData, ShapeBaseData);

public:
   enum LightType
   {
      NoLight = 0,
      ConstantLight = 1,
      PulsingLight = 2,
   };

   ItemData();
   static void declareFields();
   /// Brings the sent values into what their encodings carry.
   bool onAdd() override;
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;

   InternedString pickUpName;
   F32 friction;
   F32 elasticity;
   bool sticky;
   F32 gravityMod;
   F32 maxVelocity;
   S32 dynamicType;
   S32 lightType;
   ColorF lightColor;
   S32 lightTime;
   F32 lightRadius;
   bool lightOnlyStatic;
};

class Item : public ShapeBase
{
   DeclareConsoleClass(Item, ShapeBase);

public:
   enum
   {
      NoWarpMask = 0x80,
      CollisionTimeoutMask = 0x4000000,
      PositionMask = 0x8000000,
      RotationMask = 0x10000000,
   };
   enum
   {
      InteriorObjectType = 0x8,
      StaticObjectType = 0x1,
      StaticShapeObjectType = 0x2000,
      VehicleObjectType = 0x10000,
      StaticTSObjectType = 0x1000000,
      DamagableItemObjectType = 0x8000000,
      /// What an item's movement meets.
      CollisionMask = TerrainObjectType | InteriorObjectType | StaticShapeObjectType | PlayerObjectType |
                      VehicleObjectType | StaticTSObjectType,
      /// Ticks a collision timeout lasts.
      CollisionTimeoutTicks = 15,
      /// Ticks a resting non-sticky item waits before it looks again.
      RestWakeTicks = 64,
   };
   static constexpr F32 Gravity = -20.0f;
   /// Below this speed after a contact with static geometry an item rests.
   static constexpr F32 RestSpeed = 0.15f;

   Item();
   ~Item() override;
   static void declareFields();
   /// "$Item::minWarpTicks" and "$Item::maxWarpTicks".
   static void consoleInit();

   bool onAdd() override;
   void onRemove() override;
   bool onNewDataBlock(GameBaseData *db) override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   /// Refuses ("Invalid packet.") a collision timeout naming no shape-based
   /// ghost and numbers that are not finite.
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

   void setTransform(const MatrixF &transform) override;
   Point3F getVelocity() const override { return mVelocity; }
   void setVelocity(const Point3F &velocity) override;
   /// The velocity becomes impulse / mass (no change for a mass not above 0).
   void applyImpulse(const Point3F &point, const Point3F &impulse) override;
   void setCollisionTimeout(ShapeBase *object);
   void onDeleteNotify(SimObject *object) override;

   bool collectPolys(AbstractPolyList *list, const Box3F &box, const SphereF &sphere) override;
   void collectConvexes(const Box3F &box, Convex *querying) override;

   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderPrimary(SceneState *state, SceneRenderImage *image) override;
   void registerLights(LightManager *manager, bool lightingScene) override;
   /// The light's intensity elapsedMs after the item was added: fadeValue
   /// for a constant light, the pulse between 0.15 and 1 times it for a
   /// pulsing one; false for none.
   bool lightIntensity(U32 elapsedMs, F32 *intensity) const;

   ItemData *getItemData() const { return mItemData; }
   bool isStatic() const { return mStatic; }
   bool isRotating() const { return mRotate; }
   bool isAtRest() const { return mAtRest; }
   ShapeBase *getCollisionObject() const { return mCollisionObject; }
   U32 getCollisionTimeoutTicks() const { return mCollisionTimeout; }
   const Point3F &getLastStickyPos() const { return mStickyCollisionPos; }
   const Point3F &getLastStickyNormal() const { return mStickyCollisionNormal; }
   S32 getWarpTicks() const { return mDelta.warpTicks; }

   static F32 sMinWarpTicks;
   static S32 sMaxWarpTicks;

private:
   /// One bounce off a surface of normal n met with approach speed bd.
   void bounce(const Point3F &normal, F32 approach, SceneObject *hit, bool *movingContact);
   /// Comes to a stop on a sticky surface.
   void stick(const Point3F &point, const Point3F &normal);
   void updateVelocity(F32 dt);
   void updateWorkingCollisionSet(U32 mask, F32 dt);
   void updatePos(U32 mask, F32 dt);
   /// The world box of the item's box at a position.
   Box3F boxAt(const Point3F &position) const;
   /// Reads a position update; false on numbers that are not finite.
   bool unpackPosition(BitStream *stream, MatrixF *transform);

   ItemData *mItemData;
   bool mCollidable;
   bool mStatic;
   bool mRotate;
   Point3F mVelocity;
   bool mAtRest;
   S32 mAtRestCounter;
   bool mInLiquid;
   ShapeBase *mCollisionObject;
   U32 mCollisionTimeout;
   Point3F mStickyCollisionPos;
   Point3F mStickyCollisionNormal;
   /// The client's interpolation and warp.
   struct StateDelta
   {
      Point3F pos;
      Point3F posVec;
      F32 dt;
      S32 warpTicks;
      Point3F warpOffset;
   } mDelta;
   Box3F mWorkingQueryBox;
   BoxConvex mConvex;
   std::unique_ptr<qnLightRecord> mLight;
   SimTime mAddTime;
   /// Marks of one move: stuck on a sticky surface, any contact, a
   /// contact with something that moves.
   bool mStuck;
};
