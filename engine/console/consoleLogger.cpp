/*
 * Copies console output into files that script objects own. Loggers that are attached sit in one
 * shared list, and a single console consumer walks that list for each message and writes the text
 * to the loggers whose level admits it. Attaching opens the file before joining the list, and
 * detaching closes it and leaves the list, so the consumer finds only loggers with an open stream.
 */
#include "console/consoleLogger.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "platform/platformString.h"

ImplementConsoleClass(ConsoleLogger);

namespace
{
   const EnumTable::Enums LevelEnums[] = {
      {ConsoleLogEntry::Normal, "normal"},
      {ConsoleLogEntry::Warning, "warning"},
      {ConsoleLogEntry::Error, "error"},
   };
   const EnumTable LevelTable(3, LevelEnums);

   Vector<ConsoleLogger *> &activeLoggers()
   {
      static Vector<ConsoleLogger *> loggers;
      return loggers;
   }

   // Set once and never cleared. A second registration would make the console call logCallback
   // twice per message and double each line in the files.
   bool gConsumerRegistered = false;
}

ConsoleLogger::ConsoleLogger() : mLogging(false), mKeepContents(false), mFileName(nullptr), mLevel(0)
{
}

ConsoleLogger::~ConsoleLogger()
{
   // The shared list holds raw pointers, so a logger must leave it before its memory goes.
   detach();
}

void ConsoleLogger::declareFields()
{
   // Parent fields are declared first, so they come before "level" in the class's list.
   Parent::declareFields();
   beginFieldGroup("Logging");
   addFieldArray("level", TypeEnum, FieldOffset(mLevel, ConsoleLogger), 1, &LevelTable);
   endFieldGroup("Logging");
}

bool ConsoleLogger::processArguments(S32 argc, const char **argv)
{
   if (argc == 0)
      return false;
   setFileName(argv[0]);
   mKeepContents = argc == 2 && strToBool(argv[1]);
   if (!initConsumer())
      return false;
   // The result of attach is not passed on: if the file cannot be opened, the object still exists
   // and script can call attach again.
   attach();
   return true;
}

void ConsoleLogger::setFileName(const char *fileName)
{
   mFileName = fileName ? StringTable->insert(fileName) : nullptr;
}

bool ConsoleLogger::initConsumer()
{
   if (!gConsumerRegistered)
   {
      Con::addConsumer(logCallback);
      gConsumerRegistered = true;
   }
   return gConsumerRegistered;
}

bool ConsoleLogger::attach()
{
   if (!mFileName || !*mFileName)
   {
      Con::printError("ConsoleLogger failed to attach: no filename supplied.");
      return false;
   }
   if (!initConsumer())
   {
      Con::printError("ConsoleLogger failed to initalize.");
      return false;
   }
   if (mLogging)
      return false;

   // Kept contents are overwritten from the first byte on, never truncated.
   if (!mStream.open(mFileName, mKeepContents ? File::WriteAppend : File::Write) ||
       (mKeepContents && !mStream.setPosition(0)))
   {
      mStream.close();
      Con::printError("ConsoleLogger failed to attach: cannot open '%s' for writing.", mFileName);
      return false;
   }
   // Joined only after the file is open, so the errors printed above never come back to this
   // logger.
   activeLoggers().pushBack(this);
   mLogging = true;
   return true;
}

bool ConsoleLogger::detach()
{
   if (!gConsumerRegistered || !mLogging)
      return false;
   mStream.close();
   mLogging = false;
   Vector<ConsoleLogger *> &loggers = activeLoggers();
   for (U32 i = 0; i < loggers.size(); i++)
   {
      if (loggers[i] == this)
      {
         loggers.erase(i);
         return true;
      }
   }
   return false;
}

void ConsoleLogger::logCallback(S32 level, const char *text)
{
   const Vector<ConsoleLogger *> &loggers = activeLoggers();
   // A message equal to the logger's level passes too. The starting level of 0 is set in the
   // constructor.
   for (U32 i = 0; i < loggers.size(); i++)
      if (level >= loggers[i]->mLevel)
         loggers[i]->log(text);
}

void ConsoleLogger::log(const char *text)
{
   if (!gConsumerRegistered)
   {
      Con::printError("I don't know how this happened, but log called on this without it being initialized");
      return;
   }
   // Null text still produces a line, an empty one.
   if (text)
      mStream.writeBytes(U32(strLength(text)), text);
   mStream.writeBytes(2, "\r\n");
   // Flushed after each message, so the file stays current while the logger is attached.
   mStream.flush();
}

ConsoleMethod(ConsoleLogger, attach, bool, 2, 2, "() Attaches this object to the console and begins logging")
{
   return object->attach();
}

ConsoleMethod(ConsoleLogger, detach, bool, 2, 2, "() Detaches this object from the console and stops logging")
{
   return object->detach();
}
