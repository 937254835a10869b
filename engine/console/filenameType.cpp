// The file-name console type: names expanded relative to the running script
// ("~/" and "./") and interned.
#include "console/consoleTypes.h"
#include "core/stringTable.h"

namespace
{
   enum
   {
      FilenameSize = 1024,
   };
}

ConsolePrepType(TypeFilename, sizeof(const char *), "filename")

ConsoleGetType(TypeFilename)
{
   // A null pointer in the field reads as an empty text.
   return storedText(data);
}

// Expands argv[0] itself rather than relying on prepData. The interned text is stored because
// buffer ends with this call.
ConsoleSetType(TypeFilename)
{
   if (argc != 1)
   {
      Con::printNormal("(TypeFilename) Cannot set multiple args to a single filename.");
      return;
   }
   char buffer[FilenameSize];
   if (!Con::expandScriptFilename(buffer, sizeof(buffer), argv[0]))
   {
      Con::printWarning("(TypeFilename) illegal filename detected: %s", argv[0]);
      return;
   }
   *static_cast<const char **>(data) = StringTable->insert(buffer);
}

ConsolePrepData(TypeFilename)
{
   if (!Con::expandScriptFilename(buffer, bufferSize, data))
   {
      Con::printWarning("(TypeFilename) illegal filename detected: %s", data);
      // On failure the caller gets its own unexpanded text back, not buffer.
      return data;
   }
   return buffer;
}

