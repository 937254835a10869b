// Static registration of script-visible functions and methods.
//
// Each engine function is declared next to its body with one of the macros at
// the end of this file. The macro builds a static ConsoleRegistration record;
// the records chain themselves into one list during static initialisation and
// Con::init enters them all into their namespaces (ConsoleRegistration::
// registerAll), so the entries of a namespace end up in the order of static
// construction.
//
//    ConsoleFunction(echo, void, 2, 0, "echo(text [, ...])")
//    {
//       ... argc, argv ...
//    }
//
//    ConsoleMethod(SimObject, getId, S32, 2, 2, "obj.getId()")
//    {
//       return object->getId();
//    }
//
// Argument counts include the function name (and for methods the object):
// script arguments begin at argv[1] for a function and at argv[2] for a
// method. 0 means no limit. A group is two markers with the same name around
// its functions: ConsoleFunctionGroupBegin(name, description) and
// ConsoleFunctionGroupEnd(name); a closing marker carries the description of
// the group opened last.
#pragma once
#include "console/console.h"

class ConsoleRegistration
{
public:
   ConsoleRegistration(const char *className, const char *name, StringCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   ConsoleRegistration(const char *className, const char *name, IntCallback cb,    const char *usage, S32 minArgs, S32 maxArgs);
   ConsoleRegistration(const char *className, const char *name, FloatCallback cb,  const char *usage, S32 minArgs, S32 maxArgs);
   ConsoleRegistration(const char *className, const char *name, VoidCallback cb,   const char *usage, S32 minArgs, S32 maxArgs);
   ConsoleRegistration(const char *className, const char *name, BoolCallback cb,   const char *usage, S32 minArgs, S32 maxArgs);
   // A group marker; a null usage takes the text of the last marker that had one.
   ConsoleRegistration(const char *className, const char *groupName, const char *usage);

   void forStringCallback(const char *className, const char *name, StringCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void forIntCallback(const char *className, const char *name, IntCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void forFloatCallback(const char *className, const char *name, FloatCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void forVoidCallback(const char *className, const char *name, VoidCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void forBoolCallback(const char *className, const char *name, BoolCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void forGroupMarker(const char *className, const char *groupName, const char *usage);

   // Enters every record into its namespace; run once by Con::init.
   static void registerAll();
   // Front of the static list (the record built last).
   static ConsoleRegistration *getFirst() { return smFirst; }

   StringCallback mStringCallback;
   IntCallback    mIntCallback;
   FloatCallback  mFloatCallback;
   VoidCallback   mVoidCallback;
   BoolCallback   mBoolCallback;
   bool           mGroup;
   S32            mMinArgs;
   S32            mMaxArgs;
   const char    *mUsage;
   const char    *mFunctionName;
   const char    *mClassName;
   ConsoleRegistration *mNext;

private:
   void initCommon(const char *className, const char *name, const char *usage, S32 minArgs, S32 maxArgs);

   static ConsoleRegistration *smFirst;
   static const char *smLastGroupUsage;
};

#define ConsoleFunction(name, returnType, minArgs, maxArgs, usage) \
   static returnType consoleFunction_##name(SimObject *, S32, const char **); \
   static ConsoleRegistration gConsoleFunctionRecord_##name(0, #name, consoleFunction_##name, usage, minArgs, maxArgs); \
   static returnType consoleFunction_##name([[maybe_unused]] SimObject *, [[maybe_unused]] S32 argc, [[maybe_unused]] const char **argv)

#define ConsoleMethod(className, name, returnType, minArgs, maxArgs, usage) \
   static returnType consoleMethod_##className##_##name(className *, S32, const char **); \
   static returnType consoleMethodThunk_##className##_##name(SimObject *object, S32 argc, const char **argv) \
   { \
      return consoleMethod_##className##_##name(static_cast<className *>(object), argc, argv); \
   } \
   static ConsoleRegistration gConsoleMethodRecord_##className##_##name(#className, #name, consoleMethodThunk_##className##_##name, usage, minArgs, maxArgs); \
   static returnType consoleMethod_##className##_##name([[maybe_unused]] className *object, [[maybe_unused]] S32 argc, [[maybe_unused]] const char **argv)

// A method of a namespace that no engine class stands behind (a script class
// or a namespace linked by hand): the object arrives as a SimObject.
#define ConsoleNamespaceFunction(namespaceName, name, returnType, minArgs, maxArgs, usage) \
   static returnType consoleNamespaceFunction_##namespaceName##_##name(SimObject *, S32, const char **); \
   static ConsoleRegistration gConsoleNamespaceRecord_##namespaceName##_##name(#namespaceName, #name, consoleNamespaceFunction_##namespaceName##_##name, usage, minArgs, maxArgs); \
   static returnType consoleNamespaceFunction_##namespaceName##_##name([[maybe_unused]] SimObject *object, [[maybe_unused]] S32 argc, [[maybe_unused]] const char **argv)

#define ConsoleFunctionGroupBegin(groupName, usage) \
   static ConsoleRegistration gConsoleGroupBegin_##groupName(0, #groupName, usage)

#define ConsoleFunctionGroupEnd(groupName) \
   static ConsoleRegistration gConsoleGroupEnd_##groupName(0, #groupName, 0)

#define ConsoleMethodGroupBegin(className, groupName, usage) \
   static ConsoleRegistration gConsoleGroupBegin_##className##_##groupName(#className, #groupName, usage)

#define ConsoleMethodGroupEnd(className, groupName) \
   static ConsoleRegistration gConsoleGroupEnd_##className##_##groupName(#className, #groupName, 0)
