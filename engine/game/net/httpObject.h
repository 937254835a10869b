// HTTPObject: a TCPObject that sends one HTTP/1.1 request when it connects
// ("get": GET; "post": POST with its text and a Content-Length) and hands
// the response body to script "onLine" a line at a time, undoing chunked
// transfer coding. Status line, headers and chunk-size lines never reach
// script.
//
// The request target is percent-encoded; a host holding control bytes, or
// a request that does not fit RequestBytes, is refused with a console error
// and nothing is sent. A chunk-size line without hexadecimal digits ends the
// body with a console error.
#pragma once
#include "game/net/tcpObject.h"

#include <string>

class HTTPObject : public TCPObject
{
   DeclareConsoleClass(HTTPObject, TCPObject);

public:
   enum
   {
      RequestBytes = 8192,
   };

   enum ParseState
   {
      StatusLine = 0,
      Headers = 1,
      ChunkSize = 2,
      Body = 3,
      Finished = 4,
   };

   HTTPObject();
   ~HTTPObject() override;

   U32 onReceive(U8 *data, U32 length) override;
   void onLine(const char *line) override;
   void onConnected() override;
   void onConnectFailed() override;
   void onDisconnect() override;
   virtual U32 splitLines(U8 *data, U32 length);

   /// Stores the request and connects; false (with a console error) when
   /// the host may not go into a request.
   bool get(const char *address, const char *path, const char *query);
   bool post(const char *address, const char *path, const char *query, const char *postData);

   /// The request "onConnected" sends; empty when it does not fit.
   std::string buildRequest() const;
   /// Percent-encodes text into a buffer of the given size (terminated).
   static void encode(const char *text, char *buffer, U32 size);

private:
   bool setRequest(const char *address, const char *path, const char *query, const char *postData, bool isPost);
   void releaseRequest();

   std::string mHost;
   std::string mPath;
   std::string mQuery;
   std::string mPostData;
   bool mPost;
   ParseState mParseState;
   bool mChunked;
   S32 mChunkRemaining;
   U8 *mSetAside;
   U32 mSetAsideLength;
};
