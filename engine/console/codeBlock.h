// One unit of compiled script: the code of a script file or of one evaluated
// text, with the constant tables its code indexes and the table that maps
// instruction indexes back to source lines.
//
// Code words are 64 bits wide in memory. A word that names an identifier holds
// the interned string itself (see identFromWord); every other word holds a
// 32-bit value (opcode, count, jump target, constant offset or index). The
// compiled-script file stores the same words in 32 bits with identifiers
// replaced by fix-up records, so the file is independent of pointer width.
//
// String constant operands are byte offsets into the current string table and
// float operands indexes into the current float table: the function tables
// while a function body runs, the global ones while a file's top level runs.
// The sizes below bound every such operand; a block read from a file has been
// checked against them (jump targets, offsets, indexes, identifier positions).
//
// A block is reference counted: every run and every script function defined
// from it holds a reference; release() deletes the block when the last goes.
#pragma once
#include "core/stringTable.h"
#include "platform/types.h"

class Stream;
class Namespace;

typedef U64 CodeWord;

// Identifier operands: the interned string stored in a code word.
inline CodeWord wordFromIdent(InternedString ident)
{
   return static_cast<CodeWord>(reinterpret_cast<uintptr_t>(ident));
}

inline InternedString identFromWord(CodeWord word)
{
   return reinterpret_cast<InternedString>(static_cast<uintptr_t>(word));
}

class CodeBlock;

// Filled in by the remote debugger: told of every block that gains a
// breakable-line list and of every block that leaves the block list.
class CodeBlockListener
{
public:
   virtual ~CodeBlockListener() {}
   virtual void addCodeBlock(CodeBlock* block) = 0;
   virtual void removeCodeBlock(CodeBlock* block) = 0;
};

class CodeBlock
{
public:
   enum
   {
      // First word of a compiled-script file.
      FileVersion = 36
   };

   CodeBlock();
   ~CodeBlock();

   InternedString name;          // interned file name; null for an unnamed text
   char* globalStrings;          // string constants outside functions, and identifiers
   char* functionStrings;        // string constants inside function bodies
   F64* globalFloats;
   F64* functionFloats;
   U32 globalStringsSize;        // bytes of globalStrings
   U32 functionStringsSize;      // bytes of functionStrings
   U32 globalFloatCount;
   U32 functionFloatCount;

   U32 codeSize;                 // number of code words
   CodeWord* code;
   S32 refCount;

   // Pair i is lineBreakPairs[2i] (source line; once the breakable-line list is
   // built, line << 8 | the opcode at that index) and lineBreakPairs[2i + 1]
   // (instruction index). Pairs are in increasing instruction order.
   U32 lineBreakPairCount;
   U32* lineBreakPairs;

   // Alternating gap, run, gap, run ... of breakable lines, for the debugger.
   U32 breakableLineListSize;
   U32* breakableLineList;

   CodeBlock* nextFile;          // link of the block list
   InternedString directory;     // name up to its last '/'; empty when none

   // The list of named blocks, newest first, and the block whose code runs.
   static CodeBlock* codeBlockList;
   static CodeBlock* currentCodeBlock;
   static CodeBlockListener* debugger;

   // Compiles a script file into a compiled-script file; the block keeps
   // nothing and is deleted by the caller. False on a syntax error or when the
   // output file cannot be opened.
   bool compile(const char* outputFileName, const char* scriptFileName, const char* script);

   // The same, writing the compiled-script file to a stream.
   bool compileToStream(Stream& output, const char* scriptFileName, const char* script);

   // Reads a compiled-script file after its version word (read and tested by
   // the caller). A damaged or truncated file is refused with a console error.
   bool read(InternedString fileName, Stream& stream);

   // Compiles a text in memory and runs it as a top level; returns the
   // script's result (the empty text when nothing was compiled). The block
   // is deleted when nothing was compiled, and otherwise when the run ends
   // and no function defined by it holds it: the caller does not touch it
   // again.
   const char* compileExec(InternedString fileName, const char* script, bool noCalls, S32 frameSelector);

   // The compilation step of compileExec alone: false (and an empty block)
   // when the text held no statement.
   bool compileText(InternedString fileName, const char* script);

   // Runs code from startIndex: a function call when argv is given, else a
   // top level. Defined by the interpreter.
   const char* exec(U32 startIndex, InternedString functionName, Namespace* thisNamespace,
                    U32 argc, const char** argv, bool noCalls, InternedString packageName,
                    S32 frameSelector);

   // Inline: every run holds its block.
   void acquire() { refCount++; }
   void release()
   {
      if (--refCount == 0)
         delete this;
   }

   void linkIntoList();
   void unlinkFromList();
   static CodeBlock* findByName(InternedString name);
   static InternedString currentName();

   // Debugger support.
   bool setBreakAtLine(U32 line);
   void clearBreakAtLine(U32 line);
   void breakOnAllLines();
   void restoreAllInstructions();
   U32 firstBreakableLineFrom(U32 line) const;
   void lineForInstruction(U32 index, U32& line, U32& savedOpcode) const;
   const char* describePosition(U32 index) const;
   void formatArgumentList(U32 functionIndex, char* buffer, U32 bufferSize) const;
   void buildBreakableLineList();
   // Turns each pair's line into line << 8 | the opcode at its index; done
   // by buildBreakableLineList, and for unnamed texts on its own.
   void convertLineBreakPairs();
   bool pairsHoldOpcodes;        // the pairs carry saved opcodes

   // Frees the global string and float tables once a file's top level has run.
   void freeGlobalTables();

   // The fused side table of the code and its frame slots (see codeFusion.h):
   // made by prepareFusedCode at the first function call with the interpreter's
   // fast paths on, kept as long as the block. Null while not made, or when
   // the code is one the fusion scan does not follow.
   CodeWord* fusedOps;
   U8* frameSlots;
   InternedString* frameSlotNames;
   void prepareFusedCode()
   {
      if (!fusedOps && !fusionRefused)
         buildFusedCode();
   }
   // Writes an opcode into the code (a breakpoint, or the instruction one
   // stood for) and keeps the side table in step: the fused runs that cover
   // the index become plain again.
   void setInstruction(U32 index, U32 opcode);

private:
   bool fusionRefused;           // the scan refused this code: never tried again
   void buildFusedCode();
   bool parse(const char* fileName, const char* script);
   void writeCompiled(Stream& output);
   // The two passes over the parsed statements: sizeCode fills the compile
   // tables and allocates the code and line-break pairs; emitCode writes the
   // code and is false when its size differs from the one sizeCode found.
   void sizeCode();
   bool emitCode();

   CodeBlock(const CodeBlock&);
   CodeBlock& operator=(const CodeBlock&);
};
