// Assertions: every failed engine assertion passes through one static entry.
//
// AssertFatal and AssertISV raise the kind Fatal-ISV: the line
// "Fatal-ISV: (file @ line) message" is logged, the installed handler tells
// the user where there is one, and the process ends with exit code 1.
// AssertWarn raises a Warning, which is logged and lets the program go on.
// A message built at run time uses formatTempString; it is only formatted
// when the condition fails.
//
// A handler object may be installed with PlatformAssert::create (tests install
// one that records the assertion and returns, so that code after a failed
// assertion must still be memory-safe: every site that guards a buffer keeps
// its own bounds check after the assertion).
//
// Until the console exists, the assertion line goes to standard error; the
// console fills in AssertConsole so that the line reaches the console too.
#pragma once
#include "platform/platformString.h"
#include "platform/types.h"

namespace Platform
{
   // Breaks into an attached debugger; without one the process stops with
   // exit code 1.
   void debugBreak();
}

// What the console offers the assertion handler. Any member may be null.
struct AssertConsole
{
   bool (*isActive)();
   // Print as a console warning / error of the assertion message type.
   void (*printWarning)(const char *text);
   void (*printError)(const char *text);
   // The value of "$FP::DisableAsserts".
   bool (*assertsDisabled)();
};

class PlatformAssert
{
public:
   enum Type
   {
      Unknown  = 0,
      FatalISV = 1,
      Fatal    = 2,
      Warning  = 3,
   };

   PlatformAssert();
   virtual ~PlatformAssert();

   // Shows a box with the title and message. With retry the user may choose
   // Retry (true) or Cancel (false); without, it returns false after OK.
   // Where there is no display or no user (and always under CI=true) nothing
   // is shown: the text goes to standard error and the result is false.
   virtual bool displayMessageBox(const char *title, const char *message, bool retry);

   // Handles one failed assertion; returns true when the caller should break
   // into the debugger.
   virtual bool process(Type type, const char *fileName, U32 line, const char *message);

   // Installs the handler (a new default one for null) when none is
   // installed; destroy deletes it.
   static void create(PlatformAssert *handler = nullptr);
   static void destroy();
   // The installed handler (or null); uninstall forgets it without deleting.
   static PlatformAssert *installed();
   static void uninstall();

   static bool processAssert(Type type, const char *fileName, U32 line, const char *message);
   static bool isProcessingAssert();

   static void setConsole(const AssertConsole *console);

   static const char *typeName(Type type);

   // True where a box can be answered: a display, and not under CI=true.
   static bool haveInteractiveUser();

   // Formats "%s: (%s @ %ld) %s" (kind name, file, line, message).
   static void formatAssertLine(char *buffer, U32 size, Type type, const char *fileName, U32 line, const char *message);

protected:
   bool mProcessing;

   // Ends the process with exit code 1.
   [[noreturn]] virtual void terminate();
};

#define AssertISV(condition, message)                                                              \
   do                                                                                              \
   {                                                                                               \
      if (!(condition) && PlatformAssert::processAssert(PlatformAssert::FatalISV, __FILE__,        \
                                                        __LINE__, message))                        \
         Platform::debugBreak();                                                                   \
   } while (0)

#define AssertFatal(condition, message) AssertISV(condition, message)

#define AssertWarn(condition, message)                                                             \
   do                                                                                              \
   {                                                                                               \
      if (!(condition) && PlatformAssert::processAssert(PlatformAssert::Warning, __FILE__,         \
                                                        __LINE__, message))                        \
         Platform::debugBreak();                                                                   \
   } while (0)
