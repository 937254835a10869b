// The profiler: named blocks that measure where time goes, per thread.
//
// A block is a function-local static ProfilerRoot with a unique name (a
// duplicate name is a fatal assertion); instrumented code enters it at its
// start and leaves it at its end, usually through PROFILE_SCOPE. Each thread
// that enters a block gets its own ProfilerInstance (built lazily, from the
// system allocator so that the engine heap's own blocks cannot recurse into
// the profiler) holding the tree of the nesting that actually occurred, with
// time (processor cycles), time in nested blocks and invocation counts per
// node and per block name.
//
// Recording is off until "profilerEnable"; enabling and dumping take effect
// when the thread's outermost block ends, so the tree always sees whole
// blocks. A dump prints a flat table of all block names sorted by their own
// time and the nesting tree, both as percentages, and resets the counters.
// Enter and leave take no lock and cost one thread-local lookup and one
// counter update while recording is off.
#pragma once
#include "platform/threadStorage.h"
#include "platform/types.h"

#include <atomic>

class ProfilerRoot
{
public:
   explicit ProfilerRoot(const char *name);

   const char *mName;       ///< static text
   U32 mNameHash;
   ProfilerRoot *mNextRoot; ///< every root, newest first
   S32 mIndex;              ///< 0, 1, ... in order of construction

   static ProfilerRoot *getRootList();
   static S32 getRootCount();
};

struct ProfilerData;
struct ProfilerNameTotals;
struct ProfilerInstance;

class Profiler
{
public:
   Profiler();
   ~Profiler();

   static void enterBlock(ProfilerRoot &root);
   static void leaveBlock();
   /// The same for a caller that keeps the instance between the two (one
   /// thread-local lookup per block instead of two): enter returns the
   /// calling thread's instance, or null when there is none.
   static ProfilerInstance *enter(ProfilerRoot &root);
   static void leave(ProfilerInstance *instance);

   /// The calling thread's instance, built on first use; null while the
   /// profiler is being destroyed or runs its own bookkeeping.
   ProfilerInstance *getCurrentInstance();

   /// Recording on or off for every thread, from its next outermost block.
   void enable(bool enabled);
   /// False while no thread records or is about to (no enable or dump since
   /// the last disable): hot blocks skip the profiler then.
   static bool mayRecord() { return sMayRecord.load(std::memory_order_relaxed); }
   /// Dumps every thread: idle ones at once, busy ones when their outermost
   /// block ends.
   void dumpAll();

   /// Whether a dump is printing now.
   bool isPrinting() const { return mPrinting; }

private:
   friend struct ProfilerInstance;
   void requestDump(ProfilerInstance *instance);

   ProfilerInstance *mInstances;
   ThreadStorage mThreadSlot;   ///< each thread's instance
   void *mDumpLock;
   bool mPrinting;
   bool mDestroying;
   static std::atomic<bool> sMayRecord;
};

/// The profiler, or null before it is built and after it is destroyed.
extern Profiler *gProfiler;

/// Enters a block for the rest of the scope; the block's root is built the
/// first time the scope runs.
class ProfilerScope
{
public:
   explicit ProfilerScope(ProfilerRoot &root)
      : mInstance(gProfiler ? Profiler::enter(root) : nullptr)
   {
   }
   ~ProfilerScope()
   {
      if (mInstance && gProfiler)
         Profiler::leave(mInstance);
   }

private:
   ProfilerInstance *mInstance;
};

/// A block on a path too hot for a thread-local lookup per call (the heap's):
/// entered only while recording may be on. Skipping it otherwise changes
/// nothing a dump shows, since nothing is recorded then.
class ProfilerHotScope
{
public:
   explicit ProfilerHotScope(ProfilerRoot &root)
      : mInstance(gProfiler && Profiler::mayRecord() ? Profiler::enter(root) : nullptr)
   {
   }
   ~ProfilerHotScope()
   {
      if (mInstance && gProfiler)
         Profiler::leave(mInstance);
   }

private:
   ProfilerInstance *mInstance;
};

#define PROFILE_CONCAT_INNER(a, b) a##b
#define PROFILE_CONCAT(a, b) PROFILE_CONCAT_INNER(a, b)
#define PROFILE_SCOPE(name)                                                                        \
   static ProfilerRoot PROFILE_CONCAT(profilerRoot, __LINE__)(#name);                             \
   ProfilerScope PROFILE_CONCAT(profilerScope, __LINE__)(PROFILE_CONCAT(profilerRoot, __LINE__))
#define PROFILE_HOT_SCOPE(name)                                                                    \
   static ProfilerRoot PROFILE_CONCAT(profilerRoot, __LINE__)(#name);                             \
   ProfilerHotScope PROFILE_CONCAT(profilerScope, __LINE__)(PROFILE_CONCAT(profilerRoot, __LINE__))
