// NetConnection's file download: the server sends the files a client asks
// for, one at a time in chunks of 63 bytes with up to 32 in flight; the
// client writes each through the resource manager and resumes the loading
// that missed them (fileDownloadEvents.h has the events and the name rules).
//
// The exchange, client (C) and server (S):
//   C  FileDownloadRequestEvent: up to 31 names still missing
//   S  per name it cannot send, in order: an empty FileChunkEvent; for the
//      first it can send: message 5 (size), then the chunks; when none
//      could be sent: message 4
//   C  after a saved file or message 4: the next request, or (none left)
//      fileDownloadSegmentComplete
// A client keeps at most one request open; sizes and chunks that arrive
// without one, sizes over MaxDownloadBytes, chunks that overrun the size
// and requests while a file is still being sent are packet errors.
#include "console/console.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "sim/connectionMessageEvent.h"
#include "sim/fileDownloadEvents.h"
#include "sim/netConnection.h"

#include <cstdio>
#include <cstring>

namespace
{
   const char *const InvalidChunk = "Invalid file chunk from server.";
}

void NetConnection::clearMissingFiles()
{
   for (U32 i = 0; i < mMissingFiles.size(); i++)
      memoryFree(mMissingFiles[i]);
   mMissingFiles.clear();
}

void NetConnection::releaseDownload()
{
   if (mDownloadStream)
   {
      if (ResourceManager)
         ResourceManager->closeStream(mDownloadStream);
      else
         delete mDownloadStream;
      mDownloadStream = nullptr;
   }
   memoryFree(mDownloadBuffer);
   mDownloadBuffer = nullptr;
   mDownloadBufferSize = 0;
   mDownloadReceiving = false;
   mDownloadRequestOpen = false;
   clearMissingFiles();
}

//------------------------------------------------------------------------------
// Client

void NetConnection::takeMissingFiles()
{
   Vector<char *> logged;
   if (ResourceManager)
      ResourceManager->takeMissingFileList(logged);
   for (U32 i = 0; i < logged.size(); i++)
   {
      bool known = false;
      for (U32 j = 0; j < mMissingFiles.size() && !known; j++)
         known = strCompareNoCase(mMissingFiles[j], logged[i]) == 0;
      if (known)
         memoryFree(logged[i]);
      else if (!FileDownload::mayFetch(logged[i]))
      {
         Con::printError("Not downloading '%s': not a file this client may write.", logged[i]);
         memoryFree(logged[i]);
      }
      else
         mMissingFiles.pushBack(logged[i]);
   }
}

void NetConnection::sendNextFileDownloadRequest()
{
   const bool never = Con::getVariableBool("$NetConnection::neverDownloadFiles");
   for (U32 i = 0; i < mMissingFiles.size();)
   {
      if (never || (ResourceManager && ResourceManager->find(mMissingFiles[i])))
      {
         memoryFree(mMissingFiles[i]);
         mMissingFiles.erase(i);
      }
      else
         i++;
   }
   if (mMissingFiles.empty())
   {
      mDownloadRequestOpen = false;
      fileDownloadSegmentComplete();
      return;
   }
   const U32 count = mMissingFiles.size() < U32(MaxRequestNames) ? mMissingFiles.size() : U32(MaxRequestNames);
   for (U32 i = 0; i < count; i++)
      Con::printNormal("Sending request for file %s", mMissingFiles[i]);
   mDownloadRequestOpen = true;
   queueEvent(new FileDownloadRequestEvent(count, mMissingFiles.address()));
}

void NetConnection::chunkReceived(const U8 *data, U32 length)
{
   if (!mDownloadRequestOpen || mMissingFiles.empty() || (length == 0) == mDownloadReceiving)
   {
      // A chunk nobody asked for, or an empty one in the middle of a file.
      setPacketError("%s", InvalidChunk);
      return;
   }
   if (length == 0)
   {
      // The server has no such file: it is skipped.
      memoryFree(mMissingFiles[0]);
      mMissingFiles.erase(U32(0));
      return;
   }
   if (U64(mDownloadOffset) + length > mDownloadSize)
   {
      setPacketError("%s", InvalidChunk);
      return;
   }
   // The buffer grows with what arrives, never with what is merely announced.
   if (mDownloadOffset + length > mDownloadBufferSize)
   {
      U32 grown = mDownloadBufferSize ? mDownloadBufferSize * 2 : 4096;
      if (grown > mDownloadSize)
         grown = mDownloadSize;
      mDownloadBuffer = static_cast<U8 *>(memoryReallocate(mDownloadBuffer, grown));
      mDownloadBufferSize = grown;
   }
   memcpy(mDownloadBuffer + mDownloadOffset, data, length);
   mDownloadOffset += length;
   if (mDownloadOffset < mDownloadSize)
   {
      char received[16], total[16];
      snprintf(received, sizeof(received), "%u", mDownloadOffset);
      snprintf(total, sizeof(total), "%u", mDownloadSize);
      Con::callFunction(4, "onFileChunkReceived", mMissingFiles[0], received, total);
      return;
   }
   saveDownloadedFile();
}

void NetConnection::saveDownloadedFile()
{
   const char *name = mMissingFiles[0];
   Con::printNormal("Saving file %s.", name);
   FileStream file;
   if (FileDownload::isScriptFileName(name) || !ResourceManager ||
       !ResourceManager->openWritableFile(file, name, File::Write))
   {
      setPacketError("Couldn't open file downloaded by server.");
      return;
   }
   const bool written = mDownloadSize == 0 || file.writeBytes(mDownloadSize, mDownloadBuffer);
   if (!file.closeAfterWriting() || !written)
   {
      setPacketError("Couldn't open file downloaded by server.");
      return;
   }
   memoryFree(mMissingFiles[0]);
   mMissingFiles.erase(U32(0));
   mDownloadedFileCount++;
   memoryFree(mDownloadBuffer);
   mDownloadBuffer = nullptr;
   mDownloadBufferSize = 0;
   mDownloadReceiving = false;
   mDownloadRequestOpen = false;
   sendNextFileDownloadRequest();
}

//------------------------------------------------------------------------------
// Server

void NetConnection::fileDownloadRequested(U32 count, const char *const *names)
{
   // Only a server sends files: a server asking its client for them is
   // refused, as is a client asking again before its file arrived.
   if (isConnectionToServer() || mDownloadStream)
   {
      setPacketError("Invalid packet.");
      return;
   }
   for (U32 i = 0; i < count; i++)
      if (sendFile(names[i]))
         return;
   sendFile(nullptr);
}

bool NetConnection::sendFile(const char *name)
{
   if (!name)
   {
      sendConnectionMessage(DownloadNextFile);
      return false;
   }
   // A refused or missing name gets an empty chunk, so the client skips it
   // and one message 4 ends the request.
   if (Con::getVariableBool("$NetConnection::neverUploadFiles"))
   {
      queueEvent(new FileChunkEvent());
      return false;
   }
   if (!FileDownload::maySend(name))
   {
      Con::printError("Refusing to send file '%s'.", name);
      queueEvent(new FileChunkEvent());
      return false;
   }
   Stream *stream = ResourceManager ? ResourceManager->openStream(name) : nullptr;
   if (!stream)
   {
      Con::printNormal("No such file '%s'.", name);
      queueEvent(new FileChunkEvent());
      return false;
   }
   Con::printNormal("Sending file '%s'.", name);
   mDownloadStream = stream;
   mDownloadSize = stream->getSize();
   mDownloadOffset = 0;
   sendConnectionMessage(DownloadFileSize, mDownloadSize);
   for (U32 i = 0; i < ChunksInFlight && mDownloadStream; i++)
      sendFileChunk();
   return true;
}

void NetConnection::sendFileChunk()
{
   if (!mDownloadStream)
      return;
   const U32 remaining = mDownloadSize - mDownloadOffset;
   U8 chunk[ChunkBytes];
   const U32 length = remaining < U32(ChunkBytes) ? remaining : U32(ChunkBytes);
   if (length == 0 || !mDownloadStream->readBytes(length, chunk))
   {
      if (length != 0)
         Con::printError("Could not read the file being sent.");
      ResourceManager->closeStream(mDownloadStream);
      mDownloadStream = nullptr;
      return;
   }
   mDownloadOffset += length;
   queueEvent(new FileChunkEvent(chunk, length));
}

//------------------------------------------------------------------------------
// The download's connection messages

bool NetConnection::handleDownloadMessage(U32 message, U32 sequence)
{
   if (!isConnectionToServer())
      return false;
   if (message == DownloadNextFile)
   {
      // Only an open request is answered by a new one.
      if (mDownloadRequestOpen && !mDownloadReceiving)
         sendNextFileDownloadRequest();
      return true;
   }
   if (!mDownloadRequestOpen || mDownloadReceiving || mMissingFiles.empty() || sequence > U32(MaxDownloadBytes))
      return false;
   mDownloadSize = sequence;
   mDownloadOffset = 0;
   mDownloadReceiving = true;
   memoryFree(mDownloadBuffer);
   mDownloadBuffer = nullptr;
   mDownloadBufferSize = 0;
   // Nothing follows an empty file: it is complete at once.
   if (mDownloadSize == 0)
      saveDownloadedFile();
   return true;
}
