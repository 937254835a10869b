// Fuzzes the binding texts of action maps (device names and key texts with
// modifiers), which come from scripts and saved key-binding files.
#include "sim/actionMap.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   std::string text(reinterpret_cast<const char *>(data), size);
   size_t cut = text.find('\n');
   std::string device = cut == std::string::npos ? text : text.substr(0, cut);
   std::string key = cut == std::string::npos ? text : text.substr(cut + 1);

   U32 type = 0, instance = 0;
   ActionMap::getDeviceTypeAndInstance(device.c_str(), type, instance);
   EventDescriptor descriptor;
   if (ActionMap::createEventDescriptor(key.c_str(), &descriptor))
   {
      char name[32];
      ActionMap::getKeyString(descriptor.eventCode, name);
      ActionMap::buildModifierString(descriptor.flags);
   }
   return 0;
}
