// Remote commands: script on one side of a connection calls script on the
// other. The client's "commandToServer" runs "serverCmd" + name on the
// server with the client connection's id first; the server's
// "commandToClient" runs "clientCmd" + name on that client. The name must be
// a tagged string; the receiver runs only names made of letters, digits and
// '_', since the peer picks the function.
//
// Event layout: argument count (5 bits, at most 20), then each argument as
// NetConnection::packString writes it.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "platform/platformString.h"
#include "sim/connectionStringTable.h"
#include "sim/netConnection.h"
#include "sim/netEvent.h"
#include "sim/netStringTable.h"

#include <string>
#include <vector>

namespace
{
   // Both script functions stop at this number: commandToServer takes 21 words less its own name,
   // commandToClient 22 less its own name and the client, which leaves 20 each. It also has to fit
   // the 5-bit count, whose largest value is 31.
   const S32 MaxArguments = 20;

   // An empty name fails, and so does any blank or punctuation. The ranges are spelled out, so the
   // locale has no say in what counts as a letter.
   bool isPlainName(const char *name)
   {
      if (!*name)
         return false;
      for (const char *p = name; *p; p++)
         if (!((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') || *p == '_'))
            return false;
      return true;
   }
}

// Holds the arguments from slot 1 up, slot 1 being the command name. The sender's constructor
// swaps its own string ids for indices of this connection's string table; pack and unpack move the
// strings, and process turns the indices back into text before it calls the script function.
class RemoteCommandEvent : public NetEvent
{
   DeclareConsoleClass(RemoteCommandEvent, NetEvent);

public:
   RemoteCommandEvent() {}
   /// argv[0] is the tagged command name; the connection maps the tagged
   /// arguments first.
   RemoteCommandEvent(S32 argc, const char **argv, NetConnection *connection)
   {
      count = argc;
      for (S32 i = 0; i < argc; i++)
      {
         // A tag whose text is known is rewritten as byte 1 followed by the connection's index in
         // decimal, so index 12 becomes that byte and "12". Ten digits at most, the leading byte
         // and the terminator need 12 of the 16 bytes. Other arguments are copied as they are.
         U32 id = NetStringTable::tagId(argv[i]);
         ConnectionStringTable *strings = connection->getStringTable();
         if (id && NetStringTable::get() && NetStringTable::get()->getText(id))
         {
            char tag[16];
            strFormat(tag, sizeof(tag), "%c%u", 1, strings ? strings->lookupIndex(id) : 0);
            arguments[i + 1] = tag;
         }
         else
            arguments[i + 1] = argv[i];
      }
   }
   static void declareFields() {}

   void pack(NetConnection *connection, BitStream *stream) override
   {
      stream->writeUInt(U32(count), 5);
      for (S32 i = 0; i < count; i++)
         connection->packString(*stream, arguments[i + 1].c_str());
   }

   void unpack(NetConnection *connection, BitStream *stream) override
   {
      count = S32(stream->readUInt(5));
      // Five bits can say 21 to 31, which would run past the last slot of arguments. Setting the
      // count back to 0 makes process return at once.
      if (count > MaxArguments)
      {
         connection->setPacketError("Invalid packet.");
         count = 0;
         return;
      }
      for (S32 i = 0; i < count; i++)
      {
         char buffer[256];
         connection->unpackString(*stream, buffer);
         arguments[i + 1] = buffer;
      }
   }

   void process(NetConnection *connection) override
   {
      if (count < 1)
         return;
      ConnectionStringTable *strings = connection->getStringTable();
      // Backwards, so each tagged argument expands with the arguments after
      // it already expanded.
      for (S32 i = count; i >= 1; i--)
      {
         // With three arguments, the third is expanded first, then the second with the third to
         // draw on, then the first with both. Arguments that do not start with byte 1 are left
         // alone.
         const std::string &argument = arguments[i];
         if (argument.empty() || argument[0] != 1)
            continue;
         U32 index = NetStringTable::tagId(argument.c_str());
         // An index outside the table is never looked up; it becomes id 0, as it does when the
         // connection has no string table.
         U32 id = strings && index < ConnectionStringTable::EntryCount ? strings->getRemote(index) : 0;
         const char *following[9];
         U32 followingCount = 0;
         // At most nine of the later arguments are offered to the expansion, nearest first.
         for (S32 j = i + 1; j <= count && followingCount < 9; j++)
            following[followingCount++] = arguments[j].c_str();
         char expanded[1024];
         NetStringTable::expandTaggedString(id, expanded, sizeof(expanded), following, followingCount);
         arguments[i] = expanded;
      }
      // The name is whatever follows the first blank: "a Jump" gives "Jump". Without a blank the
      // name is empty and isPlainName refuses it; "a Jump now" fails as well, because "Jump now"
      // still holds a blank.
      size_t blank = arguments[1].find(' ');
      std::string name = blank == std::string::npos ? std::string() : arguments[1].substr(blank + 1);
      if (!isPlainName(name.c_str()))
      {
         Con::printWarning("Remote command from connection %d ignored: bad command name", S32(connection->getId()));
         return;
      }
      std::vector<const char *> argv;
      // The receiver's own side picks the prefix. For the name "Jump" with one argument "3", a
      // server whose connection has id 1500 calls serverCmdJump with 1500 and 3, while a client
      // calls clientCmdJump with 3 alone.
      std::string function = (connection->isConnectionToServer() ? "clientCmd" : "serverCmd") + name;
      std::string idText = std::to_string(connection->getId());
      // argv only borrows these pointers; function, idText and arguments must stay alive and
      // unchanged until executeCommand returns.
      argv.push_back(function.c_str());
      if (!connection->isConnectionToServer())
         argv.push_back(idText.c_str());
      for (S32 i = 2; i <= count; i++)
         argv.push_back(arguments[i].c_str());
      Con::executeCommand(S32(argv.size()), argv.data());
   }

   S32 count = 0;
   // One slot more than the limit, because slot 0 stays unused and the last argument sits at index
   // MaxArguments.
   std::string arguments[MaxArguments + 1];
};

ImplementNetEventClass(RemoteCommandEvent, AbstractClassRep::EventEitherWay);

namespace
{
   void sendRemoteCommand(NetConnection *connection, S32 argc, const char **argv)
   {
      if (argv[0][0] != 1)
      {
         Con::printError("Remote Command Error - command must be a tag.");
         return;
      }
      // Empty arguments at the end are not sent: a tag, "a", "" and "" go out as two arguments. An
      // empty one in the middle stays, since later ones depend on their place, and the command
      // name itself is never dropped.
      while (argc > 1 && !argv[argc - 1][0])
         argc--;
      // Runs before the event is built, because the constructor reads this connection's string
      // table for the tagged arguments.
      for (S32 i = 0; i < argc; i++)
         connection->validateSendString(argv[i]);
      connection->queueEvent(new RemoteCommandEvent(argc, argv, connection));
   }
}

ConsoleFunctionGroupBegin(RemoteCommands, "Remote commands between a client and its server.");

ConsoleFunction(commandToServer, void, 2, 21, "(string func, ...)Send a command to the server.")
{
   // Without a connection to a server the command is dropped silently.
   if (NetConnection *connection = NetConnection::getServerConnection())
      sendRemoteCommand(connection, argc - 1, argv + 1);
}

ConsoleFunction(commandToClient, void, 3, 22, "(NetConnection client, string func, ...)")
{
   // The cast gives null both for an unknown object and for one that is not a connection; either
   // way nothing is sent.
   NetConnection *connection = dynamic_cast<NetConnection *>(Sim::findObject(argv[1]));
   if (connection)
      sendRemoteCommand(connection, argc - 2, argv + 2);
}

ConsoleFunctionGroupEnd(RemoteCommands);
