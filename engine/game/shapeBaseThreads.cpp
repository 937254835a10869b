// The four script-driven animation threads of a shape-based object: their
// records, which replicate to every client, the animation threads they drive
// on the shape instance, the end of a non-cyclic sequence and the script
// methods.
#include "game/shapeBase.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "sim/netConnection.h"
#include "platform/platformString.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"
#include "ts/tsThread.h"

#include <cstdio>
#include <cstdlib>

namespace
{
   // A negative slot from script wraps to a huge unsigned value and fails this test as well.
   bool validSlot(U32 slot)
   {
      return slot < U32(ShapeBase::MaxScriptThreads);
   }
}

// Gives a slot its sequence and creates the animation thread on first use. With reset it plays
// forwards from the start; unpackThreads passes false so that the state, direction and end it has
// just stored are kept.
bool ShapeBase::setThreadSequence(U32 slot, S32 sequence, bool reset)
{
   // The upper limit matters to replication, because packThreads sends the index in six bits,
   // which hold 0 to 63.
   if (!validSlot(slot) || sequence < 0 || sequence > MaxThreadSequence)
      return false;
   Thread &st = mScriptThread[slot];
   // Asking for the sequence already in Play succeeds without a restart. That includes one held at
   // its end, whose state is still Play.
   if (st.thread && st.sequence == sequence && st.state == Thread::Play)
      return true;
   // A sequence the shape lacks (from script or a packet) would leave the
   // record naming what no animation thread can play.
   if (mShapeInstance && U32(sequence) >= mShapeInstance->getShape()->sequences.size())
      return false;
   markDirty(ThreadBit << slot);
   st.sequence = sequence;
   if (reset)
   {
      st.state = Thread::Play;
      st.atEnd = false;
      st.forward = true;
   }
   // Without a shape instance the record alone is kept, and rebuildScriptThreads creates the
   // thread from it later.
   if (mShapeInstance)
   {
      if (!st.thread)
         st.thread = mShapeInstance->createThread();
      if (st.thread)
      {
         mShapeInstance->setThreadSequence(st.thread, sequence, 0);
         updateThread(st);
      }
   }
   return true;
}

// Turns a record into a time scale and, where needed, a position. advanceThreads multiplies by
// that scale, so 0 holds the pose, 1 runs forwards and -1 backwards.
void ShapeBase::updateThread(Thread &st)
{
   if (!st.thread || !mShapeInstance)
      return;
   switch (st.state)
   {
   case Thread::Stop:
      st.thread->timeScale = 1;
      mShapeInstance->setPos(st.thread, 0);
      st.thread->timeScale = 0;
      break;
   case Thread::Pause:
      // The position is left alone, unlike in Stop, so playing again goes on from the same pose.
      st.thread->timeScale = 0;
      break;
   case Thread::Play:
      // A finished sequence is placed on its last pose, position 1 forwards or 0 backwards, and
      // held. A client that receives atEnd thus shows the same pose without having run the
      // sequence.
      if (st.atEnd)
      {
         st.thread->timeScale = 1;
         mShapeInstance->setPos(st.thread, st.forward ? 1.0f : 0.0f);
         st.thread->timeScale = 0;
      }
      else
         st.thread->timeScale = st.forward ? 1.0f : -1.0f;
      break;
   default:
      break;
   }
}

bool ShapeBase::playThread(U32 slot)
{
   if (!validSlot(slot))
      return false;
   Thread &st = mScriptThread[slot];
   // A sequence of -1 marks an empty slot. The result is also false when the slot already plays,
   // so false does not have to mean a bad slot.
   if (st.sequence == -1 || st.state == Thread::Play)
      return false;
   markDirty(ThreadBit << slot);
   st.state = Thread::Play;
   updateThread(st);
   return true;
}

bool ShapeBase::stopThread(U32 slot)
{
   if (!validSlot(slot))
      return false;
   Thread &st = mScriptThread[slot];
   if (st.sequence == -1 || st.state == Thread::Stop)
      return false;
   markDirty(ThreadBit << slot);
   st.state = Thread::Stop;
   updateThread(st);
   return true;
}

bool ShapeBase::pauseThread(U32 slot)
{
   if (!validSlot(slot))
      return false;
   Thread &st = mScriptThread[slot];
   if (st.sequence == -1 || st.state == Thread::Pause)
      return false;
   markDirty(ThreadBit << slot);
   st.state = Thread::Pause;
   updateThread(st);
   return true;
}

bool ShapeBase::setThreadDir(U32 slot, bool forward)
{
   if (!validSlot(slot))
      return false;
   Thread &st = mScriptThread[slot];
   if (st.sequence == -1)
      return false;
   if (st.forward != forward)
   {
      markDirty(ThreadBit << slot);
      st.forward = forward;
      // Clearing the end lets the sequence leave the pose it was held on: one finished forwards at
      // 1 runs back towards 0.
      st.atEnd = false;
      updateThread(st);
   }
   return true;
}

void ShapeBase::advanceThreads(F32 seconds)
{
   if (!mShapeInstance)
      return;
   for (U32 slot = 0; slot < U32(MaxScriptThreads); slot++)
   {
      Thread &st = mScriptThread[slot];
      if (!st.thread || !st.thread->sequence)
         continue;
      const TSShape::Sequence &sequence = *st.thread->sequence;
      // Only a sequence that is not cyclic ends. The test comes before this call's advance, so an
      // end reached now is reported by the next call.
      if (!(sequence.flags & TSShape::Sequence::Cyclic) && !st.atEnd &&
          (st.forward ? st.thread->getPos() >= 1.0f : st.thread->getPos() <= 0.0f))
      {
         // Set before the callback, so the end is reported once and a script that starts another
         // sequence in the callback does not have its change overwritten.
         st.atEnd = true;
         updateThread(st);
         if (isServerObject())
         {
            char text[8];
            snprintf(text, sizeof(text), "%u", slot);
            callback("onEndSequence", text);
         }
      }
      // Positions are fractions of the whole, so the step is divided by the duration: 0.032 s of a
      // 2 s sequence moves it by 0.016. During a transition the transition's duration counts.
      const F32 duration = st.thread->inTransition ? st.thread->transition.duration : sequence.duration;
      if (duration > 0)
         st.thread->advance(st.thread->timeScale * seconds / duration);
   }
}

void ShapeBase::rebuildScriptThreads(bool hadInstance)
{
   for (Thread &st : mScriptThread)
   {
      // Must be read before the pointer is cleared; it tells below whether the slot was animating
      // on the old instance.
      const bool hadThread = st.thread != nullptr && hadInstance;
      // The old instance took its threads with it.
      st.thread = nullptr;
      if (st.sequence == -1)
         continue;
      if (U32(st.sequence) >= mShapeInstance->getShape()->sequences.size())
      {
         // The new shape may have fewer sequences. The slot is emptied, since an index past the
         // end would be used on the shape.
         st.sequence = -1;
         continue;
      }
      st.thread = mShapeInstance->createThread();
      if (!st.thread)
         continue;
      mShapeInstance->setThreadSequence(st.thread, st.sequence, 0);
      // A slot that animated on the old shape starts again from the beginning. One that had only a
      // record, set or received before there was an instance, keeps its state, direction and end.
      if (hadThread)
      {
         st.state = Thread::Play;
         st.atEnd = false;
         st.forward = true;
      }
      updateThread(st);
   }
}

//-----------------------------------------------------------------------------
// Replication: the thread section of the ghost update (shapeBase.h).

void ShapeBase::packThreads(U32 mask, BitStream *stream)
{
   if (!stream->writeBit((mask & (U32(0xF) * ThreadBit)) != 0))
      return;
   for (U32 slot = 0; slot < U32(MaxScriptThreads); slot++)
   {
      const Thread &st = mScriptThread[slot];
      // An empty slot is written as not changed, so the fields below never carry -1.
      if (stream->writeBit(st.sequence != -1 && (mask & (ThreadBit << slot))))
      {
         stream->writeUInt(U32(st.sequence), 6);
         // Two bits can hold one value more than the three states, which is why unpackThreads
         // checks the state.
         stream->writeUInt(st.state, 2);
         stream->writeBit(st.forward);
         stream->writeBit(st.atEnd);
      }
   }
}

bool ShapeBase::unpackThreads(NetConnection *connection, BitStream *stream)
{
   if (!stream->readBit())
      return true;
   for (U32 slot = 0; slot < U32(MaxScriptThreads); slot++)
   {
      if (!stream->readBit())
         continue;
      const S32 sequence = S32(stream->readUInt(6));
      const U32 state = stream->readUInt(2);
      const bool forward = stream->readBit();
      const bool atEnd = stream->readBit();
      // A state past pause, or a sequence the shape lacks, is no server's.
      const bool known = !mShapeInstance || U32(sequence) < mShapeInstance->getShape()->sequences.size();
      // Tested before the record is touched, so a bad slot leaves its own record unchanged; slots
      // earlier in the same packet have already been applied.
      if (state > Thread::Pause || sequence > MaxThreadSequence || !known)
      {
         connection->setPacketError("Invalid packet from server.");
         return false;
      }
      Thread &st = mScriptThread[slot];
      st.state = state;
      st.forward = forward;
      st.atEnd = atEnd;
      // A new sequence or a missing thread needs the full setup, which starts at position 0.
      // Otherwise updateThread is enough, and a running animation keeps its position.
      if (st.sequence != sequence || !st.thread)
         setThreadSequence(slot, sequence, false);
      else
         updateThread(st);
   }
   return true;
}

//-----------------------------------------------------------------------------
// Script methods

ConsoleMethod(ShapeBase, playThread, bool, 3, 4, "(int slot, string sequenceName)")
{
   const U32 slot = U32(atoi(argv[2]));
   if (!validSlot(slot))
      return false;
   // The count includes the method name and the object, so 3 means a slot alone: resume what the
   // slot holds. With a name the sequence is set and started from the beginning.
   if (argc == 3)
      return object->playThread(slot);
   TSShapeInstance *instance = object->getShapeInstance();
   if (!instance)
      return false;
   const TSShape *shape = instance->getShape();
   const S32 sequence = shape->findSequence(shape->findName(argv[3]));
   if (sequence == -1)
      return false;
   return object->setThreadSequence(slot, sequence, true);
}

ConsoleMethod(ShapeBase, setThreadDir, bool, 4, 4, "(int slot, bool isForward)")
{
   // The slot is not tested here, because setThreadDir, like stopThread and pauseThread, refuses a
   // bad one itself and returns false.
   return object->setThreadDir(U32(atoi(argv[2])), strToBool(argv[3]));
}

ConsoleMethod(ShapeBase, stopThread, bool, 3, 3, "(int slot)")
{
   return object->stopThread(U32(atoi(argv[2])));
}

ConsoleMethod(ShapeBase, pauseThread, bool, 3, 3, "(int slot)")
{
   return object->pauseThread(U32(atoi(argv[2])));
}
