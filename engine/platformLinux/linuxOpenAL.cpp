// The OpenAL library of this platform: OpenAL Soft, opened with dlopen by
// its name "libopenal.so.1" and its entries looked up with dlsym. The library
// stays mapped after it is closed, so that the leak checker and its own
// threads' last code still find it.
#include "platform/platformAL.h"

#include <dlfcn.h>

namespace
{
   const char *const LibraryName = "libopenal.so.1";

   void *openLibrary()
   {
      return dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
   }

   void *lookUp(void *handle, const char *name)
   {
      return handle ? dlsym(handle, name) : nullptr;
   }

   void closeLibrary(void *handle)
   {
      dlclose(handle);
   }

   const OpenALBinding::Library openALSoft = {openLibrary, lookUp, closeLibrary};
}

const OpenALBinding::Library &OpenALBinding::platformLibrary()
{
   return openALSoft;
}
