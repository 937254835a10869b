// Test helpers for the bitmap tests: the services the readers need (string
// table, console, scratch arena), byte buffers as streams, and netpbm images
// read back from the reference decoders installed on the machine.
#pragma once
#include "console/console.h"
#include "core/memStream.h"
#include "core/scratchArena.h"
#include "core/stringTable.h"
#include "dgl/gBitmap.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace bitmapTest
{
   inline void start()
   {
      static bool started = false;
      if (started)
         return;
      started = true;
      if (!StringTable)
         StringTable::createGlobal();
      Con::init();
      if (!ScratchArena::isInitialized())
         ScratchArena::init();
   }

   typedef std::vector<U8> Bytes;

   inline void putU16(Bytes &bytes, U32 value)
   {
      bytes.push_back(U8(value));
      bytes.push_back(U8(value >> 8));
   }

   inline void putU32(Bytes &bytes, U32 value)
   {
      for (U32 i = 0; i < 4; i++)
         bytes.push_back(U8(value >> (8 * i)));
   }

   inline Bytes readFile(const std::string &path)
   {
      std::ifstream in(path, std::ios::binary);
      return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
   }

   // Reads the bytes with the member reader; the stream is read-only.
   inline bool readBitmap(GBitmap &bitmap, bool (GBitmap::*reader)(Stream &), Bytes bytes)
   {
      MemStream stream(U32(bytes.size()), bytes.empty() ? nullptr : bytes.data(), true, false);
      return (bitmap.*reader)(stream);
   }

   // Writes with the writer into a buffer of `capacity` bytes; the result
   // holds what was written (empty when the writer failed).
   template <typename Writer>
   Bytes writeBitmap(Writer writer, U32 capacity = 16u << 20)
   {
      Bytes buffer(capacity);
      MemStream stream(capacity, buffer.data(), false, true);
      if (!writer(stream))
         return Bytes();
      buffer.resize(stream.getPosition());
      return buffer;
   }

   // A netpbm image (P4 bits, P5 grey or P6 colour, up to 16 bits) from a
   // command's standard output; channels is 0 when the output was not one.
   // Bits read as grey with a maximum of 1 (a set bit is black).
   struct Netpbm
   {
      U32 width = 0, height = 0, channels = 0, maxValue = 0;
      std::vector<U32> samples;

      U32 sample(U32 x, U32 y, U32 channel) const { return samples[(y * width + x) * channels + channel]; }
      // The sample as a bitmap keeps it: 16 bits by the high byte, fewer
      // than 8 scaled up to 0-255.
      U32 sample8(U32 x, U32 y, U32 channel) const
      {
         const U32 value = sample(x, y, channel);
         return maxValue > 255 ? value >> 8 : value * 255 / maxValue;
      }
   };

   inline Netpbm runNetpbm(const std::string &command)
   {
      Netpbm image;
      FILE *pipe = popen((command + " 2>/dev/null").c_str(), "r");
      if (!pipe)
         return image;
      std::string output;
      char piece[65536];
      size_t count;
      while ((count = fread(piece, 1, sizeof(piece), pipe)) > 0)
         output.append(piece, count);
      pclose(pipe);

      size_t at = 0;
      auto token = [&]() {
         while (at < output.size())
         {
            if (output[at] == '#')
               while (at < output.size() && output[at] != '\n')
                  at++;
            else if (isspace(U8(output[at])))
               at++;
            else
               break;
         }
         const size_t begin = at;
         while (at < output.size() && !isspace(U8(output[at])))
            at++;
         return output.substr(begin, at - begin);
      };
      const std::string magic = token();
      if (magic != "P4" && magic != "P5" && magic != "P6")
         return image;
      image.width = U32(std::stoul(token()));
      image.height = U32(std::stoul(token()));
      if (magic == "P4")
      {
         at++;
         const size_t rowBytes = (image.width + 7) / 8;
         if (output.size() < at + rowBytes * image.height)
            return image;
         image.maxValue = 1;
         image.samples.resize(size_t(image.width) * image.height);
         for (U32 y = 0; y < image.height; y++)
            for (U32 x = 0; x < image.width; x++)
               image.samples[y * image.width + x] = (U8(output[at + y * rowBytes + x / 8]) >> (7 - x % 8)) & 1 ? 0 : 1;
         image.channels = 1;
         return image;
      }
      image.maxValue = U32(std::stoul(token()));
      at++;
      const U32 channels = magic == "P6" ? 3 : 1;
      const U32 sampleBytes = image.maxValue > 255 ? 2 : 1;
      const size_t total = size_t(image.width) * image.height * channels;
      if (output.size() < at + total * sampleBytes)
         return image;
      image.samples.resize(total);
      for (size_t i = 0; i < total; i++)
      {
         const U8 *p = reinterpret_cast<const U8 *>(output.data()) + at + i * sampleBytes;
         image.samples[i] = sampleBytes == 2 ? U32(p[0] << 8 | p[1]) : p[0];
      }
      image.channels = channels;
      return image;
   }

   // The bitmap's level-0 channel c of pixel (x, y).
   inline U32 channelOf(const GBitmap &bitmap, U32 x, U32 y, U32 c)
   {
      return bitmap.getPixelAddress(x, y)[c];
   }
}
