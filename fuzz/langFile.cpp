// Arbitrary bytes read as a language file: the loader refuses a damaged file
// with no strings, never reads past the input, and every string it keeps
// came whole from the bytes (a length byte and that many bytes each).
#include "core/memStream.h"
#include "fuzzConsole.h"
#include "i18n/lang.h"
#include "platform/platformString.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
   FuzzConsole::start(FuzzConsole::ConsoleOnly);
   MemStream stream(U32(size), const_cast<uint8_t *>(data), true, false);
   LangFile file;
   const bool loaded = file.load(stream);
   if (!loaded && file.getNumStrings() != 0)
      abort();
   size_t used = 0;
   for (U32 i = 0; i < file.getNumStrings(); i++)
      used += 1 + strLength(file.getString(S32(i)));
   // Strings may hold a zero byte, which ends them early, so they can only
   // account for fewer bytes than the input, never more.
   if (used > size || file.getString(S32(file.getNumStrings())) != nullptr)
      abort();
   return 0;
}
