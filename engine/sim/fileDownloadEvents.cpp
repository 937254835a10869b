/*
 * Decides which file names may cross a connection, and carries requests and file bytes as two
 * guaranteed, ordered events. A request ends in fileDownloadRequested on the receiving connection
 * and a chunk in chunkReceived. The delivery notice of each chunk makes its sender send the next,
 * so the transfer runs at the pace of the connection.
 */
#include "sim/fileDownloadEvents.h"
#include "core/bitStream.h"
#include "core/resManager.h"
#include "platform/fileSystem.h"
#include "platform/platformString.h"
#include "sim/netConnection.h"

#include <cstring>

ImplementNetEventClass(FileDownloadRequestEvent, AbstractClassRep::EventEitherWay);
ImplementNetEventClass(FileChunkEvent, AbstractClassRep::EventEitherWay);

//------------------------------------------------------------------------------
// Names

namespace
{
   /// Whether the name ends in the extension (without regard to case).
   bool endsWith(const char *name, const char *extension)
   {
      // The length test comes first because a name shorter than the extension would make the
      // pointer start before the text.
      const dsize_t length = strLength(name), extensionLength = strLength(extension);
      return length >= extensionLength && strCompareNoCase(name + length - extensionLength, extension) == 0;
   }
}

bool FileDownload::isScriptFileName(const char *name)
{
   static const char *const extensions[] = {".cs", ".gui", ".mis", ".bas", ".dso", ".edso"};
   for (const char *extension : extensions)
      if (endsWith(name, extension))
         return true;
   return false;
}

bool FileDownload::mayFetch(const char *name)
{
   // The text is judged before the disk is asked, so a refused name causes no lookup.
   if (!name || !ResourceManager::isWritableFileName(name) || isScriptFileName(name) || strFindChar(name, '\\'))
      return false;
   // A name already in use, even by a directory, is refused, so a download does not replace what
   // the client has.
   if (Platform::isFile(name) || Platform::isDirectory(name))
      return false;
   return !ResourceManager || !ResourceManager->find(name);
}

bool FileDownload::maySend(const char *name)
{
   if (!name || !ResourceManager::isWritableFileName(name) || strFindChar(name, '\\'))
      return false;
   if (isScriptFileName(name) || endsWith(name, ".log") || endsWith(name, ".prefs"))
      return false;
   return ResourceManager::isUnderModPaths(name);
}

//------------------------------------------------------------------------------
// The request

FileDownloadRequestEvent::FileDownloadRequestEvent(U32 count, const char *const *names)
   : mCount(count > MaxNames ? U32(MaxNames) : count)
{
   guarantee = GuaranteedInOrder;
   // At most 255 characters are copied and the last byte is set to zero, so a longer name is cut
   // but still ends.
   for (U32 i = 0; i < mCount; i++)
      strCopyN(mNames[i], names[i], NameBytes - 1)[NameBytes - 1] = 0;
}

void FileDownloadRequestEvent::pack(NetConnection *, BitStream *stream)
{
   stream->writeUInt(mCount, 5);
   for (U32 i = 0; i < mCount; i++)
      stream->writeText(mNames[i]);
}

void FileDownloadRequestEvent::unpack(NetConnection *, BitStream *stream)
{
   // Five bits cannot exceed 31, the number of name slots, so a received count stays inside
   // mNames.
   mCount = stream->readUInt(5);
   for (U32 i = 0; i < mCount; i++)
      stream->readText(mNames[i]);
}

void FileDownloadRequestEvent::process(NetConnection *connection)
{
   // The pointers lead into this event's own storage, so they hold only as long as the event
   // lives.
   const char *names[MaxNames];
   for (U32 i = 0; i < mCount; i++)
      names[i] = mNames[i];
   connection->fileDownloadRequested(mCount, names);
}

//------------------------------------------------------------------------------
// A chunk

FileChunkEvent::FileChunkEvent(const U8 *data, U32 length)
   : mLength(length > MaxChunkBytes ? U32(MaxChunkBytes) : length)
{
   guarantee = GuaranteedInOrder;
   // The default arguments pass null data with length 0, which must not reach memcpy.
   if (mLength)
      memcpy(mData, data, mLength);
}

void FileChunkEvent::pack(NetConnection *, BitStream *stream)
{
   stream->writeUInt(mLength, 6);
   stream->writeBits(S32(mLength * 8), mData);
}

void FileChunkEvent::unpack(NetConnection *, BitStream *stream)
{
   // Six bits give at most 63, so the bytes fit the buffer of 64.
   mLength = stream->readUInt(6);
   stream->readBits(S32(mLength * 8), mData);
}

void FileChunkEvent::process(NetConnection *connection)
{
   connection->chunkReceived(mData, mLength);
}

void FileChunkEvent::onDelivered(NetConnection *connection, bool delivered)
{
   // A lost chunk sends nothing here: the guaranteed event travels again, and its later delivery
   // continues the file.
   if (delivered && !connection->isRemoving())
      connection->sendFileChunk();
}
