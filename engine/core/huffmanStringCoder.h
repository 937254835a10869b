// The fixed Huffman code that bit streams use for strings.
//
// One code, built once from a fixed table of byte frequencies
// (huffmanStringCoder.cpp), serves every peer, recorded demo and stored chunk
// file: changing the table changes every code and breaks them all. Code
// lengths run from 4 to 15 bits; bytes the table never saw take 15.
//
// String layout, least significant bit first:
//   1 bit    1 when the characters are coded, 0 when they are raw bytes
//   8 bits   length (0 to 255)
//   coded:   each character's code; raw: each character in 8 bits
// A string is coded only when its codes take fewer bits than 8 per character.
// A null text is written raw with length 0.
#pragma once
#include "platform/types.h"

class BitStream;

class HuffmanStringCoder
{
public:
   enum
   {
      MaxStringLength = 255,
   };

   // Writes min(strlen(text), maxLen) characters. A length above 255 does
   // not fit the length field: the stream's error flag is set and nothing is
   // written.
   static void writeString(BitStream &stream, const char *text, U32 maxLen);
   // Reads a string into dst, which holds maxLen + 1 bytes (at most 256), and
   // terminates it. A length above maxLen or a stream that ends inside the
   // string sets the error flag and leaves dst empty; false then.
   static bool readString(BitStream &stream, char *dst, U32 maxLen = MaxStringLength);

   // The code of one byte: its length in bits and the bits, first bit lowest.
   static U32 codeLength(U8 symbol);
   static U32 codeBits(U8 symbol);
   // The frequency table behind the code.
   static U32 frequency(U8 symbol);

private:
   struct Node
   {
      U32 total;
      S16 child[2];   // a negative child -(k + 1) names leaf k
   };
   struct Leaf
   {
      U32 count;
      U8 codeLength;
      U8 symbol;
      U32 code;
   };

   static void buildTree();
   static void assignCodes(S16 index, U32 code, U32 depth);

   static bool smBuilt;
   static Node smNodes[256];
   static Leaf smLeaves[256];
};
