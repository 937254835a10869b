/*
 * Checks the byte layout of compiled script files and which of them the reader accepts or refuses.
 * The tests compile short scripts to byte vectors, and several then change or cut the vector
 * before reading it back into a CodeBlock. A successful read gives the test a block to delete,
 * while a refused one gives null. Blocks read under a name can also be found through a shared list
 * until they are deleted, so a block left behind would be visible to later lookups.
 */
#include "compilerTestSupport.h"
#include "core/fileStream.h"
#include "core/resManager.h"
#include "platform/fileSystem.h"
#include <cstring>

using namespace Compiler;

namespace
{
   // Puts the low byte first whatever the host's byte order, so the bytes 44, 1, 0, 0 give 44 +
   // 256 = 300. The caller must make sure that four bytes exist from the given offset, which is
   // why the tests assert the size or non-emptiness first.
   U32 u32At(const std::vector<U8>& file, size_t at)
   {
      return U32(file[at]) | (U32(file[at + 1]) << 8) | (U32(file[at + 2]) << 16) | (U32(file[at + 3]) << 24);
   }

   // Packs many language constructs into one text for the round-trip and truncation tests. It is
   // only compiled and read here, so the functions and parent objects it names need not exist. The
   // value 300 exercises the long word form, and the parameters %unused and $g are never used in
   // their function body, which the round-trip comparison has to allow for.
   const char* richScript =
      "function Foo::bar(%this, %unused, $g) { %this.count += 2; return %this.name @ \"x\" SPC 1.5; }\n"
      "package P { function f() { for (%i = 0; %i < 3; %i++) { if (%i == 1) continue; $r[%i, 2] = 'tag'; } } };\n"
      "new ScriptObject(Obj : Parent, 3) { field = 4; list[1] = \"a\"; new SimSet() { }; };\n"
      "datablock Data(D) { datablock = 1; };\n"
      "switch$ (%s) { case \"a\" or \"b\": echo(1); case \"c\": echo(2); default: echo(3); }\n"
      "%z = %a ? !%b : ~%c; %y = -%z * 2 / 3 % 4; %w = %a $= %b || %c !$= %d && %e;\n"
      "do { break; } while (false)\n"
      "$big = 300; Parent::go(); %o.m(1, 2).f[0] = 1;\n";
}

TEST(CompiledFile, EmptyScriptHasTheMinimalSize)
{
   std::vector<U8> file = compileToFile("");
   // Seven leading words, one code byte and the fix-up count make 33 bytes. Any other size ends
   // the test here, so the fixed offsets below stay inside the vector.
   ASSERT_EQ(4u + 4 + 4 + 4 + 4 + 4 + 4 + 1 + 4, file.size());
   EXPECT_EQ(36u, u32At(file, 0));
   EXPECT_EQ(1u, u32At(file, 20));      // code size: one Return
   EXPECT_EQ(0u, u32At(file, 24));      // no line-break pairs
   EXPECT_EQ(U8(Return), file[28]);
   EXPECT_EQ(0u, u32At(file, 29));      // no fix-ups
}

// A word below 255 is stored as one byte. The byte 255 announces a full four-byte word, so the
// value 255 itself needs the long form too, or it would be taken for the marker.
TEST(CompiledFile, WordsOf255AndMoreTakeFiveBytes)
{
   // $x = 255; : PushIntConst 255, SelectVarCreate $x, StoreVarInt, IntToNothing, Return
   std::vector<U8> file = compileToFile("$x = 255;");
   ASSERT_FALSE(file.empty());
   U32 globalSize = u32At(file, 4);
   // Two words and the global strings come first, then five more words, the last two being the
   // code size and the line pair count. That is why they are found at codeAt - 8 and codeAt - 4.
   // The sum leaves no room for contents of other tables, so it suits only scripts that leave
   // those empty.
   size_t codeAt = 4 + 4 + globalSize + 4 + 4 + 4 + 4 + 4;
   // The code size counts words, not bytes: these 7 words occupy 11 bytes because 255 takes five.
   ASSERT_EQ(7u, u32At(file, codeAt - 8));          // words
   // The operand of SelectVarCreate is 0 in the code bytes, since identifiers are filled in from
   // the fix-up records while reading.
   const U8 expected[] = { PushIntConst, 255, 255, 0, 0, 0, SelectVarCreate, 0, StoreVarInt,
                           IntToNothing, Return };
   ASSERT_GE(file.size(), codeAt + sizeof(expected));
   EXPECT_EQ(0, memcmp(expected, &file[codeAt], sizeof(expected)));

   // Both scripts differ only in the constant, so the one-byte form of 254 must save exactly four
   // bytes.
   std::vector<U8> small = compileToFile("$x = 254;");
   EXPECT_EQ(file.size() - 4, small.size());
}

TEST(CompiledFile, ReadingGivesBackTheWordsCompiledInMemory)
{
   CompiledText inMemory(richScript);
   ASSERT_TRUE(inMemory.compiled);
   CodeBlock* read = readFile(compileToFile(richScript));
   ASSERT_NE(nullptr, read);

   // The sizes must agree before the loop, which indexes both blocks with one counter.
   ASSERT_EQ(inMemory.block->codeSize, read->codeSize);
   for (U32 i = 0; i < read->codeSize; i++)
   {
      // The unused parameter was added to the table only after it was
      // written, so it reads back as the empty identifier.
      if (inMemory.block->code[i] == identWord("%unused") || inMemory.block->code[i] == identWord("$g"))
         EXPECT_EQ(identWord(""), read->code[i]) << "word " << i;
      else
         EXPECT_EQ(inMemory.block->code[i], read->code[i]) << "word " << i << " " << (const char*)identFromWord(inMemory.block->code[i]) << " / " << (const char*)identFromWord(read->code[i]);
   }
   ASSERT_EQ(inMemory.block->lineBreakPairCount, read->lineBreakPairCount);
   // A pair occupies two words, hence twice the pair count.
   for (U32 i = 0; i < read->lineBreakPairCount * 2; i++)
      EXPECT_EQ(inMemory.block->lineBreakPairs[i], read->lineBreakPairs[i]);
   ASSERT_EQ(inMemory.block->globalFloatCount, read->globalFloatCount);
   ASSERT_EQ(inMemory.block->functionStringsSize, read->functionStringsSize);
   EXPECT_EQ(0, memcmp(inMemory.block->functionStrings, read->functionStrings, read->functionStringsSize));
   delete read;
}

TEST(CompiledFile, NameGivesTheDirectoryAndTheListEntry)
{
   std::vector<U8> file = compileToFile("$a = 1;");
   CodeBlock* first = readFile(file, "game/scripts/a.cs");
   ASSERT_NE(nullptr, first);
   EXPECT_STREQ("game/scripts", first->directory);
   EXPECT_EQ(first, CodeBlock::findByName(intern("game/scripts/a.cs")));

   // A new block of the same file replaces the old one in the list.
   CodeBlock* second = readFile(file, "game/scripts/a.cs");
   ASSERT_NE(nullptr, second);
   EXPECT_EQ(second, CodeBlock::findByName(intern("game/scripts/a.cs")));
   // Deleting the replaced block must not take its successor out of the list, although both carry
   // the same name.
   delete first;
   EXPECT_EQ(second, CodeBlock::findByName(intern("game/scripts/a.cs")));
   delete second;
   EXPECT_EQ(nullptr, CodeBlock::findByName(intern("game/scripts/a.cs")));

   // Without a slash in the name there is no directory part, and the result is an empty string
   // rather than null.
   CodeBlock* bare = readFile(file, "a.cs");
   ASSERT_NE(nullptr, bare);
   EXPECT_STREQ("", bare->directory);
   delete bare;
}

TEST(CompiledFile, EveryTruncationIsRefused)
{
   ConsoleCapture console;
   std::vector<U8> file = compileToFile(richScript);
   ASSERT_GT(file.size(), 100u);
   // Starts at 4 so that the first word is always whole, and stops one byte short of the full
   // file, which would be valid.
   for (size_t length = 4; length < file.size(); length++)
   {
      std::vector<U8> cut(file.begin(), file.begin() + length);
      CodeBlock* block = readFile(cut);
      EXPECT_EQ(nullptr, block) << "length " << length;
      delete block;
   }
   EXPECT_TRUE(console.hasPart("compiled script is damaged"));
}

TEST(CompiledFile, DamagedCodeIsRefused)
{
   // Layout of "$x = 1; if ($x) $y = 2;" with empty string and float tables:
   //   0 PushIntConst 1   2 SelectVarCreate $x   4 StoreVarInt   5 IntToNothing
   //   6 SelectVar $x   8 LoadVarFloat   9 JumpIfFloatZero 17
   //  11 PushIntConst 2  13 SelectVarCreate $y  15 StoreVarInt  16 IntToNothing  17 Return
   std::vector<U8> file = compileToFile("$x = 1; if ($x) $y = 2;");
   ASSERT_FALSE(file.empty());
   U32 globalSize = u32At(file, 4);
   size_t codeAt = 4 + 4 + globalSize + 4 + 4 + 4 + 4 + 4;
   ASSERT_EQ(18u, u32At(file, codeAt - 8));
   ASSERT_EQ(U8(JumpIfFloatZero), file[codeAt + 9]);
   ASSERT_EQ(17, file[codeAt + 10]);
   ASSERT_EQ(3u, u32At(file, codeAt - 4));          // pairs at 0, 6 and 11
   // The 18 code words are all below 255, so word index and byte offset agree. Pairs follow at
   // eight bytes each with the instruction index in the second half, so offset 12 is the index of
   // the second pair.
   ASSERT_EQ(6u, u32At(file, codeAt + 18 + 12));
   // The untouched file must be readable, otherwise the refusals below would prove nothing about
   // the damage.
   ASSERT_NE(nullptr, std::unique_ptr<CodeBlock>(readFile(file)).get());

   // An at2 of zero means there is no second change.
   struct Damage { const char* what; size_t at; U8 value; size_t at2; U8 value2; };
   // Each entry breaks one rule. For instance, target 12 is the operand of the PushIntConst at 11,
   // and 18 is one past the last word. The last entry turns the pair indices 0, 6, 11 into 6, 0,
   // 11: both changed values are still instruction starts, so only the order is wrong.
   const Damage damages[] = {
      { "jump into an operand", codeAt + 10, 12, 0, 0 },
      { "jump past the end", codeAt + 10, 18, 0, 0 },
      { "identifier word not empty", codeAt + 3, 7, 0, 0 },
      { "unknown call type", codeAt + 0, CallResolve, 0, 0 },
      { "breakpoint", codeAt + 4, Breakpoint, 0, 0 },
      { "float constant without a table", codeAt + 0, PushFloatConst, 0, 0 },
      { "string constant past the table", codeAt + 0, PushStringConst, codeAt + 1, 200 },
      { "last instruction falls off the end", codeAt + 17, IntToNothing, 0, 0 },
      { "line pair on an operand", codeAt + 18 + 4, 3, 0, 0 },
      { "line pairs out of order", codeAt + 18 + 8 + 4, 0, codeAt + 18 + 4, 6 },
   };
   ConsoleCapture console;
   for (const Damage& damage : damages)
   {
      // Works on a fresh copy so that damage does not add up between entries.
      std::vector<U8> bad(file);
      bad[damage.at] = damage.value;
      if (damage.at2)
         bad[damage.at2] = damage.value2;
      CodeBlock* block = readFile(bad);
      EXPECT_EQ(nullptr, block) << damage.what;
      delete block;
   }
}

TEST(CompiledFile, FixupsMustNameIdentifierWords)
{
   std::vector<U8> file = compileToFile("$x = 1;");
   ASSERT_FALSE(file.empty());
   // The last record: offset, one use, the index of the word.
   ASSERT_EQ(1u, u32At(file, file.size() - 8));
   // Word 3 is the operand of SelectVarCreate, after PushIntConst, its value 1 and the opcode
   // itself.
   ASSERT_EQ(3u, u32At(file, file.size() - 4));
   std::vector<U8> bad(file);
   bad[bad.size() - 4] = 4;           // StoreVarInt is no identifier
   ConsoleCapture console;
   CodeBlock* block = readFile(bad);
   EXPECT_EQ(nullptr, block);
   delete block;
   EXPECT_TRUE(console.hasPart("no identifier"));
}

// Unlike a bad word index, a bad string offset is tolerated. The round-trip test depends on this
// for parameters that joined the table after it was written.
TEST(CompiledFile, FixupOffsetBeyondTheTableIsTheEmptyIdentifier)
{
   std::vector<U8> file = compileToFile("$x = 1;");
   std::vector<U8> shifted(file);
   shifted[shifted.size() - 12] = 200;   // offset of $x's record
   CodeBlock* block = readFile(shifted);
   ASSERT_NE(nullptr, block);
   EXPECT_EQ(identWord(""), block->code[3]);
   delete block;
}

TEST(CompiledFile, CompileWritesTheFileThroughTheResourceManager)
{
   ensureStringTable();
   if (!ResourceManager)
      ResourceManager::createGlobal();
   const char* script = "function f(%a) { return %a @ \"!\"; }";
   const char* output = "compilerTestOutput/sub/f.cs.dso";
   // Removes a leftover from an earlier run, which could otherwise pass for new output.
   Platform::deleteFile(output);

   CodeBlock* block = new CodeBlock();
   ASSERT_TRUE(block->compile(output, "compilerTestOutput/sub/f.cs", script));
   delete block;

   // Byte for byte what the stream writer produces, and known as a resource.
   std::vector<U8> expected = compileToFile(script, "compilerTestOutput/sub/f.cs");
   FileStream written;
   ASSERT_TRUE(written.open(output, File::Read));
   std::vector<U8> bytes(written.getSize());
   ASSERT_TRUE(written.readBytes(U32(bytes.size()), bytes.data()));
   EXPECT_EQ(expected, bytes);
   EXPECT_NE(nullptr, ResourceManager->find(output));

   // A syntax error writes nothing; an unwritable name is refused silently.
   ConsoleCapture console;
   block = new CodeBlock();
   EXPECT_FALSE(block->compile("compilerTestOutput/bad.cs.dso", "compilerTestOutput/bad.cs", "function ("));
   delete block;
   EXPECT_FALSE(Platform::isFile("compilerTestOutput/bad.cs.dso"));
   block = new CodeBlock();
   // The syntax error may already have printed lines, so silence is measured as an unchanged
   // count.
   size_t printed = ConsoleCapture::lines().size();
   EXPECT_FALSE(block->compile("../outside.cs.dso", "outside.cs", script));
   EXPECT_EQ(printed, ConsoleCapture::lines().size());
   delete block;
   Platform::deleteFile(output);
}

TEST(CompiledFile, ARefusedFileLeavesTheListAlone)
{
   std::vector<U8> file = compileToFile("$a = 1;");
   CodeBlock* good = readFile(file, "game/listed.cs");
   ASSERT_NE(nullptr, good);
   // Cuts into the last fix-up record, so the reader gets through nearly all of the file before
   // failing. The block already listed under that name must survive this.
   std::vector<U8> cut(file.begin(), file.end() - 3);
   EXPECT_EQ(nullptr, readFile(cut, "game/listed.cs"));
   EXPECT_EQ(good, CodeBlock::findByName(intern("game/listed.cs")));
   delete good;
}
