/*
 * Serves remote terminals over non-blocking sockets from a single instance polled through
 * process(): a pass takes in at most one connection, gives the open clients a turn and then frees
 * those whose socket was closed. Received bytes go through processPiece(), which edits the line,
 * checks passwords and posts full-access lines as events, while console output comes the other way
 * through processConsoleLine(). A client's state decides what its bytes do, and a throttle keyed
 * by address can postpone its turn.
 */
#include "console/telnetConsole.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "platform/gameInterface.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"

#include <cstdlib>
#include <cstring>

namespace
{
   TelnetConsole *theConsole = nullptr;

   const char *const Greeting = "Crelix Telnet Remote Console\r\n\r\nEnter Password:";
   const char *const WrongPassword = "Nope... try agian.\r\nEnter Password:";
   const char *const TooManyTries = "Too many tries... cya.";
   const char *const ListenConnected = "Connected.\r\n";

   // Echoed text of one piece of input: every byte adds at most three.
   const U32 ReplyBytes = TelnetConsole::ReceiveBytes * 3 + 1;

   // strncpy adds no terminator when the source fills the target, hence the explicit zero. A null
   // password becomes an empty one, which matches() refuses, and a longer one is cut to its first
   // 32 characters.
   void copyPassword(char *target, const char *source)
   {
      strncpy(target, source ? source : "", TelnetConsole::PasswordLength);
      target[TelnetConsole::PasswordLength] = 0;
   }
}

void TelnetConsole::create()
{
   if (!theConsole)
      theConsole = new TelnetConsole;
}

void TelnetConsole::destroy()
{
   delete theConsole;
   theConsole = nullptr;
}

TelnetConsole *TelnetConsole::get()
{
   return theConsole;
}

TelnetConsole::TelnetConsole()
   : mAcceptSocket(InvalidSocket), mAcceptPort(-1), mRemoteEcho(false), mTelnetPassword{}, mListenPassword{},
     mClientList(nullptr)
{
   Con::addConsumer(processConsoleLine);
   mPostEvent.size = 4;
}

TelnetConsole::~TelnetConsole()
{
   // Unhooked before anything is freed, so console output printed during the teardown cannot walk
   // a list that is being deleted.
   Con::removeConsumer(processConsoleLine);
   if (mAcceptSocket != InvalidSocket)
      Net::closeSocket(mAcceptSocket);
   while (mClientList)
   {
      TelnetClient *client = mClientList;
      mClientList = client->nextClient;
      if (client->socket != InvalidSocket)
         Net::closeSocket(client->socket);
      delete client;
   }
}

void TelnetConsole::setTelnetParameters(S32 port, const char *consolePassword, const char *listenPassword,
                                        bool remoteEcho)
{
   // New passwords always take effect: a game that changes them means to
   // close the old ones, whether or not the port moves.
   copyPassword(mTelnetPassword, consolePassword);
   copyPassword(mListenPassword, listenPassword);
   if (port == mAcceptPort)
      return;

   mRemoteEcho = remoteEcho;
   if (mAcceptSocket != InvalidSocket)
   {
      Net::closeSocket(mAcceptSocket);
      mAcceptSocket = InvalidSocket;
   }
   mAcceptPort = port;
   if (port != 0 && port != -1)
   {
      mAcceptSocket = Net::openSocket();
      if (mAcceptSocket != InvalidSocket)
      {
         Net::bindAddress(mAcceptSocket, port);
         Net::listen(mAcceptSocket, 4);
         // process() calls accept on every pass while listening, so a blocking socket would stall
         // the caller until somebody connects.
         Net::setBlocking(mAcceptSocket, false);
      }
   }
}

// The empty password is ruled out first, because an empty line would otherwise equal it. The
// comparison stops at 32 characters, the length to which copyPassword() cuts the stored passwords.
bool TelnetConsole::matches(const char *line, const char *password)
{
   return password[0] != 0 && strncmp(line, password, PasswordLength) == 0;
}

void TelnetConsole::sendText(TelnetClient &client, const char *text, bool withTerminator)
{
   if (client.socket != InvalidSocket)
      Net::send(client.socket, reinterpret_cast<const U8 *>(text), S32(strlen(text) + (withTerminator ? 1 : 0)));
}

// The client stays in the list with an invalid socket until the sweep in process(). Deleting it
// here would free an object that serveClient() and the list walk still read afterwards.
void TelnetConsole::closeClient(TelnetClient &client)
{
   if (client.socket != InvalidSocket)
      Net::closeSocket(client.socket);
   client.socket = InvalidSocket;
}

// The new client goes to the head of the list and is served at once, so it is greeted within this
// call unless its address must wait. The loop in process() then reaches it again in the same pass
// and can read its first input.
void TelnetConsole::acceptClient()
{
   NetAddress address;
   NetSocket socket = Net::accept(mAcceptSocket, &address);
   if (socket == InvalidSocket)
      return;
   Con::printNormal("Telnet connection from %i.%i.%i.%i", address.netNum[0], address.netNum[1],
                    address.netNum[2], address.netNum[3]);
   TelnetClient *client = new TelnetClient;
   client->socket = socket;
   client->address = address;
   client->curLine[0] = 0;
   client->curPos = 0;
   client->state = PasswordTry0;
   client->greeted = false;
   client->heldLength = 0;
   Net::setBlocking(socket, false);
   client->nextClient = mClientList;
   mClientList = client;
   serveClient(*client);
}

void TelnetConsole::serveClient(TelnetClient &client)
{
   // Until it is in, a client whose address waits gets nothing and is not read.
   if (client.state < PasswordFailed && mThrottle.waitFor(client.address, Platform::getRealMilliseconds()))
      return;
   if (!client.greeted)
   {
      sendText(client, Greeting, true);
      client.greeted = true;
      return;
   }
   // New bytes are received only when the held ones are used up, which keeps the input in order
   // and lets one buffer suffice.
   if (client.heldLength == 0)
   {
      S32 count = 0;
      NetError error = Net::recv(client.socket, client.held, ReceiveBytes, &count);
      // Zero bytes without an error mean that the peer has closed its end, whereas WouldBlock only
      // means that nothing has arrived yet.
      if ((error != NoError && error != WouldBlock) || (error == NoError && count == 0))
      {
         closeClient(client);
         return;
      }
      if (error == WouldBlock)
         return;
      client.heldLength = count;
   }
   const S32 used = processPiece(client, client.held, client.heldLength);
   if (client.socket == InvalidSocket)
      return;
   // After a wrong password fewer bytes are used than were held: with 20 held and 9 used, the
   // other 11 move to the front for a later pass. The two ranges may overlap, so this has to be
   // memmove.
   client.heldLength -= used;
   memmove(client.held, client.held + used, size_t(client.heldLength));
}

void TelnetConsole::process()
{
   if (mAcceptSocket != InvalidSocket)
      acceptClient();

   for (TelnetClient *client = mClientList; client; client = client->nextClient)
      if (client->socket != InvalidSocket)
         serveClient(*client);

   // Runs after the serving loop so that no client disappears while that loop follows its
   // nextClient. Here link addresses the pointer leading to the client, so the head is unlinked
   // like any other.
   for (TelnetClient **link = &mClientList; *link;)
   {
      TelnetClient *client = *link;
      if (client->socket == InvalidSocket)
      {
         *link = client->nextClient;
         delete client;
      }
      else
         link = &client->nextClient;
   }
}

// The loop always advances, since processPiece() uses at least one byte of a non-empty piece. The
// cap on the piece size is what keeps the echo within the reply buffer.
void TelnetConsole::processClientInput(TelnetClient &client, const U8 *bytes, S32 count)
{
   for (S32 start = 0; start < count && client.socket != InvalidSocket;)
      start += processPiece(client, bytes + start, count - start < ReceiveBytes ? count - start : ReceiveBytes);
}

// The unfinished line lives in the client, not here, so a line may arrive split over several
// pieces.
S32 TelnetConsole::processPiece(TelnetClient &client, const U8 *bytes, S32 count)
{
   char reply[ReplyBytes];
   U32 replyLength = 0;
   auto append = [&](const char *text) {
      for (; *text && replyLength + 1 < ReplyBytes; text++)
         reply[replyLength++] = *text;
      reply[replyLength] = 0;
   };
   auto sendReply = [&]() {
      reply[replyLength] = 0;
      sendText(client, reply);
      replyLength = 0;
      reply[0] = 0;
   };
   reply[0] = 0;

   S32 used = count;
   for (S32 i = 0; i < count; i++)
   {
      U8 byte = bytes[i];
      if (byte == '\r')
         continue;
      if (byte == '\n')
      {
         append("\r\n");
         // curPos never exceeds 511, so the terminator fits. Resetting it leaves the text in
         // curLine intact for the uses below.
         client.curLine[client.curPos] = 0;
         client.curPos = 0;
         if (client.state == FullAccess)
         {
            sendReply();
            mPostEvent.setText(client.curLine);
            if (Game)
               Game->postEvent(mPostEvent);
            sendText(client, Con::getVariableString("Con::Prompt"));
         }
         else if (client.state == ListenOnly)
            sendReply();
         else
         {
            // Counted before the check: wrong lines move the state from 0 to 1, 2 and then 3,
            // which is PasswordFailed. A match replaces the count with the access granted.
            client.state++;
            const bool full = matches(client.curLine, mTelnetPassword);
            const bool listen = !full && matches(client.curLine, mListenPassword);
            // The line is gone from memory once it has been judged.
            memset(client.curLine, 0, sizeof(client.curLine));
            if (full || listen)
            {
               mThrottle.succeeded(client.address);
               sendReply();
               sendText(client, full ? Con::getVariableString("Con::Prompt") : ListenConnected);
               client.state = full ? FullAccess : ListenOnly;
               // The rest of the piece is handled in the new state, so a script line sent together
               // with the password is posted too.
               continue;
            }
            mThrottle.failed(client.address, Platform::getRealMilliseconds());
            if (client.state == PasswordFailed)
            {
               sendText(client, TooManyTries);
               closeClient(client);
               return i + 1;
            }
            sendText(client, WrongPassword);
            // The rest waits for the address's next turn.
            used = i + 1;
            break;
         }
      }
      else if (byte == 8)
      {
         // On an empty line there is nothing to remove and nothing is echoed. The echo steps back,
         // overwrites the character with a blank and steps back again.
         if (client.curPos > 0)
         {
            client.curPos--;
            if (client.state == FullAccess)
               append("\b \b");
         }
      }
      else if (client.curPos < LineBytes - 1)
      {
         // Characters beyond the limit are neither stored nor echoed, and the line feed still ends
         // the line with what was kept.
         client.curLine[client.curPos++] = char(byte);
         if (client.state == FullAccess)
         {
            char one[2] = {char(byte), 0};
            append(one);
         }
      }
   }
   if (replyLength > 0 && mRemoteEcho)
      sendReply();
   return used;
}

// Being static, it reaches the clients through theConsole. A client that was closed but not yet
// swept can still pass the state test, and sendText() then skips it because its socket is invalid.
void TelnetConsole::processConsoleLine(S32, const char *text)
{
   if (!theConsole)
      return;
   for (TelnetClient *client = theConsole->mClientList; client; client = client->nextClient)
   {
      if (client->state != FullAccess && client->state != ListenOnly)
         continue;
      theConsole->sendText(*client, text, true);
      theConsole->sendText(*client, "\r\n");
   }
}

ConsoleFunction(telnetSetParameters, void, 4, 5,
                "(int port, string consolePass, string listenPass)Initialize and open the telnet console.\n\n"
                "@param port        Port to listen on for console connections (0 will shut down listening).\n"
                "@param consolePass Password for read/write access to console.\n"
                "@param listenPass  Password for read access to console."
                "@param remoteEcho  [optional] Enable echoing back to the client, off by default.")
{
   // argv[0] is the function name, so the optional echo flag is argv[4] and exists only when argc
   // is 5. Without an instance the call does nothing.
   if (TelnetConsole *console = TelnetConsole::get())
      console->setTelnetParameters(atoi(argv[1]), argv[2], argv[3], argc > 4 && strToBool(argv[4]));
}
