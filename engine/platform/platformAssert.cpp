// The assertion entry and the default handler.
#include "platform/platformAssert.h"
#include "platform/platformProcess.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstdlib>

namespace
{
   PlatformAssert *installedHandler = nullptr;
   const AssertConsole *assertConsole = nullptr;

   const char *const TypeNames[] = { "Unknown", "Fatal-ISV", "Fatal", "Warning" };

   bool consoleActive()
   {
      return assertConsole && assertConsole->isActive && assertConsole->isActive();
   }

   // The file's path inside the source tree. The build maps the tree's own
   // folder away; a compiler cache may still hand the compiler paths relative
   // to the build folder ("../engine/..."), whose leading steps go too.
   const char *treePath(const char *fileName)
   {
      if (!fileName)
         return "";
      while (fileName[0] == '.' && (fileName[1] == '/' || (fileName[1] == '.' && fileName[2] == '/')))
         fileName += fileName[1] == '/' ? 2 : 3;
      return fileName;
   }

}

bool PlatformAssert::haveInteractiveUser()
{
   const char *ci = std::getenv("CI");
   if (ci && strCompareNoCase(ci, "true") == 0)
      return false;
   const char *display = std::getenv("DISPLAY");
   const char *wayland = std::getenv("WAYLAND_DISPLAY");
   return (display && *display) || (wayland && *wayland);
}

PlatformAssert::PlatformAssert()
   : mProcessing(false)
{
}

PlatformAssert::~PlatformAssert()
{
}

const char *PlatformAssert::typeName(Type type)
{
   U32 index = U32(type);
   return index < sizeof(TypeNames) / sizeof(TypeNames[0]) ? TypeNames[index] : TypeNames[0];
}

void PlatformAssert::formatAssertLine(char *buffer, U32 size, Type type, const char *fileName, U32 line,
                                      const char *message)
{
   strFormat(buffer, size, "%s: (%s @ %ld) %s", typeName(type), fileName ? fileName : "",
             long(line), message ? message : "");
}

bool PlatformAssert::displayMessageBox(const char *title, const char *message, bool retry)
{
   if (!haveInteractiveUser())
   {
      // Nobody can answer a box: the assertion line goes to standard error.
      std::fflush(stdout);
      std::fprintf(stderr, "%s %s\n", title, message);
      std::fflush(stderr);
      return false;
   }
   if (retry)
      return Platform::alertRetry(title, message);
   Platform::alertOK(title, message);
   return false;
}

void PlatformAssert::terminate()
{
   std::fflush(stdout);
   std::fflush(stderr);
   std::exit(1);
}

bool PlatformAssert::process(Type type, const char *fileName, U32 line, const char *message)
{
   if (mProcessing)
      Platform::debugBreak();
   mProcessing = true;

   char text[2048];
   formatAssertLine(text, sizeof(text), type, fileName, line, message);

   if (type == Warning)
   {
      // A warning is only a log line; the program goes on without a break.
      if (consoleActive() && assertConsole->printWarning)
         assertConsole->printWarning(text);
      mProcessing = false;
      return false;
   }

   if (consoleActive() && assertConsole->printError)
      assertConsole->printError(text);

   if (assertConsole && assertConsole->assertsDisabled && assertConsole->assertsDisabled())
   {
      std::fprintf(stderr, "%s\n", text);
      terminate();
   }

   char title[2048];
   strFormat(title, sizeof(title), "%s: (%s @ %ld)", typeName(type), fileName ? fileName : "", long(line));
   if (displayMessageBox(title, message ? message : "", type == Fatal))
      Platform::debugBreak();
   else
      terminate();

   mProcessing = false;
   return true;
}

void PlatformAssert::create(PlatformAssert *handler)
{
   if (installedHandler)
   {
      // Only the first handler is kept; a second one is the caller's to free.
      return;
   }
   installedHandler = handler ? handler : new PlatformAssert;
}

void PlatformAssert::destroy()
{
   delete installedHandler;
   installedHandler = nullptr;
}

PlatformAssert *PlatformAssert::installed()
{
   return installedHandler;
}

void PlatformAssert::uninstall()
{
   installedHandler = nullptr;
}

bool PlatformAssert::processAssert(Type type, const char *fileName, U32 line, const char *message)
{
   fileName = treePath(fileName);
   if (installedHandler)
      return installedHandler->process(type, fileName, line, message);

   std::printf("\n%s: (%s @ %ld) %s\n", typeName(type), fileName ? fileName : "", long(line),
               message ? message : "");
   std::fflush(stdout);
   return true;
}

bool PlatformAssert::isProcessingAssert()
{
   return installedHandler && installedHandler->mProcessing;
}

void PlatformAssert::setConsole(const AssertConsole *console)
{
   assertConsole = console;
}
