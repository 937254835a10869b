/*
 * Follows a failed assertion from the macro to its end: the line is formatted, passed to the
 * current handler, logged or shown in a box, and the program goes on or exits. Tests that return
 * replace the handler or the console and put things back, since both are shared by the whole
 * process. Paths that end the process run as death tests, where the exit code and the text on
 * standard error are the evidence. Small PlatformAssert subclasses stand in for the message box to
 * see what happens while it is open.
 */
#include "platform/platformAssert.h"
#include "platform/gameInterface.h"
#include "testing/assertRecorder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(PlatformAssert, LineHasKindFileLineAndMessage)
{
   char text[256];
   PlatformAssert::formatAssertLine(text, sizeof(text), PlatformAssert::FatalISV, "engine/core/a.cpp", 42, "bad");
   EXPECT_STREQ(text, "Fatal-ISV: (engine/core/a.cpp @ 42) bad");
   EXPECT_STREQ(PlatformAssert::typeName(PlatformAssert::Warning), "Warning");
   EXPECT_STREQ(PlatformAssert::typeName(PlatformAssert::Fatal), "Fatal");
   EXPECT_STREQ(PlatformAssert::typeName(PlatformAssert::Unknown), "Unknown");
}

TEST(PlatformAssert, FailedAssertionReachesTheInstalledHandler)
{
   AssertRecorder recorder;
   AssertFatal(1 + 1 == 2, "not raised");
   EXPECT_EQ(recorder.count, 0);

   AssertFatal(false, formatTempString("value %d", 5));
   EXPECT_EQ(recorder.count, 1);
   EXPECT_EQ(recorder.lastType, PlatformAssert::FatalISV);
   // The file is named by its path inside the source tree.
   EXPECT_EQ(recorder.lastLine.rfind("Fatal-ISV: (tests/platform/platformAssertTests.cpp @ ", 0), 0u)
      << recorder.lastLine;
   // The message is an expression, so a formatted string can be passed; it must arrive whole after
   // the file and line.
   EXPECT_NE(recorder.lastLine.find(") value 5"), std::string::npos);

   AssertWarn(false, "careful");
   EXPECT_EQ(recorder.lastType, PlatformAssert::Warning);
}

namespace
{
   // The members are static because AssertConsole holds plain function pointers; the text they
   // collect is therefore shared between tests and has to be cleared.
   struct ConsoleLog
   {
      static std::string errors;
      static std::string warnings;
      static bool disabled;
      static bool active() { return true; }
      static void error(const char *text) { errors += text; }
      static void warning(const char *text) { warnings += text; }
      static bool assertsDisabled() { return disabled; }
   };
   std::string ConsoleLog::errors;
   std::string ConsoleLog::warnings;
   bool ConsoleLog::disabled = false;

   // The order is active, warning, error, disabled. The warning and error functions have the same
   // signature, so swapping them would still compile and send text to the wrong log.
   const AssertConsole testConsole = { ConsoleLog::active, ConsoleLog::warning, ConsoleLog::error,
                                       ConsoleLog::assertsDisabled };

   void raiseFatalWithDefaultHandler()
   {
      // Destroying first removes any handler installed before, so create() sets up the default
      // one.
      PlatformAssert::destroy();
      PlatformAssert::create();
      AssertISV(false, "stop here");
   }
}

TEST(PlatformAssert, WarningIsLoggedAndTheProgramGoesOn)
{
   PlatformAssert::destroy();
   PlatformAssert::create();
   PlatformAssert::setConsole(&testConsole);
   ConsoleLog::warnings.clear();
   AssertWarn(false, "just a warning");
   EXPECT_NE(ConsoleLog::warnings.find("Warning: ("), std::string::npos);
   EXPECT_NE(ConsoleLog::warnings.find(") just a warning"), std::string::npos);
   // The flag must be down again after a warning, or the next assertion would be taken for one
   // raised inside another.
   EXPECT_FALSE(PlatformAssert::isProcessingAssert());
   PlatformAssert::setConsole(nullptr);
   PlatformAssert::destroy();
}

TEST(PlatformAssertDeathTest, FatalISVWithoutAUserPrintsAndExitsWithOne)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // With CI set, the default handler has no user to ask, so it prints the line and exits. The
   // child process inherits the variable.
   setenv("CI", "true", 1);
   EXPECT_EXIT(raiseFatalWithDefaultHandler(), testing::ExitedWithCode(1), "Fatal-ISV: \\(.*\\) stop here");
}

TEST(PlatformAssertDeathTest, DisabledAssertsEndTheProcessAtOnce)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // Set before EXPECT_EXIT, because the child runs the test body again up to that point and needs
   // the same console. The parent restores both values afterwards.
   ConsoleLog::disabled = true;
   PlatformAssert::setConsole(&testConsole);
   EXPECT_EXIT(raiseFatalWithDefaultHandler(), testing::ExitedWithCode(1), "stop here");
   PlatformAssert::setConsole(nullptr);
   ConsoleLog::disabled = false;
}

TEST(PlatformAssertDeathTest, WithoutAHandlerTheLineGoesToStandardOutputAndTheProcessStops)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // The result is printed to standard error because a death test does not match standard output,
   // where the assertion line itself goes. Exit code 1 then comes from debugBreak.
   EXPECT_EXIT(
      {
         PlatformAssert::destroy();
         bool breakWanted = PlatformAssert::processAssert(PlatformAssert::FatalISV, "f.cpp", 3, "no handler");
         std::fprintf(stderr, "break=%d\n", breakWanted ? 1 : 0);
         if (breakWanted)
            Platform::debugBreak();
      },
      testing::ExitedWithCode(1), "break=1");
}

namespace
{
   // A box that raises another assertion while it is open.
   class NestingAssert : public PlatformAssert
   {
   public:
      bool displayMessageBox(const char *, const char *, bool) override
      {
         std::fprintf(stderr, "box open\n");
         AssertISV(false, "inside the box");
         // Reached only if the inner assertion did not stop the process.
         std::_Exit(7);
      }
   };

   void raiseNested()
   {
      PlatformAssert::destroy();
      PlatformAssert::create(new NestingAssert);
      AssertISV(false, "outer");
   }
}

TEST(PlatformAssertDeathTest, AssertionInsideAnOpenBoxBreaksAtOnce)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   // Code 1 shows that the inner assertion stopped the process; had it returned, the box would
   // have exited with 7.
   EXPECT_EXIT(raiseNested(), testing::ExitedWithCode(1), "box open");
}

namespace
{
   // Counts the time events that reach it.
   class CountingGame : public GameInterface
   {
   public:
      void processTimeEvent(const TimeEvent *) override { timeEvents++; }
      int timeEvents = 0;
   };

   // A box that runs a pass of the event loop while it is open, then reports
   // what was dispatched.
   class DispatchingAssert : public PlatformAssert
   {
   public:
      explicit DispatchingAssert(CountingGame &game)
         : mGame(game)
      {
      }
      bool displayMessageBox(const char *, const char *, bool) override
      {
         // The second event is still queued at this point, so the count would rise to 2 if the
         // open box did not hold back dispatching.
         mGame.processEvents();
         std::fprintf(stderr, "dispatched during the box: %d\n", mGame.timeEvents);
         return false;
      }

   private:
      CountingGame &mGame;
   };

   void dispatchWhileTheBoxIsOpen()
   {
      CountingGame game;
      game.postEvent(TimeEvent(5));
      // This first pass proves that the queue does deliver events, so a count that stays at 1
      // later is due to the box.
      game.processEvents();
      std::fprintf(stderr, "dispatched before: %d\n", game.timeEvents);
      game.postEvent(TimeEvent(5));
      PlatformAssert::destroy();
      PlatformAssert::create(new DispatchingAssert(game));
      AssertISV(false, "box with queued events");
   }
}

TEST(PlatformAssertDeathTest, QueuedEventsAreNotDispatchedWhileTheBoxIsOpen)
{
   GTEST_FLAG_SET(death_test_style, "threadsafe");
   EXPECT_EXIT(dispatchWhileTheBoxIsOpen(), testing::ExitedWithCode(1),
               "dispatched before: 1\ndispatched during the box: 1\n");
}
