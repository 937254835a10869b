// NetConnection's demo recording and playback: a client connection records
// everything it receives, and the moments it sent, into a file that plays
// back later without a server.
//
// Demo file (little-endian):
//   U32        protocol version of the recording connection
//   U32        n = bytes of the state snapshot + 1
//   n bytes    the snapshot (writeDemoState) as written into a bit stream
//   repeated   blocks: U16 header = type x 4096 + size (type 0..15 in the
//              top 4 bits, size 0..4095 in the low 12), then size bytes
// The file ends where the next block header cannot be read.
//
// Block types of the connection itself (the game connection adds its own
// from 2 up):
//   0   a received datagram, recorded before its header is read; played
//       back through receiveDatagram
//   1   no data: the rate let a packet go; played back as a forced send
//       (which, while playing, sends nothing)
//
// Snapshot (writeDemoState), in order:
//   the protocol state (connectionProtocol.h)
//   F32 round trip time, F32 packet loss
//   the client path manager's paths (pathManager.h; U32 0 without one)
//   32 x (1 bit set, then the peer's string for that index as a text; or 0 bit)
//   U32 packet notes in flight (at most 32)
//   the event demo state (netEvent.cpp)
//   the ghost demo state (netGhost.cpp)
//
// Playback reads blocks of at most 1500 bytes (the largest datagram); a
// larger block in a damaged file ends the playback with an error.
#include "console/console.h"
#include "core/bitStream.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "sim/connectionStringTable.h"
#include "sim/netConnection.h"
#include "sim/netStringTable.h"
#include "sim/pathManager.h"

#include <cstring>
#include <memory>

namespace
{
   /// The recorder's snapshot stream grows in steps of this many bytes.
   const U32 SnapshotGrowth = 1500;
   /// A larger snapshot is a damaged file.
   const U32 MaxSnapshotBytes = 16 << 20;
}

U32 NetConnection::getPacketNoteCount() const
{
   U32 count = 0;
   for (PacketNote *note = mNotesHead; note; note = note->nextPacket)
      count++;
   return count;
}

void NetConnection::closeDemoStreams()
{
   if (mDemoWriteStream)
   {
      mDemoWriteStream->closeAfterWriting();
      delete mDemoWriteStream;
      mDemoWriteStream = nullptr;
   }
   if (mDemoReadStream)
   {
      if (ResourceManager)
         ResourceManager->closeStream(mDemoReadStream);
      else
         delete mDemoReadStream;
      mDemoReadStream = nullptr;
   }
}

//------------------------------------------------------------------------------
// The snapshot

void NetConnection::writeDemoState(BitStream &stream)
{
   ConnectionProtocol::writeDemoState(stream);
   stream.write(mRoundTripTime);
   stream.write(mPacketLoss);
   if (gClientPathManager)
      gClientPathManager->writeDemoPaths(stream);
   else
      stream.write(U32(0));
   NetStringTable *strings = NetStringTable::get();
   for (U32 i = 0; i < ConnectionStringTable::EntryCount; i++)
   {
      const U32 id = mStringTable ? mStringTable->getRemote(i) : 0;
      const char *text = id && strings ? strings->getText(id) : nullptr;
      if (stream.writeBit(text != nullptr))
         stream.writeText(text);
   }
   stream.write(getPacketNoteCount());
   writeEventDemoState(stream);
   writeGhostDemoState(stream);
}

bool NetConnection::readDemoState(BitStream &stream)
{
   if (!ConnectionProtocol::readDemoState(stream))
      return false;
   stream.read(&mRoundTripTime);
   stream.read(&mPacketLoss);
   bool pathsRead;
   if (gClientPathManager)
      pathsRead = gClientPathManager->readDemoPaths(stream);
   else
   {
      PathManager unused(false);
      pathsRead = unused.readDemoPaths(stream);
   }
   if (!pathsRead || !stream.isValid())
      return false;

   setTranslatesStrings(true);
   for (U32 i = 0; i < ConnectionStringTable::EntryCount; i++)
      if (stream.readBit())
      {
         char text[256];
         stream.readText(text);
         if (!stream.isValid())
            return false;
         const U32 id = NetStringTable::internGlobal(text);
         mStringTable->mapRemote(i, id);
         NetStringTable::get()->release(id);
      }

   U32 notes = 0;
   stream.read(&notes);
   if (!stream.isValid() || notes > U32(HistorySize))
      return false;
   // Fresh notes at the tail: the recorded acknowledgements settle them.
   for (U32 i = 0; i < notes; i++)
   {
      PacketNote *note = newPacketNote();
      note->nextPacket = nullptr;
      note->rateChanged = note->maxRateChanged = false;
      note->sendTime = 0;
      if (mNotesTail)
         mNotesTail->nextPacket = note;
      else
         mNotesHead = note;
      mNotesTail = note;
   }
   if (!readEventDemoState(stream))
      return false;
   setGhostTo(true);
   return readGhostDemoState(stream);
}

//------------------------------------------------------------------------------
// Recording

bool NetConnection::startDemoRecord(const char *fileName)
{
   std::unique_ptr<FileStream> file(new FileStream);
   if (!fileName || !ResourceManager || !ResourceManager->openWritableFile(*file, fileName, File::Write))
      return false;
   if (mDemoWriteStream)
      stopDemoRecord();

   file->write(mProtocolVersion);
   ResizeBitStream snapshot(SnapshotGrowth);
   writeDemoState(snapshot);
   snapshot.ensureSpace();
   const U32 length = snapshot.getPosition() + 1;
   file->write(length);
   file->writeBytes(length, snapshot.getBuffer());
   mDemoWriteStream = file.release();
   return true;
}

void NetConnection::stopDemoRecord()
{
   if (!mDemoWriteStream)
      return;
   mDemoWriteStream->closeAfterWriting();
   delete mDemoWriteStream;
   mDemoWriteStream = nullptr;
}

void NetConnection::recordBlock(U32 type, U32 size, const void *data)
{
   if (!mDemoWriteStream || type >= U32(DemoBlockTypes) || size >= U32(DemoBlockBytes))
      return;
   mDemoWriteStream->write(U16(type * DemoBlockBytes + size));
   if (size)
      mDemoWriteStream->writeBytes(size, data);
}

//------------------------------------------------------------------------------
// Playback

bool NetConnection::readNextBlockHeader()
{
   U16 header = 0;
   if (!mDemoReadStream->read(&header))
      return false;
   mNextBlockType = header / DemoBlockBytes;
   mNextBlockSize = header % DemoBlockBytes;
   return true;
}

bool NetConnection::replayDemoRecord(const char *fileName)
{
   Stream *stream = fileName && ResourceManager ? ResourceManager->openStream(fileName) : nullptr;
   if (!stream)
      return false;
   if (mDemoReadStream)
      closeDemoStreams();
   mDemoReadStream = stream;

   U32 length = 0;
   bool good = stream->read(&mProtocolVersion) && stream->read(&length) && length > 0 &&
               length <= MaxSnapshotBytes && length <= stream->getSize() - stream->getPosition();
   if (good)
   {
      std::unique_ptr<U8[]> bytes(new U8[length]);
      good = stream->readBytes(length, bytes.get());
      if (good)
      {
         BitStream snapshot(bytes.get(), S32(length));
         good = readDemoState(snapshot) && snapshot.isValid();
      }
   }
   good = good && readNextBlockHeader();
   if (!good)
   {
      ResourceManager->closeStream(mDemoReadStream);
      mDemoReadStream = nullptr;
   }
   return good;
}

bool NetConnection::processNextBlock()
{
   if (!mDemoReadStream)
      return false;
   holdDeletion();
   U8 buffer[BitStream::MaxPacketBytes];
   mLastBlockType = mNextBlockType;
   bool more;
   if (mNextBlockSize > sizeof(buffer))
   {
      Con::printError("Demo block of %u bytes is larger than any packet; the playback ends.", mNextBlockSize);
      more = false;
   }
   else
   {
      if (mDemoReadStream->readBytes(mNextBlockSize, buffer))
         handleRecordedBlock(mNextBlockType, mNextBlockSize, buffer);
      // A block that ended the connection (a packet error) ends the playback.
      more = !isRemoved() && mDemoReadStream && readNextBlockHeader();
   }
   if (!more && !isRemoved())
   {
      onDemoPlaybackComplete();
      deleteObject();
   }
   releaseDeletion();
   return more;
}

void NetConnection::handleRecordedBlock(U32 type, U32 size, const void *data)
{
   switch (type)
   {
      case DemoPacketBlock:
      {
         U8 copy[BitStream::MaxPacketBytes];
         memcpy(copy, data, size);
         BitStream stream(copy, S32(size));
         receiveDatagram(stream);
         break;
      }
      case DemoSendBlock:
         trySendPacket(true);
         break;
      default:
         break;
   }
}
