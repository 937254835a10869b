// The console: the engine's single door to the script world.
//
// Every message of the engine is printed through Con::printMessage, which
// hands it to the registered consumers, keeps it in the in-memory log and may
// copy it to "console.log". Script variables are read and written, engine
// variables bound to them, and script and engine functions called by name
// through the operations below.
//
// Invariants a caller must know:
// - Everything here runs on the main thread, except Con::executeCommand, which
//   hands a call from another thread to the main thread and waits for it.
// - Texts returned by calls and getters live in the interpreter's scratch and
//   result buffers (or in a variable's own buffer): they are valid for the
//   current script statement; copy what you keep.
// - Argument counts of functions include the function name (and, for
//   methods, the object); a count of 0 means no limit on that side.
#pragma once
#include "platform/platformString.h"
#include "platform/types.h"

#include <cstdarg>

// For what runs inside the interpreter's dispatch loop, which is too large
// for the compiler to inline into on its own.
// Only optimized builds force it: unoptimized ones would give the loop's
// frame a copy of every inlined local. CRELIX_LIKELY marks the usual
// outcome of a test in the loop.
#if defined(__GNUC__)
#if defined(__OPTIMIZE__)
#define CRELIX_LOOP_INLINE inline __attribute__((always_inline))
#else
#define CRELIX_LOOP_INLINE inline
#endif
#define CRELIX_LIKELY(condition) __builtin_expect(!!(condition), 1)
#else
#define CRELIX_LOOP_INLINE inline
#define CRELIX_LIKELY(condition) (condition)
#endif

class SimObject;
class Namespace;
class NamespaceEntry;
struct EnumTable;

// An interned string: equal texts share one address and compare by it.
typedef const char *InternedString;

// The callbacks of engine functions and methods. argv[0] is the function
// name; for a method argv[1] names the object. The object is ignored by
// global functions.
typedef const char *(*StringCallback)(SimObject *object, S32 argc, const char **argv);
typedef S32         (*IntCallback)   (SimObject *object, S32 argc, const char **argv);
typedef F32         (*FloatCallback) (SimObject *object, S32 argc, const char **argv);
typedef void        (*VoidCallback)  (SimObject *object, S32 argc, const char **argv);
typedef bool        (*BoolCallback)  (SimObject *object, S32 argc, const char **argv);

// One line of the in-memory log, which the GUI console draws from.
struct ConsoleLogEntry
{
   enum Level
   {
      Normal = 0,
      Warning,
      Error,
      NumLevels
   };
   enum Type
   {
      General = 0,
      Assert,
      Script,
      NumTypes
   };
   Level       mLevel;
   Type        mType;
   const char *mString;   // the line, without its line break
};

// One script grammar, chosen by file extension.
struct ScriptParserInfo
{
   ScriptParserInfo *next;
   const char       *extension;                        // without the dot
   const char     *(*getCurrentFile)();
   S32             (*getCurrentLine)();
   S32             (*parse)();
   void            (*restart)(void *input);
   void            (*setScanBuffer)(const char *text, const char *fileName);
};

namespace Con
{
   // Start-up and state ------------------------------------------------------

   void init();
   void shutdown();
   // A start-up step of a higher subsystem (the class representatives), run
   // at the end of Con::init in the order of registration.
   typedef void (*InitHook)();
   void addInitHook(InitHook hook);
   bool isActive();
   bool isMainThread();

   bool addScriptParser(const char *extension,
                        const char *(*getCurrentFile)(),
                        S32 (*getCurrentLine)(),
                        S32 (*parse)(),
                        void (*restart)(void *input),
                        void (*setScanBuffer)(const char *text, const char *fileName),
                        bool isDefault);
   ScriptParserInfo *findScriptParser(const char *fileName);

   // Printing and the log ----------------------------------------------------

   typedef void (*ConsumerCallback)(S32 level, const char *text);

   void printNormal(const char *format, ...) CRELIX_PRINTF_FORMAT(1, 2);
   void printWarning(const char *format, ...) CRELIX_PRINTF_FORMAT(1, 2);
   void printError(const char *format, ...) CRELIX_PRINTF_FORMAT(1, 2);
   void printWarningOfType(ConsoleLogEntry::Type type, const char *format, ...) CRELIX_PRINTF_FORMAT(2, 3);
   void printErrorOfType(ConsoleLogEntry::Type type, const char *format, ...) CRELIX_PRINTF_FORMAT(2, 3);
   void printMessage(ConsoleLogEntry::Level level, ConsoleLogEntry::Type type,
                     const char *format, va_list args);

   void addConsumer(ConsumerCallback callback);
   void removeConsumer(ConsumerCallback callback);

   void lockLogBuffer(ConsoleLogEntry *&entries, U32 &count);
   void unlockLogBuffer();
   void clearLogBuffer();

   void setLogMode(S32 mode);
   S32  getLogMode();
   void stripColorCodes(char *text);

   // Standard output of a terminal run: when on, every printed text is also
   // written to stdout (the terminal stands in for a console window). The
   // platform turns it on when something reads standard output; a write
   // that fails turns it off.
   void setStdoutEcho(bool enabled);
   bool getStdoutEcho();

   // Variables ---------------------------------------------------------------

   void setVariableString(const char *name, const char *value);
   void setVariableBool(const char *name, bool value);
   void setVariableInt(const char *name, S32 value);
   void setVariableFloat(const char *name, F32 value);
   void setLocalVariable(const char *name, const char *value);

   const char *getVariableString(const char *name);
   // The value of a path object.field[.field...]: the object named by the
   // first part, its field of the second part, the object that value names,
   // and so on; the empty text when an object or field is missing.
   const char *getObjectFieldPath(const char *path);
   bool getVariableBool(const char *name, bool defaultValue = false);
   S32  getVariableInt(const char *name, S32 defaultValue = 0);
   F32  getVariableFloat(const char *name, F32 defaultValue = 0.0f);

   bool bindVariable(const char *name, S32 type, void *address);
   bool isFunction(const char *name);

   // The name with '$' (or '%') in front unless it already has it; the result
   // may be a static buffer that the next call overwrites.
   const char *prefixGlobalName(const char *name);
   const char *prefixLocalName(const char *name);

   // Hash of an interned name, taken from its address.
   inline U32 hashInternedString(InternedString name)
   {
      return U32(reinterpret_cast<uintptr_t>(name) >> 2);
   }

   // Console types -----------------------------------------------------------

   void setData(S32 type, void *base, S32 index, S32 argc, const char **argv,
                const EnumTable *table = 0, U32 flag = 0);
   const char *getData(S32 type, void *base, S32 index,
                       const EnumTable *table = 0, U32 flag = 0);

   // Namespaces and packages -------------------------------------------------

   Namespace *lookupNamespace(const char *name);
   bool linkNamespaces(Namespace *parent, Namespace *child);
   bool linkNamespacesByName(const char *parentName, const char *childName);
   bool unlinkNamespacesByName(const char *parentName, const char *childName);

   void activatePackage(InternedString name);
   void deactivatePackage(InternedString name);
   bool isPackage(InternedString name);
   void suspendPackages();
   void resumePackages();

   void printBacktrace();

   // Function registration ---------------------------------------------------

   void addCommand(const char *className, const char *name, StringCallback cb, const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *className, const char *name, IntCallback cb,    const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *className, const char *name, FloatCallback cb,  const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *className, const char *name, VoidCallback cb,   const char *usage, S32 minArgs, S32 maxArgs);
   void addCommand(const char *className, const char *name, BoolCallback cb,   const char *usage, S32 minArgs, S32 maxArgs);
   void markCommandGroup(const char *className, const char *groupName, const char *usage);

   // Calls -------------------------------------------------------------------

   // A global function; argv[0] is its name.
   const char *executeCommand(S32 argc, const char **argv);
   // A method of an object; argv[0] is the method name, argv[1] is overwritten
   // with the object's id.
   const char *execute(SimObject *object, S32 argc, const char **argv);
   // The core of execute: the method named argv[0] looked up from the given
   // namespace, called on the object; argv[1] becomes the id in decimal.
   const char *executeInNamespace(SimObject *object, S32 objectId, Namespace *ns,
                                  S32 argc, const char **argv);
   // argc counts the name and the arguments (at most 128 in all).
   const char *callFunction(S32 argc, const char *name, ...);
   // argc counts the name and the arguments; argv becomes (name, name, args).
   const char *callMethod(SimObject *object, S32 argc, const char *name, ...);

   // The hand-over of a call from another thread to the main thread. The
   // simulation installs it at start-up; it posts the call, blocks until the
   // main thread ran it and returns the result.
   typedef const char *(*ThreadCallHandler)(S32 argc, const char **argv);
   void setThreadCallHandler(ThreadCallHandler handler);

   S32 tabComplete(char *line, S32 cursor, S32 maxResult, bool forward);

   // Evaluation of script text (the script execution functions).
   const char *evaluateText(const char *text, bool echo = false, const char *fileName = 0);
   const char *evaluateFormatted(const char *format, ...) CRELIX_PRINTF_FORMAT(1, 2);
   bool expandScriptFilename(char *buffer, U32 size, const char *name);

   // Result buffers of engine functions, carved from the string stack. See
   // scriptStringStack.h for their lifetimes.
   char *allocReturnBuffer(U32 size);
   char *allocScratchBuffer(U32 size);
   char *intToScratchString(S32 value);
   char *floatToScratchString(F64 value);

   // Engine variables behind "Con::File" and "Con::Root", kept up to date by
   // the interpreter.
   extern InternedString gCurrentFile;
   extern InternedString gCurrentRoot;
}

#include "console/consoleRegistration.h"
