#include "platform/gameInterface.h"
#include "console/console.h"
#include "console/consoleTypes.h"
#include "math/mathRandom.h"
#include "platform/eventCodec.h"
#include "platform/mutex.h"
#include "platform/platformAssert.h"
#include "platform/platformMemory.h"

GameInterface *Game = nullptr;

namespace
{
   /// Guards both event buffers and the journal writes of posted events; shared
   /// by every game interface and never destroyed.
   void *eventQueueMutex = nullptr;

   bool journalBreak = false;
   S32 backgroundSleepTime = 3000;
   S32 timeManagerProcessInterval = 0;

   /// The script random seed passes through the journal so that playback
   /// draws the same numbers: recorded while recording, read back (in place
   /// of the given seed) while playing. A journal that does not hold the seed
   /// breaks playback and the given seed is used.
   S32 journalRandomSeed(S32 seed)
   {
      if (Journal::getMode() == Journal::Playing)
      {
         U32 recorded = 0;
         return Journal::read(&recorded) ? S32(recorded) : seed;
      }
      if (Journal::getMode() == Journal::Recording)
         Journal::write(U32(seed));
      return seed;
   }
}

GameInterface::GameInterface()
   : mRunning(true), mCurrentBuffer(&mEventBuffers[0]), mPrevious(Game)
{
   if (!eventQueueMutex)
      eventQueueMutex = Mutex::create();
   mathSetRandomSeedJournalFilter(journalRandomSeed);
   Game = this;
}

GameInterface::~GameInterface()
{
   // The events still queued are dropped with the buffers.
   for (Vector<GameEvent *> &buffer : mEventBuffers)
   {
      for (GameEvent *event : buffer)
         memoryFree(event);
      buffer.clear();
      buffer.compact();
   }
   if (Game == this)
      Game = mPrevious;
}

S32 GameInterface::main(S32, const char **)
{
   return 0;
}

void GameInterface::textureKill()
{
}

void GameInterface::textureResurrect()
{
}

void GameInterface::onWindowActivate()
{
}

void GameInterface::onWindowDeactivate(bool)
{
}

void GameInterface::refreshWindow()
{
}

void GameInterface::postEvent(const GameEvent &event)
{
   if (Journal::getMode() == Journal::Playing && event.type != QuitEventType)
      return;
   // A record is copied by its size, so a size its type cannot have would read
   // past the producer's record.
   bool valid = EventCodec::isValidHeader(event.type, event.size);
   AssertFatal(valid, "GameInterface::postEvent - event record with a wrong size for its type");
   if (!valid)
      return;

   MutexHandle lock(eventQueueMutex);
   if (Journal::getMode() == Journal::Recording)
      Journal::writeEvent(event);
   GameEvent *copy = static_cast<GameEvent *>(memoryAlloc(event.size, false));
   memCopy(copy, &event, event.size);
   mCurrentBuffer->pushBack(copy);
}

bool GameInterface::hasPendingEvents()
{
   MutexHandle lock(eventQueueMutex);
   return !mCurrentBuffer->empty();
}

Vector<GameEvent *> *GameInterface::swapBuffers()
{
   MutexHandle lock(eventQueueMutex);
   Vector<GameEvent *> *pending = mCurrentBuffer;
   mCurrentBuffer = pending == &mEventBuffers[0] ? &mEventBuffers[1] : &mEventBuffers[0];
   return pending;
}

void GameInterface::processEvents()
{
   Vector<GameEvent *> &pending = *swapBuffers();
   for (U32 i = 0; i < pending.size(); i++)
   {
      Game->processEvent(pending[i]);
      memoryFree(pending[i]);
   }
   pending.clear();
}

void GameInterface::processEvent(const GameEvent *event)
{
   if (!mRunning || PlatformAssert::isProcessingAssert())
      return;

   switch (event->type)
   {
      case InputEventType:
         processInputEvent(static_cast<const InputEvent *>(event));
         break;
      case MouseMoveEventType:
         processMouseMoveEvent(static_cast<const MouseMoveEvent *>(event));
         break;
      case PacketReceiveEventType:
         processPacketReceiveEvent(static_cast<const PacketReceiveEvent *>(event));
         break;
      case TimeEventType:
         processTimeEvent(static_cast<const TimeEvent *>(event));
         break;
      case QuitEventType:
         processQuitEvent();
         break;
      case ConsoleEventType:
         processConsoleEvent(static_cast<const ConsoleEvent *>(event));
         break;
      case ConnectedReceiveEventType:
         processConnectedReceiveEvent(static_cast<const ConnectedReceiveEvent *>(event));
         break;
      case ConnectedAcceptEventType:
         processConnectedAcceptEvent(static_cast<const ConnectedAcceptEvent *>(event));
         break;
      case ConnectedNotifyEventType:
         processConnectedNotifyEvent(static_cast<const ConnectedNotifyEvent *>(event));
         break;
      default:
         break;
   }
}

void GameInterface::processPacketReceiveEvent(const PacketReceiveEvent *)
{
}

void GameInterface::processMouseMoveEvent(const MouseMoveEvent *)
{
}

void GameInterface::processInputEvent(const InputEvent *)
{
}

void GameInterface::processQuitEvent()
{
}

void GameInterface::processTimeEvent(const TimeEvent *)
{
}

void GameInterface::processConsoleEvent(const ConsoleEvent *)
{
}

void GameInterface::processConnectedAcceptEvent(const ConnectedAcceptEvent *)
{
}

void GameInterface::processConnectedReceiveEvent(const ConnectedReceiveEvent *)
{
}

void GameInterface::processConnectedNotifyEvent(const ConnectedNotifyEvent *)
{
}

//------------------------------------------------------------------------------
// Journal

bool GameInterface::startJournalRecording(const char *fileName)
{
   MutexHandle lock(eventQueueMutex);
   return Journal::startRecording(fileName);
}

bool GameInterface::startJournalPlayback(const char *fileName, bool breakAtEnd)
{
   journalBreak = breakAtEnd;
   return Journal::startPlayback(fileName);
}

void GameInterface::journalProcess()
{
   if (Journal::getMode() != Journal::Playing)
      return;

   alignas(8) U8 buffer[EventCodec::MaxRecordBytes];
   GameEvent *event = reinterpret_cast<GameEvent *>(buffer);
   Journal::ReadResult result = Journal::readEvent(event);
   if (result == Journal::RecordRead)
   {
      if (journalBreak && Journal::atEnd())
         Platform::debugBreak();
      processEvent(event);
      return;
   }

   // The end of the journal, or a journal that cannot be read on: without the
   // break flag the program goes on with live input, with it the program ends.
   if (result == Journal::BrokenJournal)
      Con::printError("Journal playback stopped: %s.", Journal::getError());
   Journal::stop();
   if (journalBreak)
      mRunning = false;
}

//------------------------------------------------------------------------------
// Console settings

void GameInterface::initConsoleVariables()
{
   Con::bindVariable("pref::backgroundSleepTime", TypeS32, &backgroundSleepTime);
   Con::bindVariable("pref::timeManagerProcessInterval", TypeS32, &timeManagerProcessInterval);
}

S32 GameInterface::getBackgroundSleepTime()
{
   return backgroundSleepTime;
}

S32 GameInterface::getTimeManagerProcessInterval()
{
   return timeManagerProcessInterval;
}
