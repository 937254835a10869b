// Console events: script calls run from the event queue.
#include "console/simEvent.h"

#include "console/console.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"
#include "platform/semaphore.h"

//-----------------------------------------------------------------------------
// SimConsoleEvent

SimConsoleEvent::SimConsoleEvent(S32 argc, const char **argv, bool onObject)
   : mArgc(argc > 0 ? argc : 0), mArgv(nullptr), mOnObject(onObject)
{
   // One allocation: argc pointers, then every text with its terminator.
   dsize_t size = dsize_t(mArgc) * sizeof(const char *);
   // With argv {"echo", "hi"} and 8-byte pointers the size comes to 16 + 5 + 3 = 24 bytes.
   for (S32 i = 0; i < mArgc; i++)
      size += strLength(argv[i]) + 1;
   // Without arguments mArgv stays null, and call() returns before it would read it.
   if (size == 0)
      return;
   char *block = static_cast<char *>(memoryAlloc(U32(size), true));
   mArgv = reinterpret_cast<const char **>(block);
   char *text = block + dsize_t(mArgc) * sizeof(const char *);
   for (S32 i = 0; i < mArgc; i++)
   {
      dsize_t length = strLength(argv[i]);
      memCopy(text, argv[i], length + 1);
      mArgv[i] = text;
      text += length + 1;
   }
}

SimConsoleEvent::~SimConsoleEvent()
{
   // The texts lie in the same block as the pointers, so this one free releases both.
   memoryFree(mArgv);
}

const char *SimConsoleEvent::call(SimObject *object)
{
   if (mArgc == 0)
      return "";
   if (mOnObject)
      return Con::execute(object, mArgc, mArgv);
   return Con::executeCommand(mArgc, mArgv);
}

void SimConsoleEvent::process(SimObject *object)
{
   call(object);
}

//-----------------------------------------------------------------------------
// SimConsoleThreadExecResult

SimConsoleThreadExecResult::SimConsoleThreadExecResult()
   : mSemaphore(Semaphore::create(0)), mResult(nullptr)
{
}

SimConsoleThreadExecResult::~SimConsoleThreadExecResult()
{
   Semaphore::destroy(mSemaphore);
   memoryFree(mResult);
}

void SimConsoleThreadExecResult::setResult(const char *text)
{
   mResult = strDuplicate(text ? text : "");
   // Released only after mResult is set, so the woken thread finds the copy complete.
   Semaphore::release(mSemaphore);
}

const char *SimConsoleThreadExecResult::waitForResult()
{
   // The count starts at 0, so this blocks until setResult; if setResult ran first, the count is
   // already 1 and the wait ends at once.
   Semaphore::acquire(mSemaphore, true);
   return mResult ? mResult : "";
}

//-----------------------------------------------------------------------------
// SimConsoleThreadExecEvent

SimConsoleThreadExecEvent::SimConsoleThreadExecEvent(S32 argc, const char **argv, bool onObject,
                                                     SimConsoleThreadExecResult *result)
   : SimConsoleEvent(argc, argv, onObject), mResult(result)
{
}

// process() clears mResult once it has delivered, so the empty result goes out only for an event
// that never ran.
SimConsoleThreadExecEvent::~SimConsoleThreadExecEvent()
{
   if (mResult)
      mResult->setResult("");
}

void SimConsoleThreadExecEvent::process(SimObject *object)
{
   const char *result = call(object);
   if (mResult)
   {
      mResult->setResult(result);
      // The waiting thread may destroy the record as soon as it wakes, so the pointer must not be
      // used again; clearing it also keeps the destructor from a second setResult.
      mResult = nullptr;
   }
}
