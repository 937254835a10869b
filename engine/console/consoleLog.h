// The log's internals shared by console start-up and printing: the log
// buffer switch and print level behind "Con::logBufferEnabled" and
// "Con::printLevel", the new-log flag, and the writing of one line to the file.
#pragma once
#include "platform/types.h"

namespace Con
{
   extern bool gLogBufferEnabled;
   extern S32 gPrintLevel;

   // The next line written to the file is preceded by the date header.
   void armNewLog();
   void closeLogFile();
   // Writes one line to "console.log" by the log mode.
   void logLine(const char *line);
}
