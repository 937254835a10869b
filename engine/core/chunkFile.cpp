/*
 * Saves a tree of chunk objects as depth-first records and rebuilds the tree from them. To save,
 * each chunk fills the shared data stream, its record is written, and its children follow
 * recursively. To load, loadInner reads a record, creates its chunk by four-letter code, registers
 * it and then attaches the children it reads. Both streams used for saving are static, so a
 * chunk's writeData must not start another save.
 */
#include "core/chunkFile.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/crc.h"
#include "core/fileReplacement.h"
#include "core/fileStream.h"
#include "core/simChunk.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   // One pair serves every save: record headers and record data.
   InfiniteBitStream &headerStream()
   {
      static InfiniteBitStream stream;
      return stream;
   }

   InfiniteBitStream &dataStream()
   {
      static InfiniteBitStream stream;
      return stream;
   }

   U32 bytesLeft(Stream &stream)
   {
      const U32 size = stream.getSize();
      const U32 position = stream.getPosition();
      // A position past the end gives 0, where the plain subtraction would wrap to a huge count
      // and let a damaged length pass.
      return position < size ? size - position : 0;
   }

   // Writes H, the header bytes and the data bytes of one record.
   void writeRecord(Stream &stream, U32 version, const U8 *data, U32 dataLength, const char *fourCCText,
                    U32 childCount)
   {
      InfiniteBitStream &header = headerStream();
      header.setPosition(0);
      header.writeVarUInt(version);
      header.writeVarUInt(dataLength);
      header.writeText(fourCCText, 4);
      header.writeVarUInt(childCount);
      const U32 crc = crc32OfBuffer(data, dataLength);
      header.writeBytes(sizeof(crc), &crc);
      // Rounds up to whole bytes: 61 bits give (61 + 7) >> 3 = 8 bytes with 3 spare bits, and 0xFF
      // >> 3 = 0x1F keeps the low 5 bits of the last byte.
      const U32 headerBytes = U32(header.getBitPosition() + 7) >> 3;
      // Bits of the last byte beyond the CRC stay 0.
      const S32 spareBits = S32(headerBytes * 8) - header.getBitPosition();
      if (spareBits)
      {
         // The buffer is reused from record to record, so these bits may still hold part of an
         // earlier header.
         U8 *last = header.getBuffer() + headerBytes - 1;
         *last &= U8(0xFF >> spareBits);
      }
      stream.write(U8(headerBytes));
      stream.writeBytes(headerBytes, header.getBuffer());
      if (dataLength)
         stream.writeBytes(dataLength, data);
   }
}

ChunkFile::ChunkFile()
{
}

SimChunk *ChunkFile::getRoot() const
{
   return mRoot.get();
}

void ChunkFile::setRoot(SimChunk *root)
{
   mRoot = root;
}

//-----------------------------------------------------------------------------
// Saving

bool ChunkFile::save(const char *path)
{
   // Written beside the old file, which the new one replaces only once
   // complete: a save that fails part way (a full disk) keeps the old one.
   dataStream().setPosition(0);
   FileReplacement file;
   if (!::ResourceManager || !file.open(path))
   {
      Con::printError("ChunkFile::save - cannot open '%s' for write.", path);
      return false;
   }
   file.stream().write(U32(Magic));
   file.stream().write(U32(FileVersion));
   const bool written = mRoot && saveInner(file.stream(), mRoot);
   dataStream().setPosition(0);
   // The position must be 0 first, because the shrunk buffer keeps the bytes up to it plus two
   // growth steps. Memory taken for a large chunk is given back here.
   dataStream().shrinkToPosition();
   if (!written || !file.commit())
   {
      Con::printError("ChunkFile::save - could not write '%s' completely; the old file is kept.", path);
      return false;
   }
   return true;
}

bool ChunkFile::saveInner(Stream &stream, SimChunk *chunk)
{
   InfiniteBitStream &data = dataStream();
   data.setPosition(0);
   chunk->writeData(data);
   writeRecord(stream, chunk->recordVersion(), data.getBuffer(), data.getPosition(), chunk->recordFourCCText(),
               chunk->size());

   // This chunk's bytes are in the file by now, so the children may overwrite the shared data
   // stream.
   for (SimObject *child : *chunk)
   {
      if (SimChunk *childChunk = dynamic_cast<SimChunk *>(child))
      {
         saveInner(stream, childChunk);
         continue;
      }
      Con::printError("ChunkFile::saveInner - got unexpected class '%s' as child of object %d!", child->getClassName(),
                      S32(chunk->getId()));
      // The parent's header has already counted this child through size(), so an empty record must
      // take its place; otherwise the loader would take the next record in the file for the
      // missing child.
      writeRecord(stream, 0, nullptr, 0, "", 0);
   }
   return stream.getStatus() == Stream::Ok;
}

//-----------------------------------------------------------------------------
// Loading

bool ChunkFile::load(Stream &stream)
{
   U32 magic = 0, version = 0;
   stream.read(&magic);
   stream.read(&version);
   if (stream.getStatus() != Stream::Ok || magic != Magic)
   {
      Con::printError("ChunkFile::load - unexpected header value!");
      return false;
   }
   if (version < FileVersion)
   {
      Con::printError("ChunkFile::load - encountered file header version from the past!");
      return false;
   }
   if (version > FileVersion)
   {
      Con::printError("ChunkFile::load - encountered file header version from the future!");
      return false;
   }

   bool damaged = false;
   SimChunk *root = loadInner(stream, 0, &damaged);
   if (damaged)
      Con::printError("ChunkFile::load - damaged record; the load ends there.");
   // Damage below the root leaves root set, and load then returns true with the partial tree.
   if (!root)
      return false;
   mRoot = root;
   if (Sim::gChunkFileGroup)
      Sim::gChunkFileGroup->addObject(root);
   return true;
}

SimChunk *ChunkFile::loadInner(Stream &stream, U32 depth, bool *damaged)
{
   // The root has depth 0, so 255 is the deepest level accepted. Each level keeps at least 512
   // bytes of buffers on the call stack, which this bound limits.
   if (depth >= MaxDepth)
   {
      *damaged = true;
      return nullptr;
   }

   // The header: its length, then its fields from a bit stream.
   U8 headerBytes = 0;
   U8 header[256];
   if (!stream.read(&headerBytes) || headerBytes == 0 || headerBytes > bytesLeft(stream) ||
       !stream.readBytes(headerBytes, header) || stream.getStatus() != Stream::Ok)
   {
      *damaged = true;
      return nullptr;
   }
   // Limited to the header's bytes: a read past them yields 0 and sets the error flag, so the
   // fields are read unchecked and isValid is asked once below.
   BitStream headerStream(header, headerBytes);
   const U32 version = headerStream.readVarUInt();
   const U32 dataLength = headerStream.readVarUInt();
   char text[256];
   text[0] = 0;
   headerStream.readText(text);
   // Tested below only after dataLength, since the subtraction there would wrap if the data were
   // longer than the rest of the file. With 100 bytes left and 40 of data, at most (100 - 40) / 2
   // = 30 children pass.
   const U32 childCount = headerStream.readVarUInt();
   U32 crc = 0;
   headerStream.readBytes(sizeof(crc), &crc);
   // Every child needs at least two bytes (its header length and a header).
   if (!headerStream.isValid() || strLength(text) > 4 || dataLength > bytesLeft(stream) ||
       childCount > (bytesLeft(stream) - dataLength) / 2)
   {
      *damaged = true;
      return nullptr;
   }
   const U32 fourCC = SimChunk::fourCCFromText(text);

   SimChunk *chunk = SimChunk::createChunkFromFourCC(fourCC);
   if (chunk->highestVersion() < version)
   {
      Con::printWarning("ChunkFile::loadInner - found a '%s' chunk with version %d; highest supported version is %d. "
                        "Treating as unknown chunk...",
                        text, S32(version), S32(chunk->highestVersion()));
      delete chunk;
      chunk = new UnknownChunk;
   }

   U8 *data = static_cast<U8 *>(memoryAlloc(dataLength, true));
   if (dataLength && (!stream.readBytes(dataLength, data) || stream.getStatus() != Stream::Ok))
   {
      memoryFree(data);
      delete chunk;
      *damaged = true;
      return nullptr;
   }
   BitStream dataBits(data, S32(dataLength));
   // The buffer is freed right after this call, so a chunk must copy whatever it keeps. The CRC is
   // handed on unchecked.
   chunk->readData(dataBits, dataLength, version, crc, fourCC);
   memoryFree(data);

   if (!chunk->registerObject())
   {
      delete chunk;
      *damaged = true;
      return nullptr;
   }

   // A sibling is found only by reading the one before it to its end, so after damage its position
   // is unknown and the loop stops.
   for (U32 i = 0; i < childCount && !*damaged; i++)
   {
      // Damage further down can set the flag and still return a child, which is attached with what
      // it has.
      SimChunk *child = loadInner(stream, depth + 1, damaged);
      if (child)
         chunk->addObject(child);
   }
   return chunk;
}

ResourceInstance *ChunkFile::createFromStream(Stream &stream)
{
   ChunkFile *file = new ChunkFile;
   if (file->load(stream))
      return file;
   delete file;
   return nullptr;
}

//-----------------------------------------------------------------------------
// Script functions

ConsoleFunction(loadChunkFile, S32, 2, 2, "(Filename file)Read a chunk hierarchy from a file.")
{
   ResourceObject *object = ::ResourceManager ? ::ResourceManager->load(argv[1]) : nullptr;
   if (!object || !object->instance)
   {
      Con::printError("loadChunkFile - failed to open '%s'", argv[1]);
      return 0;
   }
   // A cached file whose root was deleted meanwhile has nothing to give.
   SimChunk *root = static_cast<ChunkFile *>(object->instance)->getRoot();
   // Read before unlock, while the lock still holds the instance.
   const S32 id = root ? S32(root->getId()) : 0;
   ::ResourceManager->unlock(object);
   return id;
}

ConsoleFunction(saveChunkFile, bool, 3, 3, "(SimChunk chunk, Filename file)Write a chunk hierarchy to a file.")
{
   SimChunk *root = dynamic_cast<SimChunk *>(Sim::findObject(argv[1]));
   if (!root)
   {
      Con::printError("writeChunkFile - Unable to locate root chunk '%s'", argv[1]);
      return false;
   }
   ChunkFile file;
   file.setRoot(root);
   if (!file.save(argv[2]))
   {
      Con::printError("writeChunkFile - Failed to save '%s' to '%s'", argv[1], argv[2]);
      return false;
   }
   return true;
}
