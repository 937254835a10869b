/*
 * Answers server browser requests on the hosting side and hands the replies a browsing client
 * receives to ServerBrowser. handleInfoPacket reads the flags and key, then picks the handler;
 * requests are answered only while the network interface allows connections, and the reply repeats
 * the request's flags and key. Replies are built in a shared packet stream, so anything else that
 * may use it has to run before a reply is begun. Separately, a chain of timed events sends
 * heartbeats to the configured masters, with a sequence number deciding whether a pending event
 * still counts. Server details and the master list are read from console variables afresh at each
 * use.
 */
#include "game/net/serverQuery.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "console/simSet.h"
#include "core/bitStream.h"
#include "game/net/serverBrowser.h"
#include "platform/platformCPU.h"
#include "platform/platformNet.h"
#include "platform/platformString.h"
#include "sim/netInterface.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
   const char *masterServerAddress = "";
   // Number of the current heartbeat chain. Starting and stopping both raise it, which strands any
   // event that still holds an older number.
   U32 heartbeatSequence = 0;

   // Also false while GNet is null, so requests that arrive without a network interface are
   // dropped.
   bool answersQueries()
   {
      return GNet && GNet->doesAllowConnections();
   }

   // The bits match ServerInfo::StatusDedicated and StatusPassworded: a dedicated server with a
   // password yields 3. Only the fact that a password is set goes out, not its text.
   U8 serverStatus()
   {
      U8 status = 0;
      if (Con::getVariableBool("Server::Dedicated"))
         status |= 1;
      if (Con::getVariableString("Pref::Server::Password")[0])
         status |= 2;
      return status;
   }

   void answerPing(const NetAddress &address, U8 flags, U32 key)
   {
      // A single player game stays silent to pings; the comparison ignores case.
      if (!strcasecmp(Con::getVariableString("Server::ServerType"), "SinglePlayer"))
         return;
      BitStream *out = BitStream::getSharedPacketStream();
      ServerQuery::writeHeader(out, ServerQuery::PingResponse, flags, key);
      ServerQuery::writeText(out, flags, "VER1");
      out->write(U32(ServerQuery::CurrentProtocol));
      out->write(U32(ServerQuery::MinProtocol));
      out->write(U32(ServerQuery::VersionNumber));
      ServerQuery::writeText(out, flags, Con::getVariableString("Pref::Server::Name"), ServerQuery::ServerNameLength);
      BitStream::sendSharedPacketStream(address);
   }

   void answerInfo(const NetAddress &address, U8 flags, U32 key)
   {
      // First: the script may itself use the packet stream.
      std::string state = Con::evaluateText("onServerInfoQuery();");
      BitStream *out = BitStream::getSharedPacketStream();
      ServerQuery::writeHeader(out, ServerQuery::InfoResponse, flags, key);
      ServerQuery::writeText(out, flags, Con::getVariableString("Server::GameType"));
      ServerQuery::writeText(out, flags, Con::getVariableString("Server::MissionType"));
      ServerQuery::writeText(out, flags, Con::getVariableString("Server::MissionName"));
      out->write(serverStatus());
      out->write(U8(Con::getVariableInt("Server::PlayerCount")));
      out->write(U8(Con::getVariableInt("Pref::Server::MaxPlayers")));
      out->write(U8(Con::getVariableInt("Server::BotCount")));
      out->write(U16(processorInfo.mhz));
      ServerQuery::writeText(out, flags, Con::getVariableString("Pref::Server::Info"));
      // The script's state text, cut so that the answer fits one datagram.
      U32 room = BitStream::MaxPacketBytes - out->getPosition() - 2;
      // The 2 bytes taken off the room are the length field itself. With 1500-byte packets and 300
      // bytes already written, room is 1198, so a 2000-byte state is cut to 1198.
      U32 length = U32(state.size());
      if (length > room)
         length = room;
      out->write(U16(length));
      out->writeBytes(length, state.data());
      if (out->isValid())
         BitStream::sendSharedPacketStream(address);
   }

   // Matches host and address type but not the port, so a request from a different port of a
   // configured master still counts as that master's.
   bool isMasterServer(const NetAddress &address)
   {
      for (const ServerQuery::MasterServerInfo &master : ServerQuery::readMasterServers())
         if (!memcmp(master.address.netNum, address.netNum, sizeof(address.netNum)) &&
             master.address.type == address.type)
            return true;
      return false;
   }

   // Player identifiers: "Server::GuidList" split at tabs, one u32 per player
   // (0 when the list runs short), and only for a configured master: anyone
   // else who asks learns the count but no identities.
   void writePlayerIds(BitStream *out, U32 playerCount, bool toMaster)
   {
      // With the list "12\t34" and three players the loop writes 12, 34 and 0: after the last
      // entry "at" lies past the end, and the remaining ids stay 0. Exactly playerCount ids are
      // written, as the reader relies on the count sent before them.
      std::string list = toMaster ? Con::getVariableString("Server::GuidList") : "";
      size_t at = 0;
      for (U32 i = 0; i < playerCount; i++)
      {
         U32 id = 0;
         if (at < list.size())
         {
            size_t tab = list.find('\t', at);
            if (tab == std::string::npos)
               tab = list.size();
            id = U32(strToInt(list.substr(at, tab - at).c_str()));
            at = tab + 1;
         }
         out->write(id);
      }
   }

   void answerMasterInfo(const NetAddress &address, U8 flags, U32 key)
   {
      char text[Net::AddressTextBytes];
      Net::addressToString(&address, text);
      bool master = isMasterServer(address);
      Con::printNormal("Received info request from %s [%s].", master ? "a master server" : "a machine", text);
      // Read once and narrowed to a byte here, so that the count in the packet and the number of
      // ids after it agree.
      U8 playerCount = U8(Con::getVariableInt("Server::PlayerCount"));
      BitStream *out = BitStream::getSharedPacketStream();
      ServerQuery::writeHeader(out, ServerQuery::MasterInfoResponse, flags, key);
      // Raw whatever the flags say, because the layout for masters has no bit-stream texts.
      ServerQuery::writeRawText(out, Con::getVariableString("Server::GameType"));
      ServerQuery::writeRawText(out, Con::getVariableString("Server::MissionType"));
      out->write(U8(Con::getVariableInt("Pref::Server::MaxPlayers")));
      out->write(U32(Con::getVariableInt("Pref::Server::RegionMask")));
      out->write(U32(ServerQuery::VersionNumber));
      out->write(serverStatus());
      out->write(U8(Con::getVariableInt("Server::BotCount")));
      out->write(U32(processorInfo.mhz));
      out->write(playerCount);
      writePlayerIds(out, playerCount, master);
      // An answer that overran the stream, for example through a long id list, is dropped rather
      // than sent incomplete.
      if (out->isValid())
         BitStream::sendSharedPacketStream(address);
   }

   void sendHeartbeat(U32 sequence);

   // Carries the sequence its chain was started with, so sendHeartbeat can tell whether that chain
   // is still the current one.
   class HeartbeatEvent : public SimEvent
   {
   public:
      explicit HeartbeatEvent(U32 sequence) : mSequence(sequence) {}
      void process(SimObject *) override { sendHeartbeat(mSequence); }

   private:
      U32 mSequence;
   };

   void sendHeartbeat(U32 sequence)
   {
      // A stale event ends here without posting a successor, which is how an old chain dies out.
      if (sequence != heartbeatSequence)
         return;
      for (const ServerQuery::MasterServerInfo &master : ServerQuery::readMasterServers())
      {
         char text[Net::AddressTextBytes];
         Net::addressToString(&master.address, text);
         Con::printNormal("Sending heartbeat to master server [%s]", text);
         BitStream *out = BitStream::getSharedPacketStream();
         // The low 16 bits, the packet key, stay 0: query sequence 3 gives key 0x30000.
         ServerQuery::writeHeader(out, ServerQuery::Heartbeat, 0, ServerBrowser::getQuerySequence() << 16);
         BitStream::sendSharedPacketStream(master.address);
      }
      // Posted even when no master is configured; since the list is read again at each beat, a
      // master added later is picked up by the next one.
      Sim::postEvent(Sim::getRootGroup(), new HeartbeatEvent(sequence),
                     Sim::getCurrentTime() + ServerQuery::HeartbeatInterval);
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

//------------------------------------------------------------------------------
// Shared pieces

void ServerQuery::writeHeader(BitStream *out, U8 type, U8 flags, U32 key)
{
   out->write(type);
   out->write(flags);
   out->write(key);
}

// Cuts to maxLength and then to 255, the most the length byte can hold. Without the second cut a
// 300-byte text under a larger maxLength would announce 44 bytes but write 300, and the reader
// would take the rest for the next fields.
void ServerQuery::writeRawText(BitStream *out, const char *text, U32 maxLength)
{
   U32 length = U32(strlen(text));
   if (length > maxLength)
      length = maxLength;
   if (length > 255)
      length = 255;
   out->write(U8(length));
   out->writeBytes(length, text);
}

void ServerQuery::writeText(BitStream *out, U8 flags, const char *text, U32 maxLength)
{
   if (flags & RawTextFlag)
      writeRawText(out, text, maxLength);
   else
      out->writeText(text, maxLength);
}

// The buffer needs TextBytes bytes: up to 255 of text plus the terminator. It is emptied again on
// failure because a failed read may already have written part of the text.
bool ServerQuery::readRawText(BitStream *in, char *buffer)
{
   buffer[0] = 0;
   U8 length = 0;
   if (!in->read(&length) || !in->readBytes(length, buffer))
   {
      buffer[0] = 0;
      return false;
   }
   buffer[length] = 0;
   return true;
}

bool ServerQuery::readText(BitStream *in, U8 flags, char *buffer)
{
   // The flags must be those of the packet being read, since they tell which of the two encodings
   // its sender used.
   if (flags & RawTextFlag)
      return readRawText(in, buffer);
   in->readText(buffer);
   return in->isValid();
}

std::vector<ServerQuery::MasterServerInfo> ServerQuery::readMasterServers()
{
   std::vector<MasterServerInfo> masters;
   for (U32 i = 0; i < MasterServerSlots; i++)
   {
      char name[32];
      snprintf(name, sizeof(name), "Pref::Master%u", i);
      const char *entry = Con::getVariableString(name);
      if (!entry[0])
         continue;
      // Only the first colon separates the region, so later colons stay part of the address.
      const char *colon = strchr(entry, ':');
      MasterServerInfo master;
      master.region = colon ? U32(strToInt(entry)) : 0;
      // Region 0 doubles as the mark for a missing colon, so an entry that gives 0 as its region
      // is refused too.
      if (!colon || master.region == 0 || !Net::stringToAddress(colon + 1, &master.address))
      {
         Con::printError("Bad master server address: %s", entry);
         continue;
      }
      masters.push_back(master);
   }
   if (masters.empty())
      Con::printError("No master servers found");
   return masters;
}

void ServerQuery::startHeartbeat()
{
   // Raising the number first ends any chain already running, so calling this twice leaves one
   // chain, not two. The first heartbeat goes out at once.
   sendHeartbeat(++heartbeatSequence);
}

void ServerQuery::stopHeartbeat()
{
   // The pending event is not cancelled; it fires later, finds its number outdated and does
   // nothing. If start made the number 1, stop makes it 2 and the event still holds 1.
   ++heartbeatSequence;
}

//------------------------------------------------------------------------------
// Dispatch

void ServerQuery::handleInfoPacket(const NetAddress &address, U8 packetType, BitStream *stream)
{
   U8 flags = 0;
   U32 key = 0;
   stream->read(&flags);
   stream->read(&key);
   // One check covers both reads: a packet too short for its header is dropped before flags or key
   // are used.
   if (!stream->isValid())
      return;
   switch (packetType)
   {
   // Responses skip the answersQueries test, as they belong to the client side, which needs no
   // hosted game. No key is passed here because game type lists are matched by the master's
   // address alone.
   case GameTypesResponse: ServerBrowser::handleGameTypesResponse(address, stream); break;
   case MasterServerListResponse: ServerBrowser::handleMasterServerListResponse(address, key, stream); break;
   case MasterInfoRequest:
      if (answersQueries())
         answerMasterInfo(address, flags, key);
      break;
   case PingRequest:
      if (answersQueries() && !(flags & NoAnswerFlag))
         answerPing(address, flags, key);
      break;
   case PingResponse: ServerBrowser::handlePingResponse(address, flags, key, stream); break;
   case InfoRequest:
      if (answersQueries() && !(flags & NoAnswerFlag))
         answerInfo(address, flags, key);
      break;
   case InfoResponse: ServerBrowser::handleInfoResponse(address, flags, key, stream); break;
   default: break;
   }
}
