/*
 * Tests the event queue of the game interface and the journal that records and replays events. A
 * recording game object logs each event it is handed, so a test can compare the dispatched events
 * with the posted ones. Live events go through postEvent and wait for processEvents; in playback,
 * journalProcess takes one record from the file and dispatches it. Journal mode is shared by the
 * whole program, so the fixture stops the journal after each test. Broken journals are written
 * byte by byte, and their errors are collected from the console.
 */
#include "platform/gameInterface.h"
#include "console/console.h"
#include "console/consoleTestEnvironment.h"
#include "core/fileStream.h"
#include "math/mathRandom.h"
#include "platform/platformAssert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace
{
   /// A game object that logs what it is given. Constructing it makes it the
   /// global game interface for the test.
   class RecordingGame : public GameInterface
   {
   public:
      void processInputEvent(const InputEvent *event) override { log.push_back("input " + std::to_string(event->objInst)); }
      void processMouseMoveEvent(const MouseMoveEvent *event) override
      {
         log.push_back("move " + std::to_string(event->xPos));
      }
      void processTimeEvent(const TimeEvent *event) override
      {
         log.push_back("time " + std::to_string(event->elapsedTime));
         // Cleared before posting, so the handler posts a single extra event and not one more for
         // each time event it receives.
         if (postOnTime)
         {
            postOnTime = false;
            postEvent(TimeEvent(999));
         }
      }
      void processQuitEvent() override
      {
         log.push_back("quit");
         // Clears the running flag that processEvents obeys, so events queued behind the quit are
         // not dispatched.
         setRunning(false);
      }
      void processConsoleEvent(const ConsoleEvent *event) override { log.push_back(std::string("console ") + event->data); }
      void processPacketReceiveEvent(const PacketReceiveEvent *event) override
      {
         log.push_back("packet " + std::to_string(event->dataSize()));
      }

      std::vector<std::string> log;
      bool postOnTime = false;
   };

   InputEvent keyEvent(U16 key)
   {
      InputEvent event;
      event.deviceType = KeyboardDeviceType;
      event.objType = KeyObjectType;
      event.objInst = key;
      event.action = InputMake;
      event.fValue = 1.0f;
      return event;
   }

   std::string tempPath(const char *name)
   {
      return std::string(::testing::TempDir()) + name;
   }

   // Binary mode keeps the bytes as given. An empty vector still creates the file, which a test
   // uses as a journal without records.
   void writeFile(const std::string &path, const std::vector<U8> &bytes)
   {
      FILE *f = std::fopen(path.c_str(), "wb");
      if (!bytes.empty())
         std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
   }

   class GameInterfaceTest : public ::testing::Test
   {
   protected:
      void SetUp() override { consoleTest::start(); }
      // Also ends a journal that a test left running because a fatal check returned early.
      void TearDown() override { Journal::stop(); }
   };

   /// Collects console error lines.
   std::vector<std::string> consoleLines;
   // Collects through a file-level vector, since a plain function has no state of its own. Other
   // levels are skipped, so that ordinary output does not disturb the expected count of errors.
   void collectLines(S32 level, const char *text)
   {
      if (level == ConsoleLogEntry::Error)
         consoleLines.push_back(text);
   }
}

TEST_F(GameInterfaceTest, EventsAreDispatchedByTypeInPostingOrder)
{
   RecordingGame game;
   EXPECT_EQ(Game, &game);
   game.postEvent(keyEvent(20));
   MouseMoveEvent move;
   move.xPos = 7;
   game.postEvent(move);
   game.postEvent(TimeEvent(16));
   ConsoleEvent line;
   line.setText("echo(1);");
   game.postEvent(line);
   PacketReceiveEvent packet;
   // The three data bytes stay unset because the handler logs only the data size.
   packet.size = PacketReceiveEvent::HeaderBytes + 3;
   game.postEvent(packet);
   // Posting only queues an event; no handler has run yet.
   EXPECT_TRUE(game.log.empty());
   game.processEvents();
   EXPECT_EQ(game.log, (std::vector<std::string>{"input 20", "move 7", "time 16", "console echo(1);", "packet 3"}));
}

TEST_F(GameInterfaceTest, EventPostedByAHandlerWaitsForTheNextPass)
{
   RecordingGame game;
   game.postOnTime = true;
   game.postEvent(TimeEvent(1));
   game.processEvents();
   // The event posted by the handler is not part of this pass. Otherwise a handler that keeps
   // posting could hold the loop forever.
   EXPECT_EQ(game.log, (std::vector<std::string>{"time 1"}));
   game.processEvents();
   EXPECT_EQ(game.log, (std::vector<std::string>{"time 1", "time 999"}));
}

TEST_F(GameInterfaceTest, NothingIsDispatchedOnceTheGameStopsRunning)
{
   RecordingGame game;
   game.postEvent(QuitEvent());
   game.postEvent(keyEvent(5));
   game.processEvents();
   // The key was queued before processing began, yet it is not delivered, because the quit handler
   // stopped the game first.
   EXPECT_EQ(game.log, (std::vector<std::string>{"quit"}));
}

TEST_F(GameInterfaceTest, ThreadsMayPostWhileTheMainThreadProcesses)
{
   RecordingGame game;
   std::vector<std::thread> producers;
   for (U32 t = 0; t < 4; t++)
      producers.emplace_back([&game] {
         for (U32 i = 0; i < 500; i++)
            game.postEvent(TimeEvent(1));
      });
   // These passes overlap with the posting threads, so how many events each one finds varies from
   // run to run.
   for (U32 pass = 0; pass < 50; pass++)
      game.processEvents();
   for (std::thread &p : producers)
      p.join();
   // Picks up what was posted after the last pass above. Only after the joins is the total fixed
   // at 4 x 500 = 2000.
   game.processEvents();
   EXPECT_EQ(game.log.size(), 2000u);
}

TEST_F(GameInterfaceTest, RecordedJournalPlaysBackTheSameEvents)
{
   std::string path = tempPath("recorded.jnl");
   std::vector<std::string> live;
   {
      RecordingGame game;
      ASSERT_TRUE(GameInterface::startJournalRecording(path.c_str()));
      game.postEvent(keyEvent(33));
      GameInterface::journalWrite(0xCAFEF00D);   // an outside result between events
      game.postEvent(TimeEvent(40));
      ConsoleEvent line;
      line.setText("$x = 1;");
      game.postEvent(line);
      game.postEvent(QuitEvent());
      game.processEvents();
      live = game.log;
      // Ends the recording before the same file is opened for playback.
      Journal::stop();
   }

   RecordingGame game;
   ASSERT_TRUE(GameInterface::startJournalPlayback(path.c_str(), false));
   // Playback has to follow the recorded order: the key event, then the outside result, then three
   // more events. Reading the result at another point would meet the bytes of an event.
   game.journalProcess();
   U32 result = 0;
   EXPECT_TRUE(GameInterface::journalRead(&result));
   EXPECT_EQ(result, 0xCAFEF00Du);
   // The time, console and quit events. They reach the handlers without a call to processEvents.
   for (U32 i = 0; i < 3; i++)
      game.journalProcess();
   EXPECT_EQ(game.log, live);
   EXPECT_FALSE(game.isRunning());
}

TEST_F(GameInterfaceTest, RandomSeedIsRecordedAndPlayedBackInPlaceOfTheGivenOne)
{
   std::string path = tempPath("seed.jnl");
   RecordingGame game;
   ASSERT_TRUE(GameInterface::startJournalRecording(path.c_str()));
   mathSetRandomSeed(1234);
   // Drawn right after seeding, to be compared with the first draw after the replayed seed.
   const U32 recordedDraw = sharedRandom.nextInt();
   Journal::stop();

   ASSERT_TRUE(GameInterface::startJournalPlayback(path.c_str(), false));
   mathSetRandomSeed(99);
   // The 99 passed in is replaced by the recorded 1234; the equal draw below shows that the
   // generator itself was seeded with it too.
   EXPECT_EQ(mathGetScriptRandomSeed(), 1234);
   EXPECT_EQ(sharedRandom.nextInt(), recordedDraw);
   Journal::stop();

   mathSetRandomSeed(99);
   // With the journal off, the seed passed in counts again.
   EXPECT_EQ(mathGetScriptRandomSeed(), 99);
}

TEST_F(GameInterfaceTest, PlaybackDropsLiveEventsButTakesQuit)
{
   std::string path = tempPath("twoevents.jnl");
   {
      RecordingGame recorder;
      GameInterface::startJournalRecording(path.c_str());
      // These events are never processed here, so posting alone must put them into the journal.
      recorder.postEvent(TimeEvent(10));
      recorder.postEvent(TimeEvent(20));
      Journal::stop();
   }
   RecordingGame game;
   ASSERT_TRUE(GameInterface::startJournalPlayback(path.c_str(), false));
   game.postEvent(keyEvent(9));     // live input: dropped
   game.postEvent(TimeEvent(500));  // live time: dropped
   game.journalProcess();
   game.processEvents();
   // One call plays one record, so the recorded time 20 is still waiting, and neither live event
   // was queued.
   EXPECT_EQ(game.log, (std::vector<std::string>{"time 10"}));
   // Quit is accepted during playback, so the user can still end the program.
   game.postEvent(QuitEvent());
   game.processEvents();
   EXPECT_EQ(game.log, (std::vector<std::string>{"time 10", "quit"}));
}

TEST_F(GameInterfaceTest, EndOfPlaybackReturnsToLiveInputOrEndsTheProgramWithBreak)
{
   std::string path = tempPath("empty.jnl");
   writeFile(path, {});
   {
      RecordingGame game;
      ASSERT_TRUE(GameInterface::startJournalPlayback(path.c_str(), false));
      game.journalProcess();
      // The file has no record, so the first step already ends playback, and the key posted below
      // is taken as live input.
      EXPECT_EQ(GameInterface::getJournalMode(), Journal::Off);
      EXPECT_TRUE(game.isRunning());
      game.postEvent(keyEvent(3));
      game.processEvents();
      EXPECT_EQ(game.log, (std::vector<std::string>{"input 3"}));
   }
   RecordingGame game;
   // With true as the second argument, the end of the journal stops the game instead of returning
   // to live input.
   ASSERT_TRUE(GameInterface::startJournalPlayback(path.c_str(), true));
   game.journalProcess();
   EXPECT_FALSE(game.isRunning());

   // A journal that cannot be opened ends playback on the first step too.
   RecordingGame other;
   EXPECT_FALSE(GameInterface::startJournalPlayback(tempPath("missing.jnl").c_str(), false));
   other.journalProcess();
   EXPECT_EQ(GameInterface::getJournalMode(), Journal::Off);
}

TEST_F(GameInterfaceTest, ShortOrCorruptJournalEndsPlaybackWithAConsoleError)
{
   struct Case
   {
      const char *name;
      std::vector<U8> bytes;
      // How many whole records play before the step that meets the damage.
      U32 eventsBeforeError;
   };
   // A time event: type 3, size 8 and an elapsed time of 10, each with the low byte first.
   const std::vector<U8> time8 = {3, 0, 8, 0, 10, 0, 0, 0};
   // Each row breaks one rule. The size bytes 0xFF, 0x0F, for example, mean 4095, more than any
   // record may hold, while a size of 2 is less than the header's own four bytes.
   std::vector<Case> cases = {
      {"cut inside the header", {3, 0}, 0},
      {"cut inside the record", {3, 0, 8, 0, 10, 0}, 0},
      {"size below a header", {4, 0, 2, 0}, 0},
      {"size above any record", {2, 0, 0xFF, 0x0F}, 0},
      {"unknown type", {77, 0, 4, 0}, 0},
      {"wrong size for the type", {3, 0, 12, 0, 1, 0, 0, 0, 0, 0, 0, 0}, 0},
      {"console text without its end", {5, 0, 6, 0, 'a', 'b'}, 0},
   };
   Case goodThenBad{"a good record then a cut one", time8, 1};
   // Three of the four header bytes of a second record, so the error must come after the first
   // event was delivered.
   goodThenBad.bytes.insert(goodThenBad.bytes.end(), {3, 0, 8});
   cases.push_back(goodThenBad);

   Con::addConsumer(collectLines);
   for (const Case &c : cases)
   {
      std::string path = tempPath("broken.jnl");
      writeFile(path, c.bytes);
      consoleLines.clear();
      RecordingGame game;
      // Break is on, so the running flag shows on which step playback ended.
      ASSERT_TRUE(GameInterface::startJournalPlayback(path.c_str(), true)) << c.name;
      for (U32 i = 0; i < c.eventsBeforeError; i++)
         game.journalProcess();
      EXPECT_TRUE(game.isRunning()) << c.name;
      game.journalProcess();
      EXPECT_FALSE(game.isRunning()) << c.name;
      EXPECT_EQ(game.log.size(), c.eventsBeforeError) << c.name;
      // Exactly one error for each broken file. Fatal, because the next check reads the first
      // line.
      ASSERT_EQ(consoleLines.size(), 1u) << c.name;
      EXPECT_NE(consoleLines[0].find("Journal playback stopped"), std::string::npos) << c.name;
   }
   Con::removeConsumer(collectLines);
}

TEST_F(GameInterfaceTest, ReadingAResultPastTheEndBreaksThePlayback)
{
   std::string path = tempPath("results.jnl");
   // Two bytes, too few for the four-byte result read below.
   writeFile(path, {1, 2});
   RecordingGame game;
   GameInterface::startJournalPlayback(path.c_str(), false);
   U32 value = 5;
   EXPECT_FALSE(GameInterface::journalRead(&value));
   // A failed read sets the value to 0 rather than leaving the 5 it held.
   EXPECT_EQ(value, 0u);
   // Added after the failed read, so the single line counted below comes from journalProcess,
   // which reports the break and turns the journal off.
   Con::addConsumer(collectLines);
   consoleLines.clear();
   game.journalProcess();
   Con::removeConsumer(collectLines);
   EXPECT_EQ(consoleLines.size(), 1u);
   EXPECT_EQ(GameInterface::getJournalMode(), Journal::Off);
}

#include "testing/assertRecorder.h"

TEST_F(GameInterfaceTest, RecordsWithSizesTheirTypeCannotHaveAreRefused)
{
   RecordingGame game;
   // Counts the asserts raised while it exists, so the test can go on past them.
   AssertRecorder recorder;
   TimeEvent tooLong(5);
   tooLong.size = 200;   // would copy past the record
   game.postEvent(tooLong);
   // The size fits a bare header, so the type 42 is the only thing wrong with it.
   GameEvent unknown{42, 4};
   game.postEvent(unknown);
   game.processEvents();
   EXPECT_TRUE(game.log.empty());
   // One assert for each refused event.
   EXPECT_EQ(recorder.count, 2);
}
