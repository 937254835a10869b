/*
 * Keeps a fixed table of create functions, matched by index to the list of start-up extensions.
 * Registration records fill it while static objects are built, when no resource manager need exist
 * yet; registerAll later hands the filled slots to the global manager. A slot filled after that
 * reaches the manager only if registerAll runs again.
 */
#include "core/resourceLoaders.h"

#include "platform/platformAssert.h"
#include "platform/platformString.h"

namespace ResourceLoaders
{
   const char *const StartupExtensions[SlotCount] = {
      ".jpg", ".png", ".gif", ".dbm", ".bmp", ".bm8", ".uft", ".dif", ".ter", ".dts", ".dml", ".map",
   };

   namespace
   {
      // Filled at static initialisation: constant-initialised, so it is
      // ready before any registration record runs.
      ResourceCreateFunction gSlots[SlotCount] = {};

      // A null extension matches no slot and gives -1, which both callers test before indexing.
      S32 slotOf(const char *extension)
      {
         for (U32 i = 0; i < SlotCount; i++)
            if (extension && strCompare(StartupExtensions[i], extension) == 0)
               return S32(i);
         return -1;
      }
   }

   bool setCreateFunction(const char *extension, ResourceCreateFunction function)
   {
      const S32 slot = slotOf(extension);
      if (slot < 0)
         return false;
      // A later call for the same extension replaces the earlier function.
      gSlots[slot] = function;
      return true;
   }

   ResourceCreateFunction getCreateFunction(const char *extension)
   {
      const S32 slot = slotOf(extension);
      return slot < 0 ? nullptr : gSlots[slot];
   }

   void registerAll()
   {
      AssertFatal(::ResourceManager, "ResourceLoaders::registerAll - no resource manager");
      if (!::ResourceManager)
         return;
      for (U32 i = 0; i < SlotCount; i++)
         if (gSlots[i])
            ::ResourceManager->addCreateFunction(StartupExtensions[i], gSlots[i]);
   }
}

ResourceLoaderRegistration::ResourceLoaderRegistration(const char *extension, ResourceCreateFunction function)
{
   const bool known = ResourceLoaders::setCreateFunction(extension, function);
   AssertFatal(known, "ResourceLoaderRegistration: no start-up slot for this extension");
   (void)known;
}
