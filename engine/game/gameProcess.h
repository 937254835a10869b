// The game's per-frame processing that the main loop calls, and the two
// process lists that advance game objects in whole 32 ms ticks: the server's
// holds every server object, the client's every ghost.
//
// Invariants a caller must know:
// - lastTick is always a multiple of 32 and never passes totalTime on the
//   server; the client runs the tick that totalTime has entered at once and
//   shows its objects lastDelta ms (0..31) behind it by interpolation.
// - An object ticks after the object it processes after (a rider after its
//   mount); the order is rebuilt at the start of a step once marked dirty,
//   and a cycle of any length is broken where the walk meets it.
// - An object created or re-linked during a tick is first ticked in the
//   next; an object or connection deleted inside processTick is not touched
//   again by the tick that ran it.
// - No allocation per tick: objects move between rings by relinking.
#pragma once
#include "game/gameBase.h"
#include "platform/types.h"

class MatrixF;
struct Point3F;

class ProcessList
{
public:
   static constexpr U32 TickMs = 32;
   static constexpr U32 TickShift = 5;
   static constexpr U32 TickMask = TickMs - 1;

   explicit ProcessList(bool isServer);
   /// Leaves every object it holds in no list.
   ~ProcessList();
   ProcessList(const ProcessList &) = delete;
   ProcessList &operator=(const ProcessList &) = delete;

   /// The order must be rebuilt before the next step.
   void markDirty() { mDirty = true; }
   bool isDirty() const { return mDirty; }

   /// Appends an object at the tail.
   void addObject(GameBase *object);

   /// Runs every tick that has become due, then grants move credit to every
   /// game connection in "ClientGroup"; true when a tick ran.
   bool advanceServerTime(U32 elapsedMs);
   /// Runs the due ticks with one move each from the connection to the
   /// server, runs waiting moves between ticks, interpolates and advances
   /// every object; true when a tick ran. A backlogged connection stops it.
   bool advanceClientTime(U32 elapsedMs);

   bool isServer() const { return mIsServer; }
   U32 getLastTick() const { return mLastTick; }
   U32 getTotalTime() const { return mTotalTime; }
   U32 getLastDelta() const { return mLastDelta; }
   /// The object after a link in the list's order; null past the tail.
   GameBase *first() const { return mHead.next->object; }
   static GameBase *next(GameBase *object) { return object->getProcessLink()->next->object; }

private:
   void orderList();
   void advanceObjects();
   /// Runs moves on a controlled object while it stays controlled by the
   /// client; clears the moves run. Returns how many ran.
   static U32 runMoves(GameBase *object, GameConnection *client);

   ProcessLink mHead;
   U32 mCurrentTag;
   U32 mLastTick;
   U32 mTotalTime;
   U32 mLastDelta;
   bool mIsServer;
   bool mDirty;
};

extern ProcessList serverProcessList;
extern ProcessList clientProcessList;

/// Advances the server's process list; true when at least one tick ran.
bool serverProcess(U32 timeDelta);
/// Advances the client's process list (and tickables); true when at least
/// one tick ran.
bool clientProcess(U32 timeDelta);

/// The client's control camera (looked at without moving it) and its
/// control object's velocity; false without a connection to a server.
bool getControlCameraState(MatrixF *transform, Point3F *velocity);
/// True (and the time kept) when more than 124 ms of the tick counter have
/// passed since the audio was last updated.
bool gameAudioUpdateDue(U32 nowMs);

/// The frame counter, one more for each time event the main loop processes,
/// raised after the ticks and just before the frame would be drawn (it
/// starts at 0 and wraps). Shape-based objects note it at each ghost update
/// and render preparation; a tick that finds its object's note equal to the
/// counter knows the object was drawn, or updated, since the last ticks.
U32 getGameFrameCount();
void advanceGameFrameCount();

/// The game time handed to each process list so far.
U32 getServerProcessTime();
U32 getClientProcessTime();

/// Binds the game's console variables (game start-up).
void registerGameVariables();
/// The shape viewer's movement variables and camera (game start-up).
void initShapeViewer();
