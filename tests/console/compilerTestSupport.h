// Helpers of the compiler tests: the string table they need, and compiling a
// text into a block without running it.
#pragma once
#include "console/codeBlock.h"
#include "console/console.h"
#include "consoleTestEnvironment.h"
#include "core/memStream.h"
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

// Console lines printed while one is alive. Local to each test file: tests
// of other folders have a ConsoleCapture class of their own.
namespace
{
class ConsoleCapture
{
public:
   struct Line
   {
      S32 level;
      std::string text;
   };

   ConsoleCapture()
   {
      consoleTest::start();
      lines().clear();
      Con::addConsumer(&ConsoleCapture::record);
   }
   ~ConsoleCapture() { Con::removeConsumer(&ConsoleCapture::record); }

   static std::vector<Line>& lines()
   {
      static std::vector<Line> recorded;
      return recorded;
   }

   bool has(const std::string& text) const
   {
      for (const Line& line : lines())
         if (line.text == text)
            return true;
      return false;
   }

   bool hasPart(const std::string& part) const
   {
      for (const Line& line : lines())
         if (line.text.find(part) != std::string::npos)
            return true;
      return false;
   }

private:
   static void record(S32 level, const char* text) { lines().push_back({ level, text }); }
};
}

// The compiled-script file of a text, or an empty vector on failure.
inline std::vector<U8> compileToFile(const char* script, const char* fileName = "test.cs")
{
   ensureStringTable();
   static U8 buffer[1 << 20];
   MemStream stream(sizeof(buffer), buffer, false, true);
   CodeBlock block;
   if (!block.compileToStream(stream, fileName, script))
      return std::vector<U8>();
   return std::vector<U8>(buffer, buffer + stream.getPosition());
}

// A block read back from file bytes (without the version word); null when
// the reader refused them.
inline CodeBlock* readFile(const std::vector<U8>& file, const char* name = nullptr)
{
   ensureStringTable();
   std::vector<U8> copy(file);
   MemStream stream(U32(copy.size()), copy.empty() ? nullptr : copy.data(), true, false);
   U32 version = 0;
   if (!stream.read(&version) || version != CodeBlock::FileVersion)
      return nullptr;
   CodeBlock* block = new CodeBlock();
   if (!block->read(name ? intern(name) : nullptr, stream))
   {
      delete block;
      return nullptr;
   }
   return block;
}
