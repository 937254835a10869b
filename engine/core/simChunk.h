// Chunk objects: the nodes of a chunk file's tree (chunkFile.h).
//
// A chunk is a SimGroup whose children are its sub-chunks. Each chunk class
// names itself by a four-character code and a highest version; a record in a
// file carries the code, the version it was written with and the chunk's own
// data. A record whose code has no class, or whose version is newer than its
// class knows, loads as an UnknownChunk, which keeps the record's code,
// version and bytes and writes them back unchanged when saved.
//
// A four-character code is a U32 whose low byte is the text's first letter
// ("TEXT" is 0x54584554).
#pragma once
#include "console/simSet.h"
#include "core/stringTable.h"

class Stream;

class SimChunk : public SimGroup
{
   DeclareConsoleClass(SimChunk, SimGroup);

public:
   virtual U32 fourCC() const;
   virtual U32 highestVersion() const;
   // Reads the data of a record (stream over exactly length bytes).
   virtual void readData(Stream &stream, U32 length, U32 version, U32 crc, U32 fourCC);
   virtual void writeData(Stream &stream);
   // getFourCC as four letters, low byte first (interned case-sensitively).
   virtual InternedString fourCCText() const;

   // What a saved record carries: the class's code and highest version,
   // except for chunks that stand in for a record of another class.
   virtual InternedString recordFourCCText() const { return fourCCText(); }
   virtual U32 recordVersion() const { return highestVersion(); }

   // The chunk of the first class mapped to the code; an UnknownChunk after
   // a warning when none is.
   static SimChunk *createChunkFromFourCC(U32 fourCC);

   // Builds the code-to-class mappings from the class registry and makes
   // ".chunk" a resource type. Needs a resource manager.
   static void initChunkMappings();

   static U32 fourCCFromText(const char *text);
   static InternedString fourCCToText(U32 fourCC);
};

class TextChunk : public SimChunk
{
   DeclareConsoleClass(TextChunk, SimChunk);

public:
   TextChunk();
   static void declareFields();

   U32 fourCC() const override;
   U32 highestVersion() const override { return 2; }
   // Version 2: U32 limit, then a U32 length and the bytes. Version 1: a
   // one-byte length and the bytes.
   void readData(Stream &stream, U32 length, U32 version, U32 crc, U32 fourCC) override;
   void writeData(Stream &stream) override;

   InternedString getText() const { return mText; }
   void setText(const char *text);

private:
   InternedString mText;
};

class UnknownChunk : public SimChunk
{
   DeclareConsoleClass(UnknownChunk, SimChunk);

public:
   UnknownChunk();
   ~UnknownChunk() override;

   void readData(Stream &stream, U32 length, U32 version, U32 crc, U32 fourCC) override;
   void writeData(Stream &stream) override;

   // The record's code, its text as stored (up to four letters), version,
   // CRC and data; before any record is read these are the base chunk's.
   U32 getStoredFourCC() const { return mStoredFourCC; }
   InternedString getStoredFourCCText() const { return mStoredText; }
   U32 getStoredVersion() const { return mStoredVersion; }
   U32 getStoredCrc() const { return mStoredCrc; }
   U32 getDataLength() const { return mDataLength; }
   const U8 *getData() const { return mData; }

   InternedString recordFourCCText() const override { return mStoredText; }
   U32 recordVersion() const override { return mStoredVersion; }

private:
   U32 mStoredFourCC;
   InternedString mStoredText;
   U32 mStoredVersion;
   U32 mStoredCrc;
   U32 mDataLength;
   U8 *mData;
};
