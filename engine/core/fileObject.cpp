/*
 * Lets scripts read a text file line by line or write one. openForRead loads the whole file into
 * memory, and readLine and isEOF then work on that buffer alone, while openForWrite opens a stream
 * that the write methods add to. Both openers call close first, so an object is in one mode at a
 * time. The write methods return nothing; a failure goes to the console once per opened file.
 */
#include "core/fileObject.h"

#include "console/console.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

ImplementConsoleClass(FileObject);

namespace
{
   enum
   {
      NameBufferSize = 1024,
   };

   // The write methods pass its length as a literal 2, so the two must change together.
   const char *const LineBreak = "\r\n";
}

FileObject::FileObject() : mWriteFailureReported(false), mBuffer(nullptr), mSize(0), mPosition(0)
{
}

FileObject::~FileObject()
{
   close();
}

void FileObject::close()
{
   // closeAfterWriting comes before the reported flag in this test, so it runs even when the
   // message is held back.
   if (isOpenForWriting() && !mStream.closeAfterWriting() && !mWriteFailureReported)
      Con::printError("FileObject::close - the file could not be written completely.");
   mStream.close();
   mWriteFailureReported = false;
   // Lines returned by readLine point into this buffer, so they become invalid here, also when
   // another file is opened.
   memoryFree(mBuffer);
   mBuffer = nullptr;
   mSize = 0;
   mPosition = 0;
}

bool FileObject::openForRead(const char *fileName)
{
   close();
   char name[NameBufferSize];
   if (!Con::expandScriptFilename(name, sizeof(name), fileName) || !ResourceManager)
      return false;

   Stream *stream = ResourceManager->openStream(name);
   if (!stream)
      return false;
   // An archive may claim any size: one that leaves no room for the
   // terminator cannot be read.
   const U32 size = stream->getSize();
   if (size == U32_MAX)
   {
      ResourceManager->closeStream(stream);
      return false;
   }
   U8 *buffer = static_cast<U8 *>(memoryAlloc(size + 1, true));
   bool read = true;
   if (size > 0)
   {
      // The position check catches a read that moved fewer bytes than asked. EndOfStream is
      // accepted because reading up to the last byte may set it.
      const U32 before = stream->getPosition();
      read = stream->readBytes(size, buffer) && stream->getPosition() - before == size &&
             (stream->getStatus() == Stream::Ok || stream->getStatus() == Stream::EndOfStream);
   }
   ResourceManager->closeStream(stream);
   if (!read)
   {
      memoryFree(buffer);
      return false;
   }
   buffer[size] = 0;
   mBuffer = buffer;
   mSize = size;
   mPosition = 0;
   return true;
}

bool FileObject::openForWrite(const char *fileName, bool append)
{
   close();
   char name[NameBufferSize];
   if (!Con::expandScriptFilename(name, sizeof(name), fileName) || !ResourceManager)
      return false;
   if (!ResourceManager->openWritableFile(mStream, name, append ? File::WriteAppend : File::Write))
      return false;
   if (append)
      mStream.setPosition(mStream.getSize());
   return true;
}

bool FileObject::isOpenForWriting() const
{
   return mStream.getStatus() != Stream::Closed;
}

bool FileObject::isEOF() const
{
   // Also true with no file open for reading, since both are then 0.
   return mPosition == mSize;
}

// Cuts the line out of the buffer in place, without copying. For "ab\r\ncd" the first call stops
// at 2, puts a 0 there, moves to 4 and returns "ab"; the second runs to 6 and returns "cd", ended
// by the terminator from openForRead. At the end of the file the result is an empty string.
const char *FileObject::readLine()
{
   if (!mBuffer)
      return "";

   const U32 start = mPosition;
   while (mPosition < mSize && mBuffer[mPosition] != '\r' && mBuffer[mPosition] != '\n')
      mPosition++;
   if (mPosition < mSize)
   {
      const bool crLf = mBuffer[mPosition] == '\r' && mPosition + 1 < mSize && mBuffer[mPosition + 1] == '\n';
      mBuffer[mPosition] = 0;
      mPosition += crLf ? 2 : 1;
   }
   return reinterpret_cast<const char *>(mBuffer + start);
}

void FileObject::writeLine(const char *text)
{
   if (!isOpenForWriting())
      return;
   mStream.writeBytes(strLength(text), text);
   mStream.writeBytes(2, LineBreak);
   checkWrites("writeLine");
}

void FileObject::writeObject(SimObject *object, const char *prepend)
{
   if (!isOpenForWriting())
      return;
   if (!prepend)
      prepend = LineBreak;
   mStream.writeBytes(strLength(prepend), prepend);
   object->write(mStream, 0, 0);
   mStream.writeBytes(2, LineBreak);
   checkWrites("writeObject");
}

void FileObject::checkWrites(const char *operation)
{
   // EndOfStream counts as success because writing at the end of the file may leave that status.
   const StreamStatus status = mStream.getStatus();
   if (status == Stream::Ok || status == Stream::EndOfStream || mWriteFailureReported)
      return;
   mWriteFailureReported = true;
   Con::printError("FileObject::%s - could not write to the file; this and later lines are lost.", operation);
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(FileObject, openForRead, bool, 3, 3, "(string filename)")
{
   return object->openForRead(argv[2]);
}

ConsoleMethod(FileObject, openForWrite, bool, 3, 3, "(string filename)")
{
   return object->openForWrite(argv[2], false);
}

ConsoleMethod(FileObject, openForAppend, bool, 3, 3, "(string filename)")
{
   return object->openForWrite(argv[2], true);
}

ConsoleMethod(FileObject, isEOF, bool, 2, 2, "Are we at the end of the file?")
{
   return object->isEOF();
}

ConsoleMethod(FileObject, readLine, const char *, 2, 2, "Read a line from the file.")
{
   return object->readLine();
}

ConsoleMethod(FileObject, writeLine, void, 3, 3, "(string text)Write a line to the file, if it was opened for writing.")
{
   object->writeLine(argv[2]);
}

ConsoleMethod(FileObject, close, void, 2, 2, "Close the file.")
{
   object->close();
}

ConsoleMethod(FileObject, writeObject, void, 3, 4, "FileObject.writeObject(SimObject, object prepend)")
{
   SimObject *target = Sim::findObject(argv[2]);
   if (!target)
   {
      Con::printNormal("FileObject::writeObject - Invalid Object!");
      return;
   }
   // The first two entries of argv are the method name and the object, so the optional prefix is
   // argv[3] and exists only when argc is 4.
   object->writeObject(target, argc > 3 ? argv[3] : nullptr);
}
