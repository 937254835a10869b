// LightningStrikeEvent: one strike of a Lightning, from the server to each
// client: where in the box it struck and what it hit. Guaranteed and in
// order; a server that receives one refuses the packet.
//
// Layout (after the event's class id):
//   1 bit    the lightning has a ghost on the connection; 0: nothing follows
//   13 bits  the lightning's ghost index
//   10 bits  x, a fraction of the box (unit float)
//   10 bits  y
//   1 bit    a target with a ghost on the connection follows
//   13 bits  the target's ghost index
// On the client an index that names no Lightning makes the event do
// nothing; a target index that names no scene object prints
// "LightningStrikeEvent::unpack: could not resolve target ghost properly"
// and the strike has no target. A recording keeps only the first bit, 0:
// a replayed strike shows nothing.
#pragma once
#include "game/fx/lightning.h"
#include "game/fx/stormStrikes.h"
#include "sim/netEvent.h"

class LightningStrikeEvent : public NetEvent
{
   DeclareConsoleClass(LightningStrikeEvent, NetEvent);

public:
   enum
   {
      GhostIndexBits = StormStrikes::GhostIndexBits,
      FractionBits = StormStrikes::FractionBits,
   };

   LightningStrikeEvent(Lightning *lightning = nullptr, F32 x = 0.0f, F32 y = 0.0f, SceneObject *target = nullptr);
   ~LightningStrikeEvent() override;
   static void declareFields() {}

   void writeForDemo(NetConnection *connection, BitStream *stream) override;
   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;

   Lightning *getLightning() const { return mLightning; }
   SceneObject *getTarget() const { return mTarget; }
   F32 getX() const { return mX; }
   F32 getY() const { return mY; }

private:
   SimObjectRef<Lightning> mLightning;
   SimObjectRef<SceneObject> mTarget;
   F32 mX;
   F32 mY;
};
