// WeatherLightningStrikeEvent: one strike of a WeatherLightning, from the
// server to each client: where in the box it struck. Guaranteed and in
// order; a server that receives one refuses the packet.
//
// Layout (after the event's class id):
//   1 bit    the lightning has a ghost on the connection; 0: nothing follows
//   13 bits  the lightning's ghost index
//   10 bits  x, a fraction of the box (unit float)
//   10 bits  y
// An index that names no WeatherLightning makes the event do nothing. A
// recording keeps only the first bit, 0: a replayed strike shows nothing.
#pragma once
#include "game/fx/weatherLightning.h"
#include "game/fx/stormStrikes.h"
#include "sim/netEvent.h"

class WeatherLightningStrikeEvent : public NetEvent
{
   DeclareConsoleClass(WeatherLightningStrikeEvent, NetEvent);

public:
   enum
   {
      GhostIndexBits = StormStrikes::GhostIndexBits,
      FractionBits = StormStrikes::FractionBits,
   };

   WeatherLightningStrikeEvent(WeatherLightning *lightning = nullptr, F32 x = 0.0f, F32 y = 0.0f);
   ~WeatherLightningStrikeEvent() override;
   static void declareFields() {}

   void writeForDemo(NetConnection *connection, BitStream *stream) override;
   void pack(NetConnection *connection, BitStream *stream) override;
   void unpack(NetConnection *connection, BitStream *stream) override;
   void process(NetConnection *connection) override;

   WeatherLightning *getLightning() const { return mLightning; }
   F32 getX() const { return mX; }
   F32 getY() const { return mY; }

private:
   SimObjectRef<WeatherLightning> mLightning;
   F32 mX;
   F32 mY;
};
