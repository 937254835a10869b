// GameConnection's part of demo recordings: its snapshot, the move block and
// what script calls.
//
// Snapshot (before and after the connection layer's, netDemo.cpp):
//   per datablock (ids 3..1026 ascending): 1 bit set, then the layout of a
//     SimDataBlockEvent for it (index, total and sequence 0); then 1 bit 0
//   8 bits     first person (0 or 1)
//   F32 cameraPos, F32 cameraSpeed
//   U32 moveAckId, U32 runMoveId, U32 firstMoveId
//   text       "$Client::MissionFile" (at most 255)
//   U32        queued moves (at most 46), then each in Move::pack's layout
//   per dynamic field whose name begins with "demo": 1 bit set, the rest of
//     its name, its value (texts of at most 255); then 1 bit 0
//   the connection layer's snapshot
//   S32        control object's ghost index (-1: none); when set its
//              writePacketData follows
//   S32        camera object's ghost index (-1: none); when set and not the
//              control object, its writePacketData follows
//
// Block 2: one move, the 64-byte record of moveManager.h, written for every
// move made while recording.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simDynamicFieldTable.h"
#include "console/simEvent.h"
#include "console/simManager.h"
#include "core/bitStream.h"
#include "core/memStream.h"
#include "game/gameConnection.h"
#include "game/gameConnectionEvents.h"
#include "game/shapeBase.h"
#include "platform/platformString.h"
#include "platform/platformTime.h"

#include <cmath>

namespace
{
   const U32 MaxSnapshotMoves = GameConnection::MaxQueuedMoves + 1;
   const U32 MaxDemoFields = 1024;

   /// The recorder's stream grows between parts; a plain stream is left as
   /// it is.
   void makeRoom(BitStream &stream)
   {
      if (ResizeBitStream *growing = dynamic_cast<ResizeBitStream *>(&stream))
         growing->ensureSpace();
   }

   bool isFinite(F32 value)
   {
      return std::isfinite(value);
   }
}

//------------------------------------------------------------------------------
// The snapshot

void GameConnection::writeDemoState(BitStream &stream)
{
   for (SimObjectId id = DataBlockObjectIdFirst; id <= DataBlockObjectIdLast; id++)
   {
      SimDataBlock *dataBlock = dynamic_cast<SimDataBlock *>(Sim::findObjectById(id));
      if (!dataBlock)
         continue;
      stream.writeBit(true);
      SimDataBlockEvent event(dataBlock, 0, 0, 0);
      event.pack(this, &stream);
      makeRoom(stream);
   }
   stream.writeBit(false);

   stream.writeUInt(mFirstPerson ? 1 : 0, 8);
   stream.write(mCameraPos);
   stream.write(mCameraSpeed);
   stream.write(mMoveAckId);
   stream.write(mRunMoveId);
   stream.write(mFirstMoveId);
   stream.writeText(Con::getVariableString("$Client::MissionFile"));
   stream.write(U32(mMoveList.size()));
   for (U32 i = 0; i < mMoveList.size(); i++)
      mMoveList[i].pack(stream);
   makeRoom(stream);

   if (SimDynamicFieldTable *fields = getDynamicFields())
      for (SimDynamicFieldTable::Iterator walk(fields); walk.current(); walk.advance())
      {
         const SimDynamicFieldTable::Entry *entry = walk.current();
         if (strCompareNNoCase(entry->name, "demo", 4) != 0)
            continue;
         stream.writeBit(true);
         stream.writeText(entry->name + 4);
         stream.writeText(entry->value());
         makeRoom(stream);
      }
   stream.writeBit(false);

   Parent::writeDemoState(stream);
   makeRoom(stream);

   GameBase *control = getControlObject();
   const S32 controlIndex = control ? findGhostIndex(control) : -1;
   stream.write(controlIndex);
   if (controlIndex != -1)
      control->writePacketData(this, &stream);
   GameBase *camera = mCameraObject;
   const S32 cameraIndex = camera ? findGhostIndex(camera) : -1;
   stream.write(cameraIndex);
   if (cameraIndex != -1 && camera != control)
      camera->writePacketData(this, &stream);
   mLastControlStateWrite = Platform::getVirtualMilliseconds();
}

bool GameConnection::readDemoState(BitStream &stream)
{
   clearPacketError();
   // No download can answer a playback: the datablocks preload after they
   // are all in, without one.
   mReadingDemoSnapshot = true;
   bool good = true;
   for (U32 count = 0; good && stream.readBit(); count++)
   {
      good = count < DataBlockObjectIdLast - DataBlockObjectIdFirst + 1 && stream.isValid();
      SimDataBlockEvent event;
      if (good)
         event.unpack(this, &stream);
      good = good && !getPacketError()[0] && stream.isValid();
      if (good)
         event.process(this);
      good = good && !getPacketError()[0];
   }
   mReadingDemoSnapshot = false;
   if (!good)
      return false;
   // The datablocks preload now, without downloads.
   while (!mPreloadQueue.empty())
   {
      preloadNextDataBlock(false);
      if (getPacketError()[0])
         return false;
   }

   mFirstPerson = stream.readUInt(8) != 0;
   stream.read(&mCameraPos);
   stream.read(&mCameraSpeed);
   stream.read(&mMoveAckId);
   stream.read(&mRunMoveId);
   stream.read(&mFirstMoveId);
   if (!stream.isValid() || !isFinite(mCameraPos) || !isFinite(mCameraSpeed))
      return false;
   mCameraPos = mCameraPos < 0 ? 0 : (mCameraPos > 1 ? 1 : mCameraPos);
   char text[256];
   stream.readText(text);
   Con::setVariableString("$Client::MissionFile", text);

   U32 moves = 0;
   stream.read(&moves);
   if (!stream.isValid() || moves > MaxSnapshotMoves)
      return false;
   mMoveList.clear();
   for (U32 i = 0; i < moves; i++)
   {
      Move move;
      move.unpack(stream);
      pushMove(move);
   }
   if (!stream.isValid() || S32(mRunMoveId - mFirstMoveId) < 0 || mRunMoveId - mFirstMoveId > mMoveList.size())
      return false;

   for (U32 count = 0; stream.readBit(); count++)
   {
      char name[256], value[256];
      stream.readText(name);
      stream.readText(value);
      if (!stream.isValid() || count >= MaxDemoFields)
         return false;
      setDataField(StringTable->insert("demo"), name, value);
   }

   if (!Parent::readDemoState(stream))
      return false;

   S32 controlIndex = -1, cameraIndex = -1;
   stream.read(&controlIndex);
   if (controlIndex != -1)
   {
      ShapeBase *control = dynamic_cast<ShapeBase *>(ghostForIndex(controlIndex));
      if (!control)
         return false;
      setControlObject(control);
      control->readPacketData(this, &stream);
   }
   stream.read(&cameraIndex);
   if (cameraIndex != -1 && cameraIndex != controlIndex)
   {
      ShapeBase *camera = dynamic_cast<ShapeBase *>(ghostForIndex(cameraIndex));
      if (!camera)
         return false;
      setCameraObject(camera);
      camera->readPacketData(this, &stream);
   }
   return stream.isValid() && !getPacketError()[0];
}

bool GameConnection::demoWantsControlState()
{
   if (!isDemoRecording())
      return false;
   const U32 now = Platform::getVirtualMilliseconds();
   if (now - mLastControlStateWrite <= U32(DemoControlStateMs))
      return false;
   mLastControlStateWrite = now;
   return true;
}

//------------------------------------------------------------------------------
// Blocks

void GameConnection::handleRecordedBlock(U32 type, U32 size, const void *data)
{
   if (type != DemoMoveBlock)
   {
      Parent::handleRecordedBlock(type, size, data);
      return;
   }
   if (size != Move::RecordBytes)
      return;
   MemStream record(size, const_cast<void *>(data), true, false);
   Move move;
   if (!move.readRecord(record))
      return;
   pushMove(move);
   recordBlock(type, size, data);
}

void GameConnection::onDemoPlaybackComplete()
{
   const char *argv[] = {"demoPlaybackComplete"};
   Sim::postEvent(Sim::getRootGroup(), new SimConsoleEvent(1, argv, false), Sim::getCurrentTime());
}

bool GameConnection::playDemo(const char *fileName)
{
   char path[1024];
   if (!Con::expandScriptFilename(path, sizeof(path), fileName))
      strCopyN(path, fileName, sizeof(path) - 1)[sizeof(path) - 1] = 0;
   onConnectionEstablished(true);
   linkConnection();
   if (!replayDemoRecord(path))
   {
      Con::printNormal("Unable to open demo file %s.", path);
      deleteObject();
      return false;
   }
   return true;
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GameConnection, startRecording, void, 3, 3, "(string fileName)records the network connection to a demo file.")
{
   char path[1024];
   if (!Con::expandScriptFilename(path, sizeof(path), argv[2]))
      strCopyN(path, argv[2], sizeof(path) - 1)[sizeof(path) - 1] = 0;
   object->startDemoRecord(path);
}

ConsoleMethod(GameConnection, stopRecording, void, 2, 2, "()stops the demo recording.")
{
   object->stopDemoRecord();
}

ConsoleMethod(GameConnection, playDemo, bool, 3, 3, "(string demoFileName)plays a previously recorded demo.")
{
   return object->playDemo(argv[2]);
}

ConsoleMethod(GameConnection, isDemoPlaying, bool, 2, 2, "isDemoPlaying();")
{
   return object->isDemoPlaying();
}

ConsoleMethod(GameConnection, isDemoRecording, bool, 2, 2, "()")
{
   return object->isDemoRecording();
}
