/*
 * Stores named functions in namespaces, resolves a name through a chain of parent namespaces and
 * runs the function found. Namespaces and entries are never freed, so pointers to them stay valid;
 * lookup tables are disposable and are rebuilt when a namespace's sequence number differs from the
 * global one. A change to an entry list or a parent link must therefore go with invalidateCaches.
 * Packages override functions by swapping entry lists between a plain namespace and its package
 * twin and chaining the two, and they are undone in reverse order of activation.
 */
#include "console/namespace.h"
#include "console/codeBlock.h"
#include "console/scriptExecState.h"
#include "console/scriptNumbers.h"
#include "console/scriptStringStack.h"
#include "console/simObject.h"
#include "core/dataChunker.h"
#include "core/stringTable.h"
#include "platform/platformString.h"

#include <new>

Namespace *Namespace::smFirst = 0;
Namespace *Namespace::smGlobal = 0;
U32 Namespace::smCacheSequence = 0;

namespace
{
   enum
   {
      BlockSize = 16376,
   };

   // Namespaces and entries: never freed.
   DataChunker &recordAllocator()
   {
      // Built on first use, so functions defined while other statics are still being constructed
      // find it ready; held by pointer, so no destructor runs at exit.
      static DataChunker *chunker = new DataChunker(BlockSize);
      return *chunker;
   }

   // Lookup tables: all freed together by every invalidation.
   DataChunker &tableAllocator()
   {
      static DataChunker *chunker = new DataChunker(BlockSize);
      return *chunker;
   }

   // Counter of the group-marker entry names.
   S32 gGroupMarkerCount = 0;

   // The first count names are in order of activation. Deactivation leaves the names past count in
   // place, and resumePackages reads them back from there.
   struct PackageState
   {
      InternedString active[Package::MaxActivePackages];
      U32 count = 0;
      U32 savedCount = 0;
   };
   PackageState gPackages;

   const char *nameOf(const Namespace *ns)
   {
      return ns && ns->mName ? ns->mName : "";
   }

   // Whether ancestor is the namespace itself or lies on its chain of parents.
   bool isAncestorOf(const Namespace *ancestor, const Namespace *ns)
   {
      for (; ns; ns = ns->mParent)
         if (ns == ancestor)
            return true;
      return false;
   }

   // Shared result text of number-returning calls; the next call overwrites it.
   char gNumberResult[ScriptNumbers::NumberTextSize];

   // Each entry's mNamespace must follow the list that holds it, since call passes it to the
   // script code.
   void swapEntryLists(Namespace *a, Namespace *b)
   {
      NamespaceEntry *list = a->mEntryList;
      a->mEntryList = b->mEntryList;
      b->mEntryList = list;
      for (NamespaceEntry *entry = a->mEntryList; entry; entry = entry->mNext)
         entry->mNamespace = a;
      for (NamespaceEntry *entry = b->mEntryList; entry; entry = entry->mNext)
         entry->mNamespace = b;
   }
}

//-----------------------------------------------------------------------------
// Entries

NamespaceEntry::NamespaceEntry()
{
   mNamespace = 0;
   mNext = 0;
   mFunctionName = 0;
   mType = InvalidFunctionType;
   mMinArgs = 0;
   mMaxArgs = 0;
   mUsage = 0;
   mPackage = 0;
   mCode = 0;
   mFunctionOffset = 0;
   cb.mStringCallback = 0;
}

// The record stays in its namespace's list under its name; only the code reference taken by
// defineScriptFunction is given back.
void NamespaceEntry::clear()
{
   if (mCode)
   {
      mCode->release();
      mCode = 0;
   }
   mType = InvalidFunctionType;
   mFunctionOffset = 0;
}

// Script functions go to their code block, with neither the object nor an argument count check
// here. Engine callbacks are checked first, then run, and a number or bool result is turned into
// text. An entry that cannot run yields an empty text, not null.
const char *NamespaceEntry::call(SimObject *object, S32 argc, const char **argv)
{
   if (mType == ScriptFunctionType)
   {
      if (!mCode || !mFunctionOffset)
         return "";
      ScriptStringStack::RunGuard guard(gScriptStringStack);
      return mCode->exec(mFunctionOffset, mFunctionName, mNamespace, U32(argc), argv, false, mPackage, -1);
   }
   if (mType < StringCallbackType && mType != GroupMarker)
      return "";
   // A group marker's counts (-1, -2) admit no call.
   if (!argCountInRange(argc))
   {
      Con::printWarningOfType(ConsoleLogEntry::Script, "%s::%s - wrong number of arguments.",
                              nameOf(mNamespace), mFunctionName);
      Con::printWarningOfType(ConsoleLogEntry::Script, "usage: %s", mUsage ? mUsage : "");
      return "";
   }

   ScriptStringStack::RunGuard guard(gScriptStringStack);
   if (object && mType != ScriptFunctionType && object->watchesMethodCalls())
      object->onEngineMethodCall();
   switch (mType)
   {
   case StringCallbackType:
      return cb.mStringCallback(object, argc, argv);
   case IntCallbackType:
      // The callback finishes before formatting begins, so number-returning calls nested in it
      // cannot spoil this result.
      ScriptNumbers::formatInt(gNumberResult, cb.mIntCallback(object, argc, argv));
      return gNumberResult;
   case FloatCallbackType:
      ScriptNumbers::formatFloat(gNumberResult, F64(cb.mFloatCallback(object, argc, argv)));
      return gNumberResult;
   case VoidCallbackType:
      cb.mVoidCallback(object, argc, argv);
      return "";
   case BoolCallbackType:
      ScriptNumbers::formatInt(gNumberResult, cb.mBoolCallback(object, argc, argv) ? 1 : 0);
      return gNumberResult;
   }
   return "";
}

//-----------------------------------------------------------------------------
// Namespaces

Namespace::Namespace()
{
   mName = 0;
   mPackage = 0;
   mParent = 0;
   mNext = 0;
   mClassRep = 0;
   mRefCountToParent = 0;
   mEntryList = 0;
   mHashTable = 0;
   mHashSize = 0;
   mHashSequence = 0;
   mUsage = 0;
}

// Looking up a pair that is new also registers it. Names are compared by pointer and so must be
// interned. New records go to the head of the list, so a walk already under way, as in
// activatePackage, does not meet them.
Namespace *Namespace::find(InternedString name, InternedString package)
{
   for (Namespace *walk = smFirst; walk; walk = walk->mNext)
      if (walk->mName == name && walk->mPackage == package)
         return walk;
   void *memory = recordAllocator().alloc(sizeof(Namespace));
   Namespace *ns = new (memory) Namespace;
   ns->mName = name;
   ns->mPackage = package;
   // A table sequence that never matches a fresh cache sequence.
   ns->mHashSequence = smCacheSequence - 1;
   ns->mNext = smFirst;
   smFirst = ns;
   return ns;
}

Namespace *Namespace::global()
{
   if (!smGlobal)
      smGlobal = find(0, 0);
   return smGlobal;
}

// The sequence must change together with the release: until buildLookupTable runs again, the table
// pointer left in a namespace refers to freed memory.
void Namespace::invalidateCaches()
{
   smCacheSequence++;
   tableAllocator().releaseAll();
}

NamespaceEntry *Namespace::lookupLocal(InternedString name) const
{
   for (NamespaceEntry *entry = mEntryList; entry; entry = entry->mNext)
      if (entry->mFunctionName == name)
         return entry;
   return 0;
}

NamespaceEntry *Namespace::findInChain(InternedString name) const
{
   for (const Namespace *ns = this; ns; ns = ns->mParent)
      if (NamespaceEntry *entry = ns->lookupLocal(name))
         return entry;
   return 0;
}

// Fills an open-addressing table with the names visible from this namespace. A namespace without
// entries of its own shares its parent's table, which is brought up to date first.
void Namespace::buildLookupTable()
{
   if (!mEntryList && mParent)
   {
      if (mParent->mHashSequence != smCacheSequence)
         mParent->buildLookupTable();
      mHashTable = mParent->mHashTable;
      mHashSize = mParent->mHashSize;
      mHashSequence = mParent->mHashSequence;
      return;
   }

   // Every entry of the chain bounds the distinct names.
   U32 count = 0;
   for (Namespace *ns = this; ns; ns = ns->mParent)
      for (NamespaceEntry *entry = ns->mEntryList; entry; entry = entry->mNext)
         count++;
   // Half again as many slots as entries, made odd: 4 entries give 4 + 2 + 1 = 7, and 2 give 4,
   // raised to 5. At least one slot stays empty, which ends the probe loop below.
   U32 size = count + count / 2 + 1;
   if (!(size & 1))
      size++;
   mHashTable = static_cast<NamespaceEntry **>(tableAllocator().alloc(S32(size * sizeof(NamespaceEntry *))));
   memSet(mHashTable, 0, size * sizeof(NamespaceEntry *));
   mHashSize = size;

   for (Namespace *ns = this; ns; ns = ns->mParent)
      for (NamespaceEntry *entry = ns->mEntryList; entry; entry = entry->mNext)
      {
         U32 index = Con::hashInternedString(entry->mFunctionName) % size;
         while (mHashTable[index] && mHashTable[index]->mFunctionName != entry->mFunctionName)
            if (++index == size)
               index = 0;
         // The walk goes from this namespace up through its ancestors and the first entry of a
         // name keeps the slot, so the nearest definition hides inherited ones.
         if (!mHashTable[index])
            mHashTable[index] = entry;
      }
   mHashSequence = smCacheSequence;
}

// Redefinition reuses the record, so holders of the entry see the new function. Callers must
// invalidate the caches, since existing tables lack a new entry.
NamespaceEntry *Namespace::entryFor(InternedString name)
{
   if (NamespaceEntry *entry = lookupLocal(name))
   {
      entry->clear();
      return entry;
   }
   void *memory = recordAllocator().alloc(sizeof(NamespaceEntry));
   NamespaceEntry *entry = new (memory) NamespaceEntry;
   entry->mNamespace = this;
   entry->mFunctionName = name;
   entry->mPackage = mPackage;
   entry->mNext = mEntryList;
   mEntryList = entry;
   return entry;
}

void Namespace::defineScriptFunction(InternedString name, CodeBlock *code, U32 functionOffset)
{
   NamespaceEntry *entry = entryFor(name);
   invalidateCaches();
   entry->mUsage = 0;
   entry->mMinArgs = 0;
   entry->mMaxArgs = 0;
   entry->mCode = code;
   // Without a block there is no body to run: the entry is a function
   // declared without one, which a call (in the interpreter too) does not run.
   entry->mFunctionOffset = code ? functionOffset : 0;
   if (code)
      code->acquire();
   entry->mType = NamespaceEntry::ScriptFunctionType;
}

NamespaceEntry *Namespace::newDefinition(InternedString name)
{
   NamespaceEntry *entry = entryFor(name);
   invalidateCaches();
   return entry;
}

// The type tells call which member of cb to read, so kind and member must be passed as a matching
// pair. The usage text is kept by pointer and must outlive the entry.
#define DEFINE_ENGINE_FUNCTION(CallbackType, member, kind) \
   void Namespace::defineEngineFunction(InternedString name, CallbackType cb, const char *usage, S32 minArgs, S32 maxArgs) \
   { \
      NamespaceEntry *entry = newDefinition(name); \
      entry->mUsage = usage; \
      entry->mMinArgs = minArgs; \
      entry->mMaxArgs = maxArgs; \
      entry->cb.member = cb; \
      entry->mType = NamespaceEntry::kind; \
   }

DEFINE_ENGINE_FUNCTION(StringCallback, mStringCallback, StringCallbackType)
DEFINE_ENGINE_FUNCTION(IntCallback, mIntCallback, IntCallbackType)
DEFINE_ENGINE_FUNCTION(FloatCallback, mFloatCallback, FloatCallbackType)
DEFINE_ENGINE_FUNCTION(VoidCallback, mVoidCallback, VoidCallbackType)
DEFINE_ENGINE_FUNCTION(BoolCallback, mBoolCallback, BoolCallbackType)

#undef DEFINE_ENGINE_FUNCTION

void Namespace::addGroupMarker(const char *groupName, const char *usage)
{
   char name[256];
   // The counter keeps markers apart: a second marker of the same group gets another name instead
   // of replacing the first.
   strFormat(name, sizeof(name), "%s_%d", groupName, gGroupMarkerCount++);
   NamespaceEntry *entry = newDefinition(StringTable->insert(name));
   // A usage given here becomes the namespace's own; without one, the marker takes what the
   // namespace already has.
   if (usage)
      mUsage = usage;
   else
      usage = mUsage;
   entry->mUsage = usage;
   entry->mMinArgs = -1;
   entry->mMaxArgs = -2;
   entry->cb.mGroupName = groupName;
   entry->mType = NamespaceEntry::GroupMarker;
}

// Skips parents of the same name, the layers that activatePackage puts in, so the link is made on
// the last of them. The link count is kept on this namespace, and linking again to the same parent
// only raises it.
bool Namespace::linkToParent(Namespace *parent)
{
   Namespace *walk = this;
   while (walk->mParent && walk->mParent->mName == mName)
      walk = walk->mParent;
   if (walk->mParent && walk->mParent != parent)
   {
      Con::printError("Error: cannot change namespace parent linkage for %s from %s to %s.",
                      nameOf(walk), nameOf(walk->mParent), nameOf(parent));
      return false;
   }
   // A parent below this namespace would close a loop that every lookup
   // along the chain would walk forever.
   if (walk->mParent != parent && isAncestorOf(walk, parent))
   {
      Con::printError("Error: cannot link namespace %s to %s, which derives from it.", nameOf(walk),
                      nameOf(parent));
      return false;
   }
   mRefCountToParent++;
   if (walk->mParent != parent)
   {
      walk->mParent = parent;
      invalidateCaches();
   }
   return true;
}

// Only the unlink that brings the count to 0 detaches the parent: after two links, the first
// unlink leaves 1 and the chain as it was.
bool Namespace::unlinkFromParent(Namespace *parent)
{
   Namespace *walk = this;
   while (walk->mParent && walk->mParent->mName == mName)
      walk = walk->mParent;
   if (walk->mParent && walk->mParent != parent)
   {
      Con::printError("Error, cannot unlink namespace parent linkage for %s for %s.",
                      nameOf(walk), nameOf(walk->mParent));
      return false;
   }
   mRefCountToParent--;
   if (mRefCountToParent <= 0)
   {
      mRefCountToParent = 0;
      if (walk->mParent)
      {
         walk->mParent = 0;
         invalidateCaches();
      }
   }
   return true;
}

// One pass over the table, feeding the best name so far back to betterCompletion; null means
// nothing matched. Kinds numbered below ScriptFunctionType are not offered.
const char *Namespace::completeName(const char *previousText, U32 baseLength, bool forward)
{
   if (mHashSequence != smCacheSequence)
      buildLookupTable();
   const char *best = 0;
   for (U32 i = 0; i < mHashSize; i++)
   {
      NamespaceEntry *entry = mHashTable[i];
      if (!entry || entry->mType < NamespaceEntry::ScriptFunctionType)
         continue;
      if (Con::betterCompletion(previousText, best, entry->mFunctionName, baseLength, forward))
         best = entry->mFunctionName;
   }
   return best;
}

static S32 compareEntryNames(const void *a, const void *b)
{
   const NamespaceEntry *left = *static_cast<NamespaceEntry *const *>(a);
   const NamespaceEntry *right = *static_cast<NamespaceEntry *const *>(b);
   return strCompareNoCase(left->mFunctionName, right->mFunctionName);
}

// Appends to out without emptying it, then sorts the whole of it by name, ignoring case. Group
// markers and cleared entries are included.
void Namespace::sortedEntries(Vector<NamespaceEntry *> &out)
{
   if (mHashSequence != smCacheSequence)
      buildLookupTable();
   for (U32 i = 0; i < mHashSize; i++)
      if (mHashTable[i])
         out.pushBack(mHashTable[i]);
   sortArray(out.address(), out.size(), sizeof(NamespaceEntry *), compareEntryNames);
}

// Lookup tables stay usable, since the records they point to remain in place.
void Namespace::releaseEntries()
{
   for (NamespaceEntry *entry = mEntryList; entry; entry = entry->mNext)
      entry->clear();
}

//-----------------------------------------------------------------------------
// Packages

U32 Package::getActiveCount()
{
   return gPackages.count;
}

InternedString Package::getActive(U32 index)
{
   return index < gPackages.count ? gPackages.active[index] : 0;
}

// For a package namespace Foo, the plain Foo receives the package's functions and the package
// record the old ones, and the chain runs plain Foo, package Foo, old parent. Holders of the plain
// pointer thus reach the overrides first, while the replaced functions remain reachable through
// the parent. A null name or one already active changes nothing.
void Con::activatePackage(InternedString name)
{
   if (gPackages.count == Package::MaxActivePackages)
   {
      Con::printError("ActivatePackage(%s) failed - Max package limit reached: %d",
                      name ? name : "", S32(Package::MaxActivePackages));
      return;
   }
   if (!name)
      return;
   for (U32 i = 0; i < gPackages.count; i++)
      if (gPackages.active[i] == name)
         return;

   Namespace::invalidateCaches();
   for (Namespace *walk = Namespace::getFirst(); walk; walk = walk->mNext)
   {
      if (walk->mPackage != name)
         continue;
      Namespace *plain = Namespace::find(walk->mName, 0);
      walk->mParent = plain->mParent;
      plain->mParent = walk;
      swapEntryLists(walk, plain);
   }
   gPackages.active[gPackages.count++] = name;
}

// Works from the newest package down to the named one, because each step assumes that its own
// layer lies directly under the plain namespace. With A, B and C active, deactivating B takes off
// C, then B, and leaves only A.
void Con::deactivatePackage(InternedString name)
{
   U32 position = 0;
   while (position < gPackages.count && gPackages.active[position] != name)
      position++;
   if (position == gPackages.count)
      return;

   Namespace::invalidateCaches();
   for (U32 j = gPackages.count; j-- > position;)
   {
      InternedString package = gPackages.active[j];
      for (Namespace *walk = Namespace::getFirst(); walk; walk = walk->mNext)
      {
         if (walk->mPackage != package)
            continue;
         Namespace *plain = Namespace::find(walk->mName, 0);
         plain->mParent = walk->mParent;
         walk->mParent = 0;
         swapEntryLists(walk, plain);
      }
   }
   gPackages.count = position;
}

bool Con::isPackage(InternedString name)
{
   for (Namespace *walk = Namespace::getFirst(); walk; walk = walk->mNext)
      if (walk->mPackage == name)
         return true;
   return false;
}

// Taking off the first package takes off all of them. Each suspend needs its resume before the
// next suspend, which would otherwise save a count of 0.
void Con::suspendPackages()
{
   gPackages.savedCount = gPackages.count;
   if (gPackages.count)
      deactivatePackage(gPackages.active[0]);
}

void Con::resumePackages()
{
   U32 saved = gPackages.savedCount;
   gPackages.savedCount = 0;
   // activatePackage writes each name back into the slot it was read from, so names still to come
   // are not overwritten.
   for (U32 i = 0; i < saved; i++)
      activatePackage(gPackages.active[i]);
}

//-----------------------------------------------------------------------------

void Con::printBacktrace()
{
   // Counts 1 for the terminator, then 2 for each arrow and 2 for each ::, so a frame Foo::bar
   // adds 2 + 3 + 2 + 3 = 10. The tests here must match those of the writing loop, or strCat would
   // run past the buffer.
   U32 size = 1;
   for (U32 i = 0; i < gExecState.getFrameCount(); i++)
   {
      VariableTable *frame = gExecState.getFrame(i);
      size += 2;
      if (frame->mScopeNamespace && frame->mScopeNamespace->mName)
         size += U32(strLength(frame->mScopeNamespace->mName)) + 2;
      if (frame->mScopeName)
         size += U32(strLength(frame->mScopeName));
   }
   char *text = Con::allocScratchBuffer(size);
   text[0] = 0;
   for (U32 i = 0; i < gExecState.getFrameCount(); i++)
   {
      VariableTable *frame = gExecState.getFrame(i);
      strCat(text, "->");
      if (frame->mScopeNamespace && frame->mScopeNamespace->mName)
      {
         strCat(text, frame->mScopeNamespace->mName);
         strCat(text, "::");
      }
      if (frame->mScopeName)
         strCat(text, frame->mScopeName);
   }
   Con::printNormal("BackTrace: %s", text);
}
