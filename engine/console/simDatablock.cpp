// SimDataBlock: ids, modification keys and the datablock group.
#include "console/simDatablock.h"

#include "console/console.h"
#include "core/bitStream.h"
#include "console/simManager.h"

ImplementDataBlockClass(SimDataBlock);

namespace
{
   U32 gKeyCounter = 0;
   // The next id to hand out. It moves only forward until deleteAll restarts it, so the id of a
   // single deleted datablock is not handed out again before then.
   SimObjectId gNextDataBlockId = DataBlockObjectIdFirst;
   // Ten bits give 1024 values, exactly the number of ids from 3 to 1026; a wider id range would
   // need more bits here.
   const U32 IdBits = 10;
}

bool SimDataBlock::isDataBlockId(SimObjectId id)
{
   return id >= DataBlockObjectIdFirst && id <= DataBlockObjectIdLast;
}

void SimDataBlock::writeId(BitStream *stream, SimObjectId id)
{
   // The id must lie within 3 to 1026: 1026 goes out as 1023, but 1027 would wrap to 0 and arrive
   // as 3.
   stream->writeUInt(U32(id - DataBlockObjectIdFirst) & ((1u << IdBits) - 1), IdBits);
}

SimObjectId SimDataBlock::readId(BitStream *stream)
{
   return stream->readUInt(IdBits) + DataBlockObjectIdFirst;
}

SimDataBlock::SimDataBlock()
   : mModifiedKey(0)
{
}

void SimDataBlock::packData(BitStream *)
{
}

void SimDataBlock::unpackData(BitStream *)
{
}

bool SimDataBlock::preload(bool, char *, U32)
{
   // With nothing to resolve, the base succeeds and leaves the error text untouched.
   return true;
}

void SimDataBlock::assignId()
{
   if (isDataBlockId(getId()))
      return;
   // Past the 1024th datablock the next id would be an ordinary object's
   // (1027 is the first start-up set): such a datablock gets an ordinary id
   // of its own at registration and stays out of the datablock group.
   if (gNextDataBlockId > DataBlockObjectIdLast)
   {
      Con::printError("SimDataBlock::assignId - all %d datablock ids are taken; %s is not a shared datablock.",
                      S32(DataBlockObjectIdLast - DataBlockObjectIdFirst + 1), getName() ? getName() : "unnamed");
      setId(0);
      return;
   }
   setId(gNextDataBlockId++);
}

bool SimDataBlock::onAdd()
{
   Parent::onAdd();
   mModifiedKey = ++gKeyCounter;
   if (isDataBlockId(getId()) && Sim::getDataBlockGroup())
      Sim::getDataBlockGroup()->addObject(this);
   return true;
}

void SimDataBlock::onStaticModified(const char *)
{
   mModifiedKey = gKeyCounter++;
}

U32 SimDataBlock::getKeyCounter()
{
   return gKeyCounter;
}

SimObjectId SimDataBlock::getNextDataBlockId()
{
   return gNextDataBlockId;
}

void SimDataBlock::deleteAll()
{
   if (SimDataBlockGroup *group = Sim::getDataBlockGroup())
   {
      // The loop relies on deleteObject taking the object out of the group, so last() is read
      // afresh on each pass.
      while (!group->empty())
         group->last()->deleteObject();
   }
   // The restart must follow the emptying: the next assignId hands out 3 again, which a datablock
   // still alive could hold.
   gKeyCounter = 0;
   gNextDataBlockId = DataBlockObjectIdFirst;
}

ConsoleFunction(deleteDataBlocks, void, 1, 1,
                "Delete all the datablocks we've downloaded. This is usually done in preparation of "
                "downloading a new set of datablocks,  such as occurs on a mission change, but it's "
                "also good post-mission cleanup.")
{
   SimDataBlock::deleteAll();
}
