// Tickables: the simulation's fixed 32 ms tick for objects outside the
// simulation (GUI controls, mostly).
//
// Every frame the client's processing calls ITickable::advanceAll with the
// real milliseconds that passed. Ticks run ahead of real time to the next
// 32 ms boundary: each tick that became due calls processTick on every
// tickable that processes ticks; then those get interpolateTick with the
// fraction of a tick by which real time lags behind the last tick (0 exactly
// on a boundary), and every tickable gets advanceTime in seconds.
//
// A tickable is in the list, in order of construction, from its construction
// to its destruction. Tickables may be created or destroyed from inside the
// calls of advanceAll: one created during a pass joins from the next pass,
// one destroyed during a pass gets no further call.
#pragma once
#include "core/tVector.h"
#include "platform/types.h"

class ITickable
{
public:
   static const U32 TickMs = 32;

   ITickable();
   virtual ~ITickable();

   /// Called after ticks with delta in [0, 1): how far real time lags behind
   /// the last tick, as a fraction of a tick.
   virtual void interpolateTick(F32 delta) = 0;
   virtual void processTick() = 0;
   /// Every frame, with the real time that passed.
   virtual void advanceTime(F32 seconds) = 0;

   virtual bool isProcessingTicks() const { return mProcessTicks; }
   virtual void setProcessTicks(bool tick) { mProcessTicks = tick; }

   static Vector<ITickable *> &getList();

   /// Advances every tickable by elapsed milliseconds; true when at least one
   /// tick ran.
   static bool advanceAll(U32 elapsedMs);

   /// Whether any tickable processes ticks.
   static bool anyProcessing();

   /// Puts the shared clock back to 0 (tests).
   static void resetTime();

private:
   bool mProcessTicks;
};
