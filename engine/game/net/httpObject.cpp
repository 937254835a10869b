/*
 * Builds one HTTP request when the connection comes up and takes the reply apart with a small
 * state machine. setRequest stores the parts and connects; onConnected turns them into bytes,
 * sends them and sets the machine to the status line. Received bytes then enter through onReceive,
 * while onLine moves mParseState from status line to headers to body. For a chunked reply the two
 * alternate: onLine reads a size into mChunkRemaining, and onReceive passes on that many body
 * bytes before it returns to ChunkSize.
 */
#include "game/net/httpObject.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "platform/platformString.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

ImplementConsoleClass(HTTPObject);

HTTPObject::HTTPObject()
   : mPost(false), mParseState(StatusLine), mChunked(false), mChunkRemaining(0), mSetAside(nullptr),
     mSetAsideLength(0)
{
}

HTTPObject::~HTTPObject()
{
   // A set-aside partial line belongs to this object until onLine moves it back into mLineBuffer.
   free(mSetAside);
}

//------------------------------------------------------------------------------
// The request

namespace
{
   // '%' is in the set too, so callers pass unencoded text; '/', '?' and '=' go through unchanged.
   bool needsEncoding(U8 c)
   {
      return c <= 0x20 || c >= 0x80 || strchr("\"#$%&'+-_~", c) != nullptr;
   }
}

// Stops once three bytes and the terminator no longer fit, so an escape is not cut in half: a
// space (0x20) becomes "%20". size must be at least 1, because the terminator is written in every
// case.
void HTTPObject::encode(const char *text, char *buffer, U32 size)
{
   static const char digits[] = "0123456789ABCDEF";
   U32 out = 0;
   for (const U8 *walk = reinterpret_cast<const U8 *>(text); *walk && out + 3 < size; walk++)
   {
      if (needsEncoding(*walk))
      {
         buffer[out++] = '%';
         buffer[out++] = digits[*walk >> 4];
         buffer[out++] = digits[*walk & 15];
      }
      else
         buffer[out++] = char(*walk);
   }
   buffer[out] = 0;
}

std::string HTTPObject::buildRequest() const
{
   std::string target = mQuery.empty() ? mPath : mPath + "?" + mQuery;
   // Assumes each byte grows to three: 2729 bytes give 8190 and pass, 2730 give 8193 and are
   // refused, even if none of them needs encoding.
   if (target.size() * 3 + 3 >= RequestBytes)
      return std::string();   // it could not all be encoded
   char encoded[RequestBytes];
   encode(target.c_str(), encoded, sizeof(encoded));
   std::string host = mHost.substr(0, mHost.find(':'));
   std::string request = std::string(mPost ? "POST " : "GET ") + encoded + " HTTP/1.1\r\nHost: " + host + "\r\n";
   if (mPost)
   {
      char length[64];
      snprintf(length, sizeof(length), "Content-Length: %u\r\n", unsigned(mPostData.size()));
      request += length;
   }
   request += "\r\n";
   if (mPost)
      request += mPostData;
   if (request.size() > RequestBytes)
      return std::string();
   return request;
}

bool HTTPObject::setRequest(const char *address, const char *path, const char *query, const char *postData,
                            bool isPost)
{
   // The host goes into its header line unencoded, so a CR or LF in it would start another header
   // line. Path and query need no such check, since encode escapes control bytes.
   for (const U8 *walk = reinterpret_cast<const U8 *>(address); *walk; walk++)
      if (*walk < 0x20 || *walk == 0x7F)
      {
         Con::printError("HTTPObject: the host may not hold control characters.");
         return false;
      }
   mHost = address;
   mPath = path;
   mQuery = query ? query : "";
   mPostData = postData ? postData : "";
   mPost = isPost;
   connect(address);
   return true;
}

bool HTTPObject::get(const char *address, const char *path, const char *query)
{
   return setRequest(address, path, query, nullptr, false);
}

bool HTTPObject::post(const char *address, const char *path, const char *query, const char *postData)
{
   return setRequest(address, path, query, postData, true);
}

void HTTPObject::releaseRequest()
{
   mHost.clear();
   mPath.clear();
   mQuery.clear();
}

void HTTPObject::onConnected()
{
   // The id is taken first because the base call may leave this object deleted; comparing the
   // lookup with the pointer touches no member.
   SimObjectId id = getId();
   TCPObject::onConnected();
   if (Sim::findObject(id) != this)
      return;
   std::string request = buildRequest();
   if (request.empty())
   {
      Con::printError("HTTPObject: the request for %s is longer than %d bytes; not sent.", mPath.c_str(),
                      RequestBytes);
      return;
   }
   send(reinterpret_cast<const U8 *>(request.data()), U32(request.size()));
   mParseState = StatusLine;
   mChunked = false;
}

void HTTPObject::onConnectFailed()
{
   releaseRequest();
   TCPObject::onConnectFailed();
}

void HTTPObject::onDisconnect()
{
   releaseRequest();
   mPostData.clear();
   TCPObject::onDisconnect();
}

//------------------------------------------------------------------------------
// The response

U32 HTTPObject::splitLines(U8 *data, U32 length)
{
   return splitLine(data, length);
}

void HTTPObject::onLine(const char *line)
{
   switch (mParseState)
   {
   case StatusLine:
      mParseState = Headers;
      return;
   case Headers:
      if (!strcasecmp(line, "transfer-encoding: chunked"))
         mChunked = true;
      else if (!line[0])
         mParseState = mChunked ? ChunkSize : Body;
      return;
   case ChunkSize:
   {
      // The line break that closes a chunk's data arrives here as an empty line before the next
      // size.
      if (!line[0])
         return;
      if (!isxdigit(U8(line[0])))
      {
         Con::printError("HTTPObject: bad chunk size \"%s\"; the body ends here.", line);
         mParseState = Finished;
         return;
      }
      char *end = nullptr;
      unsigned long size = strtoul(line, &end, 16);
      // mChunkRemaining is signed, so a larger size would turn negative there. strtoul stops at
      // the first non-hexadecimal character: "1a;x" reads as 26.
      if (size > 0x7FFFFFFF)
      {
         Con::printError("HTTPObject: bad chunk size \"%s\"; the body ends here.", line);
         mParseState = Finished;
         return;
      }
      mChunkRemaining = S32(size);
      // The part of a line the last chunk left goes on in this one.
      if (mSetAside)
      {
         free(mLineBuffer);
         mLineBuffer = mSetAside;
         mLineBufferLength = mSetAsideLength;
         mSetAside = nullptr;
         mSetAsideLength = 0;
      }
      if (size > 0)
         mParseState = Body;
      else
      {
         // Finished is set before the last unterminated line is delivered, so a line coming back
         // through onLine takes the default case and is not read as a size.
         mParseState = Finished;
         if (mLineBuffer)
            deliverBufferedLine();
      }
      return;
   }
   default:
      TCPObject::onLine(line);
      return;
   }
}

// Returns how many bytes were used up. After the last chunk everything is swallowed, which drops
// trailer lines.
U32 HTTPObject::onReceive(U8 *data, U32 length)
{
   if (mParseState == Finished)
      return length;
   if (mParseState != Body)
      return TCPObject::onReceive(data, length);

   SimObjectId id = getId();
   // The rest of the chunk is all here, so exactly that much is split. With chunks "Hel" and
   // "lo\n", "Hel" is set aside while the next size line is read, then put back, and script gets
   // "Hello".
   if (mChunked && length >= U32(mChunkRemaining))
   {
      U32 chunk = U32(mChunkRemaining);
      U32 used = 0;
      while (used < chunk)
      {
         used += splitLines(data + used, chunk - used);
         if (Sim::findObject(id) != this || isDeleted())
            return length;
      }
      mChunkRemaining = 0;
      // Set the partial line aside, so that the chunk-size line reads cleanly.
      mSetAside = mLineBuffer;
      mSetAsideLength = mLineBufferLength;
      mLineBuffer = nullptr;
      mLineBufferLength = 0;
      mParseState = ChunkSize;
      return chunk ? chunk : 0;
   }
   U32 used = splitLines(data, length);
   // Script run by a line may have deleted the object, so the lookup comes before the member is
   // touched.
   if (mChunked && Sim::findObject(id) == this)
      mChunkRemaining -= S32(used);
   return used;
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(HTTPObject, get, void, 4, 5, "(TransportAddress addr, string requirstURI, string query=NULL)")
{
   object->get(argv[2], argv[3], argc > 4 ? argv[4] : nullptr);
}

ConsoleMethod(HTTPObject, post, void, 6, 6, "(TransportAddress addr, string requestURI, string query, string post)")
{
   object->post(argv[2], argv[3], argv[4][0] ? argv[4] : nullptr, argv[5]);
}
