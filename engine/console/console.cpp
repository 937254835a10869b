// Console start-up and shut-down, the grammar table, variables, namespaces
// by name and calls by name.
#include "console/console.h"
#include "console/consoleLog.h"
#include "console/consoleTypes.h"
#include "console/namespace.h"
#include "console/scriptExecState.h"
#include "console/basScanner.h"
#include "console/scriptScanner.h"
#include "console/scriptStringStack.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/platformAssert.h"
#include "platform/platformString.h"

// Brings the script console up and down and gives engine code access by name to variables,
// functions, namespaces and typed data. Names are turned into interned strings first, and the
// global variable table or a namespace is then searched with them. init must run on the thread
// that is to execute scripts, since it marks that thread as the main one; calls from other threads
// go to a handler. Engine hooks collected beforehand run at the end of init, and shutdown detaches
// the assertion handler and releases the namespace entries.
InternedString Con::gCurrentFile = 0;
InternedString Con::gCurrentRoot = 0;

namespace
{
   enum
   {
      NameBufferSize = 4096,
      // Counts the function name in argv[0] too, which leaves 127 real arguments.
      MaxCallArguments = 128,
   };

   bool gActive = false;
   // Each thread has its own copy, false until init sets the one of its calling thread.
   thread_local bool tIsMainThread = false;

   ScriptParserInfo *gParserList = 0;
   ScriptParserInfo *gDefaultParser = 0;

   Con::ThreadCallHandler gThreadCallHandler = 0;

   // Built on first use: hooks register during static initialisation.
   Vector<Con::InitHook> &initHooks()
   {
      static Vector<Con::InitHook> hooks;
      return hooks;
   }

   char gNameBuffer[NameBufferSize];

   // Returns the name itself when it already has the prefix, otherwise a shared buffer that the
   // next prefixed name overwrites. Callers intern or use the result at once. "x" becomes "$x",
   // and a long name is cut to fit.
   const char *prefixName(char prefix, const char *name)
   {
      if (name[0] == prefix)
         return name;
      gNameBuffer[0] = prefix;
      strCopyN(gNameBuffer + 1, name, NameBufferSize - 2);
      gNameBuffer[NameBufferSize - 1] = 0;
      return gNameBuffer;
   }

   // What the assertion handler may ask of the console.
   bool assertIsActive()
   {
      return gActive;
   }
   void assertPrintWarning(const char *text)
   {
      // The text goes through "%s" so that percent signs in an assertion message are not read as
      // format codes.
      Con::printWarningOfType(ConsoleLogEntry::Assert, "%s", text);
   }
   void assertPrintError(const char *text)
   {
      Con::printErrorOfType(ConsoleLogEntry::Assert, "%s", text);
   }
   bool assertsDisabled()
   {
      // The leading '$' makes the lookup use this literal directly, so an assertion leaves the
      // shared name buffer untouched.
      return Con::getVariableBool("$FP::DisableAsserts", false);
   }
   // The initialisers are positional and must follow the order of the members in AssertConsole.
   const AssertConsole gAssertConsole = {assertIsActive, assertPrintWarning, assertPrintError, assertsDisabled};
}

//-----------------------------------------------------------------------------
// Start-up

void Con::addInitHook(InitHook hook)
{
   initHooks().pushBack(hook);
}

void Con::init()
{
   gActive = true;
   armNewLog();
   gWarnUndefinedVariables = false;
   // Needed before any command runs, because executeCommand sends calls from unmarked threads to
   // the thread handler.
   tIsMainThread = true;

   Namespace::global();
   ConsoleRegistration::registerAll();

   addScriptParser("cs", ScriptParser::getCurrentFile, ScriptParser::getCurrentLine, ScriptParser::parse,
                   ScriptParser::restart, ScriptParser::setScanBuffer, true);
   BasParser::registerGrammar();

   setVariableString("Con::prompt", "% ");
   bindVariable("Con::logBufferEnabled", TypeBool, &gLogBufferEnabled);
   bindVariable("Con::printLevel", TypeS32, &gPrintLevel);
   bindVariable("Con::warnUndefinedVariables", TypeBool, &gWarnUndefinedVariables);
   bindVariable("Con::File", TypeString, &gCurrentFile);
   bindVariable("Con::Root", TypeString, &gCurrentRoot);

   ConsoleBaseType::buildTypeTable();
   PlatformAssert::setConsole(&gAssertConsole);

   // Hooks run last, when commands, grammars, bound variables and the type table are in place. The
   // size is read again on each pass, so a hook added by a running hook is run too.
   Vector<InitHook> &hooks = initHooks();
   for (U32 i = 0; i < hooks.size(); i++)
      hooks[i]();
}

void Con::shutdown()
{
   gActive = false;
   // Detached before the log closes, so that later assertions no longer print through the console.
   PlatformAssert::setConsole(0);
   closeLogFile();
   // The link is read after the entries are released, so releaseEntries must leave the namespace
   // itself alive.
   for (Namespace *walk = Namespace::getFirst(); walk; walk = walk->mNext)
      walk->releaseEntries();
   gScriptStringStack.releaseRetiredBlocks();
}

bool Con::isActive()
{
   return gActive;
}

bool Con::isMainThread()
{
   return tIsMainThread;
}

bool Con::addScriptParser(const char *extension,
                          const char *(*getCurrentFile)(),
                          S32 (*getCurrentLine)(),
                          S32 (*parse)(),
                          void (*restart)(void *input),
                          void (*setScanBuffer)(const char *text, const char *fileName),
                          bool isDefault)
{
   ScriptParserInfo *info = new ScriptParserInfo;
   info->extension = extension;
   info->getCurrentFile = getCurrentFile;
   info->getCurrentLine = getCurrentLine;
   info->parse = parse;
   info->restart = restart;
   info->setScanBuffer = setScanBuffer;
   // New grammars go to the front of the list, so a later one for the same extension is found
   // first.
   info->next = gParserList;
   gParserList = info;
   if (isDefault)
      gDefaultParser = info;
   return true;
}

// Matches the text after the last dot, ignoring case: "a/b.CS" finds "cs". A null name, a name
// without a dot or an unknown extension gets the default grammar, which is null until one is
// registered as such.
ScriptParserInfo *Con::findScriptParser(const char *fileName)
{
   const char *dot = fileName ? strFindLastChar(fileName, '.') : 0;
   if (!dot)
      return gDefaultParser;
   for (ScriptParserInfo *walk = gParserList; walk; walk = walk->next)
      if (strCompareNoCase(walk->extension, dot + 1) == 0)
         return walk;
   return gDefaultParser;
}

//-----------------------------------------------------------------------------
// Variables

const char *Con::prefixGlobalName(const char *name)
{
   return prefixName('$', name);
}

const char *Con::prefixLocalName(const char *name)
{
   return prefixName('%', name);
}

void Con::setVariableString(const char *name, const char *value)
{
   gExecState.mGlobalVars.setText(StringTable->insert(prefixGlobalName(name)), value);
}

void Con::setVariableBool(const char *name, bool value)
{
   setVariableString(name, value ? "1" : "0");
}

void Con::setVariableInt(const char *name, S32 value)
{
   char text[32];
   strFormat(text, sizeof(text), "%d", value);
   setVariableString(name, text);
}

// "%g" keeps six significant digits, so 1234567 is stored as "1.23457e+06" and does not read back
// exactly.
void Con::setVariableFloat(const char *name, F32 value)
{
   char text[32];
   strFormat(text, sizeof(text), "%g", F64(value));
   setVariableString(name, text);
}

void Con::setLocalVariable(const char *name, const char *value)
{
   // Locals live in the innermost script frame. When no script is running there is none, and the
   // value is dropped with a warning.
   VariableTable *frame = gExecState.getInnermostFrame();
   if (!frame)
   {
      printWarning("Con::setLocalVariable - no script frame for %s", name);
      return;
   }
   frame->setText(StringTable->insert(prefixLocalName(name)), value);
}

const char *Con::getVariableString(const char *name)
{
   // A dotted name without '$' is taken as an object field path, unless a global function has that
   // very name.
   if (name[0] == '$' || !strFindChar(name, '.') || isFunction(name))
   {
      const char *prefixed = prefixGlobalName(name);
      // lookup does not intern, so reading an unknown name leaves the string table as it was. A
      // text that was never interned cannot name a variable.
      InternedString interned = StringTable->lookup(prefixed);
      if (!interned)
      {
         if (gWarnUndefinedVariables)
            printWarning(" *** Accessed undefined variable '%s'", prefixed);
         return "";
      }
      return gExecState.mGlobalVars.getText(interned);
   }
   return getObjectFieldPath(name);
}

// The default stands in for empty text, whether the variable is undefined or set to "". A stored
// "0" is not empty and gives false even when the default is true.
bool Con::getVariableBool(const char *name, bool defaultValue)
{
   const char *text = getVariableString(name);
   return *text ? strToBool(text) : defaultValue;
}

S32 Con::getVariableInt(const char *name, S32 defaultValue)
{
   const char *text = getVariableString(name);
   return *text ? strToInt(text) : defaultValue;
}

F32 Con::getVariableFloat(const char *name, F32 defaultValue)
{
   const char *text = getVariableString(name);
   return *text ? strToFloat(text) : defaultValue;
}

bool Con::bindVariable(const char *name, S32 type, void *address)
{
   gExecState.mGlobalVars.bindEngineVariable(name, type, address);
   return true;
}

bool Con::isFunction(const char *name)
{
   InternedString interned = StringTable->lookup(name);
   return interned && Namespace::global()->lookup(interned) != 0;
}

//-----------------------------------------------------------------------------
// Console types

void Con::setData(S32 type, void *base, S32 index, S32 argc, const char **argv,
                  const EnumTable *table, U32 flag)
{
   ConsoleBaseType *cbt = ConsoleBaseType::findType(type);
   if (!cbt)
      return;
   // The index counts elements, not bytes: index 3 of a 4-byte type lands 12 bytes past base. An
   // unknown type leaves the data unchanged.
   cbt->setData(static_cast<char *>(base) + index * cbt->getElementSize(), argc, argv, table, flag);
}

const char *Con::getData(S32 type, void *base, S32 index, const EnumTable *table, U32 flag)
{
   ConsoleBaseType *cbt = ConsoleBaseType::findType(type);
   if (!cbt)
      return "";
   return cbt->getData(static_cast<char *>(base) + index * cbt->getElementSize(), table, flag);
}

//-----------------------------------------------------------------------------
// Namespaces

Namespace *Con::lookupNamespace(const char *name)
{
   if (!name)
      return Namespace::global();
   return Namespace::find(StringTable->insert(name), 0);
}

bool Con::linkNamespaces(Namespace *parent, Namespace *child)
{
   if (!parent || !child)
      return false;
   return child->linkToParent(parent);
}

bool Con::linkNamespacesByName(const char *parentName, const char *childName)
{
   return linkNamespaces(lookupNamespace(parentName), lookupNamespace(childName));
}

// The arguments are parent first, then child, but the operation is carried out by the child, as in
// linkNamespaces.
bool Con::unlinkNamespacesByName(const char *parentName, const char *childName)
{
   Namespace *parent = lookupNamespace(parentName);
   Namespace *child = lookupNamespace(childName);
   if (!parent || !child)
      return false;
   return child->unlinkFromParent(parent);
}

//-----------------------------------------------------------------------------
// Registration

#define DEFINE_ADD_COMMAND(CallbackType) \
   void Con::addCommand(const char *className, const char *name, CallbackType cb, const char *usage, S32 minArgs, S32 maxArgs) \
   { \
      lookupNamespace(className)->defineEngineFunction(StringTable->insert(name), cb, usage, minArgs, maxArgs); \
   }

// Each expansion defines one addCommand overload, and the callback's type selects among them. A
// null class name registers a global function.
DEFINE_ADD_COMMAND(StringCallback)
DEFINE_ADD_COMMAND(IntCallback)
DEFINE_ADD_COMMAND(FloatCallback)
DEFINE_ADD_COMMAND(VoidCallback)
DEFINE_ADD_COMMAND(BoolCallback)

#undef DEFINE_ADD_COMMAND

void Con::markCommandGroup(const char *className, const char *groupName, const char *usage)
{
   lookupNamespace(className)->addGroupMarker(groupName, usage);
}

//-----------------------------------------------------------------------------
// Calls

void Con::setThreadCallHandler(ThreadCallHandler handler)
{
   gThreadCallHandler = handler;
}

const char *Con::executeCommand(S32 argc, const char **argv)
{
   if (argc < 1)
      return "";
   // The handler's result is returned as it is; without a handler the call is dropped and yields
   // empty text.
   if (!isMainThread())
      return gThreadCallHandler ? gThreadCallHandler(argc, argv) : "";

   InternedString name = StringTable->lookup(argv[0]);
   NamespaceEntry *entry = name ? Namespace::global()->lookup(name) : 0;
   if (!entry)
   {
      printWarningOfType(ConsoleLogEntry::Script, "%s: Unknown command.", argv[0]);
      return "";
   }
   return entry->call(0, argc, argv);
}

const char *Con::executeInNamespace(SimObject *object, S32 objectId, Namespace *ns,
                                    S32 argc, const char **argv)
{
   // argv[1] is overwritten with the object id below, so the caller must reserve that slot and
   // real arguments start at argv[2].
   if (argc < 2)
      return "";
   if (!ns)
   {
      printWarningOfType(ConsoleLogEntry::Script, "Con::execute - %d has no namespace: %s", objectId, argv[0]);
      return "";
   }
   InternedString name = StringTable->lookup(argv[0]);
   NamespaceEntry *entry = name ? ns->lookup(name) : 0;
   // Unlike executeCommand, an unknown name gives empty text without a warning.
   if (!entry)
      return "";

   // The id text belongs to this call: a nested call formats its own.
   ScriptStringStack::RunGuard guard(gScriptStringStack);
   argv[1] = intToScratchString(objectId);
   // The previous object is put back after the call, so a script function that calls into another
   // object finds its own again.
   SimObject *saved = gExecState.mThisObject;
   gExecState.mThisObject = object;
   const char *result = entry->call(object, argc, argv);
   gExecState.mThisObject = saved;
   return result;
}

// argc includes the name, so two arguments need argc 3. Each further argument must be a const char
// *, since va_arg reads it as one; a number has to be formatted first.
const char *Con::callFunction(S32 argc, const char *name, ...)
{
   const char *argv[MaxCallArguments];
   // Clamping to 1..128 keeps the loop inside argv; arguments beyond that are ignored.
   if (argc > MaxCallArguments)
      argc = MaxCallArguments;
   if (argc < 1)
      argc = 1;
   argv[0] = name;
   va_list args;
   va_start(args, name);
   for (S32 i = 1; i < argc; i++)
      argv[i] = va_arg(args, const char *);
   va_end(args);
   return executeCommand(argc, argv);
}
