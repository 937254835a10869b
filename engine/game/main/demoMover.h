// DemoMover: the demonstration game's driven object, a shape-based object
// that a client's moves steer over the ground (forward and strafe at a
// fixed speed, turning by the move's yaw; standing on the terrain where
// there is one, else keeping its height). It stands in for the players
// and vehicles until those exist, and shows the game connection's
// prediction: the client runs its moves on its own copy at once, the server
// checks them and sends the full state only when the client's copy went
// wrong.
//
// Control state (writePacketData/readPacketData), the same on both sides,
// after ShapeBase's:
//   F32 x 4   position x, y, z, then yaw (radians, in [0, 2 pi))
// It stands on the terrain or on scenery shapes (a ramp it drives up).
// Walls stop it: buildings (interiors and map interiors) and scenery shapes
// block a step that would bring it within WallMargin of them at knee or
// chest height; a blocked step slides along x or y alone when that is free,
// else the mover stays.
// The mover is a shape-based object: it takes damage, cloaks and fades (its
// datablock names its shape, game/shapes/mover.dts). On clients it is drawn
// as a block of its shape's bounds with a lighter nose (forward, +y), redder
// as it is damaged, grey when destroyed, see-through while cloaked or faded,
// and lit (in paler colours) by the frame's lights while a sun is up;
// the connection's own mover is left out while its camera is at the eye.
// The gun in image slot 0 follows trigger 0 of the moves (the left button);
// movers whose boxes meet, and a mover and an item, get one "onCollision"
// pair a 250 ms.
// The camera sits at the eye (1 unit above the position) and, as the
// connection's blend goes to third person, moves back and up behind it.
//
// Ghost update, after ShapeBase's:
//   1 bit     state follows (not to the controlling client, whose copy
//             takes its state from the control state); then the same four
//             F32 as above
//
// DemoMoverData, its datablock, names a texture that clients draw for the
// mover; a client without the file fetches it from its server while the
// datablock preloads. It also names the decal the mover's trail leaves: a
// client knows the server's datablocks by id only, so the trail's decal
// reaches it through the mover's datablock. The decal is declared before the
// mover's datablock, so on a client it arrives, and is found, first.
// Network layout (packData, after ShapeBaseData's):
//   text      the texture name (at most 255 characters)
//   1 bit     a trail decal follows; then its datablock id (10 bits, id - 3)
#pragma once
#include "game/shapeBase.h"

class DecalData;

class DemoMoverData : public ShapeBaseData
{
   DeclareConsoleClass(DemoMoverData, ShapeBaseData);

public:
   DemoMoverData();
   static void declareFields();
   void packData(BitStream *stream) override;
   void unpackData(BitStream *stream) override;
   /// Client: false ("DemoMoverData: missing texture %s") while the texture
   /// is not there, which makes the connection fetch it.
   bool preload(bool server, char *errorText, U32 errorSize) override;

   InternedString texture;
   /// The decal its trail leaves, or none.
   DecalData *trailDecal;
   /// The trail decal's id as a client read it, until preload finds it.
   SimObjectId trailDecalId;
};

class DemoMover : public ShapeBase
{
   DeclareConsoleClass(DemoMover, ShapeBase);

public:
   enum
   {
      StateMask = ShapeBase::NextFreeMask,
   };
   /// Units a second at full forward or strafe.
   static constexpr F32 Speed = 10.0f;
   /// The eye above the position, and how far behind and above the eye
   /// the third-person camera sits.
   static constexpr F32 EyeHeight = 1.0f;
   static constexpr F32 ChaseDistance = 7.0f;
   static constexpr F32 ChaseHeight = 2.5f;
   /// How near a wall the mover's centre may come.
   static constexpr F32 WallMargin = 0.4f;
   /// Scenery shapes (TSStatic) are ground to stand on and walls alike.
   enum
   {
      StaticSceneryType = 0x1000000,
   };

   DemoMover();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;
   void writePacketData(GameConnection *connection, BitStream *stream) override;
   /// Refuses ("Invalid packet.") a state that is not finite numbers.
   void readPacketData(GameConnection *connection, BitStream *stream) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;
   Point3F getVelocity() const override { return mVelocity; }
   void getEyeTransform(MatrixF *transform) override;
   /// The chase or eye view, times the camera effects when this is the
   /// client's own mover.
   void getCameraTransform(F32 *pos, MatrixF *transform) override;
   void advanceTime(F32 seconds) override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   /// The block (the shape's drawing stands in for nothing yet).
   void renderPrimary(SceneState *state, SceneRenderImage *image) override;

   F32 getYaw() const { return mYaw; }
   /// Places the mover (and its interpolation start) at once.
   void setState(const Point3F &position, F32 yaw);

private:
   void placeCamera(F32 *pos, MatrixF *transform);
   /// Reads the four floats; false when missing or not finite.
   static bool readState(BitStream *stream, Point3F *position, F32 *yaw);
   /// The terrain's height under the place, or its own z without ground.
   static void enterTrigger(SceneObject *found, void *key);
   /// Queues a collision with another mover the box meets.
   static void touchMover(SceneObject *found, void *key);
   F32 groundHeight(const Point3F &place) const;
   /// Whether a building stands in the way of the step.
   bool wallBetween(const Point3F &from, const Point3F &to) const;
   /// The step's end, slid along a wall or cut short at one.
   Point3F stepAgainstWalls(const Point3F &from, const Point3F &to) const;
   void updateTransform(const Point3F &position, F32 yaw, bool render);

   F32 mYaw;
   Point3F mVelocity;
   Point3F mLastPosition;
   F32 mLastYaw;
};
