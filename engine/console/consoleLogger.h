// ConsoleLogger: a script object that copies console output at or above its
// level into a file of its own, apart from "console.log" and its modes.
//
//    %log = new ConsoleLogger(logger, "game/warnings.txt", false);
//    %log.level = warning;      // normal, warning or error
//    %log.detach(); %log.attach();
//
// Each printed message reaches the file as the console received it (one
// write, several lines and tabs included) followed by CR LF. Several loggers
// write to their own files at once, in the order they were attached. One
// shared console consumer feeds them all; once registered it stays so.
// attach refuses an attached logger and one whose file cannot be opened
// (with an error); detach refuses a detached one.
#pragma once
#include "console/simObject.h"
#include "core/fileStream.h"

class ConsoleLogger : public SimObject
{
   DeclareConsoleClass(ConsoleLogger, SimObject);

public:
   ConsoleLogger();
   ~ConsoleLogger() override;
   static void declareFields();

   // (file name [, keep contents]): attaches at once; refused without a name.
   bool processArguments(S32 argc, const char **argv) override;

   bool attach();
   bool detach();

   void setFileName(const char *fileName);
   void setKeepContents(bool keep) { mKeepContents = keep; }
   bool isAttached() const { return mLogging; }
   S32 getLevel() const { return mLevel; }
   void setLevel(S32 level) { mLevel = level; }

private:
   static bool initConsumer();
   static void logCallback(S32 level, const char *text);
   void log(const char *text);

   bool mLogging;
   FileStream mStream;
   bool mKeepContents;
   InternedString mFileName;
   S32 mLevel;
};
