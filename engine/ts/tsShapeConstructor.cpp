/*
 * Loads a base shape through the resource manager and imports into it the sequence files listed in
 * a fixed array of entries. The entries come from console fields or, on a receiver, from
 * unpackData, and must be in place before preload, which does the work. Progress is kept in two
 * places: flags for the entries in the datablock, valid for one shape object, and a done mark in
 * the shared shape, which lets a later preload of that shape return early.
 */
#include "ts/tsShapeConstructor.h"

#include "console/consoleTypes.h"
#include "core/bitStream.h"
#include "core/stream.h"
#include "platform/platformString.h"

#include <cstring>

ImplementDataBlockClass(TSShapeConstructor);

namespace
{
   const U32 MaxText = 255;

   // Where the file part of an entry ends: its first space or tab.
   U32 fileLength(const char *entry)
   {
      // Without a blank the length runs to the end of the string: "run.dsq" gives 7, and so does
      // "run.dsq sprint".
      return U32(strcspn(entry, " \t"));
   }

   // The name part of an entry: after the later of its first space and
   // first tab, blanks skipped; null when there is none.
   const char *namePart(const char *entry)
   {
      const char *space = strchr(entry, ' ');
      const char *tab = strchr(entry, '\t');
      // With a space after "a" and a tab after "b" in "a b c", the tab is the later cut, so the
      // name is "c".
      const char *cut = !space ? tab : !tab ? space : (space > tab ? space : tab);
      if (!cut)
         return nullptr;
      cut += strspn(cut, " \t");
      return *cut ? cut : nullptr;
   }

   void writeLimited(BitStream *stream, const char *text)
   {
      char buffer[MaxText + 1];
      strCopyN(buffer, text ? text : "", MaxText);
      buffer[MaxText] = 0;
      stream->writeText(buffer, MaxText);
   }
}

TSShapeConstructor::TSShapeConstructor() : mBaseShape(nullptr), mImportedInto(nullptr)
{
   for (U32 i = 0; i < MaxSequences; i++)
   {
      mSequence[i] = nullptr;
      mImported[i] = false;
   }
}

TSShapeConstructor::~TSShapeConstructor()
{
   mShape.unlock();
}

void TSShapeConstructor::declareFields()
{
   Parent::declareFields();
   beginFieldGroup("Media");
   addField("baseShape", TypeFilename, FieldOffset(mBaseShape, TSShapeConstructor));
   endFieldGroup("Media");
   beginFieldGroup("Sequences");
   static char names[MaxSequences][16];
   for (U32 i = 0; i < MaxSequences; i++)
   {
      strFormat(names[i], sizeof(names[i]), "sequence%u", i);
      addField(names[i], TypeFilename, S32(FieldOffset(mSequence, TSShapeConstructor) + i * sizeof(InternedString)));
   }
   endFieldGroup("Sequences");
}

void TSShapeConstructor::packData(BitStream *stream)
{
   Parent::packData(stream);
   writeLimited(stream, mBaseShape);
   U32 count = 0;
   for (InternedString entry : mSequence)
      if (entry && entry[0])
         count++;
   // Seven bits hold 0 to 127, exactly MaxSequences; a larger array needs a wider count here and
   // in unpackData.
   stream->writeUInt(count, 7);
   for (InternedString entry : mSequence)
      if (entry && entry[0])
         writeLimited(stream, entry);
}

void TSShapeConstructor::unpackData(BitStream *stream)
{
   Parent::unpackData(stream);
   char buffer[MaxText + 1];
   stream->readText(buffer);
   mBaseShape = StringTable->insert(buffer);
   const U32 count = stream->readUInt(7);
   // Slots past the count are cleared so that entries from an earlier use do not survive. Packing
   // closes gaps: entries 2 and 5 arrive as 0 and 1.
   for (U32 i = 0; i < MaxSequences; i++)
   {
      if (i < count)
      {
         stream->readText(buffer);
         mSequence[i] = StringTable->insert(buffer);
      }
      else
         mSequence[i] = nullptr;
   }
}

bool TSShapeConstructor::preload(bool server, char *errorText, U32 errorSize)
{
   if (!Parent::preload(server, errorText, errorSize))
      return false;
   // As for every shape a datablock loads: no resource manager, no shape.
   if (!::ResourceManager)
      return false;
   const char *base = mBaseShape ? mBaseShape : "";
   mShape = ResourceHandle<TSShape>(base);
   if (!mShape)
      return false;
   TSShape *shape = &*mShape;
   if (shape->constructorApplied)
      return true;
   // The flags hold only for the shape object they were set for, so a different one starts with
   // all of them off.
   if (mImportedInto != shape)
   {
      mImportedInto = shape;
      for (bool &imported : mImported)
         imported = false;
   }

   bool missing = false;
   for (U32 i = 0; i < MaxSequences; i++)
   {
      const char *entry = mSequence[i];
      if (!entry || !entry[0] || mImported[i])
         continue;
      char file[1024];
      const U32 length = fileLength(entry);
      strCopyN(file, entry, length < sizeof(file) ? length : sizeof(file) - 1);
      file[length < sizeof(file) ? length : sizeof(file) - 1] = 0;

      Stream *stream = ResourceManager->openStream(file);
      if (!stream || stream->getStatus() != Stream::Ok)
      {
         if (stream)
            ResourceManager->closeStream(stream);
         strFormat(errorText, errorSize, "Missing sequence %s for %s", entry, base);
         missing = true;
         continue;
      }
      const bool imported = shape->importSequences(*stream) && stream->getStatus() != Stream::IOError;
      ResourceManager->closeStream(stream);
      if (!imported)
      {
         strFormat(errorText, errorSize, "Load sequence %s failed for %s", entry, base);
         return false;
      }
      mImported[i] = true;

      if (const char *name = namePart(entry))
      {
         // A name the shape already has is reused, which keeps the name table free of a duplicate.
         S32 index = shape->findName(name);
         if (index < 0)
         {
            shape->names.pushBack(StringTable->insert(name));
            index = S32(shape->names.size()) - 1;
         }
         if (!shape->sequences.empty())
            shape->sequences.last().nameIndex = index;
      }
   }
   // The mark waits until no entry is missing; set earlier, it would make a retry return before
   // importing the rest.
   if (!missing)
      shape->constructorApplied = true;
   return !missing;
}
