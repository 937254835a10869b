/*
 * Measures the processor cycles each thread spends in named, nested code blocks and prints them to
 * the console as percentages. ProfilerRoot objects number the block names, and a thread gets its
 * own ProfilerInstance at its first block: a tree of nodes by nesting path plus a table of totals
 * by name. Entering a block moves down the tree and starts its clock; leaving adds the elapsed
 * time to the node, its name and its parent. Requests to switch recording or dump wait for the end
 * of a thread's outermost block if it is inside one, so the tree is then back at its root.
 */
#include "platform/profiler.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "platform/mutex.h"
#include "platform/platformAssert.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <x86intrin.h>

Profiler *gProfiler = nullptr;
std::atomic<bool> Profiler::sMayRecord{false};

/// Per thread and block name.
struct ProfilerNameTotals
{
   // Filled in by growNameTable, which matches each root to its slot by mIndex.
   ProfilerRoot *root;
   ProfilerData *firstNode;   ///< this name's nodes in the tree
   F64 totalTime;             ///< cycles
   F64 subTime;               ///< cycles in blocks nested in this name's blocks
   // Direct re-entries are not counted: a block that calls itself twice in a row counts as one
   // invocation.
   S32 invocationCount;
};

/// One node of a thread's nesting tree.
struct ProfilerData
{
   // Must stay a power of two, because the bucket is picked by masking the name hash with
   // BucketCount - 1.
   static const U32 BucketCount = 32;

   ProfilerNameTotals *rootData;   ///< null for the tree root
   // Each node hangs in four lists at once: by name here, by instance for table growth and
   // freeing, by bucket for lookup and by sibling for printing.
   ProfilerData *nextForName;
   ProfilerData *nextInInstance;
   ProfilerData *nextInBucket;
   ProfilerData *parent;
   ProfilerData *nextSibling;
   ProfilerData *firstChild;
   ProfilerData *buckets[BucketCount];
   ProfilerData *lastChildEntered;
   S32 nestingCount;               ///< direct re-entries of this node's block
   S32 invocationCount;
   U64 startTime;
   F64 totalTime;
   F64 subTime;
};

// The owning thread updates its tree, table and depth in enter and leave without locking. The lock
// covers nextEnabled, dumpRequested and the running of a dump.
struct ProfilerInstance
{
   U32 threadId;
   void *lock;
   ProfilerNameTotals *nameTable;
   U32 nameTableLength;
   // Points to rootNode whenever no recorded block is open, and stays there while recording is
   // off.
   ProfilerData *current;
   ProfilerData *allNodes;
   ProfilerData rootNode;
   bool enabled;
   // Counts open blocks even while recording is off, so that leave can recognise the outermost one
   // in both states.
   S32 stackDepth;
   bool nextEnabled;
   bool dumpRequested;
   U32 changePending;      ///< set (atomically) when nextEnabled or dumpRequested changed
   ProfilerInstance *next;

   void growNameTable();
   void validate();
   void dump();
   void freeAll();
};

namespace
{
   // Constant-initialised, as are the count below and gProfiler, so roots in other source files
   // may register before this file's own constructors have run.
   ProfilerRoot *rootList = nullptr;
   S32 rootCount = 0;

   U32 nextThreadNumber = 1;

   /// Set (non-null) while the thread runs the profiler's own bookkeeping.
   ThreadStorage &inProfilerSlot()
   {
      static ThreadStorage slot;
      return slot;
   }

   bool inProfiler()
   {
      return inProfilerSlot().get() != nullptr;
   }

   void setInProfiler(bool on)
   {
      // Only the address matters: any non-null pointer in the slot means "on".
      static char marker;
      inProfilerSlot().set(on ? &marker : nullptr);
   }

   U64 readTimer()
   {
      // Cycles are not converted to seconds, since the dump prints only ratios of them.
      return __rdtsc();
   }

   ProfilerData *newNode()
   {
      ProfilerData *node = static_cast<ProfilerData *>(rawAlloc(sizeof(ProfilerData)));
      // The zeros are relied on: enter fills in only the links, and the counts, times and buckets
      // must start empty.
      memSet(node, 0, sizeof(ProfilerData));
      return node;
   }

   void printLine(const char *format, ...)
   {
      char line[512];
      va_list args;
      va_start(args, format);
      strFormatV(line, sizeof(line), format, args);
      va_end(args);
      // The finished line goes through "%s" so that a percent sign in it, as in the "% Time"
      // heading, is not read as a format again.
      Con::printNormal("%s", line);
   }

   F64 percent(F64 value, F64 total)
   {
      return total > 0 ? value * 100.0 / total : 0.0;
   }
}

//------------------------------------------------------------------------------
// Roots

ProfilerRoot::ProfilerRoot(const char *name)
{
   for (ProfilerRoot *r = rootList; r; r = r->mNextRoot)
      if (strCompare(r->mName, name) == 0)
         AssertFatal(false, formatTempString("ProfilerRoot::ProfilerRoot - encountered duplicate profiler "
                                             "block name '%s'. All block names must be unique!", name));
   mName = name;
   mNameHash = StringTable::hashText(name);
   // The index is the root's slot in each instance's name table: the third root registered gets 2.
   mIndex = rootCount++;
   mNextRoot = rootList;
   rootList = this;
}

ProfilerRoot *ProfilerRoot::getRootList()
{
   return rootList;
}

S32 ProfilerRoot::getRootCount()
{
   return rootCount;
}

//------------------------------------------------------------------------------
// The profiler

Profiler::Profiler()
   : mInstances(nullptr), mDumpLock(nullptr), mPrinting(false), mDestroying(false)
{
   AssertFatal(!gProfiler, "Profiler - a Profiler is already present!");
   mDumpLock = Mutex::create();
   // Building the slot inside this constructor completes it before the profiler itself, so a
   // profiler with static lifetime is destroyed before the slot it uses.
   inProfilerSlot();
   gProfiler = this;
}

Profiler::~Profiler()
{
   // Set before anything is freed, so that a block entered during the teardown gets no instance.
   mDestroying = true;
   AssertFatal(gProfiler == this, "Profiler - a Profiler other than me is present!");
   gProfiler = nullptr;
   while (ProfilerInstance *instance = mInstances)
   {
      mInstances = instance->next;
      instance->freeAll();
   }
   Mutex::destroy(mDumpLock);
}

ProfilerInstance *Profiler::getCurrentInstance()
{
   if (mDestroying)
      return nullptr;
   if (ProfilerInstance *instance = static_cast<ProfilerInstance *>(mThreadSlot.get()))
      return instance;
   // Building the instance must not build another through a block it enters.
   if (inProfiler())
      return nullptr;

   setInProfiler(true);
   ProfilerInstance *instance = static_cast<ProfilerInstance *>(rawAlloc(sizeof(ProfilerInstance)));
   // All zeros means depth 0, recording off, nothing pending and a tree root whose rootData is
   // null.
   memSet(instance, 0, sizeof(ProfilerInstance));
   instance->lock = Mutex::create();
   instance->current = &instance->rootNode;
   instance->growNameTable();
   {
      // The instance is linked in only once its lock and table exist, because enable and dumpAll
      // may use it as soon as it is in the list.
      MutexHandle lock(mDumpLock);
      instance->threadId = nextThreadNumber++;
      instance->next = mInstances;
      mInstances = instance;
   }
   mThreadSlot.set(instance);
   setInProfiler(false);
   return instance;
}

void Profiler::enterBlock(ProfilerRoot &root)
{
   enter(root);
}

void Profiler::leaveBlock()
{
   leave(gProfiler ? gProfiler->getCurrentInstance() : nullptr);
}

// Returns null when nothing was counted, which leave accepts; otherwise the returned instance is
// the one whose depth must be lowered again.
ProfilerInstance *Profiler::enter(ProfilerRoot &root)
{
   ProfilerInstance *instance = gProfiler ? gProfiler->getCurrentInstance() : nullptr;
   if (!instance)
      return nullptr;
   instance->stackDepth++;
   if (!instance->enabled)
      return instance;
   // A root registered after the table was built lies past its end: with 40 slots, index 40 makes
   // the table grow to the current root count.
   if (U32(root.mIndex) >= instance->nameTableLength)
      instance->growNameTable();

   // Taken only after the growth above, which moves the table and would leave an earlier pointer
   // dangling.
   ProfilerNameTotals *totals = &instance->nameTable[root.mIndex];
   ProfilerData *current = instance->current;
   if (totals == current->rootData)
   {
      // Direct recursion stays on the same node with its clock running, so the inner calls' time
      // is counted once, by the outermost call.
      current->nestingCount++;
      return instance;
   }

   // A block entered repeatedly from the same parent is found here without a hash lookup.
   ProfilerData *child = current->lastChildEntered;
   if (!child || child->rootData != totals)
   {
      // A name hash of 77 gives bucket 77 & 31 = 13. Different names can share a bucket, so the
      // search compares the totals pointer as well.
      U32 bucket = root.mNameHash & (ProfilerData::BucketCount - 1);
      for (child = current->buckets[bucket]; child && child->rootData != totals; child = child->nextInBucket)
         ;
      if (!child)
      {
         child = newNode();
         child->rootData = totals;
         child->nextForName = totals->firstNode;
         totals->firstNode = child;
         child->nextInInstance = instance->allNodes;
         instance->allNodes = child;
         child->nextInBucket = current->buckets[bucket];
         current->buckets[bucket] = child;
         child->parent = current;
         child->nextSibling = current->firstChild;
         current->firstChild = child;
      }
   }
   totals->invocationCount++;
   child->invocationCount++;
   current->lastChildEntered = child;
   instance->current = child;
   // Read last, so that finding or allocating the node is charged to the parent and not to this
   // block.
   child->startTime = readTimer();
   return instance;
}

void Profiler::leave(ProfilerInstance *instance)
{
   // Depth 0 covers a leave without a counted enter, for example when the block was entered before
   // the profiler existed.
   if (!instance || instance->stackDepth == 0)
      return;
   instance->stackDepth--;

   if (instance->enabled)
   {
      ProfilerData *current = instance->current;
      if (current->nestingCount)
      {
         // Returning early skips no pending request: an outer entry of the same block is still
         // open, so the depth cannot be 0 here.
         current->nestingCount--;
         return;
      }
      // The whole 64-bit count: a block may well run longer than 2^32 cycles.
      F64 elapsed = F64(readTimer() - current->startTime);
      // If A runs 100 cycles and B inside it 30, B gets a total of 30, and A a total of 100 with a
      // sub time of 30, leaving A 70 of its own.
      current->totalTime += elapsed;
      current->rootData->totalTime += elapsed;
      ProfilerData *parent = current->parent;
      parent->subTime += elapsed;
      // Outermost blocks hang under the tree root, which has no name totals to add to.
      if (parent->rootData)
         parent->rootData->subTime += elapsed;
      instance->current = parent;
   }

   // At the end of the outermost block, take over what other threads asked
   // for; the lock is taken only when they asked for something.
   if (instance->stackDepth != 0 || !__atomic_load_n(&instance->changePending, __ATOMIC_ACQUIRE))
      return;
   bool restart = false;
   {
      MutexHandle lock(instance->lock);
      // Cleared under the lock that requesters hold while setting it, so a request arriving after
      // this step raises the flag again and is not lost.
      __atomic_store_n(&instance->changePending, 0, __ATOMIC_RELEASE);
      // A dump raises the depth while it runs, so the blocks of its own
      // printing never reach this step again.
      if (instance->dumpRequested)
      {
         instance->dump();
         restart = true;
      }
      if (!instance->enabled && instance->nextEnabled)
         restart = true;
      instance->enabled = instance->nextEnabled;
   }
   if (restart)
      instance->current->startTime = readTimer();
}

void Profiler::enable(bool enabled)
{
   // Instances are only ever added at the head and live until the profiler
   // goes, so the list can be walked without the dump lock; holding it here
   // would take the locks in the opposite order to a dump.
   sMayRecord.store(enabled, std::memory_order_relaxed);
   ProfilerInstance *list;
   {
      MutexHandle lock(mDumpLock);
      list = mInstances;
   }
   for (ProfilerInstance *instance = list; instance; instance = instance->next)
   {
      MutexHandle instanceLock(instance->lock);
      // Only the wish is stored. Switching enabled on between an enter and its leave would make
      // leave time the tree root, whose rootData is null.
      instance->nextEnabled = enabled;
      __atomic_store_n(&instance->changePending, 1, __ATOMIC_RELEASE);
   }
}

void Profiler::dumpAll()
{
   ProfilerInstance *list;
   {
      MutexHandle lock(mDumpLock);
      list = mInstances;
   }
   for (ProfilerInstance *instance = list; instance; instance = instance->next)
      requestDump(instance);
}

void Profiler::requestDump(ProfilerInstance *instance)
{
   // A dump turns recording back on for the instance when it ends.
   sMayRecord.store(true, std::memory_order_relaxed);
   MutexHandle lock(instance->lock);
   instance->dumpRequested = true;
   __atomic_store_n(&instance->changePending, 1, __ATOMIC_RELEASE);
   // With blocks open, the dump is left to the owning thread, which runs it in leave when its
   // outermost block ends.
   if (instance->stackDepth != 0)
      return;
   // With enabled cleared first, dump restores it to false; the pending flag then lets the end of
   // the thread's next outermost block copy nextEnabled into it.
   instance->enabled = false;
   instance->nextEnabled = true;
   instance->dump();
}

//------------------------------------------------------------------------------
// Instances

void ProfilerInstance::growNameTable()
{
   U32 length = U32(rootCount);
   if (length <= nameTableLength)
      return;
   ProfilerNameTotals *table = static_cast<ProfilerNameTotals *>(rawAlloc(length * sizeof(ProfilerNameTotals)));
   // The firstNode pointers stay valid in the copy, because the nodes themselves do not move.
   if (nameTableLength)
      memCopy(table, nameTable, nameTableLength * sizeof(ProfilerNameTotals));
   memSet(table + nameTableLength, 0, (length - nameTableLength) * sizeof(ProfilerNameTotals));
   // Rebases each node by its index, so slot 3 of the old table becomes slot 3 of the new one.
   // This needs the old base address, so it must come before nameTable is replaced.
   for (ProfilerData *node = allNodes; node; node = node->nextInInstance)
      node->rootData = table + (node->rootData - nameTable);
   // Also fills the new slots. The length check skips roots registered after the length was read.
   for (ProfilerRoot *root = rootList; root; root = root->mNextRoot)
      if (U32(root->mIndex) < length)
         table[root->mIndex].root = root;
   rawFree(nameTable);
   nameTable = table;
   nameTableLength = length;
   validate();
}

// Checks that each node listed under a name points back to it and is in both its parent's child
// list and hash bucket. Its cost grows with the number of siblings, and it runs only when the
// table has grown.
void ProfilerInstance::validate()
{
   for (U32 i = 0; i < nameTableLength; i++)
   {
      for (ProfilerData *node = nameTable[i].firstNode; node; node = node->nextForName)
      {
         AssertFatal(node->rootData == &nameTable[i],
                     "ProfilerInstance::validate - encountered a ProfilerData under the wrong root!");
         ProfilerData *sibling = node->parent->firstChild;
         while (sibling && sibling != node)
            sibling = sibling->nextSibling;
         AssertFatal(sibling, "ProfilerInstance::validate - could not find a ProfilerData under its parent's "
                              "child list!");
         U32 bucket = nameTable[i].root->mNameHash & (ProfilerData::BucketCount - 1);
         ProfilerData *entry = node->parent->buckets[bucket];
         while (entry && entry != node)
            entry = entry->nextInBucket;
         AssertFatal(entry, "ProfilerInstance::validate - could not find a ProfilerDataa in its parent's hash "
                            "table!");
      }
   }
}

namespace
{
   F64 ownTime(const ProfilerNameTotals *totals)
   {
      // Stays right under indirect recursion: with A 100 cycles, B 60 inside it and A 20 inside B,
      // A totals 120 with sub time 60, and its own 60 is the outer 40 plus the inner 20.
      return totals->totalTime - totals->subTime;
   }

   S32 compareByOwnTime(const void *a, const void *b)
   {
      F64 x = ownTime(*static_cast<ProfilerNameTotals *const *>(a));
      F64 y = ownTime(*static_cast<ProfilerNameTotals *const *>(b));
      // Reversed signs give descending order; the arguments point to array elements that are
      // themselves pointers.
      return x < y ? 1 : x > y ? -1 : 0;
   }

   S32 compareByTotalTime(const void *a, const void *b)
   {
      F64 x = (*static_cast<ProfilerData *const *>(a))->totalTime;
      F64 y = (*static_cast<ProfilerData *const *>(b))->totalTime;
      return x < y ? 1 : x > y ? -1 : 0;
   }

   /// Re-links the children of node in order of total time, largest first.
   void sortChildren(ProfilerData *node)
   {
      U32 count = 0;
      for (ProfilerData *c = node->firstChild; c; c = c->nextSibling)
         count++;
      if (count < 2)
         return;
      // Only the sibling links are rewritten from this temporary array; the hash buckets keep
      // their order, so lookups are unaffected.
      ProfilerData **children = static_cast<ProfilerData **>(rawAlloc(count * sizeof(ProfilerData *)));
      U32 i = 0;
      for (ProfilerData *c = node->firstChild; c; c = c->nextSibling)
         children[i++] = c;
      sortArray(children, count, sizeof(ProfilerData *), compareByTotalTime);
      node->firstChild = children[0];
      for (i = 0; i + 1 < count; i++)
         children[i]->nextSibling = children[i + 1];
      children[count - 1]->nextSibling = nullptr;
      rawFree(children);
   }

   void printTree(ProfilerData *node, U32 indent, F64 total)
   {
      if (!node->rootData)
         printLine("------------- ROOT ----------------");
      else
      {
         char blanks[256];
         // Leaves room for the terminator: an indent of 300 is cut to 255 blanks.
         U32 n = indent < sizeof(blanks) - 1 ? indent : sizeof(blanks) - 1;
         memSet(blanks, ' ', n);
         blanks[n] = 0;
         printLine("%7.3f %7.3f %8d  %s%s", percent(node->totalTime, total),
                   percent(node->totalTime - node->subTime, total), node->invocationCount, blanks,
                   node->rootData->root->mName);
      }
      // Resetting the node here does not disturb the sort below, which reads the children's times;
      // each child is cleared in its own call.
      node->totalTime = 0;
      node->subTime = 0;
      node->invocationCount = 0;
      sortChildren(node);
      // A child with no invocations since the last dump is skipped with its whole subtree, since
      // nothing below it can have been entered either.
      for (ProfilerData *child = node->firstChild; child; child = child->nextSibling)
         if (child->invocationCount)
            printTree(child, indent + 2, total);
   }
}

void ProfilerInstance::dump()
{
   MutexHandle lock(gProfiler->mDumpLock);
   bool wasEnabled = enabled;
   // Blocks entered on this instance while it prints only change the depth, so they cannot grow
   // the table that the sorted pointers refer to.
   enabled = false;
   stackDepth++;
   growNameTable();

   // The sum of own times equals the time spent in outermost blocks: 70 for A and 30 for B inside
   // it give 100. It is taken before the loops below clear the totals.
   F64 total = 0;
   for (U32 i = 0; i < nameTableLength; i++)
      total += ownTime(&nameTable[i]);

   gProfiler->mPrinting = true;
   printLine("Profiler Data Dump:");
   printLine("Profiled blocks ordered by non-sub total time:");
   printLine("");
   printLine("%%NSTime  %% Time  Invoke #  Name");

   // Allocates at least one entry, so an empty table does not lead to a request for zero bytes.
   ProfilerNameTotals **sorted =
      static_cast<ProfilerNameTotals **>(rawAlloc((nameTableLength ? nameTableLength : 1) * sizeof(void *)));
   for (U32 i = 0; i < nameTableLength; i++)
      sorted[i] = &nameTable[i];
   sortArray(sorted, nameTableLength, sizeof(ProfilerNameTotals *), compareByOwnTime);
   for (U32 i = 0; i < nameTableLength; i++)
   {
      ProfilerNameTotals *t = sorted[i];
      printLine("%7.3f %7.3f %8d  %s", percent(ownTime(t), total), percent(t->totalTime, total),
                t->invocationCount, t->root ? t->root->mName : "");
      // The name totals are cleared here and the nodes in printTree, so the next dump covers only
      // the time after this one.
      t->totalTime = 0;
      t->subTime = 0;
      t->invocationCount = 0;
   }
   rawFree(sorted);

   printLine("");
   printLine("Profiler Data Dump:");
   printTree(&rootNode, 0, total);
   gProfiler->mPrinting = false;

   enabled = wasEnabled;
   stackDepth--;
   dumpRequested = false;
}

void ProfilerInstance::freeAll()
{
   // Walks the flat list instead of the tree, so no recursion is needed. The root node is part of
   // the instance and goes with it in the last step.
   for (ProfilerData *node = allNodes; node;)
   {
      ProfilerData *next = node->nextInInstance;
      rawFree(node);
      node = next;
   }
   rawFree(nameTable);
   Mutex::destroy(lock);
   rawFree(this);
}

namespace
{
   /// The profiler of the program, built during static initialisation.
   Profiler theProfiler;
}

//------------------------------------------------------------------------------
// Script interface

ConsoleFunction(profilerEnable, void, 2, 2, "(bool enable) - Turn the profiler on and off.")
{
   (void)argc;
   if (gProfiler)
      gProfiler->enable(strToBool(argv[1]));
}

// Called from inside a profiled block, this returns before the calling thread's report is printed;
// that report follows when the thread's outermost block ends.
ConsoleFunction(profilerDump, void, 1, 1, "() - Dump all profiled threads' information.")
{
   (void)argc;
   (void)argv;
   if (gProfiler)
      gProfiler->dumpAll();
}
