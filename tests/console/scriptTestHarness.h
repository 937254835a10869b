// Fixture for tests that run script or call engine functions: the shared
// console (consoleTest::start), a record of every printed line with its
// level, and evaluation of text.
#pragma once
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "console/codeBlock.h"
#include "console/console.h"
#include "consoleTestEnvironment.h"

class ScriptTest : public ::testing::Test
{
protected:
   void SetUp() override
   {
      consoleTest::start();
      mCapture = new consoleTest::Capture();
   }

   void TearDown() override
   {
      delete mCapture;
   }

   // Compiles and runs a text as the console's evaluation does (no file
   // name, a frame of its own) and returns its result.
   std::string eval(const std::string& text)
   {
      CodeBlock* block = new CodeBlock();
      return block->compileExec(nullptr, text.c_str(), false, -1);
   }

   // Calls a global function by name with the given arguments.
   std::string call(const std::vector<std::string>& arguments)
   {
      std::vector<const char*> argv;
      for (const std::string& argument : arguments)
         argv.push_back(argument.c_str());
      return Con::executeCommand(S32(argv.size()), argv.data());
   }

   bool logged(const std::string& text) const
   {
      return mCapture->contains(text);
   }

   bool loggedAt(const std::string& text, S32 level) const
   {
      for (const consoleTest::PrintedLine& line : mCapture->printed())
         if (line.text == text && line.level == level)
            return true;
      return false;
   }

   // True when some printed line contains the text.
   bool loggedPart(const std::string& part) const
   {
      for (const consoleTest::PrintedLine& line : mCapture->printed())
         if (line.text.find(part) != std::string::npos)
            return true;
      return false;
   }

   // The message type of the newest line of the console's log with that
   // text, or -1 when the log holds none.
   S32 typeOfLogged(const std::string& text) const
   {
      ConsoleLogEntry* entries;
      U32 count;
      Con::lockLogBuffer(entries, count);
      S32 type = -1;
      for (U32 i = count; i-- > 0;)
         if (text == entries[i].mString)
         {
            type = entries[i].mType;
            break;
         }
      Con::unlockLogBuffer();
      return type;
   }

   void clearLog()
   {
      mCapture->clear();
   }

   consoleTest::Capture* mCapture = nullptr;
};
