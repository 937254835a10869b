// Running script files and texts: "exec", "compile", "eval" and the other
// functions of the group "MetaScripting", and Con::evaluateText.
//
// exec prefers an up-to-date compiled file next to the source ("x.cs.dso";
// editor scripts ".ed.cs" and ".ed.gui" use ".edso") and compiles one when it
// is missing or older than the source. A compiled file of another version is
// ignored; one that is damaged or cut short is refused by the reader and the
// source is run instead. Mission files, journaled execs and a true
// "$Scripts::ignoreDSOs" never use compiled files. Compiled files are only
// written where a file may be written (ResourceManager::isWritableFileName)
// and under their whole name; elsewhere the source runs from memory.
//
// An exec called with journalScript set, and every exec nested inside it, is
// journaled: while a journal records, the script's text goes into it, and
// while one plays back the text comes from it, so playback never touches the
// disk. Journal record of one journaled exec:
//    text   the expanded file name (length byte, at most 255 characters)
//    U8     1 when the source was read, else 0 (and nothing follows)
//    U32    size of the source in bytes
//    size   the source's bytes
#include "console/codeBlock.h"
#include "console/codeInterpreter.h"
#include "console/console.h"
#include "console/scriptExecState.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "core/stringTable.h"
#include "platform/fileSystem.h"
#include "platform/journal.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

#include <cstdarg>

namespace
{
   enum
   {
      NameBufferSize = 1024,
      CompiledNameSize = 512,
      FormattedTextSize = 4096,
   };

   // Number of exec calls in progress.
   U32 gExecDepth = 0;
   // Execs at a depth above this are journaled (see exec).
   U32 gJournalDepth = 1;

   bool journalRecording(bool journaled)
   {
      return journaled && Journal::getMode() == Journal::Recording && Journal::getStream();
   }

   void journalWriteFlag(bool journaled, bool flag)
   {
      if (!journalRecording(journaled))
         return;
      const U8 value = flag ? 1 : 0;
      Journal::writeBytes(1, &value);
   }

   // Runs a journaled exec from the journal being played back.
   bool execFromJournal(const char *name, bool noCalls)
   {
      Stream *journal = Journal::getStream();
      char journaledName[256];
      journaledName[0] = 0;
      U8 flag = 0;
      if (journal)
         journal->readText(journaledName);
      if (!journal || journal->getStatus() != Stream::Ok || !Journal::readBytes(1, &flag) || !flag)
      {
         Con::printErrorOfType(ConsoleLogEntry::Script, "Journal script read (failed) for %s", journaledName);
         return false;
      }
      U32 size = 0;
      if (!Journal::read(&size) || size > journal->getSize() - journal->getPosition())
      {
         Con::printErrorOfType(ConsoleLogEntry::Script, "Journal script read (failed) for %s", journaledName);
         return false;
      }
      char *script = static_cast<char *>(memoryAlloc(size + 1, true));
      if (size > 0 && !Journal::readBytes(size, script))
      {
         memoryFree(script);
         Con::printErrorOfType(ConsoleLogEntry::Script, "Journal script read (failed) for %s", journaledName);
         return false;
      }
      script[size] = 0;
      Con::printNormal("Executing (journal-read) %s.", name);
      CodeBlock *block = new CodeBlock;
      block->compileExec(StringTable->insert(name), script, noCalls, 0);
      memoryFree(script);
      return true;
   }

   // The extension of the compiled file: decided by the text from the first
   // '.' of the name.
   const char *compiledExtensionFor(const char *name)
   {
      const char *dot = strFindChar(name, '.');
      if (dot && (strCompareNoCase(dot, ".ed.cs") == 0 || strCompareNoCase(dot, ".ed.gui") == 0))
         return ".edso";
      return ".dso";
   }

   // The compiled file's name: the source name and the extension, or the name
   // itself when it already is a compiled file. False when it does not fit.
   bool formatCompiledName(char *compiledName, const char *name, const char *extension)
   {
      const U32 length = strLength(name) + strLength(extension);
      if (length >= U32(CompiledNameSize))
         return false;
      strFormat(compiledName, CompiledNameSize, "%s%s", name, extension);
      return true;
   }

   bool hasLastExtension(const char *name, const char *extension)
   {
      const char *dot = strFindLastChar(name, '.');
      return dot && strCompareNoCase(dot, extension) == 0;
   }

   // The whole text of a resource, 0-terminated, in a new heap block; null
   // when it cannot be opened, is empty or cannot be read whole.
   char *readWholeText(const char *name, U32 *textSize = nullptr)
   {
      Stream *stream = ResourceManager ? ResourceManager->openStream(name) : nullptr;
      if (!stream)
         return nullptr;
      // An archive may claim any size: one that leaves no room for the
      // terminator cannot be read.
      const U32 size = stream->getSize();
      char *text = nullptr;
      if (size > 0 && size < U32_MAX)
      {
         text = static_cast<char *>(memoryAlloc(size + 1, true));
         const U32 before = stream->getPosition();
         const bool read = stream->readBytes(size, text) && stream->getPosition() - before == size &&
                           (stream->getStatus() == Stream::Ok || stream->getStatus() == Stream::EndOfStream);
         if (read)
         {
            text[size] = 0;
            if (textSize)
               *textSize = size;
         }
         else
         {
            memoryFree(text);
            text = nullptr;
         }
      }
      ResourceManager->closeStream(stream);
      return text;
   }

   // Opens a compiled file and reads its version word; null (with the
   // old-file warning where it applies) unless the version is current.
   Stream *openCompiled(const char *compiledName)
   {
      Stream *stream = ResourceManager->openStream(compiledName);
      if (!stream)
         return nullptr;
      U32 version = 0;
      if (!stream->read(&version) || version != U32(CodeBlock::FileVersion))
      {
         Con::printWarning("exec: Found an old DSO (%s, ver %d < %d), ignoring.", compiledName, S32(version),
                           S32(CodeBlock::FileVersion));
         ResourceManager->closeStream(stream);
         return nullptr;
      }
      return stream;
   }

   // Whether the compiled file is older than its source (both on disk).
   bool compiledIsStale(ResourceObject *source, ResourceObject *compiled)
   {
      FileTime sourceModified = 0, compiledModified = 0;
      if (!source->fileTimes(nullptr, &sourceModified) || !compiled->fileTimes(nullptr, &compiledModified))
         return false;
      return Platform::compareFileTimes(compiledModified, sourceModified) < 0;
   }

   // The body of exec, between the depth bookkeeping.
   bool execFile(const char *fileName, bool noCalls, bool journaled)
   {
      char name[NameBufferSize];
      Con::expandScriptFilename(name, sizeof(name), fileName);
      if (!strFindChar(name, '.'))
      {
         Con::printErrorOfType(ConsoleLogEntry::Script, "exec: invalid script file name %s.", name);
         return false;
      }
      if (!ResourceManager)
         return false;

      const char *compiledExtension = compiledExtensionFor(name);
      InternedString scriptName = StringTable->insert(name);
      bool useCompiled =
         !hasLastExtension(name, ".mis") && !journaled && !Con::getVariableBool("$Scripts::ignoreDSOs", false);

      if (!useCompiled && journaled && Journal::getMode() == Journal::Playing)
         return execFromJournal(name, noCalls);

      // A name that is itself a compiled file has no source.
      const bool nameIsCompiled = hasLastExtension(name, ".edso") || hasLastExtension(name, ".dso");
      ResourceObject *source = nameIsCompiled ? nullptr : ResourceManager->find(name);

      char compiledName[CompiledNameSize];
      Stream *compiled = nullptr;
      compiledName[0] = 0;
      // A compiled name that does not fit is never cut short into another name.
      if (useCompiled && !formatCompiledName(compiledName, name, nameIsCompiled ? "" : compiledExtension))
         useCompiled = false;
      if (useCompiled)
      {
         ResourceObject *existing = ResourceManager->find(compiledName);
         if (existing && !(source && compiledIsStale(source, existing)))
            compiled = openCompiled(compiledName);
      }

      if (journalRecording(journaled))
         Journal::getStream()->writeText(name, 255);

      char *script = nullptr;
      if (source && !compiled)
      {
         U32 size = 0;
         script = readWholeText(name, &size);
         journalWriteFlag(journaled, script != nullptr);
         if (script && journalRecording(journaled))
         {
            Journal::write(size);
            Journal::writeBytes(size, script);
         }
         if (!script)
         {
            Con::printErrorOfType(ConsoleLogEntry::Script, "exec: invalid script file %s.", name);
            return false;
         }
         // Where the compiled file may not be written (outside the game's
         // tree, or beside a script in the working directory itself), the
         // source runs from memory instead.
         if (useCompiled && ResourceManager::isWritableFileName(compiledName))
         {
            Con::printNormal("Compiling %s...", name);
            CodeBlock *block = new CodeBlock;
            const bool built = block->compile(compiledName, name, script);
            delete block;
            if (!built)
            {
               memoryFree(script);
               return false;
            }
            compiled = openCompiled(compiledName);
            if (!compiled)
            {
               memoryFree(script);
               return false;
            }
         }
      }
      else
         journalWriteFlag(journaled, false);

      bool ran = false;
      if (compiled)
      {
         Con::printNormal("Loading compiled script %s.", name);
         CodeBlock *block = new CodeBlock;
         const bool loaded = block->read(scriptName, *compiled);
         ResourceManager->closeStream(compiled);
         if (loaded)
         {
            block->exec(0, scriptName, nullptr, 0, nullptr, noCalls, nullptr, 0);
            ran = true;
         }
         else
         {
            // The reader has said why; run the source instead where there is one.
            delete block;
            if (source && !script)
               script = readWholeText(name);
         }
      }

      if (!ran && script)
      {
         Con::printNormal("Executing %s.", name);
         CodeBlock *block = new CodeBlock;
         block->compileExec(scriptName, script, noCalls, 0);
         ran = true;
      }
      memoryFree(script);

      if (!ran)
         Con::printWarningOfType(ConsoleLogEntry::Script, "Missing file: %s!", name);
      return ran;
   }
}

//-----------------------------------------------------------------------------

const char *Con::evaluateText(const char *text, bool echo, const char *fileName)
{
   if (echo)
      Con::printNormal("%s%s", Con::getVariableString("$Con::Prompt"), text);
   CodeBlock *block = new CodeBlock;
   if (fileName)
      return block->compileExec(StringTable->insert(fileName), text, false, -1);
   return block->compileExec(nullptr, text, false, 0);
}

const char *Con::evaluateFormatted(const char *format, ...)
{
   char text[FormattedTextSize];
   va_list arguments;
   va_start(arguments, format);
   strFormatV(text, sizeof(text), format, arguments);
   va_end(arguments);
   CodeBlock *block = new CodeBlock;
   return block->compileExec(nullptr, text, false, 0);
}

ConsoleFunctionGroupBegin(MetaScripting, "Functions that let you manipulate the scripting engine programmatically.");

ConsoleFunction(call, const char *, 2, 0, "call(funcName [,args ...])")
{
   return Con::executeCommand(argc - 1, argv + 1);
}

ConsoleFunction(compile, bool, 2, 2, "compile(fileName)")
{
   char name[NameBufferSize];
   Con::expandScriptFilename(name, sizeof(name), argv[1]);
   char compiledName[CompiledNameSize];
   const bool nameFits = formatCompiledName(compiledName, name, compiledExtensionFor(name));

   char *script = readWholeText(name);
   if (!script)
   {
      Con::printErrorOfType(ConsoleLogEntry::Script, "compile: invalid script file %s.", name);
      return false;
   }
   if (!nameFits || !ResourceManager::isWritableFileName(compiledName))
   {
      Con::printErrorOfType(ConsoleLogEntry::Script,
                            "compile: cannot write the compiled file of %s (it must lie below a directory of the "
                            "game's tree, in at most 511 characters).",
                            name);
      memoryFree(script);
      return false;
   }
   Con::printNormal("Compiling %s...", name);
   // A script that does not parse (the parser has said why) or a compiled
   // file that cannot be written is a failed compile.
   CodeBlock *block = new CodeBlock;
   const bool built = block->compile(compiledName, name, script);
   delete block;
   memoryFree(script);
   return built;
}

ConsoleFunction(exec, bool, 2, 4, "exec(fileName [, nocalls [,journalScript]])")
{
   gExecDepth++;
   bool journaled = gJournalDepth < gExecDepth;
   if (!journaled)
      gJournalDepth = gExecDepth + 1;
   const bool noCalls = argc >= 3 && strToInt(argv[2]) != 0;
   if (argc >= 4 && strToInt(argv[3]) != 0 && !journaled)
   {
      journaled = true;
      gJournalDepth = gExecDepth;
   }
   const bool result = execFile(argv[1], noCalls, journaled);
   gExecDepth--;
   return result;
}

ConsoleFunction(eval, const char *, 2, 2, "eval(consoleString)")
{
   return Con::evaluateText(argv[1], false, nullptr);
}

ConsoleFunction(getVariable, const char *, 2, 2, "(string varName)")
{
   return Con::getVariableString(argv[1]);
}

ConsoleFunction(isFunction, bool, 2, 2, "(string funcName)")
{
   return Con::isFunction(argv[1]);
}

ConsoleFunction(export, void, 2, 4, "export(searchString [, fileName [,append]])")
{
   char fileName[NameBufferSize];
   const char *file = nullptr;
   if (argc > 2 && Con::expandScriptFilename(fileName, sizeof(fileName), argv[2]))
   {
      if (!ResourceManager::isWritablePath(fileName))
      {
         Con::printError("export: cannot write %s outside the game's directory.", fileName);
         return;
      }
      file = fileName;
   }
   const bool append = argc > 3 && strToBool(argv[3]);
   gExecState.mGlobalVars.writeMatching(argv[1], file, append);
}

ConsoleFunction(deleteVariables, void, 2, 2, "deleteVariables(wildCard)")
{
   gExecState.mGlobalVars.removeMatching(argv[1]);
}

ConsoleFunction(trace, void, 2, 2, "trace(bool)")
{
   Interpreter::setTrace(strToBool(argv[1]));
   Con::printNormal("Console trace is %s", gExecState.mTraceOn ? "on." : "off.");
}

ConsoleFunctionGroupEnd(MetaScripting);
