/*
 * Turns four-byte chunk codes into objects and moves their data to and from streams.
 * initChunkMappings makes a trial object of each chunk class to learn its code and fills a shared
 * table, which createChunkFromFourCC searches, so the table must be filled first. A code without a
 * usable entry gives an UnknownChunk, which holds the raw bytes so that writeData can put them out
 * again.
 */
#include "core/simChunk.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "core/chunkFile.h"
#include "core/stream.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

ImplementConsoleClass(SimChunk);
ImplementConsoleClass(TextChunk);
ImplementConsoleClass(UnknownChunk);

namespace
{
   struct ChunkClassMapping
   {
      U32 fourCC;
      AbstractClassRep *rep;
   };

   // The list is built on first use, so it does not depend on the order in which static objects
   // are initialised.
   Vector<ChunkClassMapping> &mappings()
   {
      static Vector<ChunkClassMapping> list;
      return list;
   }

   char printable(U32 fourCC, U32 index)
   {
      const char letter = char((fourCC >> (index * 8)) & 0xFF);
      // Bytes from 128 up become '?' whether char is signed or not: as negative values they fail
      // the first test, as positive ones the second.
      return letter >= ' ' && letter < 127 ? letter : '?';
   }
}

//-----------------------------------------------------------------------------
// SimChunk

U32 SimChunk::fourCC() const
{
   return fourCCFromText("SCHK");
}

U32 SimChunk::highestVersion() const
{
   return 1;
}

// The base class has no data of its own, so reading consumes nothing and writing emits nothing.
void SimChunk::readData(Stream &, U32, U32, U32, U32)
{
}

void SimChunk::writeData(Stream &)
{
}

InternedString SimChunk::fourCCText() const
{
   return fourCCToText(fourCC());
}

// The first character goes into the lowest byte: "TEXT" gives 0x54584554. Text shorter than four
// characters leaves the upper bytes zero, and null gives 0.
U32 SimChunk::fourCCFromText(const char *text)
{
   U32 value = 0;
   // The U8 cast keeps a character above 127 from spreading its sign bit over the other bytes.
   for (U32 i = 0; i < 4 && text && text[i]; i++)
      value |= U32(U8(text[i])) << (i * 8);
   return value;
}

// The reverse of fourCCFromText. A zero byte ends the text early, so 0x4241 gives "AB".
InternedString SimChunk::fourCCToText(U32 fourCC)
{
   char text[5];
   for (U32 i = 0; i < 4; i++)
      text[i] = char((fourCC >> (i * 8)) & 0xFF);
   text[4] = 0;
   return StringTable->insert(text, true);
}

// The caller gets a new object, never null. When two classes share a code, the one listed first is
// tried first.
SimChunk *SimChunk::createChunkFromFourCC(U32 fourCC)
{
   for (const ChunkClassMapping &mapping : mappings())
   {
      if (mapping.fourCC != fourCC)
         continue;
      if (SimChunk *chunk = dynamic_cast<SimChunk *>(mapping.rep->create()))
         return chunk;
   }
   Con::printWarning("SimChunk::createChunkFromFourCC - encountered unknown fourCC '%c%c%c%c'", printable(fourCC, 0),
                     printable(fourCC, 1), printable(fourCC, 2), printable(fourCC, 3));
   return new UnknownChunk;
}

void SimChunk::initChunkMappings()
{
   Con::printNormal("Initializing chunk mappings...");
   // Emptied first, so that a repeated call rebuilds the table instead of doubling it.
   mappings().clear();
   // Only classes below SimChunk are made: an instance of any other class
   // could not be a chunk, and its constructor need not run here.
   AbstractClassRep *chunkRep = getStaticClassRep();
   for (AbstractClassRep *rep = AbstractClassRep::getClassList(); rep; rep = rep->getNextClass())
   {
      if (!rep->isClass(chunkRep))
         continue;
      // The code comes from a virtual method, so an object is needed to ask for it. It is deleted
      // below; the table keeps only the class's rep.
      ConsoleObject *object = rep->create();
      if (SimChunk *chunk = dynamic_cast<SimChunk *>(object))
      {
         Con::printNormal("   o '%s' maps to %s", chunk->fourCCText(), rep->getClassName());
         mappings().pushBack({chunk->fourCC(), rep});
      }
      delete object;
   }
   if (::ResourceManager)
      ::ResourceManager->addCreateFunction(".chunk", ChunkFile::createFromStream);
}

//-----------------------------------------------------------------------------
// TextChunk

TextChunk::TextChunk() : mText(StringTable->insert(""))
{
}

void TextChunk::declareFields()
{
   Parent::declareFields();
   addField("textData", TypeString, FieldOffset(mText, TextChunk));
}

U32 TextChunk::fourCC() const
{
   return fourCCFromText("TEXT");
}

void TextChunk::setText(const char *text)
{
   mText = StringTable->insert(text ? text : "");
}

// Version 1 holds one interned string, version 2 a limit followed by large text. Any other version
// leaves the present text as it is.
void TextChunk::readData(Stream &stream, U32 length, U32 version, U32, U32)
{
   if (version == 1)
   {
      mText = stream.readInternedString();
   }
   else if (version == 2)
   {
      // The limit must leave room for itself and the text's own length.
      U32 limit = 0;
      stream.read(&limit);
      // Testing length < 8 first keeps length - 8 from wrapping. A length of 13 allows a limit of
      // at most 5, and the bound also keeps limit + 1 below from overflowing.
      if (stream.getStatus() != Stream::Ok || length < 8 || limit > length - 8)
      {
         Con::printError("TextChunk::readData - damaged text data.");
         return;
      }
      char *buffer = static_cast<char *>(memoryAlloc(limit + 1, true));
      buffer[0] = 0;
      stream.readLargeText(limit, buffer);
      // EndOfStream counts as success because the text may end on the stream's last byte.
      if (stream.getStatus() == Stream::Ok || stream.getStatus() == Stream::EndOfStream)
         mText = StringTable->insert(buffer);
      else
         Con::printError("TextChunk::readData - damaged text data.");
      memoryFree(buffer);
   }
}

// Writes the layout that readData reads as version 2, with the text's exact length as the limit.
void TextChunk::writeData(Stream &stream)
{
   const U32 length = U32(strLength(mText));
   stream.write(length);
   stream.writeLargeText(length, mText);
}

//-----------------------------------------------------------------------------
// UnknownChunk

UnknownChunk::UnknownChunk()
   : mStoredFourCC(SimChunk::fourCC()), mStoredText(SimChunk::fourCCText()), mStoredVersion(SimChunk::highestVersion()),
     mStoredCrc(0), mDataLength(0), mData(nullptr)
{
}

UnknownChunk::~UnknownChunk()
{
   memoryFree(mData);
}

void UnknownChunk::readData(Stream &stream, U32 length, U32 version, U32 crc, U32 fourCC)
{
   memoryFree(mData);
   mData = static_cast<U8 *>(memoryAlloc(length, true));
   mDataLength = length;
   // After a failed read the block is zeroed but keeps its length, so writeData still puts out as
   // many bytes as were announced.
   if (length && !stream.readBytes(length, mData))
      memSet(mData, 0, length);
   mStoredFourCC = fourCC;
   mStoredText = fourCCToText(fourCC);
   mStoredVersion = version;
   mStoredCrc = crc;
}

void UnknownChunk::writeData(Stream &stream)
{
   if (mDataLength)
      stream.writeBytes(mDataLength, mData);
}
