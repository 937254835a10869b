// GameConnection's datablock transfer, sounds and mission CRC.
//
// Server: transmitDataBlocks queues SimDataBlockEvents for the first 16
// positions of the datablock group from the first datablock the client
// lacks; each delivery queues the one 16 positions further on, and the
// delivery of the last position sends message 6 (DataBlocksDone). Positions
// whose datablock the client holds travel as 1-bit events.
//
// Client: each received datablock joins the preload queue; message 6 adds
// the end marker. The queue preloads in order; a preload that misses files
// asks the server for them (netDownload.cpp) and resumes when they arrived.
// At the marker the client sends message 7 (DataBlocksLoaded) and the
// server calls script "onDataBlocksDone".
#include "audio/audioDataBlock.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/simManager.h"
#include "core/resManager.h"
#include "game/gameConnection.h"
#include "game/gameConnectionEvents.h"
#include "math/mathMatrix.h"
#include "math/mathQuaternion.h"
#include "platform/platformString.h"

#include <cstdio>
#include <cstdlib>

//------------------------------------------------------------------------------
// Server

void GameConnection::transmitDataBlocks(U32 sequence)
{
   mDataBlockSequence = sequence;
   SimGroup *group = Sim::getDataBlockGroup();
   const U32 size = group ? group->size() : 0;
   U32 first = 0;
   while (first < size && S32(static_cast<SimDataBlock *>(group->at(first))->getModifiedKey()) <=
                              S32(mDataBlockModifyKey))
      first++;
   if (first == size)
   {
      sendConnectionMessage(DataBlocksDone, sequence);
      return;
   }
   mMaxDataBlockModifyKey = mDataBlockModifyKey;
   const U32 end = first + DataBlocksInFlight < size ? first + DataBlocksInFlight : size;
   for (U32 i = first; i < end; i++)
      queueEvent(new SimDataBlockEvent(static_cast<SimDataBlock *>(group->at(i)), i, size, sequence));
}

void GameConnection::noteDataBlockKeySent(U32 key)
{
   if (S32(key) > S32(mMaxDataBlockModifyKey))
      mMaxDataBlockModifyKey = key;
}

void GameConnection::dataBlocksSent()
{
   mDataBlockModifyKey = mMaxDataBlockModifyKey;
}

//------------------------------------------------------------------------------
// Client

void GameConnection::clearPreloadQueue()
{
   for (U32 i = 0; i < mPreloadQueue.size(); i++)
      delete mPreloadQueue[i];
   mPreloadQueue.clear();
}

void GameConnection::queueDataBlockForPreload(SimDataBlock *dataBlock)
{
   mPreloadQueue.pushBack(new PreloadEntry{dataBlock, false});
   if (mPreloadQueue.size() == 1 && !mReadingDemoSnapshot)
      preloadNextDataBlock(true);
}

void GameConnection::unqueueDataBlock(SimDataBlock *dataBlock)
{
   for (U32 i = 0; i < mPreloadQueue.size();)
   {
      if (!mPreloadQueue[i]->endOfTransfer && mPreloadQueue[i]->dataBlock == dataBlock)
      {
         delete mPreloadQueue[i];
         mPreloadQueue.erase(i);
      }
      else
         i++;
   }
}

void GameConnection::preloadNextDataBlock(bool mayDownload)
{
   while (!mPreloadQueue.empty())
   {
      if (mayDownload && ResourceManager)
         ResourceManager->enableMissingFileLog(true);
      PreloadEntry *front = mPreloadQueue[0];
      if (front->endOfTransfer)
      {
         delete front;
         mPreloadQueue.erase(U32(0));
         sendConnectionMessage(DataBlocksLoaded, mDataBlockSequence);
         if (ResourceManager)
            ResourceManager->enableMissingFileLog(false);
         return;
      }
      SimDataBlock *dataBlock = front->dataBlock;
      if (!dataBlock)
      {
         // Deleted while it waited: nothing is left to preload.
         delete front;
         mPreloadQueue.erase(U32(0));
         continue;
      }
      char *error = const_cast<char *>(getPacketError());
      setFilesWereDownloaded(mayDownload);
      const bool loaded = dataBlock->preload(false, error, PacketErrorBytes);
      setFilesWereDownloaded(false);
      if (loaded)
      {
         if (ResourceManager)
            ResourceManager->enableMissingFileLog(false);
         delete front;
         mPreloadQueue.erase(U32(0));
         mayDownload = true;
         continue;
      }
      if (!error[0])
         setPacketError("Invalid packet.");
      if (!mayDownload)
      {
         // Failing again after a pass that fetched nothing: the error seen
         // before it ends the connection.
         if (mSavedDownloadError[0])
            setPacketError("%s", mSavedDownloadError);
         if (ResourceManager)
            ResourceManager->enableMissingFileLog(false);
         return;
      }
      takeMissingFiles();
      if (ResourceManager)
         ResourceManager->enableMissingFileLog(false);
      if (!mMissingFiles.empty())
      {
         strCopyN(mSavedDownloadError, error, PacketErrorBytes - 1);
         mSavedDownloadError[PacketErrorBytes - 1] = 0;
         clearPacketError();
         resetDownloadedFileCount();
         sendNextFileDownloadRequest();
      }
      return;
   }
}

void GameConnection::handleConnectionMessage(U32 message, U32 sequence, U32 ghostCount)
{
   if (message == DataBlocksDone)
   {
      if (!isConnectionToServer())
      {
         setPacketError("Invalid packet.");
         return;
      }
      mPreloadQueue.pushBack(new PreloadEntry{nullptr, true});
      mDataBlockSequence = sequence;
      if (mPreloadQueue.size() == 1)
         preloadNextDataBlock(true);
      return;
   }
   if (message == DataBlocksLoaded)
   {
      if (isConnectionToServer())
      {
         setPacketError("Invalid packet.");
         return;
      }
      if (sequence == mDataBlockSequence)
      {
         char text[16];
         snprintf(text, sizeof(text), "%u", sequence);
         Con::callMethod(this, 2, "onDataBlocksDone", text);
      }
      return;
   }
   Parent::handleConnectionMessage(message, sequence, ghostCount);
}

void GameConnection::fileDownloadSegmentComplete()
{
   const bool downloaded = getDownloadedFileCount() > 0;
   if (!mPreloadQueue.empty())
      preloadNextDataBlock(downloaded);
   // A datablock that still waits (more files to fetch, or its error) holds
   // back the ghost-always objects.
   if (mPreloadQueue.empty() && !getPacketError()[0] && !mGhostAlwaysSaveList.empty())
      loadNextGhostAlwaysObject(downloaded);
}

//------------------------------------------------------------------------------
// Mission CRC and sounds

void GameConnection::setMissionCRC(S32 crc)
{
   if (isConnectionToServer())
      return;
   queueEvent(new SetMissionCRCEvent(crc));
}

void GameConnection::play2D(const AudioProfile *profile)
{
   queueEvent(new Sim2DAudioEvent(profile));
}

void GameConnection::play3D(const AudioProfile *profile, const MatrixF *transform)
{
   if (!transform)
   {
      play2D(profile);
      return;
   }
   if (GameBase *control = getControlObject())
   {
      const AudioDescription *description = profile ? profile->getDescription() : nullptr;
      const F32 maxDistance = description ? description->mDescription.maxDistance : 0;
      const Point3F to = transform->getPosition(), from = control->getPosition();
      const F32 dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
      if (!(maxDistance > 0 && dx * dx + dy * dy + dz * dz < maxDistance * maxDistance))
         return;
   }
   queueEvent(new Sim3DAudioEvent(profile, transform));
}

//------------------------------------------------------------------------------
// Script methods

ConsoleMethod(GameConnection, transmitDataBlocks, void, 3, 3, "(int sequence)")
{
   object->transmitDataBlocks(U32(strtoul(argv[2], nullptr, 10)));
}

ConsoleMethod(GameConnection, play2D, bool, 3, 3, "(AudioProfile ap)")
{
   AudioProfile *profile;
   if (!findAudioProfile(argv[2], &profile))
      return false;
   object->play2D(profile);
   return true;
}

ConsoleMethod(GameConnection, play3D, bool, 4, 4, "(AudioProfile ap, Transform pos)")
{
   AudioProfile *profile;
   if (!findAudioProfile(argv[2], &profile))
      return false;
   Point3F position(0, 0, 0);
   AngAxisF rotation(Point3F(0, 0, 1), 0);
   sscanf(argv[3], "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &rotation.axis.x, &rotation.axis.y,
          &rotation.axis.z, &rotation.angle);
   MatrixF transform;
   rotation.toMatrix(transform);
   transform.setPosition(position);
   object->play3D(profile, &transform);
   return true;
}
