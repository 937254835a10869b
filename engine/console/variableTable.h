// Script variables: the global table and the tables of call frames.
//
// A variable keeps a text, an integer and a float form. Setting the text sets
// the other two by atoi and atof (both 0 for a text longer than 255
// characters); setting a number drops the text, which is formatted on the
// first read after the change.
// A variable bound to an engine variable reads and writes through the console
// type of that variable instead.
//
// Names are interned with their '$' or '%' and hashed by address: a lookup
// compares addresses only and allocates nothing. A table has chained buckets,
// 15 at first; when an insertion makes the count exceed twice the buckets, the
// table grows to 4 x buckets - 1.
//
// A function's frame may also have slots: an array of entries, one per name
// the function's code names (its frame slots, see codeFusion.h), taken from
// the exec state's arena when the frame is pushed. A slot's entry exists as
// a variable only once assigned. Lookup by name checks the slot names first
// and then the table, which then holds only the names the code does not
// name (made by eval, by name from a text, or by the engine), so every
// lookup by name finds the variable wherever it lives.
#pragma once
#include "console/console.h"
#include "console/scriptNumbers.h"

class ScriptExecState;
class CodeBlock;

class VariableTable
{
public:
   struct Entry
   {
      enum
      {
         TypeInternalString = -1,
         TypeInternalFloat = -2,
         TypeInternalInt = -3,
      };
      enum
      {
         StaleInt = 1,
         StaleFloat = 2,
         // A number's text in mText is up to date (cleared by every change).
         TextFormatted = 4,
         // A text that is the "%d" form of mIntValue (set by setIntegerText,
         // cleared by every change).
         IntegerText = 8,
         // With IntegerText: mText is not written yet; getText writes it.
         TextPending = 16,
      };

      InternedString mName;
      Entry *mNext;
      S32 mType;            // one of the internal types, or a console type id
      U32 mGeneration;      // the table's generation while the variable exists;
                            // in a slot, nonzero while the variable exists
      char *mText;          // own buffer, or the shared empty text
      F64 mFloatValue;      // read through getFloat and getInt: a text's numbers
      S32 mIntValue;        // are computed on first use. The float is an F32
                            // value (rounded to 32 bits when stored), kept
                            // widened so that reading it as a number needs
                            // no conversion.
      U8 mStaleNumbers;     // StaleInt | StaleFloat: not yet computed from mText
                            // (always both for an engine-bound variable);
                            // TextFormatted, IntegerText, TextPending: see above
      U32 mBufferSize;      // bytes of mText when it is an own buffer
      U32 mVersion;         // changes with every change of the text or the kind,
                            // and when a spare entry is reused
      void *mEngineData;    // the bound engine variable (console types only)

      explicit Entry(InternedString name);
      ~Entry();

      const char *getText();
      void setText(const char *text);
      // The same for a text whose length the caller knows.
      void setText(const char *text, U32 length);
      // The same for a text whose first prefixLength bytes are the
      // variable's own text as it is now (a text built by appending to it):
      // only the rest is copied.
      void setTextAfterPrefix(const char *text, U32 length, U32 prefixLength);
      // The same as setText for a text that is the "%d" form of value: its
      // numbers are known without reading it.
      void setIntegerText(const char *text, U32 length, S32 value);
      // The same for the "%d" form of value, written only when the text is
      // first read.
      void setIntegerTextOf(S32 value)
      {
         if (isEngineBound())
         {
            setBoundIntegerText(value);
            return;
         }
         mVersion++;
         mType = TypeInternalString;
         mIntValue = value;
         mFloatValue = F64(F32(value));
         mStaleNumbers = IntegerText | TextPending;
      }
      // Inline for the interpreter's stores; an engine-bound variable goes
      // through its console type.
      CRELIX_LOOP_INLINE void setInt(S32 value)
      {
         if (isEngineBound())
         {
            setBoundInt(value);
            return;
         }
         setUnboundInt(value);
      }
      CRELIX_LOOP_INLINE void setFloat(F32 value)
      {
         if (isEngineBound())
         {
            setBoundFloat(value);
            return;
         }
         setUnboundFloat(value);
      }
      // The same for a variable known not to be engine-bound: one whose
      // float is known (not StaleFloat), for instance.
      CRELIX_LOOP_INLINE void setUnboundInt(S32 value)
      {
         mVersion++;
         mIntValue = value;
         mFloatValue = F64(F32(U32(value)));
         mStaleNumbers = 0;
         mType = TypeInternalInt;
      }
      CRELIX_LOOP_INLINE void setUnboundFloat(F32 value)
      {
         mVersion++;
         mFloatValue = F64(value);
         mIntValue = truncateToS32(mFloatValue);
         mStaleNumbers = 0;
         mType = TypeInternalFloat;
      }
      void setBoundInt(S32 value);
      void setBoundFloat(F32 value);
      void setBoundIntegerText(S32 value);
      S32 getInt();
      F32 getFloat();
      // The same for the interpreter: inline while the number is known (one
      // test, as an engine-bound variable has both numbers stale).
      CRELIX_LOOP_INLINE F64 floatNumber()
      {
         return (mStaleNumbers & StaleFloat) ? F64(getFloat()) : mFloatValue;
      }
      CRELIX_LOOP_INLINE S64 intNumber()
      {
         return (mStaleNumbers & StaleInt) ? S64(getInt()) : S64(mIntValue);
      }
      bool isEngineBound() const { return mType >= 0; }
      // True when the text is known to be the "%d" form of mIntValue.
      bool holdsIntegerText() const
      {
         return (mType == TypeInternalString && (mStaleNumbers & IntegerText)) ||
                mType == TypeInternalInt;
      }
      // Drops the own text buffer; the variable shows the shared empty text.
      void freeText();

   private:
      void writeIntegerText();
      Entry(const Entry &);
      Entry &operator=(const Entry &);
   };

   struct HashData
   {
      VariableTable *mOwner;
      U32 mSize;            // bucket count
      U32 mCount;           // variables
      U32 mEntryCount;      // entries in the buckets: the variables and the
                            // retired ones, kept for reuse
      U32 mGeneration;      // entries of another generation are retired
      U32 mLargeBuffersMark; // smLargeBuffers when the frame began
      Entry **mData;
      // Bit i (i < 63) clear: bucket i is empty; bit 63 clear: every bucket
      // from 63 on is. Clearing a frame with a few variables visits only
      // their buckets.
      U64 mUsedBuckets;
   };

   enum
   {
      InitialBuckets = 15,
      MaxNumericText = 255,  // longer texts have integer and float 0
      SpareTextLimit = 256,  // larger text buffers are freed with their variable
      RetiredEntryLimit = 32, // a frame with more entries is cleared when it ends
   };

   VariableTable(ScriptExecState *state);
   // A frame that shares another table's variables.
   VariableTable(ScriptExecState *state, VariableTable *shareWith);
   ~VariableTable();

   Entry *find(InternedString name) const
   {
      for (U32 i = 0; i < mSlotCount; i++)
         if (mSlots[i].mName == name)
            return mSlots[i].mGeneration ? &mSlots[i] : 0;
      Entry *entry = mHashData->mData[Con::hashInternedString(name) % mHashData->mSize];
      while (entry && entry->mName != name)
         entry = entry->mNext;
      return entry && entry->mGeneration == mHashData->mGeneration ? entry : 0;
   }
   Entry *findOrAdd(InternedString name);
   void removeEntry(Entry *entry);
   void clear();
   // Ends every variable of the table at once, as clear does, for a frame
   // that ends: the entries stay in their buckets, retired, and come back
   // as new variables when a later frame in this table uses their names.
   // A table with many entries, or one that may hold a text buffer larger
   // than SpareTextLimit (one was made since markLargeBuffers), is cleared
   // instead.
   void retire();
   void markLargeBuffers() { mHashData->mLargeBuffersMark = smLargeBuffers; }

   // The variable's text; the empty text (and, when "Con::warnUndefinedVariables"
   // is on, a warning) for a missing name.
   const char *getText(InternedString name, bool *found = 0);
   void setText(InternedString name, const char *text);
   // Binds an engine variable; a name without '$' gets one.
   void bindEngineVariable(const char *name, S32 type, void *address);

   // The best name for tab completion, or null.
   const char *completeName(const char *previousText, U32 baseLength, bool forward) const;

   // "export" and "deleteVariables": the variables whose names match the
   // pattern (no case), sorted by name. Written as script lines to the file
   // (appended or replacing it), or printed when no file is named.
   void writeMatching(const char *pattern, const char *fileName, bool append) const;
   void removeMatching(const char *pattern);

   U32 getBucketCount() const { return mHashData->mSize; }
   // Variables of the table and of the slots.
   U32 getCount() const;
   bool ownsHashData() const { return mHashData->mOwner == this; }

   // Every variable: the slots' in slot order, then the table's in bucket
   // order.
   template <class Visitor> void forEach(Visitor visit) const
   {
      for (U32 i = 0; i < mSlotCount; i++)
         if (mSlots[i].mGeneration)
            visit(&mSlots[i]);
      for (U32 i = 0; i < mHashData->mSize; i++)
         for (Entry *entry = mHashData->mData[i]; entry; entry = entry->mNext)
            if (entry->mGeneration == mHashData->mGeneration)
               visit(entry);
   }

   // Counts every removal of entries from the global table (and from any
   // table by removeEntry); holders of entry pointers, such as the
   // interpreter's lookup cache, compare it to know theirs are still valid.
   static U32 smRemovals;
   // Counts the text buffers of any variable made or grown beyond
   // SpareTextLimit bytes.
   static U32 smLargeBuffers;

   // The slots: the variable of slot i, existing or not (the interpreter
   // reaches its frame's variables by slot number), and the same made a
   // variable as findOrAdd does (an empty text when new).
   Entry *slotEntry(U32 slot) const { return &mSlots[slot]; }
   // Makes a slot's entry a new variable (an empty text).
   static void reviveSlot(Entry *entry);
   Entry *addSlot(U32 slot)
   {
      Entry *entry = &mSlots[slot];
      if (!entry->mGeneration)
         reviveSlot(entry);
      return entry;
   }
   // The same for a variable whose value the caller sets at once (a bound
   // parameter): every setter makes it whole, so nothing is reset first.
   Entry *bindSlot(U32 slot) { return bindSlotEntry(&mSlots[slot]); }
   static Entry *bindSlotEntry(Entry *entry)
   {
      entry->mGeneration = 1;
      return entry;
   }
   U32 getSlotCount() const { return mSlotCount; }
   // Gives the frame the slots `entries` named by `names`; none exists yet.
   void setSlots(Entry *entries, const InternedString *names, U32 count)
   {
      mSlots = entries;
      mSlotCount = count;
      for (U32 i = 0; i < count; i++)
      {
         entries[i].mName = names[i];
         entries[i].mGeneration = 0;
      }
   }
   // Ends the slots' variables (large text buffers are freed, smaller ones
   // kept for the next frame) and lets go of the array; the selected
   // variable is let go when it was a slot's.
   void endSlots(Entry *&selected)
   {
      if (selected >= mSlots && selected < mSlots + mSlotCount)
         selected = 0;
      for (U32 i = 0; i < mSlotCount; i++)
      {
         mSlots[i].mGeneration = 0;
         if (mSlots[i].mBufferSize > SpareTextLimit)
            mSlots[i].freeText();
      }
      mSlots = 0;
      mSlotCount = 0;
   }
   HashData *mHashData;
   Entry *mSlots;                    // shared with the frames that share the table
   U32 mSlotCount;
   ScriptExecState *mExecState;
   InternedString mScopeName;        // function name; null for a top-level run
   Namespace *mScopeNamespace;
   CodeBlock *mCode;                 // code block and instruction of the call
   U32 mInstructionIndex;            // in progress (back traces, debugger)

private:
   void grow();
   // Releases the entries of one bucket; returns how many there were.
   U32 releaseBucket(U32 bucket);
   static Entry *newEntry(InternedString name);
   // Makes a retired entry a new variable of the name it has.
   static void reviveEntry(Entry *entry);
   static void releaseEntry(Entry *entry);
   VariableTable(const VariableTable &);
   VariableTable &operator=(const VariableTable &);
};

namespace Con
{
   // Better candidate for tab completion (see VariableTable::completeName).
   bool betterCompletion(const char *previousText, const char *bestSoFar,
                         const char *candidate, U32 baseLength, bool forward);
}
