/*
 * Writes and reads the journal through one shared stream, whose position puts event records and
 * outside results into a single sequence. The mode decides whether the write functions do
 * anything. brokenReason keeps the first failure: once it is set, readExactly and readEvent refuse
 * to go on until startRecording or startPlayback clears it.
 */
#include "platform/journal.h"
#include "core/fileStream.h"
#include "platform/eventCodec.h"
#include "platform/platformMemory.h"

namespace
{
   Journal::Mode mode = Journal::Off;
   const char *brokenReason = nullptr;

   /// The journal file lives for the whole program; it is built on first use
   /// so that it exists whenever static initialisation reaches it.
   FileStream &journalFile()
   {
      static FileStream file;
      return file;
   }

   U32 bytesLeft()
   {
      FileStream &file = journalFile();
      if (file.getStatus() == Stream::Closed)
         return 0;
      U32 size = file.getSize();
      U32 position = file.getPosition();
      // The comparison keeps a position beyond the end from wrapping the unsigned difference to a
      // huge count.
      return position < size ? size - position : 0;
   }

   bool readExactly(U32 count, void *bytes)
   {
      if (brokenReason)
         return false;
      // Testing the length first means that a short file is not read at all: with 3 bytes left, a
      // 4-byte result fails and the position stays.
      if (bytesLeft() < count || !journalFile().readBytes(count, bytes))
      {
         brokenReason = "the journal ends inside a record";
         return false;
      }
      return true;
   }
}

Journal::Mode Journal::getMode()
{
   return mode;
}

bool Journal::startRecording(const char *fileName)
{
   mode = Recording;
   brokenReason = nullptr;
   journalFile().close();
   return journalFile().open(fileName, File::Write);
}

bool Journal::startPlayback(const char *fileName)
{
   mode = Playing;
   brokenReason = nullptr;
   journalFile().close();
   return journalFile().open(fileName, File::Read);
}

// brokenReason is kept, so getError still explains the failure after the file is closed.
void Journal::stop()
{
   mode = Off;
   journalFile().close();
}

void Journal::writeEvent(const GameEvent &event)
{
   if (mode != Recording)
      return;
   U8 record[EventCodec::MaxRecordBytes];
   if (!EventCodec::encode(event, record))
      return;
   journalFile().writeBytes(event.size, record);
   journalFile().flush();
}

Journal::ReadResult Journal::readEvent(GameEvent *event)
{
   // Comes before the end test, so that a journal that broke on its last bytes is not reported as
   // a clean end.
   if (brokenReason)
      return BrokenJournal;
   if (bytesLeft() == 0)
      return EndOfJournal;

   alignas(8) U8 record[EventCodec::MaxRecordBytes];
   if (!readExactly(EventCodec::HeaderBytes, record))
      return BrokenJournal;
   U16 type, size;
   EventCodec::decodeHeader(record, type, size);
   // Has to precede the second read: size comes from the file, and both the subtraction and the
   // room in record depend on it.
   if (!EventCodec::isValidHeader(type, size))
   {
      brokenReason = "an event record has an unknown type or a wrong size";
      return BrokenJournal;
   }
   if (!readExactly(size - EventCodec::HeaderBytes, record + EventCodec::HeaderBytes))
      return BrokenJournal;
   if (!EventCodec::decode(record, size, event))
   {
      brokenReason = "an event record is corrupt";
      return BrokenJournal;
   }
   return RecordRead;
}

bool Journal::atEnd()
{
   return bytesLeft() == 0;
}

const char *Journal::getError()
{
   return brokenReason;
}

void Journal::write(U32 value)
{
   // Fixes the byte order whatever the machine: 0x12345678 is stored as 78 56 34 12.
   U8 bytes[4] = {U8(value), U8(value >> 8), U8(value >> 16), U8(value >> 24)};
   writeBytes(4, bytes);
}

bool Journal::read(U32 *value)
{
   U8 bytes[4];
   bool ok = readBytes(4, bytes);
   *value = U32(bytes[0]) | U32(bytes[1]) << 8 | U32(bytes[2]) << 16 | U32(bytes[3]) << 24;
   return ok;
}

void Journal::writeBytes(U32 count, const void *bytes)
{
   if (mode != Recording || count == 0)
      return;
   journalFile().writeBytes(count, bytes);
   journalFile().flush();
}

bool Journal::readBytes(U32 count, void *bytes)
{
   if (count == 0)
      return true;
   if (readExactly(count, bytes))
      return true;
   // After a failed read the caller finds zeros instead of leftover memory; read therefore
   // delivers 0 along with false.
   memSet(bytes, 0, count);
   return false;
}

// Access through this pointer bypasses the mode test, the flush and brokenReason, so those are up
// to the caller.
Stream *Journal::getStream()
{
   return &journalFile();
}
