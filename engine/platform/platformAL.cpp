// The OpenAL binding's pointers, their defaults and the load that binds them.
#include "platform/platformAL.h"
#include "console/console.h"

namespace
{
   // One default per entry, taking the entry's arguments and returning what
   // an absent library should answer.
#define AL_ENTRY(result, name, parameters, fallback) \
   result default_##name parameters                  \
   {                                                 \
      return fallback;                               \
   }
#define AL_VOID_ENTRY(name, parameters) \
   void default_##name parameters       \
   {                                    \
   }
#include "platform/alEntries.h"
#undef AL_ENTRY
#undef AL_VOID_ENTRY

   struct Entry
   {
      const char *name;
      void **pointer;
      void *fallback;
   };

   // Declared ahead because the table needs the addresses of the global pointers, which are
   // defined further down.
   Entry *entries();

   const OpenALBinding::Library *currentLibrary = nullptr;
   void *libraryHandle = nullptr;

   // Resolved on each call, so an open handle is closed through whichever library is current then;
   // call setLibrary while nothing is loaded.
   const OpenALBinding::Library &library()
   {
      return currentLibrary ? *currentLibrary : OpenALBinding::platformLibrary();
   }

   bool bindAll()
   {
      bool all = true;
      Entry *table = entries();
      for (U32 i = 0; i < OpenALBinding::EntryCount; i++)
      {
         void *address = library().lookUp(libraryHandle, table[i].name);
         *table[i].pointer = address;
         // The loop goes on after a miss so that each absent entry is reported. The null just
         // stored stays until load calls unload, which puts the defaults back.
         if (!address)
         {
            Con::printError(" Missing OpenAL function '%s'", table[i].name);
            all = false;
         }
      }
      return all;
   }
}

// The pointers start at their defaults, so calls made before any load already have a target.
#define AL_ENTRY(result, name, parameters, fallback) result(*name) parameters = default_##name;
#define AL_VOID_ENTRY(name, parameters) void(*name) parameters = default_##name;
#include "platform/alEntries.h"
#undef AL_ENTRY
#undef AL_VOID_ENTRY

namespace
{
   Entry *entries()
   {
// The casts let entries of different signatures share one table, and the stringised name is the
// key for lookUp.
#define AL_ENTRY(result, name, parameters, fallback) \
   {#name, reinterpret_cast<void **>(&name), reinterpret_cast<void *>(&default_##name)},
#define AL_VOID_ENTRY(name, parameters) \
   {#name, reinterpret_cast<void **>(&name), reinterpret_cast<void *>(&default_##name)},
      static Entry table[] = {
#include "platform/alEntries.h"
      };
#undef AL_ENTRY
#undef AL_VOID_ENTRY
      // The loops run to EntryCount, so a list of any other length must not compile.
      static_assert(sizeof(table) / sizeof(table[0]) == OpenALBinding::EntryCount, "63 OpenAL entries");
      return table;
   }
}

void OpenALBinding::setLibrary(const Library *replacement)
{
   currentLibrary = replacement;
}

bool OpenALBinding::load()
{
   unload();
   libraryHandle = library().open();
   if (!libraryHandle)
      return false;
   if (bindAll())
      return true;
   // One missing entry rejects the whole library, so no null pointer is left among the bound ones.
   unload();
   return false;
}

void OpenALBinding::unload()
{
   if (libraryHandle)
      library().close(libraryHandle);
   // Cleared so that a second unload does not close the handle again.
   libraryHandle = nullptr;
   resetToDefaults();
}

bool OpenALBinding::isLoaded()
{
   return libraryHandle != nullptr;
}

void OpenALBinding::resetToDefaults()
{
   Entry *table = entries();
   for (U32 i = 0; i < EntryCount; i++)
      *table[i].pointer = table[i].fallback;
}

const char *OpenALBinding::entryName(U32 index)
{
   return index < EntryCount ? entries()[index].name : nullptr;
}
