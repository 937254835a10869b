// The script functions of the audio driver.
#include "audio/audioBuffer.h"
#include "audio/audioDevice.h"
#include "console/consoleRegistration.h"

ConsoleFunctionGroupBegin(Audio, "Functions dealing with the OpenAL audio layer.");

ConsoleFunction(OpenALInitDriver, bool, 1, 1,
                "Initializes the OpenAL driver.\n\n@note You must call this before any sounds will work!")
{
   if (!alxOpenDevice())
      return false;
   AudioBuffer::registerFileTypes();
   return true;
}

ConsoleFunction(OpenALShutdownDriver, void, 1, 1, "OpenALShutdownDriver()")
{
   alxCloseDevice();
}

ConsoleFunctionGroupEnd(Audio);
