// Code blocks: their lifetime and list, compiling a text in memory to run it
// at once, the line table and the remote debugger's support.
#include "console/codeBlock.h"
#include "console/ast.h"
#include "console/codeFusion.h"
#include "console/compileTables.h"
#include "console/console.h"
#include "core/stringTable.h"
#include "core/tVector.h"
#include "platform/platformMemory.h"
#include "platform/platformString.h"

using namespace Compiler;

// Compiles script text in two passes, the first measuring the code and collecting constants, the
// second writing the words into the buffer so sized. The line pairs start as plain line numbers
// and are then packed with the opcode at their index; breakpoints need the packed form, because
// they overwrite the code and get the original opcode back from the pair. Named blocks also sit in
// a static list, and the debugger hears when one gains its line list or leaves. Opcode changes
// after compiling go through setInstruction, which keeps the code and its fused side table in
// step.
CodeBlock* CodeBlock::codeBlockList = nullptr;
CodeBlock* CodeBlock::currentCodeBlock = nullptr;
CodeBlockListener* CodeBlock::debugger = nullptr;

CodeBlock::CodeBlock()
   : name(nullptr),
     globalStrings(nullptr),
     functionStrings(nullptr),
     globalFloats(nullptr),
     functionFloats(nullptr),
     globalStringsSize(0),
     functionStringsSize(0),
     globalFloatCount(0),
     functionFloatCount(0),
     codeSize(0),
     code(nullptr),
     refCount(0),
     lineBreakPairCount(0),
     lineBreakPairs(nullptr),
     breakableLineListSize(0),
     breakableLineList(nullptr),
     nextFile(nullptr),
     directory(StringTable->insert("")),
     pairsHoldOpcodes(false),
     fusedOps(nullptr),
     frameSlots(nullptr),
     frameSlotNames(nullptr),
     fusionRefused(false)
{
}

CodeBlock::~CodeBlock()
{
   // Unlinking comes before the frees because it writes saved opcodes back into the code and hands
   // the block to the debugger.
   if (name)
      unlinkFromList();
   freeGlobalTables();
   memoryFree(functionStrings);
   memoryFree(functionFloats);
   memoryFree(code);
   memoryFree(lineBreakPairs);
   memoryFree(breakableLineList);
   memoryFree(fusedOps);
   memoryFree(frameSlots);
   memoryFree(frameSlotNames);
}

// The destructor calls this again, so the pointers are cleared to avoid a second free. The
// function tables stay, as functions can run after the top level has ended.
void CodeBlock::freeGlobalTables()
{
   memoryFree(globalStrings);
   memoryFree(globalFloats);
   globalStrings = nullptr;
   globalFloats = nullptr;
   globalStringsSize = 0;
   globalFloatCount = 0;
}

//-----------------------------------------------------------------------------

void CodeBlock::linkIntoList()
{
   // An older block of the same file leaves the list but is otherwise
   // untouched: its functions may still be defined.
   for (CodeBlock** walk = &codeBlockList; *walk; walk = &(*walk)->nextFile)
   {
      if (*walk != this && (*walk)->name == name)
      {
         CodeBlock* old = *walk;
         *walk = old->nextFile;
         old->nextFile = nullptr;
         break;
      }
   }
   // A block that is already listed is taken out first; linking the head again would otherwise
   // make its nextFile point at itself.
   for (CodeBlock** walk = &codeBlockList; *walk; walk = &(*walk)->nextFile)
   {
      if (*walk == this)
      {
         *walk = nextFile;
         break;
      }
   }
   nextFile = codeBlockList;
   codeBlockList = this;
}

void CodeBlock::unlinkFromList()
{
   for (CodeBlock** walk = &codeBlockList; *walk; walk = &(*walk)->nextFile)
   {
      if (*walk == this)
      {
         *walk = nextFile;
         break;
      }
   }
   nextFile = nullptr;
   restoreAllInstructions();
   if (debugger)
      debugger->removeCodeBlock(this);
}

// Names are compared as pointers, so the argument has to be interned; equal text in another buffer
// finds nothing.
CodeBlock* CodeBlock::findByName(InternedString blockName)
{
   for (CodeBlock* walk = codeBlockList; walk; walk = walk->nextFile)
      if (walk->name == blockName)
         return walk;
   return nullptr;
}

InternedString CodeBlock::currentName()
{
   return currentCodeBlock ? currentCodeBlock->name : nullptr;
}

//-----------------------------------------------------------------------------

bool CodeBlock::compileText(InternedString fileName, const char* script)
{
   setIdentMode(IdentsInPlace);
   name = fileName;
   // Linking comes before parsing, so a named block stays listed even when false is returned,
   // until its destructor unlinks it.
   if (name)
      linkIntoList();

   // After a syntax error the statements reduced before it are kept.
   parse(fileName, script);
   if (!statementList)
   {
      freeSyntaxTree();
      return false;
   }

   sizeCode();
   globalStrings = globalStringTable.build();
   globalStringsSize = globalStringTable.totalSize();
   functionStrings = functionStringTable.build();
   functionStringsSize = functionStringTable.totalSize();
   globalFloats = globalFloatTable.build();
   globalFloatCount = globalFloatTable.count();
   functionFloats = functionFloatTable.build();
   functionFloatCount = functionFloatTable.count();

   bool sizesAgree = emitCode();
   freeSyntaxTree();

   if (lineBreakPairCount)
   {
      // Both branches read opcodes from the finished code, so they have to follow emitCode. An
      // unnamed text gets no debugger list but still needs packed pairs for lineForInstruction.
      if (name)
         buildBreakableLineList();
      else
         convertLineBreakPairs();
   }
   if (!sizesAgree)
      Con::printError("precompile size mismatch");
   return true;
}

void CodeBlock::sizeCode()
{
   resetCompileTables();
   beginLineTable(this);
   // The extra word is for the closing Return: statements of 10 words give a codeSize of 11, and
   // emitCode puts Return at index 10.
   codeSize = precompileBlock(statementList, 0) + 1;
   lineBreakPairCount = lineBreakCount();
   code = static_cast<CodeWord*>(memoryAlloc(codeSize * sizeof(CodeWord), true));
   lineBreakPairs = lineBreakPairCount
                       ? static_cast<U32*>(memoryAlloc(lineBreakPairCount * 2 * sizeof(U32), true))
                       : nullptr;
}

bool CodeBlock::emitCode()
{
   beginLineTable(this);
   U32 end = compileBlock(statementList, code, 0, 0, 0);
   if (end < codeSize)
      code[end] = Return;
   beginLineTable(nullptr);
   return end + 1 == codeSize;
}

//-----------------------------------------------------------------------------
// The line table

void CodeBlock::convertLineBreakPairs()
{
   for (U32 i = 0; i < lineBreakPairCount; i++)
   {
      U32 index = lineBreakPairs[i * 2 + 1];
      U32 opcode = index < codeSize ? U32(code[index]) & 0xFF : U32(InvalidOpcode);
      lineBreakPairs[i * 2] = (lineBreakPairs[i * 2] << 8) | opcode;
   }
   pairsHoldOpcodes = true;
}

void CodeBlock::buildBreakableLineList()
{
   // Alternating gap (lines without a statement) and run (lines with one).
   Vector<U32> list;
   S32 previous = -1;
   U32 run = 0;
   for (U32 i = 0; i < lineBreakPairCount; i++)
   {
      S32 line = S32(lineBreakPairs[i * 2]);
      if (line == previous + 1)
         run++;
      else
      {
         if (run)
            list.pushBack(run);
         list.pushBack(U32(line - (previous > 0 ? previous : 0) - 1));
         run = 1;
      }
      previous = line;
   }
   if (run)
      list.pushBack(run);

   memoryFree(breakableLineList);
   breakableLineListSize = list.size();
   breakableLineList = static_cast<U32*>(memoryAlloc(list.size() * sizeof(U32), true));
   if (list.size())
      memCopy(breakableLineList, list.address(), list.size() * sizeof(U32));

   // The loop above needs plain lines, so packing waits until here. The debugger is told last,
   // when setBreakAtLine already works.
   convertLineBreakPairs();
   if (debugger)
      debugger->addCodeBlock(this);
}

void CodeBlock::lineForInstruction(U32 index, U32& line, U32& savedOpcode) const
{
   line = 0;
   savedOpcode = InvalidOpcode;
   if (!lineBreakPairCount || !pairsHoldOpcodes)
      return;

   // Instructions after the last statement's start belong to that statement
   // (up to the end of the code); those before the first belong to none.
   U32 last = lineBreakPairCount - 1;
   if (index < lineBreakPairs[1] || index >= codeSize)
      return;

   U32 found;
   if (index == lineBreakPairs[1])
      found = 0;
   else if (index >= lineBreakPairs[last * 2 + 1])
      found = last;
   else
   {
      // The statement that contains the index: the last pair at or before it.
      U32 low = 0;
      // The index stays strictly between the pairs at low and high. With pairs at 0, 5, 9 and 14,
      // index 7 moves low to 1, then high to 2, and pair 1 is found.
      U32 high = last;
      for (;;)
      {
         if (high == low + 1)
         {
            found = low;
            break;
         }
         U32 mid = (low + high) / 2;
         U32 midIndex = lineBreakPairs[mid * 2 + 1];
         if (midIndex == index)
         {
            found = mid;
            break;
         }
         if (index < midIndex)
            high = mid;
         else
            low = mid;
      }
   }
   line = lineBreakPairs[found * 2] >> 8;
   savedOpcode = lineBreakPairs[found * 2] & 0xFF;
}

const char* CodeBlock::describePosition(U32 index) const
{
   static char buffer[256];
   U32 line;
   U32 opcode;
   lineForInstruction(index, line, opcode);
   strFormat(buffer, sizeof(buffer), "%s (%d)", name ? name : "<input>", S32(line));
   return buffer;
}

void CodeBlock::formatArgumentList(U32 functionIndex, char* buffer, U32 bufferSize) const
{
   if (!bufferSize)
      return;
   buffer[0] = 0;
   if (functionIndex + 6 > codeSize)
      return;
   U32 argc = U32(code[functionIndex + 5]);
   // The parameter names start at word 6. The test subtracts so that a huge count cannot wrap:
   // with 20 words and the function at 10, at most 4 parameters pass.
   if (argc > codeSize - functionIndex - 6)
      return;
   U32 length = 0;
   for (U32 i = 0; i < argc; i++)
   {
      InternedString parameter = identFromWord(code[functionIndex + 6 + i]);
      const char* shown = (parameter && parameter[0]) ? parameter + 1 : "JUNK";
      S32 written = strFormat(buffer + length, bufferSize - length, "%svar %s", i ? ", " : "", shown);
      // A result that fills the remaining room was cut short. Stopping here keeps length below
      // bufferSize, so the subtraction in the call cannot wrap.
      if (written < 0 || U32(written) >= bufferSize - length)
         break;
      length += U32(written);
   }
}

//-----------------------------------------------------------------------------
// Breakpoints

bool CodeBlock::setBreakAtLine(U32 line)
{
   if (!pairsHoldOpcodes)
      return false;
   for (U32 i = 0; i < lineBreakPairCount; i++)
   {
      if ((lineBreakPairs[i * 2] >> 8) == line)
      {
         // Only the first pair of a line is used, so a line with several statements stops at the
         // first; clearBreakAtLine looks up the same pair.
         setInstruction(lineBreakPairs[i * 2 + 1], Breakpoint);
         return true;
      }
   }
   return false;
}

void CodeBlock::clearBreakAtLine(U32 line)
{
   if (!pairsHoldOpcodes)
      return;
   for (U32 i = 0; i < lineBreakPairCount; i++)
   {
      if ((lineBreakPairs[i * 2] >> 8) == line)
      {
         setInstruction(lineBreakPairs[i * 2 + 1], lineBreakPairs[i * 2] & 0xFF);
         return;
      }
   }
}

void CodeBlock::breakOnAllLines()
{
   if (!pairsHoldOpcodes)
      return;
   for (U32 i = 0; i < lineBreakPairCount; i++)
      setInstruction(lineBreakPairs[i * 2 + 1], Breakpoint);
}

void CodeBlock::restoreAllInstructions()
{
   if (!pairsHoldOpcodes)
      return;
   for (U32 i = 0; i < lineBreakPairCount; i++)
      setInstruction(lineBreakPairs[i * 2 + 1], lineBreakPairs[i * 2] & 0xFF);
}

void CodeBlock::setInstruction(U32 index, U32 opcode)
{
   if (index >= codeSize)
      return;
   code[index] = opcode;
   if (!fusedOps)
      return;
   // A fused run that starts before the index and covers it is plain again.
   const U32 reach = CodeFusion::MaxFusedLength - 1;
   // With a reach of 3 and index 10, starts 7 to 9 are checked. A run of 3 at 8 covers 8 to 10 and
   // is undone, as 8 + 3 > 10; one at 7 ends before the index and stays.
   for (U32 start = index > reach ? index - reach : 0; start < index; start++)
      if (fusedOps[start] >= CodeFusion::First && fusedOps[start] < CodeFusion::End &&
          start + CodeFusion::fusedLength(U32(fusedOps[start])) > index)
         fusedOps[start] = code[start];
   fusedOps[index] = opcode;
}

// Returning because of a breakpoint leaves fusionRefused unset, so a later prepareFusedCode tries
// again; a refusal by CodeFusion::build is final.
void CodeBlock::buildFusedCode()
{
   // A breakpoint hides the instruction it stands on: wait until none is set.
   if (pairsHoldOpcodes)
      for (U32 i = 0; i < lineBreakPairCount; i++)
         if (lineBreakPairs[i * 2 + 1] < codeSize && code[lineBreakPairs[i * 2 + 1]] == Breakpoint)
            return;
   CodeFusion::FloatConstants floats;
   floats.global = globalFloats;
   floats.globalCount = globalFloatCount;
   floats.function = functionFloats;
   floats.functionCount = functionFloatCount;
   if (!CodeFusion::build(code, codeSize, floats, fusedOps, frameSlots, frameSlotNames))
      fusionRefused = true;
}

U32 CodeBlock::firstBreakableLineFrom(U32 line) const
{
   if (!pairsHoldOpcodes)
      return 0;
   for (U32 i = 0; i < lineBreakPairCount; i++)
   {
      U32 pairLine = lineBreakPairs[i * 2] >> 8;
      if (pairLine >= line)
         return pairLine;
   }
   return 0;
}
