// The tables one compilation fills: string constants, float constants and the
// identifier fix-ups of a compiled-script file, plus the process-wide state of
// the code generator (which tables are current, how identifiers become code
// words, and the line table being filled).
//
// Tables are reset at the start of every compilation (resetCompileTables).
// Entries keep first-use order: a string entry's offset is the table's total
// size when it was added, so the table's bytes can be written as they are.
#pragma once
#include "console/codeBlock.h"
#include "console/compiler.h"
#include "core/tVector.h"

namespace Compiler
{
   class CompileStringTable
   {
   public:
      CompileStringTable();

      // Offset of an entry with the same tag flag and equal text (compared
      // case-sensitively or not), else of a new entry of strlen + 1 bytes,
      // raised to 7 for a tag (room for the network tag id written later).
      U32 add(const char* text, bool caseSensitive = true, bool tag = false);
      U32 addInt(S32 value);
      U32 addFloat(F64 value);

      void reset();
      U32 totalSize() const { return mBytes.size(); }
      const char* bytes() const { return mBytes.address(); }

      // A new buffer (memoryAlloc) holding the table, or null when empty.
      char* build() const;

   private:
      struct Entry
      {
         U32 offset;
         U32 length;
         bool tag;
         S32 nextInBucket;    // entry index, -1 ends the chain
      };

      void growBuckets();

      Vector<char> mBytes;    // the table as it is written
      Vector<Entry> mEntries;
      Vector<S32> mBuckets;   // first entry of each chain, in first-use order
      Vector<S32> mBucketTails;
   };

   class CompileFloatTable
   {
   public:
      CompileFloatTable();

      // Index of an equal value, else of a new one.
      U32 add(F64 value);

      void reset();
      U32 count() const { return mValues.size(); }
      const F64* values() const { return mValues.address(); }

      // A new array (memoryAlloc) of the values, or null when empty.
      F64* build() const;

   private:
      void growBuckets();

      Vector<F64> mValues;
      Vector<S32> mNext;
      Vector<S32> mBuckets;
   };

   // Which code words receive which identifier when a compiled-script file is
   // read back. Identifiers are keyed by their offset in the global string
   // table and listed newest first.
   class IdentFixupTable
   {
   public:
      IdentFixupTable();

      // Adds the identifier to the global string table (case-insensitively)
      // and records that the word at instructionIndex names it.
      void add(InternedString ident, U32 instructionIndex);

      void reset();
      U32 count() const { return mIdents.size(); }
      // Identifier i in newest-first order: its offset and its uses in the
      // order they were recorded.
      U32 offset(U32 i) const;
      void collectUses(U32 i, Vector<U32>& out) const;

   private:
      struct Ident
      {
         U32 offset;
         S32 firstUse;
         S32 lastUse;
      };
      struct Use
      {
         U32 instructionIndex;
         S32 next;
      };
      const Ident& newestFirst(U32 i) const { return mIdents[mIdents.size() - 1 - i]; }

      Vector<Ident> mIdents;     // oldest first
      Vector<Use> mUses;
      Vector<S32> mByOffset;     // offset -> ident index + 1, 0 for none
   };

   extern CompileStringTable globalStringTable;
   extern CompileStringTable functionStringTable;
   extern CompileFloatTable globalFloatTable;
   extern CompileFloatTable functionFloatTable;
   extern IdentFixupTable identFixupTable;

   // The tables that constants go to: the function tables while a function
   // declaration is sized, the global ones otherwise.
   extern CompileStringTable* currentStringTable;
   extern CompileFloatTable* currentFloatTable;
   void useGlobalTables();
   void useFunctionTables();

   void resetCompileTables();

   // How an identifier becomes a code word. For a file the word is 0 and a
   // fix-up is recorded; in memory it is the interned string itself. A null
   // identifier is always 0 and never recorded.
   enum IdentMode
   {
      IdentsAsFixups,
      IdentsInPlace
   };
   void setIdentMode(IdentMode mode);
   CodeWord compileIdent(InternedString ident, U32 instructionIndex);

   // Adds a non-null identifier to the global string table (case-sensitive).
   void precompileIdent(InternedString ident);

   // The line table: the sizing pass counts statements, the emission pass
   // writes one (line, instruction) pair per statement into the target block.
   void beginLineTable(CodeBlock* target);
   void countLineBreak();
   U32 lineBreakCount();
   void addLineBreak(U32 line, U32 instructionIndex);
}
