// CirclingObject: the demonstration game's small game object. On the server
// it circles its starting point, one step a tick; its ghost runs the same
// steps from the state the server sends and is drawn between ticks at the
// interpolated place, so it moves smoothly at any frame rate: the ghost is
// drawn in the 3D world as a yellow block with a blue top. It stands in for
// real game objects until the shape-based ones exist.
//
// Update layout, after GameBase's:
//   1 bit   state follows; then centre x, y, z (3 x F32), radius (F32),
//           ticks a turn (16 bits, 1..65535), tick count (32 bits)
// The state goes when the object is first ghosted and once a second after,
// so a ghost that fell behind (a stalled client) catches up.
#pragma once
#include "game/gameBase.h"

class CirclingObject : public GameBase
{
   DeclareConsoleClass(CirclingObject, GameBase);

public:
   enum
   {
      StateMask = 0x20,
      ResyncTicks = 32,
   };

   CirclingObject();
   static void declareFields();

   bool onAdd() override;
   void onRemove() override;
   bool prepRenderImage(SceneState *state, U32 stateKey, U32 startZone, bool modifyBaseState) override;
   void renderObject(SceneState *state, SceneRenderImage *image) override;
   void processTick(const Move *move) override;
   void interpolateTick(F32 delta) override;
   U32 packUpdate(NetConnection *connection, U32 mask, BitStream *stream) override;
   /// Refuses ("Invalid packet CirclingObject::unpackUpdate()") a circle
   /// with places that are not finite numbers and a turn of 0 ticks.
   void unpackUpdate(NetConnection *connection, BitStream *stream) override;

   /// Where the object is after a (fractional) number of ticks.
   Point3F positionAt(F32 ticks) const;
   U32 getTickCount() const { return mTickCount; }

private:
   Point3F mCentre;
   F32 mRadius;
   S32 mTicksPerTurn;
   U32 mTickCount;
};
