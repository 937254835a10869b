/*
 * Carries the place of one strike from the server to a client's copy of the lightning. pack and
 * unpack share one head format, unpack turns the ghost index into an object, and process hands the
 * whole event to that object, which reads the fractions from it.
 */
#include "game/fx/weatherLightningStrikeEvent.h"

#include "core/bitStream.h"
#include "game/fx/stormStrikes.h"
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
   StormStrikes::writeHead(connection, stream, mLightning, mX, mY);
}

void WeatherLightningStrikeEvent::unpack(NetConnection *connection, BitStream *stream)
{
   // Cleared first, so a missing ghost, a broken stream or an object of another class all leave
   // null, which process skips.
   mLightning = nullptr;
   const S32 index = StormStrikes::readHead(stream, &mX, &mY);
   if (index >= 0 && stream->isValid())
      mLightning = dynamic_cast<WeatherLightning *>(connection->ghostForIndex(index));
}

void WeatherLightningStrikeEvent::process(NetConnection *)
{
   if (mLightning)
      mLightning->receiveStrike(this);
}
