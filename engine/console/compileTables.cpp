// The tables one compilation fills, and the code generator's shared state.
#include "console/compileTables.h"
#include "console/scriptNumbers.h"
#include "core/stringTable.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace Compiler
{

// Collects the constants of one compilation as flat arrays addressed by byte offset or index, and
// holds the state that the code generator shares. Adding a constant hashes it, walks one bucket
// chain and returns the position of an equal entry or of a new one at the end, so positions handed
// out earlier stay valid. Identifier fix-ups are keyed by offsets into the global string table,
// which ties those two tables together. resetCompileTables must run before a compilation fills
// them; build then copies a finished table into a buffer of its own.
CompileStringTable globalStringTable;
CompileStringTable functionStringTable;
CompileFloatTable globalFloatTable;
CompileFloatTable functionFloatTable;
IdentFixupTable identFixupTable;

CompileStringTable* currentStringTable = &globalStringTable;
CompileFloatTable* currentFloatTable = &globalFloatTable;

namespace
{
   IdentMode identMode = IdentsInPlace;
   CodeBlock* lineTarget = nullptr;
   U32 lineCounter = 0;

   const U32 InitialBuckets = 64;
}

//-----------------------------------------------------------------------------

CompileStringTable::CompileStringTable()
{
}

void CompileStringTable::reset()
{
   mBytes.clear();
   mEntries.clear();
   mBuckets.clear();
   mBucketTails.clear();
}

// The count starts at 64 and doubles, so it stays a power of two and masking with count - 1 picks
// a bucket. Entries keep their index and offset; just the chains are rebuilt.
void CompileStringTable::growBuckets()
{
   U32 count = mBuckets.empty() ? InitialBuckets : mBuckets.size() * 2;
   mBuckets.resize(count);
   mBucketTails.resize(count);
   for (U32 i = 0; i < count; i++)
   {
      mBuckets[i] = -1;
      mBucketTails[i] = -1;
   }
   // Re-chain in first-use order so that the first match stays the oldest.
   for (U32 e = 0; e < mEntries.size(); e++)
   {
      U32 bucket = StringTable::hashText(mBytes.address() + mEntries[e].offset) & (count - 1);
      mEntries[e].nextInBucket = -1;
      if (mBucketTails[bucket] < 0)
         mBuckets[bucket] = S32(e);
      else
         mEntries[mBucketTails[bucket]].nextInBucket = S32(e);
      mBucketTails[bucket] = S32(e);
   }
}

// The text must not point into this table's own bytes, because growBy may move them before the
// copy is made.
U32 CompileStringTable::add(const char* text, bool caseSensitive, bool tag)
{
   if (mBuckets.empty())
      growBuckets();

   U32 bucket = StringTable::hashText(text) & (mBuckets.size() - 1);
   for (S32 e = mBuckets[bucket]; e >= 0; e = mEntries[e].nextInBucket)
   {
      const Entry& entry = mEntries[e];
      // Tagged and untagged constants with equal text stay separate, since a tagged entry may be
      // padded.
      if (entry.tag != tag)
         continue;
      const char* existing = mBytes.address() + entry.offset;
      if ((caseSensitive ? strCompare(existing, text) : strCompareNoCase(existing, text)) == 0)
         return entry.offset;
   }

   U32 textBytes = U32(strLength(text)) + 1;
   Entry entry;
   entry.offset = mBytes.size();
   // The tag "abc" needs 4 bytes and is raised to 7, with the 3 spare bytes zeroed below; a
   // ten-letter tag keeps its 11.
   entry.length = (tag && textBytes < 7) ? 7 : textBytes;
   entry.tag = tag;
   entry.nextInBucket = -1;

   mBytes.growBy(entry.length);
   memCopy(mBytes.address() + entry.offset, text, textBytes);
   memSet(mBytes.address() + entry.offset + textBytes, 0, entry.length - textBytes);

   S32 index = S32(mEntries.size());
   mEntries.pushBack(entry);
   if (mBucketTails[bucket] < 0)
      mBuckets[bucket] = index;
   else
      mEntries[mBucketTails[bucket]].nextInBucket = index;
   mBucketTails[bucket] = index;

   // The 65th entry makes 64 buckets grow to 128. Growing comes last because it rebuilds the
   // chains from mEntries, which must already hold the new entry.
   if (mEntries.size() > mBuckets.size())
      growBuckets();
   return entry.offset;
}

// The number is stored as text, so it shares an entry with an untagged string constant of the same
// spelling.
U32 CompileStringTable::addInt(S32 value)
{
   char text[ScriptNumbers::NumberTextSize];
   ScriptNumbers::formatInt(text, value);
   return add(text, true, false);
}

U32 CompileStringTable::addFloat(F64 value)
{
   char text[ScriptNumbers::NumberTextSize];
   ScriptNumbers::formatFloat(text, value);
   return add(text, true, false);
}

// The caller owns the copy. Offsets returned by add are valid in it unchanged.
char* CompileStringTable::build() const
{
   if (mBytes.empty())
      return nullptr;
   char* buffer = static_cast<char*>(memoryAlloc(mBytes.size(), true));
   memCopy(buffer, mBytes.address(), mBytes.size());
   return buffer;
}

//-----------------------------------------------------------------------------

namespace
{
   U32 hashFloat(F64 value)
   {
      if (value == 0)
         value = 0;     // -0 and 0 are equal, so they must share a bucket
      U64 bits;
      memCopy(&bits, &value, sizeof(bits));
      // Small whole numbers have zero low bits (1.0 is 0x3FF0000000000000), and a multiplication
      // carries only upward. Folding the high bits down first and then keeping the upper half lets
      // the exponent reach the bucket mask.
      bits ^= bits >> 29;
      bits *= 0x9E3779B97F4A7C15ull;
      return U32(bits >> 32);
   }
}

CompileFloatTable::CompileFloatTable()
{
}

void CompileFloatTable::reset()
{
   mValues.clear();
   mNext.clear();
   mBuckets.clear();
}

void CompileFloatTable::growBuckets()
{
   U32 count = mBuckets.empty() ? InitialBuckets : mBuckets.size() * 2;
   mBuckets.resize(count);
   for (U32 i = 0; i < count; i++)
      mBuckets[i] = -1;
   // Newer values go in front; equal values never coexist, so order is moot.
   for (U32 v = 0; v < mValues.size(); v++)
   {
      U32 bucket = hashFloat(mValues[v]) & (count - 1);
      mNext[v] = mBuckets[bucket];
      mBuckets[bucket] = S32(v);
   }
}

U32 CompileFloatTable::add(F64 value)
{
   if (mBuckets.empty())
      growBuckets();
   U32 bucket = hashFloat(value) & (mBuckets.size() - 1);
   for (S32 v = mBuckets[bucket]; v >= 0; v = mNext[v])
      if (mValues[v] == value)
         return U32(v);

   U32 index = mValues.size();
   mValues.pushBack(value);
   // The old chain head must be saved in mNext before the bucket is overwritten, or the value
   // would link to itself and the search would not end.
   mNext.pushBack(mBuckets[bucket]);
   mBuckets[bucket] = S32(index);
   if (mValues.size() > mBuckets.size())
      growBuckets();
   return index;
}

F64* CompileFloatTable::build() const
{
   if (mValues.empty())
      return nullptr;
   F64* values = static_cast<F64*>(memoryAlloc(mValues.size() * sizeof(F64), true));
   memCopy(values, mValues.address(), mValues.size() * sizeof(F64));
   return values;
}

//-----------------------------------------------------------------------------

IdentFixupTable::IdentFixupTable()
{
}

void IdentFixupTable::reset()
{
   mIdents.clear();
   mUses.clear();
   mByOffset.clear();
}

void IdentFixupTable::add(InternedString ident, U32 instructionIndex)
{
   U32 offset = globalStringTable.add(ident, false, false);
   // The array is indexed by byte offset, so it grows to the string table's current size. That
   // always covers the offset, as an entry has at least one byte.
   if (offset >= mByOffset.size())
   {
      U32 old = mByOffset.size();
      mByOffset.resize(globalStringTable.totalSize());
      for (U32 i = old; i < mByOffset.size(); i++)
         mByOffset[i] = 0;
   }

   // Stored indexes are one too high so that 0 can mean none: the first identifier is kept as 1
   // and read back as 0.
   S32 identIndex = mByOffset[offset] - 1;
   if (identIndex < 0)
   {
      Ident record;
      record.offset = offset;
      record.firstUse = -1;
      record.lastUse = -1;
      identIndex = S32(mIdents.size());
      mIdents.pushBack(record);
      mByOffset[offset] = identIndex + 1;
   }

   Use use;
   use.instructionIndex = instructionIndex;
   use.next = -1;
   S32 useIndex = S32(mUses.size());
   mUses.pushBack(use);

   // This reference is taken after the push into mIdents, which could have moved the records.
   Ident& record = mIdents[identIndex];
   if (record.lastUse < 0)
      record.firstUse = useIndex;
   else
      mUses[record.lastUse].next = useIndex;
   record.lastUse = useIndex;
}

U32 IdentFixupTable::offset(U32 i) const
{
   return newestFirst(i).offset;
}

// Clears the output first, so one vector can serve several identifiers. The index must be below
// count().
void IdentFixupTable::collectUses(U32 i, Vector<U32>& out) const
{
   out.clear();
   for (S32 u = newestFirst(i).firstUse; u >= 0; u = mUses[u].next)
      out.pushBack(mUses[u].instructionIndex);
}

//-----------------------------------------------------------------------------

void useGlobalTables()
{
   currentStringTable = &globalStringTable;
   currentFloatTable = &globalFloatTable;
}

void useFunctionTables()
{
   currentStringTable = &functionStringTable;
   currentFloatTable = &functionFloatTable;
}

// The fix-up table goes together with the global strings, because its offsets would otherwise name
// text that is gone. The identifier mode and the line table are left as they are.
void resetCompileTables()
{
   globalStringTable.reset();
   functionStringTable.reset();
   globalFloatTable.reset();
   functionFloatTable.reset();
   identFixupTable.reset();
   useGlobalTables();
}

void setIdentMode(IdentMode mode)
{
   identMode = mode;
}

CodeWord compileIdent(InternedString ident, U32 instructionIndex)
{
   if (!ident)
      return 0;
   if (identMode == IdentsAsFixups)
   {
      // The returned 0 is a placeholder; the recorded instruction index tells where the identifier
      // belongs.
      identFixupTable.add(ident, instructionIndex);
      return 0;
   }
   return wordFromIdent(ident);
}

void precompileIdent(InternedString ident)
{
   if (ident)
      globalStringTable.add(ident, true, false);
}

// Restarts the count as well, so it is called before each pass. With a null target, addLineBreak
// counts without writing.
void beginLineTable(CodeBlock* target)
{
   lineTarget = target;
   lineCounter = 0;
}

void countLineBreak()
{
   lineCounter++;
}

U32 lineBreakCount()
{
   return lineCounter;
}

void addLineBreak(U32 line, U32 instructionIndex)
{
   // Pairs lie side by side: the third statement, with the counter at 2, fills slots 4 and 5. Past
   // the block's capacity nothing is written, yet the counter still advances.
   if (lineTarget && lineCounter < lineTarget->lineBreakPairCount)
   {
      lineTarget->lineBreakPairs[lineCounter * 2] = line;
      lineTarget->lineBreakPairs[lineCounter * 2 + 1] = instructionIndex;
   }
   lineCounter++;
}

}
