// The telnet remote console: a plain-text TCP service through which a
// remote terminal reads every console line and, with the full-access
// password, types script lines that the main loop runs as if typed at the
// console. A second password gives listen-only access.
//
// It is off until script opens a port with telnetSetParameters; port 0 (or
// -1) closes the listening port again, and connected clients stay. Nothing
// is encrypted: passwords and lines cross the network as typed.
//
// Protocol, per client (bytes in both directions are plain text):
//   on connect        the engine sends "Crelix Telnet Remote Console\r\n\r\nEnter Password:\0"
//   password line     full-access password: the prompt ("Con::Prompt"), full access;
//                     listen password: "Connected.\r\n", listen-only;
//                     else "Nope... try agian.\r\nEnter Password:", and the third wrong
//                     line gets "Too many tries... cya." and the connection closes
//   a line (full)     posted as a console-line event, then the prompt is sent
//   a line (listen)   dropped
//   console output    every line, any level, as the text, a 0 byte, CR LF, to every
//                     authenticated client
// CR is ignored, LF ends a line, BS removes the last character; a line keeps
// at most 511 characters. Password bytes are never echoed; a full-access
// client sees its own typing with remote echo on, and always at a line end.
//
// A failed password check makes its address wait (LoginThrottle) before
// its next greeting or check: the client's further input waits unread, and a
// new connection from there is greeted only once the wait ends.
//
// An empty password grants nothing: with an empty full-access or listen
// password that kind of access is closed. New passwords take effect at once,
// even when the port stays the same.
#pragma once
#include "console/loginThrottle.h"
#include "platform/event.h"
#include "platform/platformNet.h"
#include "platform/types.h"

class TelnetConsole
{
public:
   enum
   {
      PasswordLength = 32,
      LineBytes = 512,        // 511 characters and the terminator
      ReceiveBytes = 256,
   };

   enum ClientState
   {
      PasswordTry0 = 0,
      PasswordTry1 = 1,
      PasswordTry2 = 2,
      PasswordFailed = 3,
      FullAccess = 4,
      ListenOnly = 5,
   };

   struct TelnetClient
   {
      NetSocket socket;
      NetAddress address;
      char curLine[LineBytes];
      S32 curPos;
      S32 state;
      bool greeted;
      U8 held[ReceiveBytes];   ///< received, not yet handled (while its address waits)
      S32 heldLength;
      TelnetClient *nextClient;
   };

   static void create();
   static void destroy();
   /// The one instance, or null.
   static TelnetConsole *get();

   void setTelnetParameters(S32 port, const char *consolePassword, const char *listenPassword, bool remoteEcho);
   /// Accepts at most one connection, then reads and answers every client.
   void process();
   /// The console output consumer.
   static void processConsoleLine(S32 level, const char *text);

   /// Handles bytes a client sent (any count; taken in pieces of
   /// ReceiveBytes), sending its answers to the client's socket.
   void processClientInput(TelnetClient &client, const U8 *bytes, S32 count);

   bool isListening() const { return mAcceptSocket != InvalidSocket; }
   LoginThrottle &loginThrottle() { return mThrottle; }
   TelnetClient *getClients() const { return mClientList; }

private:
   TelnetConsole();
   ~TelnetConsole();

   void acceptClient();
   /// The bytes used: all of them, or those up to a failed password check.
   S32 processPiece(TelnetClient &client, const U8 *bytes, S32 count);
   /// Serves one client a pass: its greeting, held input, then new input.
   void serveClient(TelnetClient &client);
   void sendText(TelnetClient &client, const char *text, bool withTerminator = false);
   void closeClient(TelnetClient &client);
   static bool matches(const char *line, const char *password);

   NetSocket mAcceptSocket;
   S32 mAcceptPort;
   bool mRemoteEcho;
   char mTelnetPassword[PasswordLength + 1];
   char mListenPassword[PasswordLength + 1];
   ConsoleEvent mPostEvent;
   TelnetClient *mClientList;
   LoginThrottle mThrottle;

   TelnetConsole(const TelnetConsole &) = delete;
   TelnetConsole &operator=(const TelnetConsole &) = delete;
};
