// The compiled-script file (".dso"): compiling a script into one, and reading
// one back into a code block.
//
// Layout, version 36, every number little-endian:
//
//   u32        version (36)
//   u32 G      global string table size in bytes, then G bytes
//   u32 F      function string table size in bytes, then F bytes
//   u32 M      global float count, then M IEEE doubles
//   u32 N      function float count, then N IEEE doubles
//   u32 W      code size in words
//   u32 P      line-break pair count
//   W words    each one byte 0..254, or the byte 255 and then the word as u32
//   2P x u32   pairs: source line, instruction index (increasing indexes)
//   u32 K      identifier fix-ups, newest identifier first; each record:
//              u32 offset in the global string table, u32 use count u,
//              u x u32 instruction indexes of the words naming it
//
// A string table is its entries in first-use order; an entry is a text, its
// NUL and (for a tag string, raised to 7 bytes) padding. Identifier words are
// written as 0; a fix-up offset at or beyond G names the empty identifier.
//
// Reading trusts nothing: every count is checked against the bytes left, and
// the code is decoded instruction by instruction before it is accepted, so
// that each jump lands on an instruction of its own region (top level or one
// function body), each constant operand lies inside the table that region
// uses, each fix-up names an identifier operand, and no region runs off its
// end. A block that passes can be run without further checks.
#include "console/codeBlock.h"
#include "console/ast.h"
#include "console/compileTables.h"
#include "console/console.h"
#include "console/scriptScanner.h"
#include "core/fileReplacement.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "core/stream.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/fileSystem.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

using namespace Compiler;

namespace
{
   const U32 MaxWordsWithoutSize = 64u * 1024 * 1024;

   // Each code word as one byte when it is below 255, else 255 and the word.
   void writeCodeWords(Stream& output, const CodeWord* code, U32 count)
   {
      for (U32 i = 0; i < count; i++)
      {
         const U32 word = U32(code[i]);
         if (word < 255)
            output.write(U8(word));
         else
         {
            output.write(U8(255));
            output.write(word);
         }
      }
   }

   // Reads what a compiled-script file holds, refusing counts larger than the
   // bytes left in the stream.
   class FileReader
   {
   public:
      explicit FileReader(Stream& stream)
         : mStream(stream),
           mSized(stream.supports(Stream::StreamPosition)),
           mFailed(false)
      {
      }

      bool failed() const { return mFailed; }

      // Whether count items of itemSize bytes can still be there.
      bool room(U32 count, U32 itemSize)
      {
         U64 bytes = U64(count) * itemSize;
         if (mSized)
         {
            U32 position = mStream.getPosition();
            U32 size = mStream.getSize();
            if (position > size || bytes > size - position)
               mFailed = true;
         }
         else if (bytes > U64(MaxWordsWithoutSize) * 8)
            mFailed = true;
         return !mFailed;
      }

      bool bytes(U32 count, void* buffer)
      {
         if (mFailed || !room(count, 1))
            return false;
         if (count && (!mStream.readBytes(count, buffer) || mStream.getStatus() == Stream::IOError))
            mFailed = true;
         return !mFailed;
      }

      bool u8(U8& value) { return number(value); }
      bool u32(U32& value) { return number(value); }
      bool f64(F64& value) { return number(value); }

   private:
      // A little-endian number through the stream's own reads.
      template <class Number> bool number(Number& value)
      {
         if (mFailed || !room(1, sizeof(Number)))
            return false;
         if (!mStream.read(&value) || mStream.getStatus() == Stream::IOError)
            mFailed = true;
         return !mFailed;
      }

      Stream& mStream;
      bool mSized;
      bool mFailed;
   };

   bool readStringTable(FileReader& reader, char*& table, U32& size)
   {
      if (!reader.u32(size) || !reader.room(size, 1))
         return false;
      if (size == 0)
         return true;
      table = static_cast<char*>(memoryAlloc(size, true));
      return reader.bytes(size, table);
   }

   bool readFloatTable(FileReader& reader, F64*& table, U32& count)
   {
      if (!reader.u32(count) || !reader.room(count, 8))
         return false;
      if (count == 0)
         return true;
      table = static_cast<F64*>(memoryAlloc(count * sizeof(F64), true));
      for (U32 i = 0; i < count; i++)
         if (!reader.f64(table[i]))
            return false;
      return true;
   }

   //--------------------------------------------------------------------------
   // Decoding and checking the code of a file.

   // What each code word is.
   enum WordKind
   {
      KindOperand,        // a value of no further meaning
      KindOpcode,         // the first word of an instruction
      KindIdent,          // an identifier (null allowed)
      KindNamedIdent,     // an identifier that must not be null
      KindTarget,         // an instruction index within the same region
      KindString,         // an offset into the region's string table
      KindFloat,          // an index into the region's float table
      KindIdentList       // parameter names (must not be null)
   };

   struct Operands
   {
      U8 count;
      U8 kinds[3];
   };

   // Fixed operands of every instruction; DefineFunction is decoded apart.
   Operands operandsOf(U32 opcode)
   {
      switch (opcode)
      {
         case NewObject:        return { 3, { KindNamedIdent, KindOperand, KindTarget } };
         case AddNewObject:
         case EndNewObject:
         case PushIntConst:
         case StringAdvanceChar: return { 1, { KindOperand } };
         case JumpIfFloatZero:
         case JumpIfIntZero:
         case JumpIfFloatNonZero:
         case JumpIfIntNonZero:
         case JumpIfIntZeroKeep:
         case JumpIfIntNonZeroKeep:
         case Jump:             return { 1, { KindTarget } };
         case SelectVar:
         case SelectVarCreate:
         case SelectField:
         case PushIdentConst:   return { 1, { KindNamedIdent } };
         case PushFloatConst:   return { 1, { KindFloat } };
         case TagStringConst:
         case PushStringConst:  return { 1, { KindString } };
         case CallResolve:
         case Call:             return { 3, { KindNamedIdent, KindIdent, KindOperand } };
         default:               return { 0, { KindOperand } };
      }
   }

   struct CodeCheck
   {
      const CodeBlock* block;
      Vector<U8> kinds;       // WordKind of every word
      Vector<U32> regions;    // region of every word: 0 top level, k function k
      const char* reason;

      bool fail(const char* why)
      {
         reason = why;
         return false;
      }
   };

   // Fills in the kind and region of every word, instruction by instruction.
   bool decodeCode(CodeCheck& check)
   {
      const CodeBlock& block = *check.block;
      const U32 size = block.codeSize;
      check.kinds.resize(size);
      check.regions.resize(size);
      for (U32 i = 0; i < size; i++)
      {
         check.kinds[i] = KindOperand;
         check.regions[i] = 0;
      }

      U32 region = 0;
      U32 regionEnd = 0;         // end of the function body being decoded
      U32 functions = 0;
      U32 lastOpcode = Return;
      U32 ip = 0;
      while (ip < size)
      {
         if (region && ip > regionEnd)
            return check.fail("instruction runs past the end of its function");
         if (region && ip == regionEnd)
         {
            if (lastOpcode != Return && lastOpcode <= Breakpoint)
               return check.fail("function body runs past its end");
            region = 0;
         }
         U32 opcode = U32(block.code[ip]);
         check.kinds[ip] = KindOpcode;
         check.regions[ip] = region;
         lastOpcode = opcode;
         if (opcode == Breakpoint)
            return check.fail("breakpoint in stored code");

         if (opcode == DefineFunction)
         {
            if (region)
               return check.fail("function declared inside a function");
            if (size - ip < 7)
               return check.fail("instruction runs past the end of the code");
            U32 end = U32(block.code[ip + 5]);
            U32 argc = U32(block.code[ip + 6]);
            if (argc > size - ip - 7)
               return check.fail("instruction runs past the end of the code");
            U32 bodyStart = ip + 7 + argc;
            if (end <= bodyStart || end >= size)
               return check.fail("function end out of range");
            const U8 kinds[6] = { KindNamedIdent, KindIdent, KindIdent, KindOperand, KindTarget, KindOperand };
            for (U32 k = 0; k < 6; k++)
               check.kinds[ip + 1 + k] = kinds[k];
            for (U32 k = 0; k < argc; k++)
               check.kinds[ip + 7 + k] = KindIdentList;
            for (U32 k = 1; k < 7 + argc; k++)
               check.regions[ip + k] = region;
            functions++;
            region = functions;
            regionEnd = end;
            ip = bodyStart;
            // An empty body region would end before its first instruction.
            continue;
         }

         Operands operands = operandsOf(opcode);
         if (operands.count > size - ip - 1)
            return check.fail("instruction runs past the end of the code");
         if (opcode == CallResolve && block.code[ip + 3] != FunctionCall)
            return check.fail("bad call type");
         if (opcode == Call && block.code[ip + 3] != MethodCall && block.code[ip + 3] != ParentCall)
            return check.fail("bad call type");
         for (U32 k = 0; k < operands.count; k++)
         {
            check.kinds[ip + 1 + k] = operands.kinds[k];
            check.regions[ip + 1 + k] = region;
         }
         ip += 1 + operands.count;
      }
      if (region && regionEnd != size)
         return check.fail("function body runs past the end of the code");
      if (lastOpcode != Return && lastOpcode <= Breakpoint)
         return check.fail("code runs past its end");
      return true;
   }

   bool checkOperands(CodeCheck& check)
   {
      const CodeBlock& block = *check.block;
      for (U32 i = 0; i < block.codeSize; i++)
      {
         U32 kind = check.kinds[i];
         CodeWord word = block.code[i];
         bool inFunction = check.regions[i] != 0;
         switch (kind)
         {
            case KindTarget:
            {
               if (word >= block.codeSize || check.kinds[U32(word)] != KindOpcode)
                  return check.fail("jump to no instruction");
               // DefineFunction's end index leaves the body: it lands on the
               // top level, where the declaration itself stands.
               if (check.regions[U32(word)] != check.regions[i])
                  return check.fail("jump out of its region");
               break;
            }
            case KindString:
            {
               U32 size = inFunction ? block.functionStringsSize : block.globalStringsSize;
               if (word >= size)
                  return check.fail("string constant out of range");
               break;
            }
            case KindFloat:
            {
               U32 count = inFunction ? block.functionFloatCount : block.globalFloatCount;
               if (word >= count)
                  return check.fail("float constant out of range");
               break;
            }
            case KindIdent:
            case KindNamedIdent:
            case KindIdentList:
               if (word != 0)
                  return check.fail("identifier word is not empty");
               break;
            default:
               break;
         }
      }
      return true;
   }
}

//-----------------------------------------------------------------------------

bool CodeBlock::parse(const char* fileName, const char* script)
{
   syntaxError = false;
   freeSyntaxTree();

   // The main grammar serves where no parser is registered (before the
   // console starts, in tools).
   static const ScriptParserInfo mainGrammar = { nullptr, "cs",
                                                 ScriptParser::getCurrentFile, ScriptParser::getCurrentLine,
                                                 ScriptParser::parse, ScriptParser::restart,
                                                 ScriptParser::setScanBuffer };
   const ScriptParserInfo* parser = Con::findScriptParser(fileName);
   if (!parser)
      parser = &mainGrammar;
   setParserPosition(parser->getCurrentFile, parser->getCurrentLine);
   parser->setScanBuffer(script, fileName);
   parser->restart(nullptr);
   parser->parse();
   return !syntaxError;
}

bool CodeBlock::compile(const char* outputFileName, const char* scriptFileName, const char* script)
{
   setIdentMode(IdentsAsFixups);
   if (!parse(scriptFileName, script))
   {
      freeSyntaxTree();
      return false;
   }

   // Under the resource manager's rule, which makes missing directories and
   // knows the new file from then on, the file replaces an old one only when
   // it is whole; without a manager (tools), on disk directly.
   bool opened;
   bool written = false;
   if (ResourceManager)
   {
      FileReplacement replacement;
      opened = replacement.open(outputFileName);
      if (opened)
      {
         writeCompiled(replacement.stream());
         written = replacement.commit();
      }
   }
   else
   {
      FileStream output;
      opened = Platform::createPath(outputFileName) && output.open(outputFileName, File::Write);
      if (opened)
      {
         writeCompiled(output);
         written = output.closeAfterWriting();
         if (!written)
            Platform::deleteFile(outputFileName);
      }
   }
   if (opened && !written)
      Con::printError("CodeBlock::compile - could not write %s.", outputFileName);
   freeSyntaxTree();
   return written;
}

bool CodeBlock::compileToStream(Stream& output, const char* scriptFileName, const char* script)
{
   setIdentMode(IdentsAsFixups);
   if (!parse(scriptFileName, script))
   {
      freeSyntaxTree();
      return false;
   }
   writeCompiled(output);
   freeSyntaxTree();
   return true;
}

void CodeBlock::writeCompiled(Stream& output)
{
   // Straight to the stream, which buffers: a file of any size is never
   // gathered in memory first.
   output.write(U32(FileVersion));

   sizeCode();

   // The tables are taken before emission: identifiers that only the
   // emission pass adds lie beyond the written table and load as "".
   const CompileStringTable* strings[2] = { &globalStringTable, &functionStringTable };
   for (const CompileStringTable* table : strings)
   {
      output.write(U32(table->totalSize()));
      if (table->totalSize())
         output.writeBytes(table->totalSize(), table->bytes());
   }
   const CompileFloatTable* floats[2] = { &globalFloatTable, &functionFloatTable };
   for (const CompileFloatTable* table : floats)
   {
      output.write(U32(table->count()));
      for (U32 i = 0; i < table->count(); i++)
         output.write(F64(table->values()[i]));
   }

   if (!emitCode())
      Con::printError("CodeBlock::compile - precompile size mismatch, a precompile/compile function pair is probably mismatched.");

   output.write(U32(codeSize));
   output.write(U32(lineBreakPairCount));
   writeCodeWords(output, code, codeSize);
   for (U32 i = 0; i < lineBreakPairCount * 2; i++)
      output.write(U32(lineBreakPairs[i]));

   output.write(U32(identFixupTable.count()));
   Vector<U32> uses;
   for (U32 i = 0; i < identFixupTable.count(); i++)
   {
      identFixupTable.collectUses(i, uses);
      output.write(U32(identFixupTable.offset(i)));
      output.write(U32(uses.size()));
      for (U32 u = 0; u < uses.size(); u++)
         output.write(U32(uses[u]));
   }
}

//-----------------------------------------------------------------------------

bool CodeBlock::read(InternedString fileName, Stream& stream)
{
   name = fileName;
   if (fileName)
   {
      const char* slash = strFindLastChar(fileName, '/');
      if (slash)
      {
         U32 length = U32(slash - fileName);
         char path[512];
         if (length > sizeof(path) - 1)
            length = sizeof(path) - 1;
         memCopy(path, fileName, length);
         path[length] = 0;
         directory = StringTable->insert(path);
      }
   }

   FileReader reader(stream);
   const char* reason = "file is truncated";
   bool ok = readStringTable(reader, globalStrings, globalStringsSize) &&
             readStringTable(reader, functionStrings, functionStringsSize) &&
             readFloatTable(reader, globalFloats, globalFloatCount) &&
             readFloatTable(reader, functionFloats, functionFloatCount);

   // Every string operand must find a terminator inside its table.
   if (ok && ((globalStringsSize && globalStrings[globalStringsSize - 1] != 0) ||
              (functionStringsSize && functionStrings[functionStringsSize - 1] != 0)))
   {
      ok = false;
      reason = "string table is not terminated";
   }

   U32 words = 0;
   U32 pairs = 0;
   if (ok)
      ok = reader.u32(words) && reader.u32(pairs) && reader.room(words, 1) &&
           reader.room(pairs, 8);
   if (ok && (words == 0 || words > MaxWordsWithoutSize))
   {
      ok = false;
      reason = "bad code size";
   }
   if (ok)
   {
      codeSize = words;
      code = static_cast<CodeWord*>(memoryAlloc(words * sizeof(CodeWord), true));
      for (U32 i = 0; ok && i < words; i++)
      {
         U8 small = 0;
         ok = reader.u8(small);
         if (ok && small == 255)
         {
            U32 value = 0;
            ok = reader.u32(value);
            code[i] = value;
         }
         else
            code[i] = small;
      }
      if (!ok)
         codeSize = 0;
   }
   if (ok && pairs)
   {
      lineBreakPairCount = pairs;
      lineBreakPairs = static_cast<U32*>(memoryAlloc(pairs * 2 * sizeof(U32), true));
      for (U32 i = 0; ok && i < pairs * 2; i++)
         ok = reader.u32(lineBreakPairs[i]);
   }

   CodeCheck check;
   check.block = this;
   check.reason = nullptr;
   if (ok && !(decodeCode(check) && checkOperands(check)))
   {
      ok = false;
      reason = check.reason;
   }

   // Line-break pairs mark statement starts, in order; lines fit in 24 bits.
   for (U32 i = 0; ok && i < lineBreakPairCount; i++)
   {
      U32 line = lineBreakPairs[i * 2];
      U32 index = lineBreakPairs[i * 2 + 1];
      if (line > 0xFFFFFF || index >= codeSize || check.kinds[index] != KindOpcode ||
          (i && index < lineBreakPairs[i * 2 - 1]))
      {
         ok = false;
         reason = "bad line table";
      }
   }

   U32 fixups = 0;
   if (ok)
      ok = reader.u32(fixups) && reader.room(fixups, 8);
   for (U32 f = 0; ok && f < fixups; f++)
   {
      U32 offset = 0;
      U32 uses = 0;
      ok = reader.u32(offset) && reader.u32(uses) && reader.room(uses, 4);
      if (!ok)
         break;
      InternedString ident = StringTable->insert(offset < globalStringsSize ? globalStrings + offset : "");
      for (U32 u = 0; ok && u < uses; u++)
      {
         U32 index = 0;
         ok = reader.u32(index);
         if (!ok)
            break;
         U32 kind = index < codeSize ? U32(check.kinds[index]) : U32(KindOperand);
         if (kind != KindIdent && kind != KindNamedIdent && kind != KindIdentList)
         {
            ok = false;
            reason = "fix-up of a word that is no identifier";
            break;
         }
         code[index] = wordFromIdent(ident);
      }
   }

   // Names that the code looks up must be there.
   for (U32 i = 0; ok && i < codeSize; i++)
   {
      U32 kind = check.kinds[i];
      if ((kind == KindNamedIdent || kind == KindIdentList) && code[i] == 0)
      {
         ok = false;
         reason = "missing identifier";
      }
   }

   if (!ok || reader.failed())
   {
      Con::printError("%s: compiled script is damaged (%s); not loaded.",
                      fileName ? fileName : "<input>", reason ? reason : "file is truncated");
      return false;
   }

   // Only a block that can run replaces an older one of its file in the list.
   if (name)
      linkIntoList();
   if (lineBreakPairCount)
      buildBreakableLineList();
   return true;
}
