// Fuzzes the joystick device layer with any stream of kernel event records
// (whole or cut short), as an event device could deliver them.
#include "platform/gameInterface.h"
#include "platform/platformInput.h"

#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

namespace
{
   class DiscardingGame : public GameInterface
   {
   public:
      void postEvent(const GameEvent &) override {}
   };

   DInputDevice::ObjectInfo object(U16 engineType, U16 engineCode, U16 sourceCode, S32 minimum, S32 maximum)
   {
      DInputDevice::ObjectInfo info = {};
      info.engineType = engineType;
      info.engineCode = engineCode;
      info.sourceCode = sourceCode;
      info.minimum = minimum;
      info.maximum = maximum;
      info.lastHat = DInputDevice::HatCentred;
      return info;
   }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   static DiscardingGame game;
   if (size > 16384)
      return 0;
   int ends[2];
   if (pipe(ends) != 0)
      return 0;
   fcntl(ends[0], F_SETFL, O_NONBLOCK);
   fcntl(ends[1], F_SETPIPE_SZ, 65536);
   if (size && write(ends[1], data, size) != ssize_t(size))
   {
      close(ends[0]);
      close(ends[1]);
      return 0;
   }
   close(ends[1]);

   Vector<DInputDevice::ObjectInfo> objects;
   objects.pushBack(object(SI_XAXIS, 0, ABS_X, -32768, 32767));
   objects.pushBack(object(SI_SLIDER, 0, ABS_THROTTLE, 0, 0));
   objects.pushBack(object(ButtonObjectType, KEY_BUTTON0, BTN_TRIGGER, 0, 0));
   objects.pushBack(object(HatObjectType, 0, ABS_HAT0X, 0, 0));
   objects.pushBack(object(HatObjectType, 1, ABS_HAT1X, 0, 0));
   DInputDevice device("fuzz", ends[0], objects);
   device.acquire();
   device.process();
   return 0;
}
