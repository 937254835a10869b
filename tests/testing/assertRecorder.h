// Test helper: observes failed assertions without ending the test process.
//
// While an AssertRecorder lives it is the installed assertion handler: each
// failed assertion is counted and its line kept, and the asserting code goes
// on (so the test also sees that the code stays safe after the assertion).
#pragma once
#include "platform/platformAssert.h"

#include <string>

class AssertRecorder : public PlatformAssert
{
public:
   AssertRecorder()
   {
      PlatformAssert::destroy();
      PlatformAssert::create(this);
   }

   ~AssertRecorder() override
   {
      if (PlatformAssert::installed() == this)
         PlatformAssert::uninstall();
   }

   bool process(Type type, const char *fileName, U32 line, const char *message) override
   {
      char text[2048];
      formatAssertLine(text, sizeof(text), type, fileName, line, message);
      lastLine = text;
      lastType = type;
      count++;
      return false;
   }

   int count = 0;
   Type lastType = Unknown;
   std::string lastLine;
};
