// FileObject: line-oriented text files for scripts.
//
// A file opened for reading is read whole into memory at once, from disk or
// from a zip archive through the resource manager; lines end at a carriage
// return, a line feed or both, and a line returned by readLine lives in the
// object's buffer until close. Files open for writing or appending go through
// the resource manager's writable-file rule (a relative name with a directory,
// never outside the game's tree); lines are written with CR LF. Opening closes
// whatever was open before.
#pragma once
#include "console/simObject.h"
#include "core/fileStream.h"

class FileObject : public SimObject
{
   DeclareConsoleClass(FileObject, SimObject);

public:
   FileObject();
   ~FileObject() override;

   bool openForRead(const char *fileName);
   bool openForWrite(const char *fileName, bool append);
   void close();

   // True at the end of the text read, and when nothing is open for reading.
   bool isEOF() const;
   // The next line, or the empty text when nothing is left or nothing is open.
   const char *readLine();
   // Writes nothing unless a file is open for writing.
   void writeLine(const char *text);
   // The prepend text (a line break when null), the object's script form
   // and a line break.
   void writeObject(SimObject *object, const char *prepend);

private:
   bool isOpenForWriting() const;
   // After writes: a write that failed (disk full, file-size limit) is
   // reported once per open file, since later lines are lost too.
   void checkWrites(const char *operation);

   bool mWriteFailureReported;
   U8 *mBuffer;
   U32 mSize;
   U32 mPosition;
   FileStream mStream;
};
