// The game interface: the one game object's platform side.
//
// Producers on any thread post platform events (event.h) into a
// double-buffered queue; once per main-loop pass processEvents swaps the
// buffers under the queue's mutex and dispatches each event, on the main
// thread and outside the lock, to one virtual handler. An event posted while
// handlers run (by a handler too) goes to the other buffer and is dispatched
// on the next pass, never in the same one.
//
// The same events can be recorded to a journal and played back (journal.h).
// While a journal plays back, every live event but quit is dropped when it is
// posted, and the recorded events are dispatched one per main-loop pass by
// journalProcess. A journal that is cut short or corrupt ends playback with a
// console error, as its end would.
//
// The game object is built once, during static initialisation; its
// constructor makes it the global game interface (Game). Dispatch does
// nothing while running is false or while an assertion is being shown.
#pragma once
#include "core/tVector.h"
#include "platform/event.h"
#include "platform/journal.h"
#include "platform/types.h"

class GameInterface
{
public:
   GameInterface();
   virtual ~GameInterface();

   /// The program: start-up, main loop, shut-down; returns the exit code.
   virtual S32 main(S32 argc, const char **argv);
   virtual void textureKill();
   virtual void textureResurrect();
   virtual void refreshWindow();
   /// The video layer's word that the game window gained or lost the user
   /// (minimised: a full-screen display gave way to the desktop).
   virtual void onWindowActivate();
   virtual void onWindowDeactivate(bool minimised);

   /// Thread-safe; copies event.size bytes.
   virtual void postEvent(const GameEvent &event);
   /// Dispatches the events posted since the last call.
   virtual void processEvents();
   /// Dispatches one event by type.
   virtual void processEvent(const GameEvent *event);

   virtual void processPacketReceiveEvent(const PacketReceiveEvent *event);
   virtual void processMouseMoveEvent(const MouseMoveEvent *event);
   virtual void processInputEvent(const InputEvent *event);
   virtual void processQuitEvent();
   virtual void processTimeEvent(const TimeEvent *event);
   virtual void processConsoleEvent(const ConsoleEvent *event);
   virtual void processConnectedAcceptEvent(const ConnectedAcceptEvent *event);
   virtual void processConnectedReceiveEvent(const ConnectedReceiveEvent *event);
   virtual void processConnectedNotifyEvent(const ConnectedNotifyEvent *event);

   bool isRunning() const { return mRunning; }
   void setRunning(bool running) { mRunning = running; }

   /// Journal control (script "saveJournal" and "playJournal").
   static bool startJournalRecording(const char *fileName);
   static bool startJournalPlayback(const char *fileName, bool breakAtEnd);
   static Journal::Mode getJournalMode() { return Journal::getMode(); }
   /// One playback step: dispatches the next recorded event, or ends
   /// playback at the end of the journal.
   void journalProcess();

   /// Results of outside calls: written while recording, read back instead
   /// of calling while playing back.
   static void journalWrite(U32 value) { Journal::write(value); }
   static bool journalRead(U32 *value) { return Journal::read(value); }
   static void journalWriteBytes(U32 count, const void *bytes) { Journal::writeBytes(count, bytes); }
   static bool journalReadBytes(U32 count, void *bytes) { return Journal::readBytes(count, bytes); }
   static Stream *getJournal() { return Journal::getStream(); }

   /// How long (ms, at most longest) the platform may wait for input before
   /// the game has work due: a tick, a scheduled event. The platform's waits
   /// end sooner when input or network traffic arrives.
   virtual U32 getWaitLimit(U32 longest) { return longest; }
   /// How long (ms, at most longest) the platform may wait with the window
   /// in front: a game that draws its frames on demand says when its next
   /// frame or work is due; one that does not keeps the old pace of a pass
   /// a millisecond.
   virtual U32 getFrameWaitLimit(U32 longest) { return longest < 1 ? longest : 1; }
   /// Whether events wait for the next processEvents (then no wait at all).
   bool hasPendingEvents();

   /// Binds "pref::backgroundSleepTime" and "pref::timeManagerProcessInterval".
   static void initConsoleVariables();
   static S32 getBackgroundSleepTime();
   static S32 getTimeManagerProcessInterval();

private:
   /// Swaps the buffers under the lock; returns the buffer to dispatch.
   Vector<GameEvent *> *swapBuffers();

   bool mRunning;
   Vector<GameEvent *> mEventBuffers[2];
   Vector<GameEvent *> *mCurrentBuffer;
   GameInterface *mPrevious;   ///< the global game interface before this one
};

/// The global game interface; every producer posts through it.
extern GameInterface *Game;
