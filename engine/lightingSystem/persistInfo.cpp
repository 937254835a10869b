// The lighting cache file, version 17. All integers are U32 little-endian.
//
//   | field       | content                                                 |
//   |-------------|---------------------------------------------------------|
//   | version     | 17; any other value refuses the file                    |
//   | chunk count | number of chunks; 0 refuses the file                    |
//   | chunks      | count times: chunk type (U32), then the chunk's body    |
//
// The first chunk is the mission chunk (type 0); every later one is an
// interior (1) or terrain (2) chunk.
//
// Mission chunk body: chunk CRC (17 XOR the server's mission CRC).
//
// Terrain chunk body: chunk CRC, then a PNG of 512 x 512 RGB pixels; pixel
// (x, y) holds texel y x 512 + x as (texel >> 11, (texel >> 6) & 31,
// (texel >> 1) & 31). A texel reads back as (c0 << 11 | c1 << 6 | c2 << 1 | 1).
//
// Interior chunk body:
//   | chunk CRC                                                            |
//   | light-map block size: bytes from after this word to the block's end  |
//   |   U32 detail-level count, that many U32 light-map counts             |
//   |   U32 count, that many U32 light-map indices                         |
//   |   U32 count, that many bitmaps: PNG (RGB), or ".dbm" when the        |
//   |   profile quality is not 0                                           |
//   | vertex block size: bytes from after this word to the block's end     |
//   |   raw deflate data of: U32 has-alarm-colours (0/1); U32 level count; |
//   |   that many U32 vertex-colour counts; per level its colours (4 bytes |
//   |   r g b a each) and, with alarm colours, a U32 "same" flag: 1 when   |
//   |   the level's alarm colours equal its normal ones (nothing follows), |
//   |   0 followed by the level's alarm colours                            |
#include "lightingSystem/persistInfo.h"

#include "core/memStream.h"
#include "core/resizeFilterStream.h"
#include "core/stream.h"
#include "dgl/gBitmap.h"

#include <cstring>
#include <zlib.h>

namespace
{
   enum
   {
      RawDeflateWindowBits = -15,
      InflatePiece = 64 * 1024,
      /// No interior stores this many bytes of vertex colours; a block that
      /// inflates past it is refused rather than held in memory.
      MaxVertexBlockBytes = 64u << 20,
   };

   U32 bytesLeft(const Stream &stream)
   {
      const U32 size = stream.getSize();
      const U32 position = stream.getPosition();
      return position < size ? size - position : 0;
   }

   /// A U32 count whose items of itemBytes each must fit in what is left.
   bool readCount(Stream &stream, U32 itemBytes, U32 &count)
   {
      if (!stream.read(&count))
         return false;
      return U64(count) * itemBytes <= bytesLeft(stream);
   }

   bool readU32Array(Stream &stream, std::vector<U32> &values)
   {
      U32 count = 0;
      if (!readCount(stream, 4, count))
         return false;
      values.resize(count);
      for (U32 &value : values)
         if (!stream.read(&value))
            return false;
      return true;
   }

   bool writeU32Array(Stream &stream, const std::vector<U32> &values)
   {
      bool ok = stream.write(U32(values.size()));
      for (U32 value : values)
         ok = ok && stream.write(value);
      return ok;
   }

   /// Raw deflate of the whole buffer.
   bool deflateBytes(const std::vector<U8> &input, std::vector<U8> &output)
   {
      z_stream z;
      memset(&z, 0, sizeof(z));
      if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, RawDeflateWindowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
         return false;
      output.resize(deflateBound(&z, uLong(input.size())));
      z.next_in = const_cast<Bytef *>(input.data());
      z.avail_in = uInt(input.size());
      z.next_out = output.data();
      z.avail_out = uInt(output.size());
      const int result = deflate(&z, Z_FINISH);
      output.resize(z.total_out);
      deflateEnd(&z);
      return result == Z_STREAM_END;
   }

   /// Raw inflate of a complete deflate stream; false for damaged data, data
   /// that ends early or output beyond MaxVertexBlockBytes.
   bool inflateBytes(const std::vector<U8> &input, std::vector<U8> &output)
   {
      z_stream z;
      memset(&z, 0, sizeof(z));
      if (inflateInit2(&z, RawDeflateWindowBits) != Z_OK)
         return false;
      z.next_in = const_cast<Bytef *>(input.data());
      z.avail_in = uInt(input.size());
      int result = Z_OK;
      while (result == Z_OK)
      {
         const size_t have = output.size();
         if (have >= MaxVertexBlockBytes)
            break;
         output.resize(have + InflatePiece);
         z.next_out = output.data() + have;
         z.avail_out = InflatePiece;
         result = inflate(&z, Z_NO_FLUSH);
         output.resize(have + InflatePiece - z.avail_out);
         if (result == Z_BUF_ERROR && z.avail_in == 0)
            break;
      }
      inflateEnd(&z);
      return result == Z_STREAM_END;
   }

   /// Writes a placeholder size word; finishBlock fills it with the bytes
   /// written after it.
   bool startBlock(Stream &stream, U32 &sizeWord)
   {
      sizeWord = stream.getPosition();
      return stream.write(U32(0));
   }

   bool finishBlock(Stream &stream, U32 sizeWord)
   {
      const U32 end = stream.getPosition();
      return stream.setPosition(sizeWord) && stream.write(U32(end - sizeWord - 4)) && stream.setPosition(end);
   }

   bool writeColor(std::vector<U8> &bytes, const ColorI &colour)
   {
      bytes.push_back(colour.red);
      bytes.push_back(colour.green);
      bytes.push_back(colour.blue);
      bytes.push_back(colour.alpha);
      return true;
   }

   void writeWord(std::vector<U8> &bytes, U32 value)
   {
      for (U32 shift = 0; shift < 32; shift += 8)
         bytes.push_back(U8(value >> shift));
   }
}

//-----------------------------------------------------------------------------
// Chunks

bool PersistInfo::PersistChunk::read(Stream &stream, const Options &)
{
   return stream.read(&chunkCRC);
}

bool PersistInfo::PersistChunk::write(Stream &stream, const Options &) const
{
   return stream.write(chunkCRC);
}

PersistInfo::InteriorChunk::~InteriorChunk()
{
   for (GBitmap *bitmap : lightmaps)
      delete bitmap;
}

bool PersistInfo::InteriorChunk::read(Stream &stream, const Options &options)
{
   if (!PersistChunk::read(stream, options))
      return false;

   U32 blockSize = 0;
   if (!stream.read(&blockSize) || blockSize > bytesLeft(stream))
      return false;
   const U32 blockStart = stream.getPosition();
   if (!options.vertexLighting)
   {
      ResizeFilterStream block;
      block.attach(&stream);
      if (blockSize > 0 && !block.setWindow(blockStart, blockSize))
         return false;
      if (blockSize == 0 || !readLightmaps(block, options))
         return false;
   }
   if (!stream.setPosition(blockStart + blockSize))
      return false;

   U32 vertexSize = 0;
   if (!stream.read(&vertexSize) || vertexSize > bytesLeft(stream))
      return false;
   std::vector<U8> compressed(vertexSize);
   if (vertexSize && !stream.readBytes(vertexSize, compressed.data()))
      return false;
   std::vector<U8> bytes;
   return inflateBytes(compressed, bytes) && readVertexColors(bytes);
}

bool PersistInfo::InteriorChunk::readLightmaps(Stream &block, const Options &options)
{
   if (!readU32Array(block, lightmapCounts) || !readU32Array(block, lightmapIndices))
      return false;
   U32 count = 0;
   if (!readCount(block, 1, count))
      return false;
   for (U32 i = 0; i < count; i++)
   {
      GBitmap *bitmap = new GBitmap;
      lightmaps.push_back(bitmap);
      if (!(options.bitmapFiles ? bitmap->readDBM(block) : bitmap->readPNG(block)) ||
          bitmap->getFormat() != GBitmap::RGB)
         return false;
   }
   return true;
}

bool PersistInfo::InteriorChunk::readVertexColors(const std::vector<U8> &bytes)
{
   MemStream stream(U32(bytes.size()), const_cast<U8 *>(bytes.data()), true, false);
   U32 alarm = 0;
   if (!stream.read(&alarm) || alarm > 1 || !readU32Array(stream, vertexColorCounts))
      return false;
   hasAlarmColors = alarm == 1;
   U64 total = 0;
   for (U32 count : vertexColorCounts)
      total += count;
   // Every colour takes at least 4 bytes of what is left.
   if (total * 4 > bytesLeft(stream))
      return false;
   vertexColorsNormal.reserve(total);
   if (hasAlarmColors)
      vertexColorsAlarm.reserve(total);
   for (U32 count : vertexColorCounts)
   {
      const size_t first = vertexColorsNormal.size();
      for (U32 i = 0; i < count; i++)
      {
         ColorI colour;
         if (!stream.readColorI(&colour))
            return false;
         vertexColorsNormal.push_back(colour);
      }
      if (!hasAlarmColors)
         continue;
      U32 same = 0;
      if (!stream.read(&same) || same > 1)
         return false;
      if (same)
      {
         vertexColorsAlarm.insert(vertexColorsAlarm.end(), vertexColorsNormal.begin() + first,
                                  vertexColorsNormal.end());
         continue;
      }
      if (U64(count) * 4 > bytesLeft(stream))
         return false;
      for (U32 i = 0; i < count; i++)
      {
         ColorI colour;
         if (!stream.readColorI(&colour))
            return false;
         vertexColorsAlarm.push_back(colour);
      }
   }
   return true;
}

bool PersistInfo::InteriorChunk::write(Stream &stream, const Options &options) const
{
   if (!PersistChunk::write(stream, options))
      return false;
   U32 sizeWord = 0;
   bool ok = startBlock(stream, sizeWord) && writeU32Array(stream, lightmapCounts) &&
             writeU32Array(stream, lightmapIndices) && stream.write(U32(lightmaps.size()));
   for (const GBitmap *bitmap : lightmaps)
      ok = ok && bitmap && (options.bitmapFiles ? bitmap->writeDBM(stream) : bitmap->writePNG(stream));
   return ok && finishBlock(stream, sizeWord) && writeVertexColors(stream);
}

bool PersistInfo::InteriorChunk::writeVertexColors(Stream &stream) const
{
   size_t total = 0;
   for (U32 count : vertexColorCounts)
      total += count;
   if (vertexColorsNormal.size() != total || (hasAlarmColors && vertexColorsAlarm.size() != total))
      return false;

   std::vector<U8> bytes;
   writeWord(bytes, hasAlarmColors ? 1 : 0);
   writeWord(bytes, U32(vertexColorCounts.size()));
   for (U32 count : vertexColorCounts)
      writeWord(bytes, count);
   size_t first = 0;
   for (U32 count : vertexColorCounts)
   {
      for (size_t i = first; i < first + count; i++)
         writeColor(bytes, vertexColorsNormal[i]);
      if (hasAlarmColors)
      {
         const bool same = count == 0 || memcmp(&vertexColorsNormal[first], &vertexColorsAlarm[first],
                                                count * sizeof(ColorI)) == 0;
         writeWord(bytes, same ? 1 : 0);
         if (!same)
            for (size_t i = first; i < first + count; i++)
               writeColor(bytes, vertexColorsAlarm[i]);
      }
      first += count;
   }

   std::vector<U8> compressed;
   U32 sizeWord = 0;
   return deflateBytes(bytes, compressed) && startBlock(stream, sizeWord) &&
          stream.writeBytes(U32(compressed.size()), compressed.data()) && finishBlock(stream, sizeWord);
}

bool PersistInfo::TerrainChunk::read(Stream &stream, const Options &options)
{
   if (!PersistChunk::read(stream, options))
      return false;
   GBitmap bitmap;
   if (!bitmap.readPNG(stream) || bitmap.getFormat() != GBitmap::RGB || bitmap.getWidth() != TerrainSide ||
       bitmap.getHeight() != TerrainSide)
      return false;
   lightmap.resize(TerrainTexelCount);
   const U8 *pixel = bitmap.getBits(0);
   for (U32 i = 0; i < TerrainTexelCount; i++, pixel += 3)
      lightmap[i] = U16((pixel[0] << 11) | (pixel[1] << 6) | (pixel[2] << 1) | 1);
   return true;
}

bool PersistInfo::TerrainChunk::write(Stream &stream, const Options &options) const
{
   if (!PersistChunk::write(stream, options) || lightmap.size() != TerrainTexelCount)
      return false;
   GBitmap bitmap(TerrainSide, TerrainSide, false, GBitmap::RGB);
   U8 *pixel = bitmap.getBits(0);
   for (U32 i = 0; i < TerrainTexelCount; i++, pixel += 3)
   {
      const U16 texel = lightmap[i];
      pixel[0] = U8(texel >> 11);
      pixel[1] = U8((texel >> 6) & 31);
      pixel[2] = U8((texel >> 1) & 31);
   }
   return bitmap.writePNG(stream);
}

//-----------------------------------------------------------------------------
// The file

PersistInfo::~PersistInfo()
{
   clear();
}

void PersistInfo::clear()
{
   for (PersistChunk *chunk : chunks)
      delete chunk;
   chunks.clear();
}

bool PersistInfo::read(Stream &stream)
{
   U32 count = 0;
   if (!stream.read(&version) || version != Version || !stream.read(&count) || count == 0)
      return false;
   // Every chunk takes at least its type and CRC words.
   if (U64(count) * 8 > bytesLeft(stream))
      return false;
   for (U32 i = 0; i < count; i++)
   {
      U32 type = 0;
      if (!stream.read(&type))
         return false;
      PersistChunk *chunk = nullptr;
      if (i == 0 && type == PersistChunk::MissionChunkType)
         chunk = new MissionChunk;
      else if (i > 0 && type == PersistChunk::InteriorChunkType)
         chunk = new InteriorChunk;
      else if (i > 0 && type == PersistChunk::TerrainChunkType)
         chunk = new TerrainChunk;
      else
         return false;
      chunks.push_back(chunk);
      if (!chunk->read(stream, options))
         return false;
   }
   return true;
}

bool PersistInfo::write(Stream &stream) const
{
   if (!stream.write(U32(Version)) || !stream.write(U32(chunks.size())))
      return false;
   for (const PersistChunk *chunk : chunks)
      if (!stream.write(chunk->chunkType) || !chunk->write(stream, options))
         return false;
   return true;
}
