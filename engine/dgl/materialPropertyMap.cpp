// The material property table and addMaterialMapping.
#include "dgl/materialPropertyMap.h"

#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

// Turns lists of script words into entries of a material property table and finds them again.
// addMaterialMapping looks up the map object and passes its arguments to addMapping, which picks a
// new or existing entry and parses each prefixed word into it. Material names are interned, so
// indexOf can compare pointers while it walks the vector from the start.
ImplementConsoleClass(MaterialPropertyMap);

namespace
{
   enum
   {
      WordBytes = 1024,
      // Three colour components shared by both colours, then one alpha for each.
      ColorNumbers = 5,
   };

   // The text after a parameter's prefix with its leading spaces and tabs
   // skipped; null when the word does not start with the prefix.
   const char *valueAfter(const char *word, const char *prefix)
   {
      // The prefix is matched without regard to case, so "Detail: rock" gives "rock" for
      // "detail:".
      const dsize_t length = strLength(prefix);
      if (strCompareNNoCase(word, prefix, length) != 0)
         return nullptr;
      const char *value = word + length;
      while (*value == ' ' || *value == '\t')
         value++;
      return value;
   }
}

MaterialPropertyMap::MaterialPropertyMap() {}

MaterialPropertyMap::~MaterialPropertyMap() {}

bool MaterialPropertyMap::addMapping(S32 count, const char **words)
{
   // A call without a material name changes nothing and still counts as success.
   if (count < 1 || !words[0])
      return true;
   const InternedString name = StringTable->insert(words[0]);
   const S32 existing = indexOf(name);
   MapEntry *entry;
   if (existing >= 0)
   {
      Con::printWarning("Warning, overwriting material properties for: %s", name);
      entry = &mEntries[U32(existing)];
   }
   else
   {
      mEntries.pushBack(MapEntry());
      // The pointer is taken after pushBack, because growing the vector can move its entries.
      entry = &mEntries[mEntries.size() - 1];
   }
   entry->name = name;
   entry->detailMapName = nullptr;
   entry->environMapName = nullptr;
   entry->reserved[0] = entry->reserved[1] = 0;

   for (S32 i = 1; i < count; i++)
   {
      // A null word becomes an empty one, which matches no prefix and is passed over without a
      // warning.
      const char *word = words[i] ? words[i] : "";
      if (const char *value = valueAfter(word, "detail:"))
         entry->detailMapName = StringTable->insert(value);
      else if (const char *value = valueAfter(word, "environment:"))
      {
         // The map's name runs to the next space; the strength follows it.
         char mapName[WordBytes];
         // "environment: sky 0.4" gives the map name "sky" and the strength 0.4; without a space
         // the strength is 0.
         const char *space = strFindChar(value, ' ');
         dsize_t length = space ? dsize_t(space - value) : strLength(value);
         // A longer name is cut to 1023 bytes to leave room for the terminator.
         if (length >= sizeof(mapName))
            length = sizeof(mapName) - 1;
         memCopy(mapName, value, length);
         mapName[length] = 0;
         entry->environMapName = StringTable->insert(mapName);
         entry->environStrength = space ? strToFloat(space + 1) : 0.0f;
      }
      else if (const char *value = valueAfter(word, "color:"))
      {
         F32 numbers[ColorNumbers] = {0, 0, 0, 0, 0};
         char text[WordBytes];
         // The pieces are cut from a local copy, so the caller's word stays whole. The last byte
         // is set by hand, so even a text that fills the buffer is terminated.
         strCopyN(text, value, sizeof(text) - 1);
         text[sizeof(text) - 1] = 0;
         U32 found = 0;
         // Missing numbers stay 0 and those after the fifth are ignored.
         for (char *piece = strTokenize(text, " "); piece && found < ColorNumbers; piece = strTokenize(nullptr, " "))
            numbers[found++] = strToFloat(piece);
         // "color: 1 0 0 0.2 0.8" makes both colours red, the first with alpha 0.2 and the second
         // with alpha 0.8.
         entry->color[0].set(numbers[0], numbers[1], numbers[2], numbers[3]);
         entry->color[1].set(numbers[0], numbers[1], numbers[2], numbers[4]);
      }
      else if (const char *value = valueAfter(word, "sound:"))
         entry->sound = strToInt(value);
      else if (*word)
         Con::printWarning("Warning, misunderstood material parameter: %s in materialEntry %s", word, name);
   }
   return true;
}

S32 MaterialPropertyMap::indexOf(const char *name) const
{
   if (!name)
      return -1;
   const InternedString interned = StringTable->insert(name);
   for (U32 i = 0; i < mEntries.size(); i++)
      if (mEntries[i].name == interned)
         return S32(i);
   return -1;
}

const MaterialPropertyMap::MapEntry *MaterialPropertyMap::findEntry(const char *name) const
{
   const S32 index = indexOf(name);
   return index < 0 ? nullptr : &mEntries[U32(index)];
}

const MaterialPropertyMap::MapEntry *MaterialPropertyMap::entryAt(S32 index) const
{
   // The sign is tested before the cast, so the -1 that indexOf gives for an unknown name can be
   // passed in and yields null.
   return index < 0 || U32(index) >= mEntries.size() ? nullptr : &mEntries[U32(index)];
}

ConsoleFunction(addMaterialMapping, bool, 2, 99,
                "(string matName, ...) Set up a material mapping. See MaterialPropertyMap for details.")
{
   // The cast gives null both when no object has this name and when the object is of another
   // class.
   MaterialPropertyMap *map = dynamic_cast<MaterialPropertyMap *>(Sim::findObject("MaterialPropertyMap"));
   if (!map)
   {
      Con::printError("Error, cannot find the global material map object");
      return false;
   }
   // argv[0] is the function's own name; the material name follows it and becomes words[0].
   return map->addMapping(argc - 1, argv + 1);
}
