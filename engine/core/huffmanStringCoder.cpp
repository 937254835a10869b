#include "core/huffmanStringCoder.h"
#include "core/bitStream.h"

#include <cstring>

namespace
{
   // How often each byte value appears in the strings the engine sends (names,
   // chat, commands, script text), by byte value. The rows of the letters
   // e, a, r, o, t, the blank, tab and line feed are the measured counts; the
   // other letters follow their usual order in English text, capitals,
   // digits and the punctuation of script at lower rates, all scaled so that
   // the 84 counted bytes total 32526. Byte 0, carriage return, the other
   // control bytes and everything above 127 count 0. Built as the tree
   // below, the table gives codes of 4 bits (e, a, r, o, t, i, the blank) to
   // 15 bits (every byte that counts 0).
   //
   // This table is part of the wire format: never change it.
   const U32 Frequencies[256] = {
      0,    0,    0,    0,    0,    0,    0,    0,    0,  329,   21,    0,    0,    0,    0,    0,   // 0x00
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 0x10
   2809,   47,  355,    0,  236,  295,    0,  106,  378,  378,   35,   47,  355,  142,  473,   94,   // 0x20
    189,  201,  142,  106,   94,   94,   71,   59,   59,   59,  142,  402,    0,  236,    0,   23,   // 0x30
     23,   71,   47,   82,   59,   71,   47,   47,   35,   71,   11,   11,   47,   59,   47,   47,   // 0x40
     59,    4,   47,   82,   82,   23,   23,   23,    9,   11,    4,    0,    0,    0,    0,  142,   // 0x50
      0, 2090,  390,  947,  923, 2872,  390,  497,  769, 1694,   47,  177, 1183,  663, 1598, 1713,   // 0x60
    615,   35, 1775, 1539, 1469,  828,  260,  307,   94,  355,   35,    0,    0,    0,    0,    0,   // 0x70
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 0x80
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 0x90
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 0xA0
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 0xB0
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 0xC0
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 0xD0
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 0xE0
      0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   // 0xF0
   };
}

bool HuffmanStringCoder::smBuilt = false;
HuffmanStringCoder::Node HuffmanStringCoder::smNodes[256];
HuffmanStringCoder::Leaf HuffmanStringCoder::smLeaves[256];

U32 HuffmanStringCoder::frequency(U8 symbol)
{
   return Frequencies[symbol];
}

U32 HuffmanStringCoder::codeLength(U8 symbol)
{
   buildTree();
   return smLeaves[symbol].codeLength;
}

U32 HuffmanStringCoder::codeBits(U8 symbol)
{
   buildTree();
   return smLeaves[symbol].code;
}

// The tree: a working list of the 256 leaves (as negative indexes); while
// more than one entry is left, the two with the smallest counts (earlier
// entries win ties, for each place) become the children of a new node, which
// takes the lower of their two places while the last entry moves into the
// higher one. Node 0 is a copy of the last node made, the root.
void HuffmanStringCoder::buildTree()
{
   static const bool built = [] {
      for (U32 k = 0; k < 256; k++)
      {
         smLeaves[k].count = Frequencies[k] + 1;
         smLeaves[k].symbol = U8(k);
         smLeaves[k].codeLength = 0;
         smLeaves[k].code = 0;
      }

      S16 work[256];
      for (S16 k = 0; k < 256; k++)
         work[k] = S16(-(k + 1));
      auto countOf = [](S16 entry) { return entry < 0 ? smLeaves[-(entry + 1)].count : smNodes[entry].total; };

      S32 live = 256;
      S16 nextNode = 1;
      while (live > 1)
      {
         S32 smallest = -1, second = -1;
         U32 smallestCount = 0, secondCount = 0;
         for (S32 i = 0; i < live; i++)
         {
            U32 count = countOf(work[i]);
            if (smallest < 0 || count < smallestCount)
            {
               second = smallest;
               secondCount = smallestCount;
               smallest = i;
               smallestCount = count;
            }
            else if (second < 0 || count < secondCount)
            {
               second = i;
               secondCount = count;
            }
         }
         Node &node = smNodes[nextNode];
         node.total = smallestCount + secondCount;
         node.child[0] = work[smallest];
         node.child[1] = work[second];

         S32 low = smallest < second ? smallest : second;
         S32 high = smallest < second ? second : smallest;
         work[low] = nextNode;
         work[high] = work[live - 1];
         live--;
         nextNode++;
      }
      smNodes[0] = smNodes[nextNode - 1];
      assignCodes(0, 0, 0);
      smBuilt = true;
      return true;
   }();
   (void)built;
}

void HuffmanStringCoder::assignCodes(S16 index, U32 code, U32 depth)
{
   if (index < 0)
   {
      Leaf &leaf = smLeaves[-(index + 1)];
      leaf.code = code;
      leaf.codeLength = U8(depth);
      return;
   }
   // The tree is at most 255 nodes deep in principle; the fixed table keeps
   // it at 15, well inside the 32 code bits.
   assignCodes(smNodes[index].child[0], code, depth + 1);
   assignCodes(smNodes[index].child[1], code | (1u << depth), depth + 1);
}

void HuffmanStringCoder::writeString(BitStream &stream, const char *text, U32 maxLen)
{
   if (!text)
   {
      stream.writeBit(false);
      stream.writeUInt(0, 8);
      return;
   }
   buildTree();
   U32 length = U32(strlen(text));
   if (length > maxLen)
      length = maxLen;
   if (length > MaxStringLength)
   {
      stream.setError();
      return;
   }

   U32 codedBits = 0;
   for (U32 i = 0; i < length; i++)
      codedBits += smLeaves[U8(text[i])].codeLength;

   if (codedBits < length * 8)
   {
      // Check the whole string against the limit first, so that a string
      // that does not fit leaves nothing half written.
      if (stream.getBitPosition() + 9 + S32(codedBits) > stream.getWriteLimit())
      {
         stream.setError();
         return;
      }
      stream.writeBit(true);
      stream.writeUInt(length, 8);
      for (U32 i = 0; i < length; i++)
      {
         const Leaf &leaf = smLeaves[U8(text[i])];
         stream.writeUInt(leaf.code, leaf.codeLength);
      }
   }
   else
   {
      if (stream.getBitPosition() + 9 + S32(length * 8) > stream.getWriteLimit())
      {
         stream.setError();
         return;
      }
      stream.writeBit(false);
      stream.writeUInt(length, 8);
      stream.writeBytes(length, text);
   }
}

bool HuffmanStringCoder::readString(BitStream &stream, char *dst, U32 maxLen)
{
   buildTree();
   dst[0] = 0;
   bool coded = stream.readBit();
   U32 length = stream.readUInt(8);
   if (length > maxLen)
      stream.setError();
   if (!stream.isValid())
      return false;

   if (coded)
   {
      for (U32 i = 0; i < length; i++)
      {
         S16 index = 0;
         while (index >= 0)
         {
            if (!stream.isValid())
            {
               dst[0] = 0;
               return false;
            }
            index = smNodes[index].child[stream.readBit() ? 1 : 0];
         }
         dst[i] = char(smLeaves[-(index + 1)].symbol);
      }
   }
   else
      stream.readBytes(length, dst);

   if (!stream.isValid())
   {
      dst[0] = 0;
      return false;
   }
   dst[length] = 0;
   return true;
}
