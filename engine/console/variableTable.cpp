/*
 * Stores script variables by interned name, in a frame's fixed slots first and otherwise in hash
 * chains. An Entry keeps text and numbers side by side and converts between them only when asked;
 * mStaleNumbers says which side is out of date, and a variable bound to engine memory goes through
 * Con::getData and Con::setData instead. Ending a frame is made cheap: retire moves the table's
 * generation on, so old entries count as unset until findOrAdd revives them, while clear hands
 * them to a shared spare list. Export and deletion by pattern work on a collected list of entries.
 */
#include "console/variableTable.h"
#include "console/codeInterpreter.h"
#include "console/consoleTypes.h"
#include "console/scriptExecState.h"
#include "console/scriptNumbers.h"
#include "console/escapeSequences.h"
#include "core/fileReplacement.h"
#include "core/fileStream.h"
#include "core/findMatch.h"
#include "core/resManager.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

namespace
{
   // The one text of every variable that holds no text of its own. Never
   // written: an entry with mBufferSize 0 owns no buffer.
   char gEmptyText[1] = "";

   enum
   {
      NumberTextSize = 32,
   };

   // Entries of popped frames, kept with their text buffers for the next
   // call: once the frames have been as deep before, a call allocates nothing.
   VariableTable::Entry *gSpareEntries = 0;

   void noteBufferSize(U32 size)
   {
      // The count covers all tables and only rises. retire compares it with a table's mark, so one
      // large text anywhere is enough to make that table clear in full.
      if (size > VariableTable::SpareTextLimit)
         VariableTable::smLargeBuffers++;
   }
}

U32 VariableTable::smLargeBuffers = 0;

//-----------------------------------------------------------------------------
// Entry

VariableTable::Entry::Entry(InternedString name)
{
   mName = name;
   mNext = 0;
   mType = TypeInternalString;
   mGeneration = 0;
   mText = gEmptyText;
   mIntValue = 0;
   mFloatValue = 0;
   mStaleNumbers = 0;
   mBufferSize = 0;
   mVersion = 0;
   mEngineData = 0;
}

VariableTable::Entry::~Entry()
{
   freeText();
}

void VariableTable::Entry::freeText()
{
   // The flags taken off here vouch for text in the buffer, so they go with it. mBufferSize 0
   // marks the shared empty text, which must never be freed.
   mVersion++;
   mStaleNumbers &= ~(TextFormatted | IntegerText | TextPending);
   if (mBufferSize)
      memoryFree(mText);
   mText = gEmptyText;
   mBufferSize = 0;
}

const char *VariableTable::Entry::getText()
{
   switch (mType)
   {
   case TypeInternalString:
      if (mStaleNumbers & TextPending)
         writeIntegerText();
      return mText;
   case TypeInternalInt:
   case TypeInternalFloat:
      // The number is formatted into the variable's own buffer, so reading
      // a number costs no scratch space and the text lives until the next
      // change of the variable; until then it is not formatted again.
      if ((mStaleNumbers & TextFormatted) && Interpreter::fastPaths())
         return mText;
      // Buffers of 16 bytes, made for short texts, are replaced too. The old text is not needed,
      // so nothing is copied.
      if (mBufferSize < NumberTextSize)
      {
         freeText();
         mText = static_cast<char *>(memoryAlloc(NumberTextSize, true));
         mBufferSize = NumberTextSize;
      }
      if (mType == TypeInternalInt)
         ScriptNumbers::formatInt(mText, mIntValue);
      else
         ScriptNumbers::formatFloat(mText, F64(mFloatValue));
      mStaleNumbers |= TextFormatted;
      return mText;
   default:
      // The engine may change its variable at any time, so bound text is fetched on each call and
      // never kept.
      return Con::getData(mType, mEngineData, 0);
   }
}

void VariableTable::Entry::writeIntegerText()
{
   // The buffer is exchanged here without freeText, because the value itself has not changed:
   // mVersion and IntegerText stay as they are.
   if (mBufferSize < NumberTextSize)
   {
      if (mBufferSize)
         memoryFree(mText);
      mText = static_cast<char *>(memoryAlloc(NumberTextSize, true));
      mBufferSize = NumberTextSize;
   }
   ScriptNumbers::formatInt(mText, mIntValue);
   mStaleNumbers &= ~TextPending;
}

void VariableTable::Entry::setBoundIntegerText(S32 value)
{
   char text[NumberTextSize];
   ScriptNumbers::formatInt(text, value);
   setText(text);
}

void VariableTable::Entry::setText(const char *text)
{
   // Null counts as empty text. A bound variable receives the terminated string and not its
   // length, so the length is not worked out for it.
   if (!text)
      text = "";
   setText(text, isEngineBound() ? 0 : U32(strLength(text)));
}

void VariableTable::Entry::setText(const char *text, U32 length)
{
   if (isEngineBound())
   {
      // The text must be terminated in this case, since the length is not passed on.
      Con::setData(mType, mEngineData, 0, 1, &text);
      return;
   }
   // The integer and float forms are atoi and atof of the text; they are
   // read from it when first asked for.
   mVersion++;
   mIntValue = 0;
   mFloatValue = 0;
   // Text longer than MaxNumericText is never parsed and reads as 0 in both number forms.
   // Assigning the whole word also drops the flags of the earlier value.
   mStaleNumbers = length > MaxNumericText ? 0 : StaleInt | StaleFloat;
   mType = TypeInternalString;
   // Room for the text and its terminator, rounded up to a multiple of 16: 15 characters take 16
   // bytes, 16 take 32.
   U32 size = (length + 16) & ~15u;
   if (!mBufferSize)
   {
      mText = static_cast<char *>(memoryAlloc(size, true));
      noteBufferSize(size);
      mBufferSize = size;
   }
   else if (mBufferSize < size)
   {
      // The text cannot lie in the old buffer: it would fit.
      mText = static_cast<char *>(memoryRealloc(size, mText));
      noteBufferSize(size);
      mBufferSize = size;
   }
   // The text is the given length: the terminator is written, not copied.
   memMove(mText, text, length);
   mText[length] = 0;
}

void VariableTable::Entry::setIntegerText(const char *text, U32 length, S32 value)
{
   // Runs first because it marks both numbers as stale; they are then filled in from the known
   // value, which must be the one the text reads as. The float goes through F32 so that it equals
   // what parsing would give: 16777217 becomes 16777216.
   setText(text, length);
   if (isEngineBound())
      return;
   mIntValue = value;
   mFloatValue = F64(F32(value));
   mStaleNumbers = IntegerText;
}

void VariableTable::Entry::setTextAfterPrefix(const char *text, U32 length, U32 prefixLength)
{
   // The caller promises that the buffer already begins with the first prefixLength characters, so
   // only the rest is copied. Where the buffer cannot hold them, because it is missing, belongs to
   // a number or has its text still pending, the whole text is set instead.
   if (isEngineBound() || !mBufferSize || mType != TypeInternalString || prefixLength > length ||
       (mStaleNumbers & TextPending))
   {
      setText(text, length);
      return;
   }
   mVersion++;
   mIntValue = 0;
   mFloatValue = 0;
   mStaleNumbers = length > MaxNumericText ? 0 : StaleInt | StaleFloat;
   U32 size = (length + 16) & ~15u;
   if (mBufferSize < size)
   {
      // A text that keeps growing grows its buffer by half again at least,
      // so appending in a loop reallocates rarely. (Reallocation keeps the
      // prefix.)
      U32 grown = mBufferSize + mBufferSize / 2;
      // With a buffer of 64 and a text of 64 characters, size is 80 and grown is 96, so 96 bytes
      // are taken.
      if (grown > size)
         size = (grown + 15) & ~15u;
      mText = static_cast<char *>(memoryRealloc(size, mText));
      noteBufferSize(size);
      mBufferSize = size;
   }
   // The text is the given length (the string stack need not have written
   // a terminator after an empty part): the terminator is written.
   memMove(mText + prefixLength, text + prefixLength, length - prefixLength);
   mText[length] = 0;
}

void VariableTable::Entry::setBoundInt(S32 value)
{
   char text[NumberTextSize];
   ScriptNumbers::formatInt(text, value);
   // Con::setData takes its values as strings, so the number travels as text.
   const char *argv = text;
   Con::setData(mType, mEngineData, 0, 1, &argv);
}

void VariableTable::Entry::setBoundFloat(F32 value)
{
   char text[NumberTextSize];
   ScriptNumbers::formatFloat(text, F64(value));
   const char *argv = text;
   Con::setData(mType, mEngineData, 0, 1, &argv);
}

S32 VariableTable::Entry::getInt()
{
   // Read through the engine's variable every time, as a kept number could be out of date.
   if (isEngineBound())
      return ScriptNumbers::textToInt(getText());
   if (mStaleNumbers & StaleInt)
   {
      mIntValue = ScriptNumbers::textToInt(mText);
      mStaleNumbers &= ~StaleInt;
   }
   return mIntValue;
}

F32 VariableTable::Entry::getFloat()
{
   if (isEngineBound())
      return F32(ScriptNumbers::textToFloat(getText()));
   if (mStaleNumbers & StaleFloat)
   {
      // Rounded to F32 at once, so the stored value is the same one that every read returns.
      mFloatValue = F64(F32(ScriptNumbers::textToFloat(mText)));
      mStaleNumbers &= ~StaleFloat;
   }
   return F32(mFloatValue);
}

//-----------------------------------------------------------------------------
// Table

VariableTable::VariableTable(ScriptExecState *state)
{
   // The hash data lies in a block of its own so that another table can share it by pointer;
   // mOwner records which table made it.
   mHashData = static_cast<HashData *>(memoryAlloc(sizeof(HashData), false));
   mHashData->mOwner = this;
   mHashData->mSize = InitialBuckets;
   mHashData->mCount = 0;
   mHashData->mEntryCount = 0;
   mHashData->mGeneration = 1;
   mHashData->mLargeBuffersMark = 0;
   mHashData->mData = static_cast<Entry **>(memoryAlloc(InitialBuckets * sizeof(Entry *), true));
   memSet(mHashData->mData, 0, InitialBuckets * sizeof(Entry *));
   mHashData->mUsedBuckets = 0;
   mSlots = 0;
   mSlotCount = 0;
   mExecState = state;
   mScopeName = 0;
   mScopeNamespace = 0;
   mCode = 0;
   mInstructionIndex = 0;
}

VariableTable::VariableTable(ScriptExecState *state, VariableTable *shareWith)
{
   // Both tables see each other's variables, even after grow replaces the bucket array, since that
   // pointer is inside the shared block. shareWith must outlive this table. The place in the code
   // belongs to the frame and starts empty.
   mHashData = shareWith->mHashData;
   mSlots = shareWith->mSlots;
   mSlotCount = shareWith->mSlotCount;
   mExecState = state;
   mScopeName = shareWith->mScopeName;
   mScopeNamespace = shareWith->mScopeNamespace;
   mCode = 0;
   mInstructionIndex = 0;
}

VariableTable::~VariableTable()
{
   if (!ownsHashData())
      return;
   clear();
   memoryFree(mHashData->mData);
   memoryFree(mHashData);
}

VariableTable::Entry *VariableTable::newEntry(InternedString name)
{
   // The spare list is shared by all tables. mGeneration is left as it was, so the caller must set
   // it before the entry counts as live.
   Entry *entry = gSpareEntries;
   if (!entry)
      return new Entry(name);
   gSpareEntries = entry->mNext;
   entry->mName = name;
   entry->mNext = 0;
   reviveEntry(entry);
   return entry;
}

void VariableTable::reviveEntry(Entry *entry)
{
   // A buffer of moderate size is kept for the next value; a large one is freed so that spare
   // entries do not hold on to much memory.
   if (entry->mBufferSize > SpareTextLimit)
      entry->freeText();
   entry->mType = Entry::TypeInternalString;
   entry->mIntValue = 0;
   entry->mFloatValue = 0;
   entry->mStaleNumbers = 0;
   entry->mEngineData = 0;
   // Counts on and is never reset, so a version noted for the earlier use of this entry does not
   // match the new one.
   entry->mVersion++;
   if (entry->mBufferSize)
      entry->mText[0] = 0;
}

void VariableTable::reviveSlot(Entry *entry)
{
   reviveEntry(entry);
   // Slots know only two states: 1 is set and 0 is unset.
   entry->mGeneration = 1;
}

U32 VariableTable::getCount() const
{
   // mCount leaves out retired entries, while mEntryCount includes them because they still hang in
   // the chains.
   U32 count = mHashData->mCount;
   for (U32 i = 0; i < mSlotCount; i++)
      if (mSlots[i].mGeneration)
         count++;
   return count;
}

void VariableTable::releaseEntry(Entry *entry)
{
   // Only the size of the text is dealt with here; name, type and value are reset when newEntry
   // takes the entry again. The caller must have unlinked it, since mNext now serves the spare
   // list.
   if (entry->mBufferSize > SpareTextLimit)
      entry->freeText();
   entry->mNext = gSpareEntries;
   gSpareEntries = entry;
}

void VariableTable::grow()
{
   HashData &hash = *mHashData;
   // All entries are strung into one list first, so that the old bucket array can be freed before
   // the new one is allocated. Entries keep their addresses; only the chains change.
   Entry *all = 0;
   for (U32 i = 0; i < hash.mSize; i++)
   {
      Entry *entry = hash.mData[i];
      while (entry)
      {
         Entry *next = entry->mNext;
         entry->mNext = all;
         all = entry;
         entry = next;
      }
   }
   // From 15 buckets to 59, then 235.
   U32 size = hash.mSize * 4 - 1;
   memoryFree(hash.mData);
   hash.mData = static_cast<Entry **>(memoryAlloc(size * sizeof(Entry *), true));
   memSet(hash.mData, 0, size * sizeof(Entry *));
   hash.mSize = size;
   while (all)
   {
      Entry *next = all->mNext;
      U32 bucket = Con::hashInternedString(all->mName) % size;
      all->mNext = hash.mData[bucket];
      hash.mData[bucket] = all;
      all = next;
   }
   // The bits are not tracked while rehashing, so every bucket is marked as possibly used; clear
   // stops by its count of entries.
   hash.mUsedBuckets = ~U64(0);
}

VariableTable::Entry *VariableTable::findOrAdd(InternedString name)
{
   // Slots come before the hash chains, so a name that has a slot never gets a second entry there.
   // Names are interned and compared as pointers.
   for (U32 i = 0; i < mSlotCount; i++)
      if (mSlots[i].mName == name)
         return addSlot(i);
   HashData &hash = *mHashData;
   const U32 hashValue = Con::hashInternedString(name);
   U32 bucket = hashValue % hash.mSize;
   for (Entry *entry = hash.mData[bucket]; entry; entry = entry->mNext)
   {
      if (entry->mName != name)
         continue;
      // Left over from a retired call: the entry is emptied and used again in its place, with no
      // allocation. It was in mEntryCount all along, so only mCount rises.
      if (entry->mGeneration != hash.mGeneration)
      {
         reviveEntry(entry);
         entry->mGeneration = hash.mGeneration;
         hash.mCount++;
      }
      return entry;
   }
   hash.mCount++;
   hash.mEntryCount++;
   // More than two entries per bucket on average: with 15 buckets the 31st entry makes the table
   // grow. The bucket must then be worked out again for the new size.
   if (hash.mEntryCount > hash.mSize * 2)
   {
      grow();
      bucket = hashValue % hash.mSize;
   }
   Entry *entry = newEntry(name);
   entry->mGeneration = hash.mGeneration;
   entry->mNext = hash.mData[bucket];
   hash.mData[bucket] = entry;
   // One bit for each of the buckets 0 to 62; bit 63 stands for all from 63 up.
   hash.mUsedBuckets |= U64(1) << (bucket < 63 ? bucket : 63);
   return entry;
}

void VariableTable::removeEntry(Entry *entry)
{
   // Slots lie in one array and cannot be unlinked or released, so removing one only marks it as
   // unset.
   if (entry >= mSlots && entry < mSlots + mSlotCount)
   {
      if (!entry->mGeneration)
         return;
      entry->mGeneration = 0;
      if (entry->mBufferSize > SpareTextLimit)
         entry->freeText();
      smRemovals++;
      // The selected variable must not keep pointing at an entry that is gone.
      if (mExecState && mExecState->mCurrentVariable == entry)
         mExecState->mCurrentVariable = 0;
      return;
   }
   HashData &hash = *mHashData;
   Entry **link = &hash.mData[Con::hashInternedString(entry->mName) % hash.mSize];
   while (*link && *link != entry)
      link = &(*link)->mNext;
   // An entry that is not in this table's chains is left alone.
   if (!*link)
      return;
   *link = entry->mNext;
   // A retired entry was already taken out of mCount.
   if (entry->mGeneration == hash.mGeneration)
      hash.mCount--;
   hash.mEntryCount--;
   smRemovals++;
   if (mExecState && mExecState->mCurrentVariable == entry)
      mExecState->mCurrentVariable = 0;
   releaseEntry(entry);
}

U32 VariableTable::smRemovals = 0;

U32 VariableTable::releaseBucket(U32 bucket)
{
   U32 count = 0;
   Entry *entry = mHashData->mData[bucket];
   while (entry)
   {
      // Read first, because releaseEntry overwrites mNext with the spare list.
      Entry *next = entry->mNext;
      if (mExecState && mExecState->mCurrentVariable == entry)
         mExecState->mCurrentVariable = 0;
      releaseEntry(entry);
      entry = next;
      count++;
   }
   mHashData->mData[bucket] = 0;
   return count;
}

void VariableTable::clear()
{
   HashData &hash = *mHashData;
   if (!mExecState || this == &mExecState->mGlobalVars)
      smRemovals++;
   // Only the buckets that entries went into hold any, and the walk stops
   // after the last entry.
   U32 remaining = hash.mEntryCount;
   U64 used = hash.mUsedBuckets;
   // Takes the marked buckets from the lowest bit up. The count matters for more than speed: after
   // a growth to 59 buckets all 64 bits are set, and it is remaining reaching 0 that ends the walk
   // before it would index past the array.
   while (remaining && used)
   {
      const U32 bucket = U32(__builtin_ctzll(used));
      // Clears the lowest set bit.
      used &= used - 1;
      for (U32 i = bucket; remaining && i < (bucket < 63 ? bucket + 1 : hash.mSize); i++)
      {
         const U32 released = releaseBucket(i);
         remaining = released < remaining ? remaining - released : 0;
      }
   }
   // The bucket array keeps its size; only the first 15 are used again.
   hash.mSize = InitialBuckets;
   hash.mCount = 0;
   hash.mEntryCount = 0;
   hash.mUsedBuckets = 0;
}

void VariableTable::retire()
{
   HashData &hash = *mHashData;
   // A frame whose variables all lived in its slots has nothing here.
   if (!hash.mEntryCount)
      return;
   // Large text buffers are not kept in retired entries: a table that may
   // hold one is cleared, which frees them.
   if (hash.mEntryCount > RetiredEntryLimit || hash.mGeneration == U32_MAX ||
       hash.mLargeBuffersMark != smLargeBuffers || !Interpreter::fastPaths())
   {
      // With no entries left in the chains, the generation can start again at 1 without waking an
      // old one; this is also how it is kept from overflowing.
      clear();
      hash.mGeneration = 1;
      return;
   }
   // The selected variable goes with its frame, as clear lets it go.
   Entry *current = mExecState ? mExecState->mCurrentVariable : 0;
   // find tells whether the selected variable is one of this table's; a selection in another table
   // stays.
   if (current && find(current->mName) == current)
      mExecState->mCurrentVariable = 0;
   // Unsets all entries in one step: those marked 5 no longer match once the table is at 6. They
   // stay in their chains with their buffers, ready for the next call that uses the same names.
   hash.mGeneration++;
   hash.mCount = 0;
}

const char *VariableTable::getText(InternedString name, bool *found)
{
   Entry *entry = find(name);
   // Lets the caller tell an unset variable from one that holds empty text, as both return "".
   if (found)
      *found = entry != 0;
   if (entry)
      return entry->getText();
   if (Con::gWarnUndefinedVariables)
      Con::printWarning(" *** Accessed undefined variable '%s'", name);
   return "";
}

void VariableTable::setText(InternedString name, const char *text)
{
   findOrAdd(name)->setText(text);
}

void VariableTable::bindEngineVariable(const char *name, S32 type, void *address)
{
   Entry *entry = findOrAdd(StringTable->insert(Con::prefixGlobalName(name)));
   // The variable's own text is dropped, as from now on text comes from the engine's memory. Only
   // the address is stored, so that memory must last as long as the binding.
   entry->freeText();
   entry->mType = type;
   entry->mEngineData = address;
   // Its numbers are read through its type each time.
   entry->mStaleNumbers = Entry::StaleInt | Entry::StaleFloat;
}

const char *VariableTable::completeName(const char *previousText, U32 baseLength, bool forward) const
{
   const char *best = 0;
   // The table has no order, so every name is offered and the best so far is kept. The result is
   // null when nothing fits.
   forEach([&](Entry *entry) {
      if (Con::betterCompletion(previousText, best, entry->mName, baseLength, forward))
         best = entry->mName;
   });
   return best;
}

bool Con::betterCompletion(const char *previousText, const char *bestSoFar,
                           const char *candidate, U32 baseLength, bool forward)
{
   // previousText is the line as it now stands, and its first baseLength characters are the part
   // that every candidate must share, in either case.
   if (strCompareNNoCase(previousText, candidate, baseLength) != 0)
      return false;
   // Forward looks for the smallest name above the present one. With ping, pipe and pit, pi leads
   // to ping, pipe leads to pit, and after pit nothing is found.
   if (forward)
      return strCompareNoCase(candidate, previousText) > 0 &&
             (!bestSoFar || strCompareNoCase(candidate, bestSoFar) < 0);
   // Backward from the bare beginning starts at the far end: pi leads to pit. Otherwise the
   // largest name below the present one is taken, so pipe leads to ping.
   if (strLength(previousText) == baseLength)
      return strCompareNoCase(candidate, bestSoFar ? bestSoFar : previousText) > 0;
   return strCompareNoCase(candidate, previousText) < 0 &&
          (!bestSoFar || strCompareNoCase(candidate, bestSoFar) > 0);
}

//-----------------------------------------------------------------------------
// Export and deletion by pattern

static S32 compareEntryNames(const void *a, const void *b)
{
   // The array holds pointers to entries, so each argument points to such a pointer.
   const VariableTable::Entry *left = *static_cast<VariableTable::Entry *const *>(a);
   const VariableTable::Entry *right = *static_cast<VariableTable::Entry *const *>(b);
   return strCompareNoCase(left->mName, right->mName);
}

void VariableTable::writeMatching(const char *pattern, const char *fileName, bool append) const
{
   Vector<Entry *> matching;
   forEach([&](Entry *entry) {
      if (FindMatch::matchesPattern(pattern, entry->mName, false))
         matching.pushBack(entry);
   });
   // Returns before any file is opened, so a pattern without matches leaves an existing file as it
   // is.
   if (matching.empty())
      return;
   // Sorted by name, so the output does not depend on the order of the hash chains.
   sortArray(matching.address(), matching.size(), sizeof(Entry *), compareEntryNames);

   // A new file replaces the old one only once it is whole; an append goes
   // straight to the end of the file.
   FileReplacement replacement;
   FileStream appended;
   Stream *stream = nullptr;
   if (fileName)
   {
      bool opened = false;
      if (append)
      {
         opened = ResourceManager && ResourceManager->openWritableFile(appended, fileName, File::ReadWrite);
         if (opened)
            appended.setPosition(appended.getSize());
         stream = &appended;
      }
      else
      {
         opened = ResourceManager && replacement.open(fileName);
         stream = &replacement.stream();
      }
      if (!opened)
      {
         Con::printError("Unable to open file '%s for writing.", fileName);
         return;
      }
   }

   const char *lineEnd = fileName ? "\r\n" : "";
   char line[1024];
   char escaped[1024];
   for (U32 i = 0; i < matching.size(); i++)
   {
      Entry *entry = matching[i];
      // Numbers are written bare. Everything else, engine variables included, goes through its
      // text and is quoted, with special characters escaped.
      if (entry->mType == Entry::TypeInternalInt)
         strFormat(line, sizeof(line), "%s = %d;%s", entry->mName, entry->mIntValue, lineEnd);
      else if (entry->mType == Entry::TypeInternalFloat)
         strFormat(line, sizeof(line), "%s = %g;%s", entry->mName, F64(entry->mFloatValue), lineEnd);
      else
      {
         Con::expandEscapeSequences(escaped, entry->getText(), sizeof(escaped));
         strFormat(line, sizeof(line), "%s = \"%s\";%s", entry->mName, escaped, lineEnd);
      }
      if (fileName)
         stream->writeBytes(U32(strLength(line)), line);
      else
         Con::printNormal("%s", line);
   }
   if (!fileName)
      return;
   if (append && !appended.closeAfterWriting())
      Con::printError("export: could not write all of %s.", fileName);
   else if (!append && !replacement.commit())
      Con::printError("export: could not write %s; the old file is kept.", fileName);
}

void VariableTable::removeMatching(const char *pattern)
{
   // Collected first and removed afterwards: removeEntry reuses mNext for the spare list, which
   // would lead a running walk out of its chain.
   Vector<Entry *> matching;
   forEach([&](Entry *entry) {
      if (FindMatch::matchesPattern(pattern, entry->mName, false))
         matching.pushBack(entry);
   });
   for (U32 i = 0; i < matching.size(); i++)
      removeEntry(matching[i]);
}
