#include "game/net/serverQuery.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "platform/platformCPU.h"
#include "sim/netInterface.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
   const char *masterServerAddress = "";

   void writeText(BitStream *out, U8 flags, const char *text, U32 maxLength = 255)
   {
      if (!(flags & ServerQuery::RawTextFlag))
      {
         out->writeText(text, maxLength);
         return;
      }
      U32 length = U32(strlen(text));
      if (length > maxLength)
         length = maxLength;
      out->write(U8(length));
      out->writeBytes(length, text);
   }

   void writeHeader(BitStream *out, U8 type, U8 flags, U32 key)
   {
      out->write(type);
      out->write(flags);
      out->write(key);
   }

   bool answersQueries()
   {
      return GNet && GNet->doesAllowConnections();
   }

   void answerPing(const NetAddress &address, U8 flags, U32 key)
   {
      if (!strcasecmp(Con::getVariableString("Server::ServerType"), "SinglePlayer"))
         return;
      BitStream *out = BitStream::getSharedPacketStream();
      writeHeader(out, ServerQuery::PingResponse, flags, key);
      writeText(out, flags, "VER1");
      out->write(U32(ServerQuery::CurrentProtocol));
      out->write(U32(ServerQuery::MinProtocol));
      out->write(U32(ServerQuery::VersionNumber));
      writeText(out, flags, Con::getVariableString("Pref::Server::Name"), ServerQuery::ServerNameLength);
      BitStream::sendSharedPacketStream(address);
   }

   void answerInfo(const NetAddress &address, U8 flags, U32 key)
   {
      // First: the script may itself use the packet stream.
      std::string state = Con::evaluateText("onServerInfoQuery();");
      BitStream *out = BitStream::getSharedPacketStream();
      writeHeader(out, ServerQuery::InfoResponse, flags, key);
      writeText(out, flags, Con::getVariableString("Server::GameType"));
      writeText(out, flags, Con::getVariableString("Server::MissionType"));
      writeText(out, flags, Con::getVariableString("Server::MissionName"));
      U8 status = 0;
      if (Con::getVariableBool("Server::Dedicated"))
         status |= 1;
      if (Con::getVariableString("Pref::Server::Password")[0])
         status |= 2;
      out->write(status);
      out->write(U8(Con::getVariableInt("Server::PlayerCount")));
      out->write(U8(Con::getVariableInt("Pref::Server::MaxPlayers")));
      out->write(U8(Con::getVariableInt("Server::BotCount")));
      out->write(U16(processorInfo.mhz));
      writeText(out, flags, Con::getVariableString("Pref::Server::Info"));
      // The script's state text, cut so that the answer fits one datagram.
      U32 room = BitStream::MaxPacketBytes - out->getPosition() - 2;
      U32 length = U32(state.size());
      if (length > room)
         length = room;
      out->write(U16(length));
      out->writeBytes(length, state.data());
      if (out->isValid())
         BitStream::sendSharedPacketStream(address);
   }
}

void ServerQuery::initVariables()
{
   Con::bindVariable("MasterServerAddress", TypeString, &masterServerAddress);
}

const char *ServerQuery::getMasterServerAddress()
{
   return masterServerAddress;
}

void ServerQuery::handleInfoPacket(const NetAddress &address, U8 packetType, BitStream *stream)
{
   U8 flags = 0;
   U32 key = 0;
   stream->read(&flags);
   stream->read(&key);
   if (!stream->isValid())
      return;
   switch (packetType)
   {
   case PingRequest:
      if (answersQueries() && !(flags & NoAnswerFlag))
         answerPing(address, flags, key);
      break;
   case InfoRequest:
      if (answersQueries() && !(flags & NoAnswerFlag))
         answerInfo(address, flags, key);
      break;
   default:
      break;
   }
}
