/*
 * Runs script files through exec, compile and related console functions, called by name as a
 * script would, against real files in a temporary directory. A test writes its files, sets the mod
 * paths where it needs them, makes the call and then checks the returned text, the printed lines,
 * the compiled files on disk or the variables the script set. Those variables tell which text ran:
 * the current source, an older compiled form or a journal. File times are set by hand, because
 * exec compares source and compiled file by age.
 */
#include "console/codeBlock.h"
#include "console/console.h"
#include "consoleTestEnvironment.h"
#include "core/resManager.h"
#include "platform/journal.h"
#include "testing/printCapture.h"
#include "testing/tempDirectory.h"
#include "testing/zipWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
   class ExecTest : public ::testing::Test
   {
   protected:
      void SetUp() override
      {
         consoleTest::start();
         ResourceManager::createGlobal();
         // Some tests set this to 1. Putting it back here keeps compiled files switched on for the
         // next test, whatever ran before.
         Con::setVariableString("$Scripts::ignoreDSOs", "0");
         shell("mkdir -p game");
      }

      void TearDown() override
      {
         ResourceManager::destroyGlobal();
      }

      // argv points into arguments, which is taken by value and so outlives the call. The result
      // is copied into a string at once, so a test can keep it across further calls.
      static std::string call(std::vector<std::string> arguments)
      {
         std::vector<const char *> argv;
         for (const std::string &argument : arguments)
            argv.push_back(argument.c_str());
         return Con::executeCommand(S32(argv.size()), argv.data());
      }

      static void shell(const std::string &command)
      {
         ASSERT_EQ(std::system(command.c_str()), 0) << command;
      }

      static bool exists(const std::string &path)
      {
         return std::system(("test -e '" + path + "'").c_str()) == 0;
      }

      void modPaths()
      {
         call({"setModPaths", "game"});
      }

      std::string value(const char *name)
      {
         return Con::getVariableString(name);
      }

      // Members are built before SetUp and destroyed after TearDown, so the directory is there
      // before the first mkdir and outlasts the resource manager.
      TempDirectory mDirectory;
      PrintCapture mConsole;
   };
}

TEST_F(ExecTest, CompilesOnceThenLoadsTheCompiledFile)
{
   TempDirectory::writeFile("game/a.cs", "$execA = 1;");
   modPaths();

   EXPECT_EQ(call({"exec", "game/a.cs"}), "1");
   EXPECT_TRUE(mConsole.has("Compiling game/a.cs..."));
   EXPECT_TRUE(mConsole.has("Loading compiled script game/a.cs."));
   EXPECT_TRUE(exists("game/a.cs.dso"));
   EXPECT_EQ(value("$execA"), "1");

   // A changed source that looks older than the compiled file is not read.
   TempDirectory::writeFile("game/a.cs", "$execA = 2;");
   // The new text would set 2, but its file time is now older than the compiled file just written.
   // The value 1 below shows that exec went by the time and not by the contents.
   shell("touch -d '2001-01-01' game/a.cs");
   mConsole.clear();
   EXPECT_EQ(call({"exec", "game/a.cs"}), "1");
   EXPECT_FALSE(mConsole.has("Compiling"));
   EXPECT_TRUE(mConsole.has("Loading compiled script game/a.cs."));
   EXPECT_EQ(value("$execA"), "1");

   // A newer source is compiled again.
   shell("touch -d '2030-01-01' game/a.cs");
   mConsole.clear();
   EXPECT_EQ(call({"exec", "game/a.cs"}), "1");
   EXPECT_TRUE(mConsole.has("Compiling game/a.cs..."));
   EXPECT_EQ(value("$execA"), "2");
}

TEST_F(ExecTest, OldCompiledFileIsIgnoredAndCompiledAgain)
{
   TempDirectory::writeFile("game/old.cs", "$execOld = 7;");
   // The length is given because the text holds zero bytes. The first four bytes are the version,
   // lowest byte first: 0x23 is 35, one below the 36 that is accepted.
   TempDirectory::writeFile("game/old.cs.dso", std::string("\x23\0\0\0junk", 8));
   shell("touch -d '2001-01-01' game/old.cs");
   modPaths();

   EXPECT_EQ(call({"exec", "game/old.cs"}), "1");
   EXPECT_TRUE(mConsole.has("exec: Found an old DSO (game/old.cs.dso, ver 35 < 36), ignoring."));
   EXPECT_TRUE(mConsole.has("Compiling game/old.cs..."));
   EXPECT_EQ(value("$execOld"), "7");
}

TEST_F(ExecTest, DamagedCompiledFileFallsBackToTheSource)
{
   TempDirectory::writeFile("game/bad.cs", "$execBad = 3;");
   // 0x24 is 36, the current version, so the file passes the version check and fails only when the
   // rest is read.
   TempDirectory::writeFile("game/bad.cs.dso", std::string("\x24\0\0\0\xff\xff\xff\x7f", 8));
   shell("touch -d '2001-01-01' game/bad.cs");
   modPaths();

   EXPECT_EQ(call({"exec", "game/bad.cs"}), "1");
   EXPECT_GE(mConsole.errorCount(), 1u);
   EXPECT_TRUE(mConsole.has("Executing game/bad.cs."));
   EXPECT_EQ(value("$execBad"), "3");
}

TEST_F(ExecTest, MissionsAndIgnoreDsosNeverUseCompiledFiles)
{
   TempDirectory::writeFile("game/m.mis", "$execMission = 4;");
   TempDirectory::writeFile("game/s.cs", "$execPlain = 5;");
   modPaths();
   EXPECT_EQ(call({"exec", "game/m.mis"}), "1");
   EXPECT_TRUE(mConsole.has("Executing game/m.mis."));
   EXPECT_FALSE(exists("game/m.mis.dso"));

   Con::setVariableString("$Scripts::ignoreDSOs", "1");
   EXPECT_EQ(call({"exec", "game/s.cs"}), "1");
   EXPECT_FALSE(exists("game/s.cs.dso"));
   EXPECT_EQ(value("$execMission"), "4");
   EXPECT_EQ(value("$execPlain"), "5");
}

TEST_F(ExecTest, EditorScriptsUseEdsoDecidedByTheFirstDot)
{
   shell("mkdir -p game/ui game/ui.old");
   TempDirectory::writeFile("game/ui/tool.ed.gui", "$execEditor = 1;");
   TempDirectory::writeFile("game/ui/tool.ED.CS", "$execEditorCs = 1;");
   modPaths();
   EXPECT_EQ(call({"exec", "game/ui/tool.ed.gui"}), "1");
   EXPECT_TRUE(exists("game/ui/tool.ed.gui.edso"));
   EXPECT_EQ(call({"exec", "game/ui/tool.ED.CS"}), "1");
   EXPECT_TRUE(exists("game/ui/tool.ED.CS.edso"));

   // The first '.' of the name decides: here it belongs to the directory.
   shell("cp game/ui/tool.ed.gui game/ui.old/tool.ed.gui");
   modPaths();
   EXPECT_EQ(call({"exec", "game/ui.old/tool.ed.gui"}), "1");
   // From the first dot on, the path reads ".old/tool.ed.gui", which does not begin with ".ed.",
   // so the ordinary .dso is chosen.
   EXPECT_TRUE(exists("game/ui.old/tool.ed.gui.dso"));
}

TEST_F(ExecTest, BadNamesAndMissingFiles)
{
   modPaths();
   EXPECT_EQ(call({"exec", "game/noextension"}), "0");
   EXPECT_TRUE(mConsole.hasError("exec: invalid script file name game/noextension."));
   EXPECT_EQ(call({"exec", "game/missing.cs"}), "0");
   EXPECT_TRUE(mConsole.has("Missing file: game/missing.cs!"));
   TempDirectory::writeFile("game/empty.cs", "");
   // empty.cs was written after the paths were first set, so they are set again; the call should
   // report an empty file here and not a missing one.
   modPaths();
   EXPECT_EQ(call({"exec", "game/empty.cs"}), "0");
   EXPECT_TRUE(mConsole.hasError("exec: invalid script file game/empty.cs."));
}

TEST_F(ExecTest, ScriptInsideAnArchiveRuns)
{
   TestZipWriter writer;
   writer.add("scripts/zipped.cs", "$execZipped = \"from the archive\";", 8);
   // The archive stands in for a directory of its own name: the entry scripts/zipped.cs in
   // game.zip is reached as game/scripts/zipped.cs.
   TempDirectory::writeFile("game.zip", writer.build());
   modPaths();
   Con::setVariableString("$Scripts::ignoreDSOs", "1");
   EXPECT_EQ(call({"exec", "game/scripts/zipped.cs"}), "1");
   EXPECT_TRUE(mConsole.has("Executing game/scripts/zipped.cs."));
   EXPECT_EQ(value("$execZipped"), "from the archive");

   // With compiled files on, the compiled file lands on disk beside it.
   Con::setVariableString("$execZipped", "");
   Con::setVariableString("$Scripts::ignoreDSOs", "0");
   EXPECT_EQ(call({"exec", "game/scripts/zipped.cs"}), "1");
   // SetUp made only game, so the directory game/scripts had to be created on the way to writing
   // this file.
   EXPECT_TRUE(exists("game/scripts/zipped.cs.dso"));
   EXPECT_EQ(value("$execZipped"), "from the archive");
}

TEST_F(ExecTest, AnArchivesEntriesNamingPlacesOutsideItDoNotRun)
{
   // Entries listed unnormalised once ran by those names.
   TestZipWriter writer;
   writer.add("../../escape.cs", "$escaped = 1;");
   writer.add("/abs.cs", "$escaped = 2;");
   TempDirectory::writeFile("game.zip", writer.build());
   modPaths();
   Con::setVariableString("$Scripts::ignoreDSOs", "1");
   Con::setVariableString("$escaped", "");
   for (const char *name : {"game/../../escape.cs", "game//abs.cs", "game/abs.cs", "escape.cs"})
      EXPECT_EQ(call({"exec", name}), "0") << name;
   EXPECT_EQ(value("$escaped"), "");
   EXPECT_TRUE(mConsole.has("Zip entry '../../escape.cs' in game.zip names a place outside its archive; entry skipped."));
}

TEST_F(ExecTest, NestedExecExpandsRelativeNames)
{
   shell("mkdir -p game/client");
   // "./" is taken from the directory of the running script, so this is game/client/init.cs. In
   // that file "~/" goes back to the top directory of the path, which gives game/common.cs and not
   // game/client/common.cs.
   TempDirectory::writeFile("game/main.cs", "exec(\"./client/init.cs\");");
   TempDirectory::writeFile("game/client/init.cs", "exec(\"~/common.cs\"); $execInit = 1;");
   TempDirectory::writeFile("game/common.cs", "$execCommon = 1;");
   modPaths();
   EXPECT_EQ(call({"exec", "game/main.cs"}), "1");
   EXPECT_EQ(value("$execInit"), "1");
   EXPECT_EQ(value("$execCommon"), "1");
}

TEST_F(ExecTest, CompileWritesEvenWhenUpToDate)
{
   TempDirectory::writeFile("game/c.cs", "$execCompiled = 1;");
   modPaths();
   EXPECT_EQ(call({"compile", "game/c.cs"}), "1");
   EXPECT_TRUE(exists("game/c.cs.dso"));
   mConsole.clear();
   EXPECT_EQ(call({"compile", "game/c.cs"}), "1");
   EXPECT_TRUE(mConsole.has("Compiling game/c.cs..."));
   // Compiling does not run the script, so its variable is still empty after two successful calls.
   EXPECT_EQ(value("$execCompiled"), "");
   EXPECT_EQ(call({"compile", "game/none.cs"}), "0");
   EXPECT_TRUE(mConsole.hasError("compile: invalid script file game/none.cs."));

   // A script that does not parse is not reported as compiled.
   TempDirectory::writeFile("game/broken.cs", "$execBroken = ;");
   mConsole.clear();
   EXPECT_EQ(call({"compile", "game/broken.cs"}), "0");
   EXPECT_GE(mConsole.errorCount(), 1u);
   EXPECT_FALSE(exists("game/broken.cs.dso"));
}

TEST_F(ExecTest, CompiledFilesAreNotWrittenOutsideTheTree)
{
   shell("mkdir -p outside");
   TempDirectory::writeFile("outside/o.cs", "$execOutside = 1;");
   // From inside game the script lies outside the working directory, so no compiled file may be
   // written for it. exec can still run the source and returns 1, while compile has nothing else
   // to offer and returns 0.
   ASSERT_EQ(chdir("game"), 0);
   EXPECT_EQ(call({"exec", "../outside/o.cs"}), "1");
   EXPECT_EQ(call({"compile", "../outside/o.cs"}), "0");
   ASSERT_EQ(chdir(".."), 0);
   EXPECT_FALSE(exists("outside/o.cs.dso"));
   EXPECT_EQ(value("$execOutside"), "1");
}

TEST_F(ExecTest, ScriptInTheWorkingDirectoryRunsFromItsSource)
{
   // Nothing is written into the working directory itself, so there is no
   // compiled file to make: the source runs from memory.
   TempDirectory::writeFile("root.cs", "$execRoot = 1;");
   EXPECT_EQ(call({"exec", "root.cs"}), "1");
   EXPECT_TRUE(mConsole.has("Executing root.cs."));
   EXPECT_FALSE(mConsole.has("Compiling"));
   EXPECT_FALSE(exists("root.cs.dso"));
   EXPECT_EQ(value("$execRoot"), "1");

   EXPECT_EQ(call({"compile", "root.cs"}), "0");
   EXPECT_TRUE(mConsole.hasError("compile: cannot write the compiled file of root.cs"));
   EXPECT_FALSE(exists("root.cs.dso"));
}

TEST_F(ExecTest, CompiledNameThatDoesNotFitIsNotCutShort)
{
   // 509 characters: with ".dso" the compiled name would pass 511.
   const std::string directory = "game/" + std::string(250, 'd');
   // 5 + 250 + 1 + 250 + 3 makes 509, and four more for ".dso" make 513. Spread over a directory
   // and a file name, the source path keeps each below the 255 characters a single name may have
   // on common file systems.
   const std::string name = directory + "/" + std::string(250, 'n') + ".cs";
   shell("mkdir -p '" + directory + "'");
   TempDirectory::writeFile(name, "$execLong = 1;");
   modPaths();

   EXPECT_EQ(call({"exec", name}), "1");
   EXPECT_TRUE(mConsole.has("Executing " + name + "."));
   EXPECT_EQ(value("$execLong"), "1");
   EXPECT_EQ(call({"compile", name}), "0");
   // Only the source lies in its directory.
   EXPECT_EQ(std::system(("test $(ls '" + directory + "' | wc -l) -eq 1").c_str()), 0);
}

TEST_F(ExecTest, MetaScriptingFunctions)
{
   EXPECT_EQ(call({"eval", "return 6 * 7;"}), "42");
   EXPECT_EQ(call({"call", "eval", "return \"called\";"}), "called");
   Con::setVariableString("$metaValue", "seen");
   EXPECT_EQ(call({"getVariable", "$metaValue"}), "seen");
   EXPECT_EQ(call({"isFunction", "exec"}), "1");
   EXPECT_EQ(call({"isFunction", "noSuchFunctionAnywhere"}), "0");

   call({"trace", "1"});
   EXPECT_TRUE(mConsole.has("Console trace is on."));
   // Switched off again so that the trace does not spill into later tests.
   call({"trace", "0"});
   EXPECT_TRUE(mConsole.has("Console trace is off."));

   Con::setVariableString("$metaExport::one", "1");
   call({"export", "$metaExport::*", "game/exported.cs"});
   EXPECT_NE(TempDirectory::readFile("game/exported.cs").find("$metaExport::one"), std::string::npos);
   call({"export", "$metaExport::*", "../exported.cs"});
   EXPECT_FALSE(exists("../exported.cs"));
   call({"deleteVariables", "$metaExport::*"});
   EXPECT_EQ(value("$metaExport::one"), "");
}

TEST_F(ExecTest, EvaluateTextEchoesThePrompt)
{
   Con::setVariableString("$Con::Prompt", "> ");
   EXPECT_STREQ(Con::evaluateText("return 1 + 2;", true, nullptr), "3");
   EXPECT_TRUE(mConsole.has("> return 1 + 2;"));
   EXPECT_STREQ(Con::evaluateFormatted("return %d + %d;", 2, 3), "5");
}

TEST_F(ExecTest, JournaledScriptsPlayBackWithoutTheDisk)
{
   TempDirectory::writeFile("game/x.cs", "$journalX = 1; exec(\"game/y.cs\");");
   TempDirectory::writeFile("game/y.cs", "$journalY = 2;");
   TempDirectory::writeFile("game/z.cs", "$journalZ = 3;");
   modPaths();

   ASSERT_TRUE(Journal::startRecording("run.jrn"));
   EXPECT_EQ(call({"exec", "game/z.cs"}), "1");
   // The last argument asks for journaling. z.cs above ran without it and leaves no trace in the
   // journal, while y.cs is recorded although its own exec call does not ask, because it runs
   // within a journaled script.
   EXPECT_EQ(call({"exec", "game/x.cs", "0", "1"}), "1");
   EXPECT_EQ(call({"exec", "game/missing.cs", "0", "1"}), "0");
   Journal::stop();
   EXPECT_FALSE(exists("game/x.cs.dso"));
   EXPECT_FALSE(exists("game/y.cs.dso"));

   const std::string journal = TempDirectory::readFile("run.jrn");
   const std::string x = "$journalX = 1; exec(\"game/y.cs\");";
   // Each record is a length byte and the name, a found byte, then for a found script four size
   // bytes, lowest first, and the text. "game/x.cs" has 9 characters and its text 33; the text of
   // y.cs has 14, hence \x0e. The missing file ends at its zero found byte. x stands before y
   // because its text is recorded before it runs.
   const std::string expected = std::string("\x09game/x.cs\x01") + char(x.size()) + std::string(3, '\0') + x +
                                "\x09game/y.cs\x01\x0e" + std::string(3, '\0') + "$journalY = 2;" +
                                "\x0fgame/missing.cs" + std::string(1, '\0');
   EXPECT_EQ(journal, expected);

   // With both sources gone and the paths set again, the texts can only come from the journal;
   // clearing the variables shows that they were set during playback.
   shell("rm game/x.cs game/y.cs");
   modPaths();
   Con::setVariableString("$journalX", "");
   Con::setVariableString("$journalY", "");
   mConsole.clear();
   ASSERT_TRUE(Journal::startPlayback("run.jrn"));
   EXPECT_EQ(call({"exec", "game/x.cs", "0", "1"}), "1");
   EXPECT_TRUE(mConsole.has("Executing (journal-read) game/x.cs."));
   EXPECT_TRUE(mConsole.has("Executing (journal-read) game/y.cs."));
   EXPECT_EQ(value("$journalX"), "1");
   EXPECT_EQ(value("$journalY"), "2");
   EXPECT_EQ(call({"exec", "game/missing.cs", "0", "1"}), "0");
   EXPECT_TRUE(mConsole.hasError("Journal script read (failed) for game/missing.cs"));
   // A journal that has run out refuses further journaled scripts.
   EXPECT_EQ(call({"exec", "game/z.cs", "0", "1"}), "0");
   Journal::stop();
}
