// The loaders that library start-up hands to the resource manager: one slot
// per file extension, in start-up order.
//
// The subsystem that reads a format fills its slot at static initialisation
// with a ResourceLoaderRegistration record next to its create function:
//
//    static ResourceLoaderRegistration gPngLoader(".png", createPngBitmap);
//
// registerAll, called by ResourceManager::createGlobal at library start-up,
// registers every filled slot in the order of StartupExtensions; an empty
// slot registers nothing, so a name with that extension loads nothing.
#pragma once
#include "core/resManager.h"
#include "platform/types.h"

namespace ResourceLoaders
{
   enum
   {
      SlotCount = 12
   };

   // ".jpg", ".png", ".gif", ".dbm", ".bmp", ".bm8", ".uft" (bitmaps and font
   // caches), ".dif" (interiors), ".ter" (terrains), ".dts" (shapes), ".dml"
   // (material lists), ".map" (map files).
   extern const char *const StartupExtensions[SlotCount];

   // Fills the slot of the extension (exact, with its dot); false when the
   // extension has no slot.
   bool setCreateFunction(const char *extension, ResourceCreateFunction function);
   ResourceCreateFunction getCreateFunction(const char *extension);

   // Registers every filled slot with the global resource manager.
   void registerAll();
}

class ResourceLoaderRegistration
{
public:
   ResourceLoaderRegistration(const char *extension, ResourceCreateFunction function);
};
