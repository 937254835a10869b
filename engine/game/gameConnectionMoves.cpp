// GameConnection's move queue: building and queuing moves on the client,
// writing and reading them, acknowledgements and move credit.
#include "core/bitStream.h"
#include "core/memStream.h"
#include "game/gameBase.h"
#include "game/gameConnection.h"
#include "platform/platformMemory.h"

namespace
{
   /// a - b as a signed distance between two ids that may have wrapped.
   S32 idDistance(U32 a, U32 b)
   {
      return S32(a - b);
   }
}

bool GameConnection::getNextMove(Move &move)
{
   if (mMoveList.size() > MaxQueuedMoves)
      return false;
   MoveManager::buildMove(move);
   return true;
}

void GameConnection::pushMove(const Move &move)
{
   Move queued = move;
   queued.id = mFirstMoveId + mMoveList.size();
   queued.sendCount = 0;
   mMoveList.pushBack(queued);
}

void GameConnection::collectMove()
{
   // A demo that plays back brings its own moves.
   if (isDemoPlaying())
      return;
   Move move;
   if (!getNextMove(move))
      return;
   pushMove(move);
   if (isDemoRecording())
   {
      U8 record[Move::RecordBytes];
      MemStream stream(sizeof(record), record, false, true);
      if (mMoveList.last().writeRecord(stream))
         recordBlock(DemoMoveBlock, sizeof(record), record);
   }
}

void GameConnection::removeFrontMoves(U32 count)
{
   U32 size = mMoveList.size();
   if (count >= size)
   {
      mMoveList.clear();
      return;
   }
   memMove(&mMoveList[0], &mMoveList[count], (size - count) * sizeof(Move));
   mMoveList.resize(size - count);
}

void GameConnection::writeMoves(BitStream &stream)
{
   // Moves sent more than three times are taken as received; the newest is
   // always sent.
   U32 size = mMoveList.size();
   U32 start = 0;
   while (start < size && mMoveList[start].sendCount > MaxMoveSendCount)
      start++;
   if (start == size && size > 0)
      start = size - 1;
   U32 count = size - start;
   if (count > MaxMovesSent)
      count = MaxMovesSent;
   // Once the last acknowledgement is applied firstMoveId is moveAckId.
   stream.writeUInt(mFirstMoveId + start, 32);
   stream.writeUInt(count, MoveCountBits);
   for (U32 i = start; i < start + count; i++)
   {
      mMoveList[i].sendCount++;
      mMoveList[i].pack(stream);
   }
}

void GameConnection::readMoves(BitStream &stream)
{
   U32 start = stream.readUInt(32);
   U32 count = stream.readUInt(MoveCountBits);
   if (!stream.isValid())
      return;
   S32 skip = idDistance(mMoveAckId, start);
   Move move;
   if (skip < 0)
      mMoveAckId = start;   // the moves between never arrived
   else
   {
      U32 skipped = U32(skip) < count ? U32(skip) : count;
      for (U32 i = 0; i < skipped; i++)
         move.unpack(stream);
      start += skipped;
      count -= skipped;
   }
   // No tick runs more than the credit ceiling, and the server drops what
   // is queued beyond it at the next tick: moves past it are not kept, but
   // their ids still count as received.
   for (U32 i = 0; i < count; i++)
   {
      move.unpack(stream);
      move.id = start + i;
      move.sendCount = 0;
      if (mMoveList.size() < MaxMoveCredit)
         mMoveList.pushBack(move);
   }
   mMoveAckId += count;
}

void GameConnection::applyMoveAck(U32 ackId)
{
   if (idDistance(ackId, mFirstMoveId) < 0)
      ackId = mFirstMoveId;
   mMoveAckId = ackId;
   if (idDistance(mRunMoveId, ackId) < 0)
      mRunMoveId = ackId;
   removeFrontMoves(ackId - mFirstMoveId);
   mFirstMoveId = ackId;
}

void GameConnection::getMoveList(const Move **moves, U32 *count)
{
   U32 size = mMoveList.size();
   if (isConnectionToServer())
   {
      U32 run = mRunMoveId - mFirstMoveId;
      *count = run < size ? size - run : 0;
      *moves = *count ? &mMoveList[run] : nullptr;
      return;
   }
   U32 allowed = size < mMoveCredit ? size : mMoveCredit;
   mMoveCredit -= allowed;
   mMoveList.resize(allowed);
   *count = allowed;
   *moves = allowed ? &mMoveList[0] : nullptr;
}

void GameConnection::clearMoves(U32 count)
{
   if (isConnectionToServer())
   {
      U32 pending = mMoveList.size() + mFirstMoveId - mRunMoveId;
      mRunMoveId += count < pending ? count : pending;
   }
   else
      removeFrontMoves(count);
}

bool GameConnection::areMovesPending()
{
   if (isConnectionToServer())
      return mMoveList.size() + mFirstMoveId != mRunMoveId;
   return !mMoveList.empty();
}

bool GameConnection::isBacklogged()
{
   return isConnectionToServer() && mRunMoveId - mFirstMoveId == mMoveList.size() &&
          mMoveList.size() >= MaxMovesSent;
}

void GameConnection::incMoveCredit(U32 ticks)
{
   mMoveCredit = ticks >= MaxMoveCredit - mMoveCredit ? U32(MaxMoveCredit) : mMoveCredit + ticks;
   if (!getControlObject())
      mMoveList.clear();
}
