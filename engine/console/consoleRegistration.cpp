/*
 * Gathers command declarations into one linked list and later hands them to the console. Each
 * constructor forwards to a for... method, which calls initCommon to fill and link the record and
 * then sets the callback or group flag that tells its kind; registerAll reads that mark to choose
 * the Con call. The list head and the last group text are shared statics, so construction order
 * decides both the walk order and the text a closing marker gets.
 */
#include "console/consoleRegistration.h"

ConsoleRegistration *ConsoleRegistration::smFirst = 0;
const char *ConsoleRegistration::smLastGroupUsage = 0;

void ConsoleRegistration::initCommon(const char *className, const char *name, const char *usage,
                                     S32 minArgs, S32 maxArgs)
{
   // Only the pointers are kept, so the texts must live as long as the record is in the list.
   mClassName = className;
   mFunctionName = name;
   mUsage = usage;
   mMinArgs = minArgs;
   mMaxArgs = maxArgs;
   // registerAll tells the kinds apart by which callback is set, so all five start null and
   // callers must set theirs after this call.
   mStringCallback = 0;
   mIntCallback = 0;
   mFloatCallback = 0;
   mVoidCallback = 0;
   mBoolCallback = 0;
   mGroup = false;
   // After A, B and C the list runs C, B, A. A record may pass here only once: linking the front
   // record again would point mNext at itself and the walk in registerAll would not end.
   mNext = smFirst;
   smFirst = this;
}

void ConsoleRegistration::forStringCallback(const char *className, const char *name, StringCallback cb,
                                            const char *usage, S32 minArgs, S32 maxArgs)
{
   initCommon(className, name, usage, minArgs, maxArgs);
   mStringCallback = cb;
}

void ConsoleRegistration::forIntCallback(const char *className, const char *name, IntCallback cb,
                                         const char *usage, S32 minArgs, S32 maxArgs)
{
   initCommon(className, name, usage, minArgs, maxArgs);
   mIntCallback = cb;
}

void ConsoleRegistration::forFloatCallback(const char *className, const char *name, FloatCallback cb,
                                           const char *usage, S32 minArgs, S32 maxArgs)
{
   initCommon(className, name, usage, minArgs, maxArgs);
   mFloatCallback = cb;
}

void ConsoleRegistration::forVoidCallback(const char *className, const char *name, VoidCallback cb,
                                          const char *usage, S32 minArgs, S32 maxArgs)
{
   initCommon(className, name, usage, minArgs, maxArgs);
   mVoidCallback = cb;
}

void ConsoleRegistration::forBoolCallback(const char *className, const char *name, BoolCallback cb,
                                          const char *usage, S32 minArgs, S32 maxArgs)
{
   initCommon(className, name, usage, minArgs, maxArgs);
   mBoolCallback = cb;
}

void ConsoleRegistration::forGroupMarker(const char *className, const char *groupName, const char *usage)
{
   // With the text "Math" stored by an opening marker, a closing marker that passes null gets
   // "Math" too. A null that comes before any stored text stays null.
   if (usage)
      smLastGroupUsage = usage;
   else
      usage = smLastGroupUsage;
   // The two counts merely fill the record: registerAll does not pass them on for a marker.
   initCommon(className, groupName, usage, -1, -2);
   mGroup = true;
}

// The callback's type selects the overload, so the return type given to a macro decides which
// pointer is set.
ConsoleRegistration::ConsoleRegistration(const char *className, const char *name, StringCallback cb,
                                         const char *usage, S32 minArgs, S32 maxArgs)
{
   forStringCallback(className, name, cb, usage, minArgs, maxArgs);
}

ConsoleRegistration::ConsoleRegistration(const char *className, const char *name, IntCallback cb,
                                         const char *usage, S32 minArgs, S32 maxArgs)
{
   forIntCallback(className, name, cb, usage, minArgs, maxArgs);
}

ConsoleRegistration::ConsoleRegistration(const char *className, const char *name, FloatCallback cb,
                                         const char *usage, S32 minArgs, S32 maxArgs)
{
   forFloatCallback(className, name, cb, usage, minArgs, maxArgs);
}

ConsoleRegistration::ConsoleRegistration(const char *className, const char *name, VoidCallback cb,
                                         const char *usage, S32 minArgs, S32 maxArgs)
{
   forVoidCallback(className, name, cb, usage, minArgs, maxArgs);
}

ConsoleRegistration::ConsoleRegistration(const char *className, const char *name, BoolCallback cb,
                                         const char *usage, S32 minArgs, S32 maxArgs)
{
   forBoolCallback(className, name, cb, usage, minArgs, maxArgs);
}

ConsoleRegistration::ConsoleRegistration(const char *className, const char *groupName, const char *usage)
{
   forGroupMarker(className, groupName, usage);
}

void ConsoleRegistration::registerAll()
{
   // The walk is newest first, so a group's closing marker is handed over before its opening one.
   // The list is not emptied, and a second call would hand over the same records again.
   for (ConsoleRegistration *walk = smFirst; walk; walk = walk->mNext)
   {
      if (walk->mStringCallback)
         Con::addCommand(walk->mClassName, walk->mFunctionName, walk->mStringCallback, walk->mUsage, walk->mMinArgs, walk->mMaxArgs);
      else if (walk->mIntCallback)
         Con::addCommand(walk->mClassName, walk->mFunctionName, walk->mIntCallback, walk->mUsage, walk->mMinArgs, walk->mMaxArgs);
      else if (walk->mFloatCallback)
         Con::addCommand(walk->mClassName, walk->mFunctionName, walk->mFloatCallback, walk->mUsage, walk->mMinArgs, walk->mMaxArgs);
      else if (walk->mVoidCallback)
         Con::addCommand(walk->mClassName, walk->mFunctionName, walk->mVoidCallback, walk->mUsage, walk->mMinArgs, walk->mMaxArgs);
      else if (walk->mBoolCallback)
         Con::addCommand(walk->mClassName, walk->mFunctionName, walk->mBoolCallback, walk->mUsage, walk->mMinArgs, walk->mMaxArgs);
      else if (walk->mGroup)
         Con::markCommandGroup(walk->mClassName, walk->mFunctionName, walk->mUsage);
   }
}
