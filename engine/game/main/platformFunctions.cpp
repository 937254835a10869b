// The script functions of the group "Platform".
#include "console/console.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "platform/gameInterface.h"
#include "platform/platformNet.h"
#include "platform/platformProcess.h"
#include "platform/platformTime.h"

#include <cstdlib>

ConsoleFunctionGroupBegin(Platform, "General platform functions.");

ConsoleFunction(lockMouse, void, 2, 2,
                "(bool isLocked)Lock the mouse (or not, depending on the argument's value) to the window.")
{
   Platform::setWindowLocked(strToBool(argv[1]));
}

ConsoleFunction(setNetPort, bool, 2, 2, "(int port)Set the network port for the game to use.")
{
   // atoi gives 0 for text that does not begin with a number, so "abc" reaches openPort as port 0.
   // The script receives openPort's result.
   return Net::openPort(atoi(argv[1]));
}

ConsoleFunction(saveJournal, void, 2, 2, "(string filename)Save the journal to the specified file.")
{
   // A journal is written like any other file a script names: never outside
   // the game's tree.
   if (!ResourceManager::isWritablePath(argv[1]))
   {
      // The refusal comes before recording starts. The function returns nothing, so a script sees
      // the refusal only in the console.
      Con::printError("saveJournal: '%s' is not a writable path; no journal is recorded.", argv[1]);
      return;
   }
   GameInterface::startJournalRecording(argv[1]);
}

ConsoleFunction(playJournal, void, 2, 3,
                "(string filename, bool break=false)Begin playback of a journal from a specified field, optionally "
                "breaking at the start.")
{
   // argc counts the function's own name, so more than 2 means the break argument was given. The
   // test must come first, because argv[2] is not there to read otherwise; leaving it out means no
   // break.
   GameInterface::startJournalPlayback(argv[1], argc > 2 && strToBool(argv[2]));
}

ConsoleFunction(getSimTime, S32, 1, 1,
                "Return the current sim time in milliseconds.\n\nSim time is time since the game started.")
{
   // The script value is signed and in milliseconds, so it can count up to 2147483647, about 24.8
   // days.
   return S32(Sim::getCurrentTime());
}

ConsoleFunction(getRealTime, S32, 1, 1,
                "Return the current real time in milliseconds.\n\nReal time is platform defined; typically time "
                "since the computer booted.")
{
   // This is the same clock that DemoView's orbit runs on, independent of the sim time above.
   return S32(Platform::getRealMilliseconds());
}

ConsoleFunctionGroupEnd(Platform);
