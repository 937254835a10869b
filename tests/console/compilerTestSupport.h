// Helpers of the compiler tests: the string table they need, and compiling a
// text into a block without running it.
#pragma once
#include "console/codeBlock.h"
#include "console/compiler.h"
#include "core/stringTable.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

inline void ensureStringTable()
{
   if (!StringTable)
      StringTable::createGlobal();
}

inline InternedString intern(const char* text)
{
   ensureStringTable();
   return StringTable->insert(text);
}

// A block compiled in memory; deleted with the holder.
struct CompiledText
{
   CodeBlock* block;
   bool compiled;

   explicit CompiledText(const char* script, const char* fileName = nullptr)
   {
      ensureStringTable();
      block = new CodeBlock();
      compiled = block->compileText(fileName ? intern(fileName) : nullptr, script);
   }
   ~CompiledText() { delete block; }

   std::vector<CodeWord> words() const
   {
      return std::vector<CodeWord>(block->code, block->code + block->codeSize);
   }

   std::string globalString(U32 offset) const
   {
      return offset < block->globalStringsSize ? std::string(block->globalStrings + offset) : "<out of range>";
   }
};

inline CodeWord identWord(const char* text)
{
   return wordFromIdent(intern(text));
}
