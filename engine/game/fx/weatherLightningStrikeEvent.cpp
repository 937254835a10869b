#include "game/fx/weatherLightningStrikeEvent.h"

#include "core/bitStream.h"
#include "sim/netConnection.h"

ImplementNetEventClass(WeatherLightningStrikeEvent, AbstractClassRep::EventServerToClient);

WeatherLightningStrikeEvent::WeatherLightningStrikeEvent(WeatherLightning *lightning, F32 x, F32 y)
   : mLightning(lightning), mX(x), mY(y)
{
   guarantee = GuaranteedInOrder;
}

WeatherLightningStrikeEvent::~WeatherLightningStrikeEvent()
{
}

void WeatherLightningStrikeEvent::writeForDemo(NetConnection *, BitStream *stream)
{
   // A recording keeps no strikes: the flag alone, read back as "no
   // lightning", so the events after it still line up.
   stream->writeBit(false);
}

void WeatherLightningStrikeEvent::pack(NetConnection *connection, BitStream *stream)
{
   const S32 index = mLightning ? connection->findGhostIndex(mLightning) : -1;
   if (!stream->writeBit(index >= 0))
      return;
   stream->writeUInt(U32(index), GhostIndexBits);
   stream->writeUnitFloat(mX, FractionBits);
   stream->writeUnitFloat(mY, FractionBits);
}

void WeatherLightningStrikeEvent::unpack(NetConnection *connection, BitStream *stream)
{
   mLightning = nullptr;
   if (!stream->readBit())
      return;
   const S32 index = S32(stream->readUInt(GhostIndexBits));
   mX = stream->readUnitFloat(FractionBits);
   mY = stream->readUnitFloat(FractionBits);
   if (stream->isValid())
      mLightning = dynamic_cast<WeatherLightning *>(connection->ghostForIndex(index));
}

void WeatherLightningStrikeEvent::process(NetConnection *)
{
   if (mLightning)
      mLightning->receiveStrike(this);
}
