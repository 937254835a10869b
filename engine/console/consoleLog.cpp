// Printing: every message goes to the consumers, the in-memory log buffer
// and, by the log mode, the file "console.log".
//
// Log modes (low two bits): 0 no file; 1 open, append one line and close for
// every line; 2 keep the file open (truncated when the mode starts); 3 write
// nothing. Adding 4 to mode 1 or 2 copies the whole log buffer into the file
// at the next start of the log, after its date header
// "//-------------------------- %d/%d/%d -- %02d:%02d:%02d -----". Lines in
// the file end with CR LF.
#include "console/console.h"
#include "console/consoleLog.h"
#include "console/scriptExecState.h"
#include "core/dataChunker.h"
#include "core/fileStream.h"
#include "core/tVector.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"

#include <cstdio>

namespace
{
   enum
   {
      PrintBufferSize = 4096,
      LogChunkSize = 16376,
   };

   const char *const LogFileName = "console.log";

   struct ConsoleLogState
   {
      Vector<Con::ConsumerCallback> consumers;
      Vector<ConsoleLogEntry> logBuffer;
      DataChunker *logChunker = 0;
      bool logBufferLocked = false;
      S32 logMode = 0;
      bool newLog = false;
      FileStream *logFile = 0;
      bool stdoutEcho = false;
   };

   // Built on first use, so that printing works during static
   // initialisation, and never destroyed, so that it works during static
   // destruction too: a global built before the first print (a container
   // reporting an object left in it) is destroyed after a static here would
   // be, and may still print.
   ConsoleLogState &state()
   {
      static ConsoleLogState *instance = new ConsoleLogState;
      return *instance;
   }

   DataChunker &logChunker()
   {
      ConsoleLogState &s = state();
      if (!s.logChunker)
         s.logChunker = new DataChunker(LogChunkSize);
      return *s.logChunker;
   }

   FileStream &logFile()
   {
      ConsoleLogState &s = state();
      if (!s.logFile)
         s.logFile = new FileStream;
      return *s.logFile;
   }

   void writeFileLine(FileStream &file, const char *text)
   {
      file.writeBytes(U32(strLength(text)), text);
      file.writeBytes(2, "\r\n");
   }
}

bool Con::gLogBufferEnabled = true;
S32 Con::gPrintLevel = 10;

void Con::setStdoutEcho(bool enabled)
{
   state().stdoutEcho = enabled;
}

bool Con::getStdoutEcho()
{
   return state().stdoutEcho;
}

void Con::addConsumer(ConsumerCallback callback)
{
   state().consumers.pushBack(callback);
}

void Con::removeConsumer(ConsumerCallback callback)
{
   Vector<ConsumerCallback> &consumers = state().consumers;
   for (U32 i = 0; i < consumers.size(); i++)
      if (consumers[i] == callback)
      {
         consumers.erase(i);
         return;
      }
}

void Con::lockLogBuffer(ConsoleLogEntry *&entries, U32 &count)
{
   ConsoleLogState &s = state();
   s.logBufferLocked = true;
   entries = s.logBuffer.address();
   count = s.logBuffer.size();
}

void Con::unlockLogBuffer()
{
   state().logBufferLocked = false;
}

void Con::clearLogBuffer()
{
   ConsoleLogState &s = state();
   if (s.logBufferLocked)
      return;
   logChunker().releaseAll();
   s.logBuffer.clear();
}

void Con::armNewLog()
{
   state().newLog = true;
}

void Con::closeLogFile()
{
   if (state().logFile)
      state().logFile->close();
}

S32 Con::getLogMode()
{
   return state().logMode;
}

void Con::setLogMode(S32 mode)
{
   ConsoleLogState &s = state();
   if ((mode & 3) == (s.logMode & 3))
      return;
   if (mode && !s.logMode)
      s.newLog = true;
   if ((s.logMode & 3) == 2)
   {
      logFile().close();
      s.logMode = mode;
      return;
   }
   if ((mode & 3) == 2)
      logFile().open(LogFileName, File::Write);
   s.logMode = mode;
}

void Con::logLine(const char *line)
{
   ConsoleLogState &s = state();
   S32 bits = s.logMode & 3;
   if (bits == 0 || bits == 3)
      return;
   FileStream &file = logFile();
   if (bits == 1)
      file.open(LogFileName, File::ReadWrite);
   StreamStatus status = file.getStatus();
   if (status == Stream::Ok || status == Stream::EndOfStream)
   {
      file.setPosition(file.getSize());
      if (s.newLog)
      {
         LocalTime time;
         Platform::getLocalTime(time);
         char header[128];
         strFormat(header, sizeof(header), "//-------------------------- %d/%d/%d -- %02d:%02d:%02d -----",
                   time.month + 1, time.monthday, time.year + 1900, time.hour, time.min, time.sec);
         writeFileLine(file, header);
         s.newLog = false;
         if (s.logMode & 4)
         {
            s.logMode -= 4;
            bool wasLocked = s.logBufferLocked;
            s.logBufferLocked = true;
            for (U32 i = 0; i < s.logBuffer.size(); i++)
               writeFileLine(file, s.logBuffer[i].mString);
            s.logBufferLocked = wasLocked;
         }
      }
      writeFileLine(file, line);
      // A kept-open log reaches the disk line by line, so that a crash loses
      // nothing that was printed before it.
      if (bits == 2)
         file.flush();
   }
   if (bits == 1)
      file.close();
}

void Con::stripColorCodes(char *text)
{
   // Colour and style codes are the control bytes 0x01-0x07, 0x0B, 0x0C and
   // 0x0E-0x11; backspace, tab, line feed and carriage return stay, and so
   // does every byte of 0x80 and above (UTF-8 text).
   char *write = text;
   for (const char *read = text; *read; read++)
   {
      U8 c = U8(*read);
      bool colorCode = c < 0x12 && c != 0x08 && c != 0x09 && c != 0x0A && c != 0x0D;
      if (!colorCode)
         *write++ = char(c);
   }
   *write = 0;
}

void Con::printMessage(ConsoleLogEntry::Level level, ConsoleLogEntry::Type type,
                       const char *format, va_list args)
{
   ConsoleLogState &s = state();
   char buffer[PrintBufferSize];
   U32 offset = 0;
   if (gExecState.mTraceOn)
   {
      U32 frames = gExecState.getFrameCount();
      if (frames > (PrintBufferSize - 1) / 3)
         frames = (PrintBufferSize - 1) / 3;
      for (U32 i = 0; i < frames * 3; i++)
         buffer[offset++] = ' ';
   }
   strFormatV(buffer + offset, PrintBufferSize - offset, format, args);

   for (U32 i = 0; i < s.consumers.size(); i++)
      s.consumers[i](level, buffer);

   if (s.stdoutEcho)
   {
      char plain[PrintBufferSize];
      strCopy(plain, buffer);
      stripColorCodes(plain);
      // Standard output that can no longer be written (its reader has gone)
      // is given up; the other outputs go on.
      if (std::fputs(plain, stdout) < 0 || std::fputc('\n', stdout) == EOF || std::fflush(stdout) != 0)
         s.stdoutEcho = false;
   }

   if (!gLogBufferEnabled && !s.logMode)
      return;

   for (char *p = buffer; *p; p++)
      if (*p == '\t')
         *p = '^';

   char *line = buffer;
   for (;;)
   {
      char *end = strFindChar(line, '\n');
      if (end)
         *end = 0;
      logLine(line);
      if (gLogBufferEnabled && !s.logBufferLocked)
      {
         U32 size = U32(strLength(line)) + 1;
         char *copy = static_cast<char *>(logChunker().alloc(S32(size)));
         memCopy(copy, line, size);
         ConsoleLogEntry entry;
         entry.mLevel = level;
         entry.mType = type;
         entry.mString = copy;
         // The buffer doubles when full: a long run keeps every line, and
         // adding one must not copy all the lines before it.
         if (s.logBuffer.size() == s.logBuffer.capacity())
            s.logBuffer.reserve(s.logBuffer.capacity() < 256 ? 256 : s.logBuffer.capacity() * 2);
         s.logBuffer.pushBack(entry);
      }
      if (!end)
         break;
      line = end + 1;
   }
}

void Con::printNormal(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   printMessage(ConsoleLogEntry::Normal, ConsoleLogEntry::General, format, args);
   va_end(args);
}

void Con::printWarning(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   printMessage(ConsoleLogEntry::Warning, ConsoleLogEntry::General, format, args);
   va_end(args);
}

void Con::printError(const char *format, ...)
{
   va_list args;
   va_start(args, format);
   printMessage(ConsoleLogEntry::Error, ConsoleLogEntry::General, format, args);
   va_end(args);
}

void Con::printWarningOfType(ConsoleLogEntry::Type type, const char *format, ...)
{
   va_list args;
   va_start(args, format);
   printMessage(ConsoleLogEntry::Warning, type, format, args);
   va_end(args);
}

void Con::printErrorOfType(ConsoleLogEntry::Type type, const char *format, ...)
{
   va_list args;
   va_start(args, format);
   printMessage(ConsoleLogEntry::Error, type, format, args);
   va_end(args);
}
