// Namespaces of functions and methods, their entries, and packages.
//
// A namespace holds the functions defined in it (newest first) and a parent
// whose functions it inherits; a lookup finds the nearest definition of a
// name along the parent chain. Lookups go through a hash table of the whole
// chain, built on demand and thrown away whenever any definition or package
// changes (the cache sequence), so a lookup is a few address comparisons.
//
// A package is a layer of definitions over plain namespaces: activating it
// puts each of its namespaces between the plain namespace of that name and
// the plain one's parent and swaps their entry lists, so the package's
// definitions win and a parent call reaches the definitions they replaced.
//
// Namespaces and entries are never freed; a redefinition reuses the entry.
#pragma once
#include "console/console.h"
#include "core/tVector.h"

class CodeBlock;
class AbstractClassRep;

class NamespaceEntry
{
public:
   enum Type
   {
      GroupMarker = -3,
      InvalidFunctionType = -1,
      ScriptFunctionType = 0,
      StringCallbackType = 1,
      IntCallbackType = 2,
      FloatCallbackType = 3,
      VoidCallbackType = 4,
      BoolCallbackType = 5,
   };

   Namespace *mNamespace;
   NamespaceEntry *mNext;
   InternedString mFunctionName;
   S32 mType;
   S32 mMinArgs;
   S32 mMaxArgs;
   const char *mUsage;
   InternedString mPackage;
   CodeBlock *mCode;
   // Where a script function's definition lies in mCode: nonzero only while
   // the entry is a script function with a body (the interpreter's call of a
   // function by name tests only this).
   U32 mFunctionOffset;
   union
   {
      StringCallback mStringCallback;
      IntCallback mIntCallback;
      FloatCallback mFloatCallback;
      VoidCallback mVoidCallback;
      BoolCallback mBoolCallback;
      const char *mGroupName;
   } cb;

   NamespaceEntry();

   // Releases the code block and forgets the definition (kind unset).
   void clear();

   // True when argc lies within the entry's counts (0 = no limit).
   bool argCountInRange(S32 argc) const
   {
      return !((mMinArgs && argc < mMinArgs) || (mMaxArgs && argc > mMaxArgs));
   }

   // Calls the entry as Con::executeCommand and Con::execute do: a count out
   // of range prints "%s::%s - wrong number of arguments." and "usage: %s";
   // number results are formatted into the caller's scratch space.
   const char *call(SimObject *object, S32 argc, const char **argv);
};

class Namespace
{
public:
   InternedString mName;        // null for the global namespace
   InternedString mPackage;     // null outside packages
   Namespace *mParent;
   Namespace *mNext;            // process-wide list
   AbstractClassRep *mClassRep;
   S32 mRefCountToParent;       // links made to the parent
   NamespaceEntry *mEntryList;  // newest first
   NamespaceEntry **mHashTable;
   U32 mHashSize;
   U32 mHashSequence;
   const char *mUsage;          // usage text of the last group marker

   Namespace();

   // The namespace of exactly (name, package), created at the front of the
   // list when missing.
   static Namespace *find(InternedString name, InternedString package = 0);
   static Namespace *global();
   static Namespace *getFirst() { return smFirst; }

   // The entry visible under the name from here, or null.
   NamespaceEntry *lookup(InternedString name)
   {
      if (mHashSequence != smCacheSequence)
         buildLookupTable();
      if (!mHashSize)
         return 0;
      U32 index = Con::hashInternedString(name) % mHashSize;
      while (NamespaceEntry *entry = mHashTable[index])
      {
         if (entry->mFunctionName == name)
            return entry;
         if (++index == mHashSize)
            index = 0;
      }
      return 0;
   }
   // The entry of that name in this namespace alone, or null.
   NamespaceEntry *lookupLocal(InternedString name) const;
   // The first entry of that name from this namespace up the chain (no cache).
   NamespaceEntry *findInChain(InternedString name) const;

   NamespaceEntry *entryFor(InternedString name);
   void defineScriptFunction(InternedString name, CodeBlock *code, U32 functionOffset);
   void defineEngineFunction(InternedString name, StringCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void defineEngineFunction(InternedString name, IntCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void defineEngineFunction(InternedString name, FloatCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void defineEngineFunction(InternedString name, VoidCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void defineEngineFunction(InternedString name, BoolCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void addGroupMarker(const char *groupName, const char *usage);

   bool linkToParent(Namespace *parent);
   bool unlinkFromParent(Namespace *parent);

   // Tab completion over the visible entries.
   const char *completeName(const char *previousText, U32 baseLength, bool forward);
   // The visible entries, sorted by name (no case).
   void sortedEntries(Vector<NamespaceEntry *> &out);

   // Every entry releases its code block (console shut-down).
   void releaseEntries();

   static void invalidateCaches();
   static U32 getCacheSequence() { return smCacheSequence; }

   void buildLookupTable();

private:
   NamespaceEntry *newDefinition(InternedString name);

   static Namespace *smFirst;
   static Namespace *smGlobal;
   static U32 smCacheSequence;
};

// Packages -------------------------------------------------------------------

namespace Package
{
   enum
   {
      MaxActivePackages = 512,
   };

   U32 getActiveCount();
   InternedString getActive(U32 index);
}
